// Time as a dependency: every wait and sleep takes a Clock, so retry and time-out rules are
// tested in virtual time with FakeClock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace talvoy::base {

using SteadyTime = std::chrono::steady_clock::time_point;
using Millis = std::chrono::milliseconds;

class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds since the Unix epoch.
    virtual std::int64_t now_ms() = 0;
    // Monotonic time for deadlines and durations.
    virtual SteadyTime steady() = 0;
    // Sleeps the calling thread. On an executor worker the wait is compensated (BlockingScope).
    virtual void sleep_for(Millis duration) = 0;
    // With `lock` held on the mutex that guards `ready`, waits on `cv` until `ready()` holds or
    // the clock reaches `deadline`. Returns ready(). Whoever makes `ready` true notifies `cv`.
    virtual bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                            SteadyTime deadline, const std::function<bool()>& ready) = 0;

    bool wait_for(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Millis timeout,
                  const std::function<bool()>& ready) {
        return wait_until(lock, cv, steady() + timeout, ready);
    }
};

class SystemClock final : public Clock {
public:
    std::int64_t now_ms() override;
    SteadyTime steady() override;
    void sleep_for(Millis duration) override;
    bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, SteadyTime deadline,
                    const std::function<bool()>& ready) override;

    // The process's clock.
    static SystemClock& instance();
};

// Virtual time for tests. Time moves only through advance() (or, with auto-advance, by each
// sleep's own length). Thread-safe.
class FakeClock final : public Clock {
public:
    explicit FakeClock(std::int64_t start_ms = 1'700'000'000'000);

    std::int64_t now_ms() override;
    SteadyTime steady() override;
    // Blocks until the virtual time has advanced by `duration` (returns at once with
    // auto-advance, moving time forward itself). Every sleep is recorded.
    void sleep_for(Millis duration) override;
    bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, SteadyTime deadline,
                    const std::function<bool()>& ready) override;

    // Moves virtual time forward and wakes sleepers whose time has come.
    void advance(Millis duration);
    void set_now_ms(std::int64_t now_ms);
    void set_auto_advance(bool on);
    // The lengths of all sleeps so far, in order.
    std::vector<Millis> sleeps();
    // Blocks (in real time, up to `timeout`) until at least `count` threads sleep or wait on
    // this clock. Returns whether they do.
    bool wait_for_sleepers(std::size_t count, Millis timeout = Millis(5000));

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t epoch_ms_;
    Millis elapsed_{0};
    bool auto_advance_ = false;
    std::size_t sleepers_ = 0;
    std::vector<Millis> sleeps_;
};

}  // namespace talvoy::base
