/*
 * Implements real time on the standard clocks and virtual time as a counter that tests move
 * forward. Both kinds of wait announce themselves with a BlockingScope before they block.
 * FakeClock guards its state with its own mutex and uses one condition variable both to wake
 * sleepers and to tell tests that a thread has begun to wait.
 */
#include "base/clock.h"

#include <thread>

#include "base/blocking.h"

namespace talvoy::base {

std::int64_t SystemClock::now_ms() {
    return std::chrono::duration_cast<Millis>(std::chrono::system_clock::now().time_since_epoch()).count();
}

SteadyTime SystemClock::steady() { return std::chrono::steady_clock::now(); }

void SystemClock::sleep_for(Millis duration) {
    if (duration <= Millis(0)) return;
    BlockingScope blocking;
    std::this_thread::sleep_for(duration);
}

bool SystemClock::wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, SteadyTime deadline,
                             const std::function<bool()>& ready) {
    if (ready()) return true;
    // The caller's mutex is free while the scope is set up, so another thread can make the
    // condition true meanwhile; the wait below tests it again before blocking.
    lock.unlock();
    BlockingScope blocking;
    lock.lock();
    return cv.wait_until(lock, deadline, ready);
}

SystemClock& SystemClock::instance() {
    static SystemClock clock;
    return clock;
}

FakeClock::FakeClock(std::int64_t start_ms) : epoch_ms_(start_ms) {}

std::int64_t FakeClock::now_ms() {
    std::lock_guard lock(mutex_);
    return epoch_ms_ + elapsed_.count();
}

SteadyTime FakeClock::steady() {
    std::lock_guard lock(mutex_);
    return SteadyTime(elapsed_);
}

void FakeClock::sleep_for(Millis duration) {
    std::unique_lock lock(mutex_);
    sleeps_.push_back(duration);
    if (duration <= Millis(0)) return;
    if (auto_advance_) {
        elapsed_ += duration;
        lock.unlock();
        changed_.notify_all();
        return;
    }
    // Fixed before the lock is released, so an advance during the gap counts: at 100 ms elapsed, a
    // sleep of 50 wakes at 150 whenever it begins to wait.
    const Millis wake = elapsed_ + duration;
    lock.unlock();
    BlockingScope blocking;
    lock.lock();
    // Counted under the lock that the wait gives up, so a test that sees this sleeper can advance
    // time without the wake-up being lost.
    ++sleepers_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return elapsed_ >= wake; });
    --sleepers_;
}

bool FakeClock::wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, SteadyTime deadline,
                           const std::function<bool()>& ready) {
    if (ready()) return true;
    lock.unlock();
    BlockingScope blocking;
    {
        std::lock_guard own(mutex_);
        ++sleepers_;
    }
    changed_.notify_all();
    lock.lock();
    // The waiter's condition variable belongs to the caller, so virtual time is checked in
    // short real-time slices rather than by notifying foreign condition variables.
    bool result = false;
    while (true) {
        // Tested before the deadline, so a condition that holds when time runs out still returns
        // true.
        if (ready()) {
            result = true;
            break;
        }
        // Takes the clock's mutex while the caller's is held, so code holding the clock's mutex
        // must not take the caller's.
        if (steady() >= deadline) break;
        cv.wait_for(lock, Millis(1));
    }
    {
        std::lock_guard own(mutex_);
        --sleepers_;
    }
    return result;
}

void FakeClock::advance(Millis duration) {
    {
        std::lock_guard lock(mutex_);
        elapsed_ += duration;
    }
    changed_.notify_all();
}

void FakeClock::set_now_ms(std::int64_t now_ms) {
    std::lock_guard lock(mutex_);
    // Only wall time is shifted, and deadlines stay put: with 500 ms elapsed, setting 10000 stores
    // an epoch of 9500.
    epoch_ms_ = now_ms - elapsed_.count();
}

void FakeClock::set_auto_advance(bool on) {
    std::lock_guard lock(mutex_);
    auto_advance_ = on;
}

std::vector<Millis> FakeClock::sleeps() {
    std::lock_guard lock(mutex_);
    return sleeps_;
}

bool FakeClock::wait_for_sleepers(std::size_t count, Millis timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return sleepers_ >= count; });
}

}  // namespace talvoy::base
