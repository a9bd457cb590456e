// Shared by the domain's tests: runs Debian's own Python with a script, as tools that share
// none of our code make or read the test files.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace talvoy::mcp::testing {

// Runs /usr/bin/python3 -c `script` with `arguments`; true when it exits with 0.
inline bool run_python(const char* script, std::vector<std::string> arguments) {
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    pid_t child = 0;
    int status = -1;
    if (::posix_spawn(&child, args[0], nullptr, nullptr, args.data(), environ) == 0) ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace talvoy::mcp::testing
