#include "app/command_line.h"

#include <algorithm>

namespace talvoy::app {
namespace {

constexpr const char* kUsage =
    "Usage: talvoy [talvoy:ADDRESS]\n"
    "\n"
    "Opens the Talvoy window. A talvoy: address (the sign-in callback, for one) is handed to\n"
    "the window that is already open, or opens one.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and quit\n"
    "      --version  show the version and quit\n"
    "\n"
    "Data folder: $XDG_DATA_HOME/com.brenvaltiko.talvoy (~/.local/share/com.brenvaltiko.talvoy\n"
    "when XDG_DATA_HOME is not set). More in talvoy(1).\n";

bool has(const std::vector<std::string>& args, std::initializer_list<const char*> options) {
    return std::any_of(args.begin() + (args.empty() ? 0 : 1), args.end(), [&](const std::string& arg) {
        return std::any_of(options.begin(), options.end(), [&](const char* option) { return arg == option; });
    });
}

}  // namespace

std::optional<CommandLineAnswer> answer_command_line(const std::vector<std::string>& args,
                                                     const std::string& version) {
    if (has(args, {"-h", "--help"})) return CommandLineAnswer{kUsage, 0};
    if (has(args, {"--version"})) return CommandLineAnswer{"talvoy " + version + "\n", 0};
    return std::nullopt;
}

}  // namespace talvoy::app
