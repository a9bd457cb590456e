// Who gives up a place when the endpoint is full, and how many places the descriptor limit allows.
#include "mcp/admission.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mcp/descriptors.h"

namespace talvoy::mcp {

void PrintTo(Room room, std::ostream* out) {
    constexpr const char* names[] = {"free", "made", "later", "full"};
    *out << names[static_cast<int>(room)];
}

namespace {

class AdmissionTest : public ::testing::Test {
protected:
    // Without first moments unless asked for: most cases here are about the order.
    std::uint64_t open(const std::string& name, bool first_moments = false) {
        Admission::Handle handle{[this, name] { closed_.push_back(name); },
                                 [this, name] { return unread_.contains(name); }};
        return admission_.open(std::move(handle), first_moments);
    }
    base::FakeClock clock_;
    Admission admission_{5, clock_, std::chrono::milliseconds(500)};
    std::vector<std::string> closed_;
    std::set<std::string> unread_;  // connections whose bytes wait to be read
};

TEST_F(AdmissionTest, RefusedGoFirstThenHeadsAndBodiesByTheirLastProgressThenWaitingAndServingNever) {
    const auto waiting = open("waiting");
    const auto refused = open("refused");
    const auto lines = open("lines");
    open("silent");
    const auto body = open("body");
    admission_.enter(waiting, Phase::waiting);
    admission_.enter(body, Phase::body);
    admission_.enter(refused, Phase::refused);
    admission_.progress(lines);  // a whole line after the silent one connected and the body began
    clock_.advance(std::chrono::milliseconds(500));  // the body's first moments are over
    EXPECT_EQ(admission_.make_room(), Room::made);   // full: the refused one goes first
    EXPECT_EQ(closed_, std::vector<std::string>{"refused"});
    const auto serving = open("serving");
    admission_.enter(serving, Phase::serving);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(admission_.evict_one());
    EXPECT_EQ(closed_, (std::vector<std::string>{"refused", "silent", "body", "lines", "waiting"}));
    EXPECT_FALSE(admission_.evict_one());
    EXPECT_TRUE(admission_.contains(serving));
    EXPECT_EQ(admission_.make_room(), Room::free);
}

TEST_F(AdmissionTest, AFullHouseOfAgentsWorkTurnsAwayAndARequestsFirstMomentsMakeTheNextOneWait) {
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(open("c" + std::to_string(i)));
    EXPECT_EQ(admission_.make_room(), Room::free);
    EXPECT_TRUE(closed_.empty());
    for (auto id : ids) admission_.enter(id, Phase::serving);
    const auto kept = open("kept");
    admission_.enter(kept, Phase::waiting);
    unread_ = {"kept"};  // its next request has come
    EXPECT_EQ(admission_.make_room(), Room::full);
    EXPECT_FALSE(admission_.next_release());

    // A new connection in its first request keeps its place for its first moments, and so does
    // an admitted body and a kept-alive connection's next head; a kept-alive one waits meanwhile.
    unread_.clear();
    admission_.enter(kept, Phase::serving);
    admission_.enter(ids[2], Phase::waiting);
    EXPECT_EQ(admission_.make_room(), Room::made);
    EXPECT_EQ(closed_, std::vector<std::string>{"c2"});
    const auto fresh = open("fresh", true);
    EXPECT_EQ(admission_.make_room(), Room::later);
    EXPECT_EQ(admission_.next_release(), clock_.steady() + std::chrono::milliseconds(500));
    admission_.enter(ids[0], Phase::waiting);
    clock_.advance(std::chrono::milliseconds(300));
    EXPECT_EQ(admission_.make_room(), Room::later);  // not the kept-alive one
    admission_.enter(fresh, Phase::body);            // its head passed: the body has its moments
    admission_.progress(ids[0]);                     // the kept-alive one's next head began
    clock_.advance(std::chrono::milliseconds(300));
    EXPECT_EQ(admission_.make_room(), Room::later);
    clock_.advance(std::chrono::milliseconds(200));
    EXPECT_FALSE(admission_.next_release());
    EXPECT_EQ(admission_.make_room(), Room::made);
    EXPECT_EQ(closed_, (std::vector<std::string>{"c2", "fresh"}));
    admission_.close_unserved();
    EXPECT_EQ(admission_.size(), 3u);
}

TEST_F(AdmissionTest, AmongWaitingConnectionsTheOneWaitingLongestGoesAndEveryChangeIsTold) {
    int changes = 0;
    admission_.on_change([&] { ++changes; });
    const auto early = open("early");
    const auto late = open("late");
    admission_.enter(late, Phase::waiting);
    admission_.enter(early, Phase::waiting);
    EXPECT_TRUE(admission_.evict_one());
    EXPECT_EQ(closed_, std::vector<std::string>{"late"});
    admission_.forget(early);
    EXPECT_EQ(changes, 3);
}

TEST_F(AdmissionTest, AConnectionWhoseBytesWaitUnreadMovesBehindTheOthers) {
    open("agent");  // its head has come, not yet read
    open("slow");
    const auto kept = open("kept");
    admission_.enter(kept, Phase::waiting);
    unread_ = {"agent"};
    EXPECT_TRUE(admission_.evict_one());
    EXPECT_EQ(closed_, std::vector<std::string>{"slow"});
    open("late");  // nothing sent: younger than the agent's, but the agent is sending
    EXPECT_TRUE(admission_.evict_one());
    EXPECT_EQ(closed_, (std::vector<std::string>{"slow", "late"}));
    EXPECT_TRUE(admission_.evict_one());  // every head is sending: the first goes all the same
    EXPECT_EQ(closed_, (std::vector<std::string>{"slow", "late", "agent"}));
}

TEST_F(AdmissionTest, AnAgentsKeptConnectionStaysWhileEveryHeadIsSending) {
    // The endpoint lags: every slow sender's bytes wait unread, the agent's kept connection is idle.
    const auto kept = open("agent");
    admission_.enter(kept, Phase::waiting);
    open("slow1");
    open("slow2");
    const auto refused = open("refused");
    admission_.enter(refused, Phase::refused);
    unread_ = {"slow1", "slow2", "refused"};
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(admission_.evict_one());
    EXPECT_EQ(closed_, (std::vector<std::string>{"refused", "slow1", "slow2"}));
    EXPECT_TRUE(admission_.contains(kept));
}

TEST(DescriptorReserve, TheCapLeavesTheOpenDescriptorsAReserveOfAQuarterAtLeast64AndTheTurnAwayOnes) {
    struct Case {
        std::size_t wanted, limit, open, cap;
    };
    const Case cases[] = {
        {1024, 256, 40, 144},      // 256 - 40 - 64 - 8
        {256, 1024, 40, 256},      // 1024 - 40 - 256 - 8 = 720, above what is wanted
        {1024, 1024, 40, 720},
        {1024, 20000, 40, 1024},
        {512, 600, 100, 342},      // 600 - 100 - 150 - 8
        {16, 256, 40, 16},
        {256, 100, 90, kMinConnections},
        {256, 64, 200, kMinConnections},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(connection_cap(c.wanted, c.limit, c.open), c.cap)
            << c.wanted << " " << c.limit << " " << c.open;
    }
}

}  // namespace
}  // namespace talvoy::mcp
