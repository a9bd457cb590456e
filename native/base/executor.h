// Where asynchronous work runs. Tasks go to a fixed set of worker threads; blocking work (files,
// images, hashing, long waits) goes to a separate pool that grows on demand. A task that waits
// (Future::get, Clock::sleep_for, BlockingScope) hands its place to another thread for the time
// of the wait, so a wait inside a task never blocks the tasks it waits for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/blocking.h"
#include "base/clock.h"
#include "base/result.h"

namespace talvoy::base {

// A move-only callable taking nothing and returning nothing (a lambda may own a Promise).
class Task {
public:
    Task() = default;
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, Task> && std::is_invocable_v<std::decay_t<F>&>)
    Task(F&& f) : impl_(std::make_unique<Impl<std::decay_t<F>>>(std::forward<F>(f))) {}

    explicit operator bool() const { return impl_ != nullptr; }
    void operator()() { impl_->call(); }

private:
    struct Base {
        virtual ~Base() = default;
        virtual void call() = 0;
    };
    template <class F>
    struct Impl final : Base {
        explicit Impl(F&& f) : fn(std::move(f)) {}
        explicit Impl(const F& f) : fn(f) {}
        void call() override { fn(); }
        F fn;
    };
    std::unique_ptr<Base> impl_;
};

namespace detail {

template <class T>
struct SharedState {
    std::mutex mutex;
    std::condition_variable ready_cv;
    std::optional<T> value;
    bool taken = false;
};

}  // namespace detail

template <class T>
class Future;

// The producing end of a one-shot answer. Set once; later sets are ignored. Dropping a Promise
// that was never set answers its Future with a failure when T can hold one (a Result), and is a
// programming error otherwise.
template <class T>
class Promise {
public:
    Promise() : state_(std::make_shared<detail::SharedState<T>>()) {}
    Promise(Promise&&) noexcept = default;
    Promise& operator=(Promise&& other) noexcept {
        if (this != &other) {
            abandon();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Promise(const Promise&) = delete;
    Promise& operator=(const Promise&) = delete;
    ~Promise() { abandon(); }

    Future<T> future() const { return Future<T>(state_); }

    // Returns false if a value was set before.
    bool set(T value) {
        if (!state_) return false;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->value) return false;
            state_->value.emplace(std::move(value));
        }
        state_->ready_cv.notify_all();
        return true;
    }

private:
    void abandon() {
        if (!state_) return;
        bool unset;
        {
            std::lock_guard lock(state_->mutex);
            unset = !state_->value.has_value();
        }
        if (unset) {
            if constexpr (std::is_constructible_v<T, Failure>) {
                set(T(fail("The task ended before giving its answer.")));
            } else {
                std::fputs("talvoy: a promise was dropped without an answer\n", stderr);
                std::abort();
            }
        }
        state_.reset();
    }

    std::shared_ptr<detail::SharedState<T>> state_;
};

// The waiting end of a one-shot answer.
template <class T>
class Future {
public:
    Future() = default;

    bool valid() const { return state_ != nullptr; }

    bool ready() const {
        std::lock_guard lock(state_->mutex);
        return state_->value.has_value();
    }

    // Waits for the answer and moves it out; call once. Compensated on executor workers.
    T get() {
        std::unique_lock lock(state_->mutex);
        if (!state_->value) {
            lock.unlock();
            BlockingScope blocking;
            lock.lock();
            state_->ready_cv.wait(lock, [&] { return state_->value.has_value(); });
        }
        state_->taken = true;
        return std::move(*state_->value);
    }

    // Waits up to `timeout` on `clock`; returns whether the answer is there.
    bool wait_for(Millis timeout, Clock& clock) {
        std::unique_lock lock(state_->mutex);
        if (state_->value) return true;
        return clock.wait_for(lock, state_->ready_cv, timeout, [&] { return state_->value.has_value(); });
    }

private:
    friend class Promise<T>;
    explicit Future(std::shared_ptr<detail::SharedState<T>> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::SharedState<T>> state_;
};

class ThreadPool;

class Executor {
public:
    struct Options {
        std::size_t workers = 0;           // 0: one per processor, at least 2
        std::size_t blocking_limit = 512;  // most threads of the blocking pool
        Millis keep_alive{10'000};         // idle blocking threads end after this
    };

    Executor();
    explicit Executor(Options options);
    ~Executor();  // shutdown()
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    // Runs `task` on a worker thread.
    void spawn(Task task);
    // Runs `task` on the blocking pool.
    void spawn_blocking(Task task);

    // spawn / spawn_blocking with the callable's result delivered through a Future.
    // A callable returning void gives a Future<Result<void>>.
    template <class F>
    using RunResult = std::conditional_t<std::is_void_v<std::invoke_result_t<std::decay_t<F>&>>, Result<void>,
                                         std::invoke_result_t<std::decay_t<F>&>>;

    template <class F>
    Future<RunResult<F>> run(F&& f) {
        return run_on(std::forward<F>(f), false);
    }
    template <class F>
    Future<RunResult<F>> run_blocking(F&& f) {
        return run_on(std::forward<F>(f), true);
    }

    // Stops taking new threads once all queued tasks have run, and joins every thread. Tasks
    // spawned afterwards run on the caller's thread. Must not be called from a task of this executor.
    void shutdown();

    std::size_t workers() const;

    // The process's executor; it lives until the process ends.
    static Executor& shared();

private:
    template <class F>
    Future<RunResult<F>> run_on(F&& f, bool blocking) {
        using R = RunResult<F>;
        Promise<R> promise;
        Future<R> future = promise.future();
        Task task([fn = std::forward<F>(f), p = std::move(promise)]() mutable {
            if constexpr (std::is_void_v<std::invoke_result_t<std::decay_t<F>&>>) {
                fn();
                p.set(Result<void>());
            } else {
                p.set(fn());
            }
        });
        if (blocking) {
            spawn_blocking(std::move(task));
        } else {
            spawn(std::move(task));
        }
        return future;
    }

    std::unique_ptr<ThreadPool> workers_;
    std::unique_ptr<ThreadPool> blocking_;
};

}  // namespace talvoy::base
