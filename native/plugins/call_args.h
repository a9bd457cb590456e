// Reading the JSON arguments of a plug-in call ("plugin:<name>|<op>") and the sentences of
// its invalid-argument failures.
#pragma once

#include <string>
#include <string_view>

#include "base/json.h"

namespace talvoy::plugins {

// The value under `key`, or none when `args` is not an object, lacks `key` or holds null there.
const json::Json* member(const json::Json& args, std::string_view key);

// "invalid args `<key>` for command `<command>`: <why>"
std::string invalid_args(std::string_view command, std::string_view key, std::string_view why);

// The invalid-argument sentence for a required key the call left out.
std::string missing_arg(std::string_view command, std::string_view key);

}  // namespace talvoy::plugins
