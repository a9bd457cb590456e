// A value behind a lock that breaks for good when a user of it ends abnormally (throws) while
// holding it: later users get the owner's fixed message instead of data that may be half
// updated.
#pragma once

#include <mutex>
#include <string>
#include <utility>

#include "base/result.h"

namespace talvoy::base {

template <class T>
class Poisonable {
public:
    template <class... Args>
    explicit Poisonable(Args&&... args) : value_(std::forward<Args>(args)...) {}

    // Runs `use(value)` under the lock and answers its Result. A broken lock answers
    // `broken_message` without running `use`; an exception out of `use` breaks the lock and
    // goes on to the caller.
    template <class F>
    auto with(const std::string& broken_message, F&& use) -> decltype(use(std::declval<T&>())) {
        std::lock_guard lock(mutex_);
        if (broken_) return fail(broken_message);
        try {
            return std::forward<F>(use)(value_);
        } catch (...) {
            broken_ = true;
            throw;
        }
    }

    bool broken() const {
        std::lock_guard lock(mutex_);
        return broken_;
    }

private:
    mutable std::mutex mutex_;
    bool broken_ = false;
    T value_;
};

}  // namespace talvoy::base
