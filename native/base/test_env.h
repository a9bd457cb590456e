// Test helpers around the environment: variables set for one scope and restored after it, and
// whether a missing tool fails a test instead of skipping it.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace talvoy::base::testing {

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

}  // namespace talvoy::base::testing
