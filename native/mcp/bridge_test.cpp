/*
 * Exercises dispatch, reply and tool_result without a real page. Calls that have to wait run on
 * threads of their own while page() records their requests; the test thread takes the identifier
 * out of a recorded request and answers it through reply, so the two sides meet only in the shared
 * state. The clock is a fake, so a call's lifetime runs out only when a test advances it.
 */
#include "mcp/bridge.h"

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "mcp/handler.h"

namespace talvoy::mcp {
namespace {
using json::Json;
using namespace std::chrono_literals;

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override { state_ = McpState::create("/nonexistent/mcp.json", "jobs", clock_); }

    // The callback can run on several call() threads at once, so it touches the record only under
    // the mutex.
    EmitRequest page() {
        return [this](const Json& request) -> Result<void> {
            std::lock_guard lock(mutex_);
            // A failed send returns before anything is recorded, so sent_ holds just the requests
            // that went out.
            if (emit_fails_) return fail("no window");
            sent_.push_back(request);
            changed_.notify_all();
            return {};
        };
    }
    // The id of the `n`th request sent to the page, once it is there.
    std::string sent_id(std::size_t n) {
        std::unique_lock lock(mutex_);
        // This waits in real time, not on the fake clock. After ten seconds it gives up and the
        // caller gets an empty identifier, so a missing request fails the test instead of hanging
        // it.
        changed_.wait_for(lock, 10s, [&] { return sent_.size() > n; });
        return sent_.size() > n ? sent_[n]["id"].get<std::string>() : "";
    }
    std::size_t sent_count() {
        std::lock_guard lock(mutex_);
        return sent_.size();
    }
    std::size_t pending() {
        return state_.with([](const Inner& inner) { return inner.pending.size(); });
    }
    std::future<Result<Json>> call(std::string name = "list_projects", std::shared_ptr<CancelToken> abandon = nullptr) {
        // The async policy forces a new thread; a deferred call would not start before get(), and
        // sent_id would wait for nothing. The future's destructor blocks until the call returns,
        // so a test has to end each call it starts.
        return std::async(std::launch::async, [this, name, abandon] {
            return dispatch(state_, page(), caller_, name, Json::object(), abandon);
        });
    }

    base::FakeClock clock_;
    McpState state_;
    Connection caller_{"mcp:a", "A", "u1", std::nullopt};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Json> sent_;
    bool emit_fails_ = false;
};

TEST_F(BridgeTest, TheRequestCarriesTheCallerAndTheAnswerFollowsTheReplyRules) {
    auto first = call();
    const std::string id = sent_id(0);
    // Comparing the whole text also fixes the order of the keys.
    EXPECT_EQ(json::compact(sent_[0]), R"({"id":")" + id +
                                           R"(","connectionId":"mcp:a","userId":"u1","name":"list_projects","arguments":{}})");
    EXPECT_EQ(id.size(), 36u);
    // With both a result and an error given, the error wins.
    reply(state_, id, Json{{"ok", 1}}, std::string("NOT_FOUND:No project"));
    reply(state_, id, Json(1), std::nullopt);  // a second answer finds nothing
    EXPECT_EQ(first.get().error(), "NOT_FOUND:No project");

    auto second = call();
    // With neither a result nor an error, the call succeeds with null.
    reply(state_, sent_id(1), std::nullopt, std::nullopt);
    EXPECT_EQ(second.get().value(), Json(nullptr));
    reply(state_, "unknown", Json(1), std::nullopt);
    EXPECT_EQ(pending(), 0u);
}

TEST_F(BridgeTest, SixteenCallsWaitTheSeventeenthIsBusyWithoutAnEvent) {
    std::vector<std::future<Result<Json>>> calls;
    for (int i = 0; i < 16; ++i) calls.push_back(call());
    // Index 15 is the sixteenth request: once it is there, all the places are taken and the next
    // call is certain to be one too many.
    sent_id(15);
    // This runs on the test thread, so it has to return at once rather than wait for a place.
    EXPECT_EQ(dispatch(state_, page(), caller_, "x", Json::object()).error(), "BUSY:Too many requests");
    EXPECT_EQ(sent_count(), 16u);
    // One answer frees one place, so the call after it is accepted and its request gets index 16.
    reply(state_, sent_id(0), Json(0), std::nullopt);
    calls.push_back(call());
    sent_id(16);
    state_.suspend();  // every waiting call ends at once
    // The threads send in no fixed order, so the first request need not belong to calls[0]. The
    // outcomes are counted instead: 17 calls, 1 answered, 16 interrupted.
    std::size_t answered = 0, interrupted = 0;
    for (auto& waiting : calls) {
        const auto result = waiting.get();
        if (result) ++answered;
        else if (result.error() == kInterrupted) ++interrupted;
    }
    EXPECT_EQ(answered, 1u);
    EXPECT_EQ(interrupted, 16u);
    EXPECT_EQ(pending(), 0u);
}

