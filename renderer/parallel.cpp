/*
 * Splits a row range into parts that the calling thread and the helpers claim from a shared
 * counter. for_rows() publishes a Job under mutex_, raises generation_ to wake the helpers, works
 * along in run_parts() and waits until every part is finished. The body must not call for_rows()
 * on the same object, as call_ may be held.
 */
#include "parallel.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace clipwright {

int thread_budget() {
    const char* value = std::getenv("TALVOY_TEST_THREADS");
    if (value == nullptr) return 0;
    int threads = 0;
    const char* end = value + std::strlen(value);
    const auto [last, ec] = std::from_chars(value, end, threads);
    // The whole text must be a positive number: "2x" stops before its end and gives 0.
    return ec == std::errc() && last == end && threads > 0 ? threads : 0;
}

Workers::Workers(int threads) {
    if (threads <= 0) {
        const int budget = thread_budget();
        // The calling thread counts towards the budget, so a budget of 4 starts 3 helpers. An
        // unknown processor count of 0 is clamped to no helpers.
        threads = std::clamp((budget > 0 ? budget : int(std::thread::hardware_concurrency())) - 1, 0, 15);
    }
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

Workers::~Workers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void Workers::run_parts(Job& job) {
    while (true) {
        int part = job.next.fetch_add(1);
        if (part >= job.parts) return;
        int first = job.begin + part * job.step;
        (*job.body)(first, std::min(job.end, first + job.step));
        if (job.finished.fetch_add(1) + 1 == job.parts) {
            // Taking the mutex keeps this notification from slipping between the waiter's test and
            // its sleep.
            std::lock_guard lock(mutex_);
            done_.notify_all();
        }
    }
}

void Workers::work() {
    std::uint64_t seen = 0;
    while (true) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
            job = job_;
        }
        // A late helper may find no job, or one already finished. Its shared pointer keeps the
        // counters alive, and with no part left to claim the caller's body is not touched.
        if (job) run_parts(*job);
    }
}

void Workers::for_rows(int begin, int end, const std::function<void(int, int)>& body) {
    constexpr int kMinRows = 16;
    int rows = end - begin;
    if (rows <= 0) return;
    int parts = std::clamp(rows / kMinRows, 1, int(threads_.size()) * 2 + 2);
    if (parts == 1 || threads_.empty()) {
        body(begin, end);
        return;
    }
    std::lock_guard call(call_);
    auto job = std::make_shared<Job>();
    job->body = &body;
    job->begin = begin;
    job->end = end;
    // With 4 helpers, 100 rows make 6 parts of step 17, the last covering 15 rows.
    job->step = (rows + parts - 1) / parts;
    job->parts = (rows + job->step - 1) / job->step;
    {
        std::lock_guard lock(mutex_);
        job_ = job;
        ++generation_;
    }
    wake_.notify_all();
    run_parts(*job);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return job->finished.load() == job->parts; });
    job_.reset();
}

}  // namespace clipwright
