// Hands a URL to the desktop's default handler (the system browser for https). The desktop
// implementation lives with the shell; tests use RecordingOpener.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace talvoy::oauth {

class Opener {
public:
    virtual ~Opener() = default;
    virtual Result<void> open_url(std::string_view url) = 0;
};

// Remembers every URL it was asked to open; can be told to fail.
class RecordingOpener final : public Opener {
public:
    Result<void> open_url(std::string_view url) override {
        std::lock_guard lock(mutex_);
        if (failing_) return fail("opener failed");
        opened_.emplace_back(url);
        return {};
    }
    void set_failing(bool on) {
        std::lock_guard lock(mutex_);
        failing_ = on;
    }
    std::vector<std::string> opened() const {
        std::lock_guard lock(mutex_);
        return opened_;
    }

private:
    mutable std::mutex mutex_;
    bool failing_ = false;
    std::vector<std::string> opened_;
};

}  // namespace talvoy::oauth