TEST_F(BridgeTest, UnansweredCallsEndAfterTwoMinutesAndLateAnswersAreDropped) {
    auto waiting = call();
    const std::string id = sent_id(0);
    // The clock moves only once the call is asleep on it, so the advance is sure to wake it.
    ASSERT_TRUE(clock_.wait_for_sleepers(1));
    clock_.advance(kCallLifetime);
    EXPECT_EQ(waiting.get().error(), kInterrupted);
    EXPECT_EQ(pending(), 0u);

    // An answer past the deadline is not delivered, even while the entry is still there.
    auto late = call();
    const std::string late_id = sent_id(1);
    // The entry's deadline is put one nanosecond into the past while the clock stands still, so
    // reply meets an expired entry that has not been removed.
    state_.with([&](Inner& inner) { inner.pending.at(late_id).deadline = clock_.steady() - 1ns; });
    reply(state_, late_id, Json(1), std::nullopt);
    EXPECT_EQ(late.get().error(), kInterrupted);
}

TEST_F(BridgeTest, AnUnsentEventOrAnAbandonedCallLeavesNothingPending) {
    emit_fails_ = true;
    EXPECT_EQ(dispatch(state_, page(), caller_, "x", Json::object()).error(), "TALVOY_UNAVAILABLE");
    EXPECT_EQ(pending(), 0u);
    emit_fails_ = false;

    auto abandon = std::make_shared<CancelToken>();
    auto waiting = call("x", abandon);
    // Cancelling waits until the request is out, so a call already under way is abandoned. The
    // index is 0 because the failed send above was not recorded.
    sent_id(0);
    abandon->cancel();
    EXPECT_EQ(waiting.get().error(), kInterrupted);
    EXPECT_EQ(pending(), 0u);
}

TEST(ToolResult, AnswersBecomeOneBlockAndErrorsAreMarked) {
    // An "error" key marks the answer as an error even when its value is null. An image block
    // needs both "data" and "mimeType" as strings, and then other keys such as "width" are
    // dropped; otherwise the whole answer becomes text, with its keys in their given order.
    const std::pair<Result<Json>, const char*> cases[] = {
        {Json{{"error", nullptr}}, R"({"content":[{"type":"text","text":"{\"error\":null}"}],"isError":true})"},
        {Json("hi"), R"({"content":[{"type":"text","text":"\"hi\""}],"isError":false})"},
        {Json{{"b", 1}, {"a", 2}}, R"({"content":[{"type":"text","text":"{\"b\":1,\"a\":2}"}],"isError":false})"},
        {Json{{"image", {{"data", "AAAA"}, {"mimeType", "image/png"}}}, {"width", 1}},
         R"({"content":[{"type":"image","data":"AAAA","mimeType":"image/png"}],"isError":false})"},
        {Json{{"image", {{"data", "AAAA"}}}},
         R"({"content":[{"type":"text","text":"{\"image\":{\"data\":\"AAAA\"}}"}],"isError":false})"},
        {Json{{"image", {{"data", 1}, {"mimeType", "image/png"}}}},
         R"({"content":[{"type":"text","text":"{\"image\":{\"data\":1,\"mimeType\":\"image/png\"}}"}],"isError":false})"},
        {fail("BUSY:Too many requests"), R"({"content":[{"type":"text","text":"BUSY:Too many requests"}],"isError":true})"},
    };
    for (const auto& [answer, expected] : cases) EXPECT_EQ(json::compact(tool_result(answer)), expected);
}

}  // namespace
}  // namespace talvoy::mcp
