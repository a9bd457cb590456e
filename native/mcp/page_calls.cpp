/*
 * Runs each blocking answer_tools call on its own std::thread and turns its result into something
 * a coroutine can await. Control goes from answer() on the server's thread to the new thread, then
 * back through a post to the executor, where join() reaps the thread and the request resumes. The
 * thread table is touched only at the two ends, on the server's thread, so it needs no lock.
 */
#include "mcp/page_calls.h"

#include "mcp/handler.h"

namespace talvoy::mcp {

namespace asio = boost::asio;

// Starts the thread and hands its answer back on the server's thread, which joins the thread
// before resuming the request. (A named object rather than a lambda: GCC 12 mishandles lambda
// captures made inside a co_await expression.)
struct PageCalls::Initiation {
    PageCalls* calls;
    std::shared_ptr<const void> keep;
    asio::any_io_executor executor;
    PageCall call;

    template <class Handler>
    void operator()(Handler handler) {
        // Copied out because the whole object moves into the thread's closure in the same
        // statement.
        PageCalls* owner = calls;
        const std::uint64_t number = owner->next_++;
        owner->callers_[number] = std::thread([self = std::move(*this), owner, number,
                                               handler = std::move(handler)]() mutable {
            // Keeps the server's io_context from running out of work while the thread waits for
            // the page; otherwise run() could return before the answer is posted.
            auto work = asio::make_work_guard(self.executor);
            const PageCall& call = self.call;
            json::Json answer = answer_tools(call.state, call.emit, call.caller, call.session, call.request, call.abandon);
            auto executor = self.executor;
            asio::post(executor, [owner, number, keep = self.keep, handler = std::move(handler),
                                  answer = std::move(answer)]() mutable {
                // The thread has already posted this, so the join waits only for its closure to
                // unwind.
                owner->join(number);
                handler(std::move(answer));
            });
        });
    }
};

asio::awaitable<json::Json> PageCalls::answer(std::shared_ptr<const void> keep, asio::any_io_executor executor,
                                              PageCall call) {
    Initiation initiation{this, std::move(keep), std::move(executor), std::move(call)};
    co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(json::Json)>(std::move(initiation),
                                                                                            asio::use_awaitable);
}

void PageCalls::join(std::uint64_t number) {
    const auto found = callers_.find(number);
    if (found == callers_.end()) return;
    // Taken out of the table first: erasing a std::thread that is still joinable would terminate
    // the program.
    std::thread caller = std::move(found->second);
    callers_.erase(found);
    caller.join();
}

void PageCalls::detach_all() {
    // Detaching must precede the clear, since destroying a joinable thread terminates the program.
    for (auto& [number, caller] : callers_) caller.detach();
    callers_.clear();
}

}  // namespace talvoy::mcp
