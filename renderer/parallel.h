// A fixed set of worker threads that split loops over picture rows.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace clipwright {

// How many threads the renderer keeps busy at most: the test setting TALVOY_TEST_THREADS when it
// holds a positive number (test runs side by side must not each take every processor), else 0
// for one per processor. Decoders, encoders and the row workers all follow it.
int thread_budget();

class Workers {
public:
    // `threads` helpers besides the calling thread; 0 follows thread_budget() (one per processor
    // when unset, at most 15).
    explicit Workers(int threads = 0);
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Calls body(first, last) on disjoint ranges covering [begin, end) and waits for all of them.
    // Calls from several threads are served one after the other.
    void for_rows(int begin, int end, const std::function<void(int, int)>& body);

private:
    struct Job {
        const std::function<void(int, int)>* body = nullptr;
        int begin = 0, end = 0, step = 1, parts = 0;
        std::atomic<int> next{0};
        std::atomic<int> finished{0};
    };

    void work();
    void run_parts(Job& job);

    std::vector<std::thread> threads_;
    std::mutex call_;  // one loop at a time
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::shared_ptr<Job> job_;
    std::uint64_t generation_ = 0;
    bool stopping_ = false;
};

}  // namespace clipwright
