#include "base/executor.h"

#include <algorithm>
#include <deque>
#include <thread>
#include <unordered_map>
#include <vector>

namespace talvoy::base {

// A set of threads taking tasks from one queue.
//
// Worker pools keep `target` threads able to run tasks: when one of them enters a BlockingScope,
// another thread is started for the time of the wait, and the surplus ends when the wait is over.
// The blocking pool (`target` = its limit) starts a thread whenever no idle one can take a new
// task, and lets threads go after `keep_alive` without work.
class ThreadPool {
public:
    ThreadPool(std::size_t target, bool compensating, Millis keep_alive)
        : target_(target), compensating_(compensating), keep_alive_(keep_alive) {}

    ~ThreadPool() { shutdown(); }

    void start_core_threads() {
        std::lock_guard lock(mutex_);
        while (threads_ < target_) start_thread();
    }

    void spawn(Task task) {
        std::vector<std::thread> finished;
        {
            std::unique_lock lock(mutex_);
            if (closed_) {
                lock.unlock();
                task();
                return;
            }
            queue_.push_back(std::move(task));
            if (idle_ >= queue_.size()) {
                work_.notify_one();
            } else if (threads_ - blocked_ < target_) {
                start_thread();
            } else {
                work_.notify_one();
            }
            finished.swap(finished_);
        }
        for (auto& t : finished) t.join();
    }

    void begin_blocking() {
        std::lock_guard lock(mutex_);
        ++blocked_;
        if (threads_ - blocked_ < target_ && !closed_) start_thread();
    }

    void end_blocking() {
        std::lock_guard lock(mutex_);
        --blocked_;
        if (threads_ - blocked_ > target_) work_.notify_all();
    }

    bool compensating() const { return compensating_; }

    void shutdown() {
        std::vector<std::thread> all;
        {
            std::unique_lock lock(mutex_);
            if (closed_) return;
            stopping_ = true;
            work_.notify_all();
            exited_.wait(lock, [&] { return threads_ == 0; });
            closed_ = true;
            all.swap(finished_);
        }
        for (auto& t : all) t.join();
    }

    std::size_t threads() {
        std::lock_guard lock(mutex_);
        return threads_;
    }

    static thread_local ThreadPool* current;

private:
    // Called with mutex_ held.
    void start_thread() {
        ++threads_;
        std::thread t([this] { run(); });
        const auto id = t.get_id();
        running_.emplace(id, std::move(t));
    }

    void run() {
        current = this;
        std::unique_lock lock(mutex_);
        while (true) {
            if (threads_ - blocked_ > target_ && (compensating_ || queue_.empty())) break;
            if (queue_.empty()) {
                if (stopping_) break;
                ++idle_;
                const bool woke = work_.wait_for(lock, keep_alive_, [&] {
                    return !queue_.empty() || stopping_ || threads_ - blocked_ > target_;
                });
                --idle_;
                if (!woke && !compensating_) break;  // idle for keep_alive
                continue;
            }
            Task task = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            task();
            task = Task();  // release what the task owns before taking the lock again
            lock.lock();
        }
        --threads_;
        auto self = running_.find(std::this_thread::get_id());
        finished_.push_back(std::move(self->second));
        running_.erase(self);
        exited_.notify_all();
        // A thread that leaves while others are idle passes on any queued work.
        if (!queue_.empty()) work_.notify_one();
    }

    const std::size_t target_;
    const bool compensating_;
    const Millis keep_alive_;

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable exited_;
    std::deque<Task> queue_;
    std::size_t threads_ = 0;
    std::size_t idle_ = 0;
    std::size_t blocked_ = 0;
    bool stopping_ = false;
    bool closed_ = false;
    std::unordered_map<std::thread::id, std::thread> running_;
    std::vector<std::thread> finished_;
};

thread_local ThreadPool* ThreadPool::current = nullptr;

namespace {
thread_local int blocking_depth = 0;
}

BlockingScope::BlockingScope() {
    ThreadPool* pool = ThreadPool::current;
    if (!pool || !pool->compensating()) return;
    if (blocking_depth++ == 0) {
        counted_ = true;
        pool->begin_blocking();
    }
}

BlockingScope::~BlockingScope() {
    if (!counted_) {
        if (blocking_depth > 0 && ThreadPool::current && ThreadPool::current->compensating()) --blocking_depth;
        return;
    }
    --blocking_depth;
    ThreadPool::current->end_blocking();
}

Executor::Executor() : Executor(Options{}) {}

Executor::Executor(Options options) {
    std::size_t workers = options.workers;
    if (workers == 0) workers = std::max<std::size_t>(2, std::thread::hardware_concurrency());
    workers_ = std::make_unique<ThreadPool>(workers, true, options.keep_alive);
    blocking_ = std::make_unique<ThreadPool>(std::max<std::size_t>(1, options.blocking_limit), false,
                                             options.keep_alive);
    workers_->start_core_threads();
}

Executor::~Executor() { shutdown(); }

void Executor::spawn(Task task) { workers_->spawn(std::move(task)); }

void Executor::spawn_blocking(Task task) { blocking_->spawn(std::move(task)); }

void Executor::shutdown() {
    // Blocking tasks may still be spawning worker tasks and the other way round; workers go first
    // only after the blocking pool has drained, so neither loses a task.
    blocking_->shutdown();
    workers_->shutdown();
}

std::size_t Executor::workers() const { return workers_->threads(); }

Executor& Executor::shared() {
    static Executor* executor = new Executor();  // never destroyed: tasks may run until exit
    return *executor;
}

}  // namespace talvoy::base
