// Who gives up a place when the endpoint is full, and how many places the descriptor limit allows.
#include "mcp/admission.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mcp/descriptors.h"

namespace talvoy::mcp {
namespace {

class AdmissionTest : public ::testing::Test {
protected:
    std::uint64_t open(const std::string& name) {
        return admission_.open({[this, name] { closed_.push_back(name); }, [this, name] { return unread_.contains(name); }});
    }
    Admission admission_{5};
    std::vector<std::string> closed_;
    std::set<std::string> unread_;  // connections whose bytes wait to be read
};

TEST_F(AdmissionTest, HeadsGoFirstByTheirLastWholeLineThenRefusedThenWaitingAndServingNever) {
    const auto waiting = open("waiting");
    const auto refused = open("refused");
    const auto lines = open("lines");
    const auto silent = open("silent");
    const auto serving = open("serving");
    admission_.enter(waiting, Phase::waiting);
    admission_.enter(refused, Phase::refused);
    admission_.progress(lines);  // a whole line after the silent one connected
    admission_.enter(serving, Phase::serving);
    EXPECT_TRUE(admission_.make_room());  // full: the one in a head whose progress is oldest goes
    EXPECT_EQ(closed_, std::vector<std::string>{"silent"});
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(admission_.evict_one());
    EXPECT_EQ(closed_, (std::vector<std::string>{"silent", "lines", "refused", "waiting"}));
    EXPECT_FALSE(admission_.evict_one());
    EXPECT_TRUE(admission_.contains(serving));
    EXPECT_FALSE(admission_.contains(silent));
}

TEST_F(AdmissionTest, BelowTheCapNobodyGoesAndAFullHouseOfServingConnectionsRefuses) {
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(open("c" + std::to_string(i)));
    EXPECT_TRUE(admission_.make_room());
    EXPECT_TRUE(closed_.empty());
    ids.push_back(open("c4"));
    for (auto id : ids) admission_.enter(id, Phase::serving);
    EXPECT_FALSE(admission_.make_room());
    admission_.enter(ids[2], Phase::waiting);  // back between requests
    EXPECT_TRUE(admission_.make_room());
    EXPECT_EQ(closed_, std::vector<std::string>{"c2"});
    admission_.close_unserved();
    EXPECT_EQ(admission_.size(), 4u);
}

TEST_F(AdmissionTest, AmongWaitingConnectionsTheOneWaitingLongestGoes) {
    const auto early = open("early");
    const auto late = open("late");
    admission_.enter(late, Phase::waiting);
    admission_.enter(early, Phase::waiting);
    EXPECT_TRUE(admission_.evict_one());
    EXPECT_EQ(closed_, std::vector<std::string>{"late"});
}

TEST_F(AdmissionTest, AConnectionWhoseBytesWaitUnreadMovesBehindTheOthers) {
    open("agent");  // its head has come, not yet read
    open("slow");
    const auto kept = open("kept");
    admission_.enter(kept, Phase::waiting);  // its next request has come
    unread_ = {"agent", "kept"};
    EXPECT_TRUE(admission_.evict_one());
    EXPECT_EQ(closed_, std::vector<std::string>{"slow"});
    open("late");  // nothing sent: older than no one, but the others are sending
    EXPECT_TRUE(admission_.evict_one());
    EXPECT_EQ(closed_, (std::vector<std::string>{"slow", "late"}));
    EXPECT_TRUE(admission_.evict_one());  // all are sending: the first goes all the same
    EXPECT_EQ(closed_.size(), 3u);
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

TEST(DescriptorReserve, TheCapLeavesTheOpenDescriptorsAndAReserveOfAQuarterAtLeast64) {
    struct Case {
        std::size_t wanted, limit, open, cap;
    };
    const Case cases[] = {
        {256, 256, 40, 152},       // 256 - 40 - 64
        {256, 1024, 40, 256},      // 1024 - 40 - 256 = 728, above what is wanted
        {512, 600, 100, 350},      // 600 - 100 - 150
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
