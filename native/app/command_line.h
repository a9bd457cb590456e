// The options the program answers on the terminal without opening a window: --help and
// --version. Every other argument goes to the window (a talvoy: address, for one).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace talvoy::app {

struct CommandLineAnswer {
    std::string text;  // for standard output
    int status = 0;
};

// The answer to `args` (argv, the program's name first), or nothing when the window should run.
std::optional<CommandLineAnswer> answer_command_line(const std::vector<std::string>& args,
                                                     const std::string& version);

}  // namespace talvoy::app
