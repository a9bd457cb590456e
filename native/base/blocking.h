// Marks a stretch of code that waits (a future, a sleep, a lock held by another task). On a
// worker thread of an Executor the pool starts another thread for the time of the wait, so the
// tasks being waited for always get a thread. Elsewhere it does nothing.
#pragma once

namespace talvoy::base {

class BlockingScope {
public:
    BlockingScope();
    ~BlockingScope();
    BlockingScope(const BlockingScope&) = delete;
    BlockingScope& operator=(const BlockingScope&) = delete;

private:
    bool counted_ = false;
};

}  // namespace talvoy::base
