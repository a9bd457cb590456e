// Test helpers: a private temporary folder, environment variables set for one scope and restored
// after it, a wait for a condition, whether a missing tool fails a test instead of skipping it,
// the digest a command-line tool prints for a file, and the programs built beside the test.
#pragma once

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace talvoy::base::testing {

// Waits in real time until `condition` holds, up to a deadline generous enough for a loaded
// machine; answers whether it held. For what another thread or process does, not for time rules
// (those take the injected clock).
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A fresh folder of its own under the temporary folder (mkdtemp), removed with everything in it
// when the object goes. Tests write only here, so parallel runs never meet.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "talvoy-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets or removes variables and puts every one back as it was when the scope ends. Change the
// environment only while no other thread of the test runs: getenv is not safe against setenv.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
    }

    ScopedEnv& set(const std::string& name, const std::string& value) {
        save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
        return *this;
    }
    ScopedEnv& unset(const std::string& name) {
        save(name);
        ::unsetenv(name.c_str());
        return *this;
    }

private:
    void save(const std::string& name) {
        const char* value = std::getenv(name.c_str());
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// True in CI (CI=true) and under scripts/test (TALVOY_REQUIRE_TEST_TOOLS=1): there a test whose
// tool is missing fails naming it instead of skipping.
inline bool test_tools_required() {
    const char* ci = std::getenv("CI");
    const char* required = std::getenv("TALVOY_REQUIRE_TEST_TOOLS");
    return (ci && std::string(ci) == "true") || (required && std::string(required) == "1");
}

// The first word that `<program> <path>` prints (md5sum, sha256sum), run without a shell.
inline std::string tool_digest(const char* program, const std::filesystem::path& path) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::string name = program;
    std::string file = path.string();
    char* argv[] = {name.data(), file.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program, &actions, nullptr, argv, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    if (spawned != 0) return {};
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out.substr(0, out.find(' '));
}

// A program the build puts beside the running test program (a probe it starts, the image module).
// Found there rather than through a path compiled in, so the test's files compile the same in a
// clone at any path and come from the compiler cache.
inline std::filesystem::path beside_test(const std::string& name) {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw std::runtime_error("cannot read /proc/self/exe: " + error.message());
    return program.parent_path() / name;
}

}  // namespace talvoy::base::testing
