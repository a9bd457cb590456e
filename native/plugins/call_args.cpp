/*
 * Looks up arguments in a command's JSON object and builds the messages for missing or invalid
 * ones.
 */
#include "plugins/call_args.h"

namespace talvoy::plugins {

const json::Json* member(const json::Json& args, std::string_view key) {
    if (!args.is_object()) return nullptr;
    const auto it = args.find(key);
    // An explicit null counts as absent. The pointer refers into args, so args must outlive it.
    return it == args.end() || it->is_null() ? nullptr : &*it;
}

std::string invalid_args(std::string_view command, std::string_view key, std::string_view why) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(why);
}

std::string missing_arg(std::string_view command, std::string_view key) {
    return invalid_args(command, key, "command " + std::string(command) + " missing required key " + std::string(key));
}

}  // namespace talvoy::plugins
