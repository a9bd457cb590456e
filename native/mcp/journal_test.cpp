/*
 * Runs the journal against a real SQLite file in a temporary folder, with a fake clock for
 * deadlines and heartbeats. Each test starts with user u1 registered and an empty journal. Records
 * go in through journal() and come back through it or find_operation(), while raw SQL sets up what
 * the interface cannot, such as chosen ages and a damaged body. Registering another user on the
 * same state shows how ownership holds.
 */
#include "mcp/journal.h"

#include <gtest/gtest.h>

#include "base/testing.h"

namespace talvoy::mcp {
namespace {
using json::Json;
using namespace std::chrono_literals;

class JournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        state_ = McpState::create(folder_ / "mcp.json", folder_ / "native-jobs.sqlite3", clock_);
        register_user("u1");
    }
    // The journal needs only the user. The heartbeat, the enabled flag and the connection are
    // there for validate_request, whose connection lookup checks all of them.
    void register_user(const std::optional<std::string>& user) {
        state_.with([&](Inner& inner) {
            inner.registered_user = user;
            inner.heartbeat = clock_.steady();
            inner.settings.enabled = true;
            inner.settings.connections = {{"mcp:a", "A", "u1", std::nullopt}};
        });
    }
    Json record(const std::string& id, const std::string& status, const std::string& user = "u1") {
        return {{"id", id}, {"userId", user}, {"status", status}};
    }
    // Going through open_journal ensures that the table exists before the text runs. The text may
    // hold several statements.
    void sql(const std::string& text) {
        auto db = open_journal(state_.journal_path());
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec(text, "sql"));
    }
    std::vector<std::string> ids(const Json& records) {
        std::vector<std::string> out;
        for (const auto& r : records) out.push_back(r["id"]);
        return out;
    }

    // The order of the members matters: the state keeps a pointer to the clock, so the clock is
    // declared first and destroyed later.
    base::testing::TempFolder folder_{"talvoy-mcp-journal"};
    base::FakeClock clock_;
    McpState state_;
};

TEST_F(JournalTest, CreatesExactlyItsSchemaAndReplacesARecordByIdentifier) {
    ASSERT_EQ(journal(state_, record("op1", "running")).value(), Json::array());
    ASSERT_EQ(journal(state_, Json{{"id", "op1"}, {"userId", "u1"}, {"status", "completed"}, {"n", 2}}).value(), Json::array());
    auto db = open_journal(state_.journal_path()).value();
    // SQLite keeps the statements' text without IF NOT EXISTS. The name filter leaves out the
    // index that SQLite makes by itself for the primary key, whose name starts with sqlite_.
    auto schema = db.prepare("SELECT group_concat(sql, '; ') FROM sqlite_master WHERE name LIKE 'mcp%'", "x").value();
    ASSERT_TRUE(schema.step("x").value());
    EXPECT_EQ(*schema.text(0),
              "CREATE TABLE mcp_operations (id TEXT PRIMARY KEY, owner TEXT NOT NULL, body TEXT NOT NULL, updated "
              "INTEGER NOT NULL); CREATE INDEX mcp_owner ON mcp_operations(owner, updated)");
    // One record, not two: the second write replaced the whole body under the same identifier.
    EXPECT_EQ(journal(state_, std::nullopt).value(),
              Json::array({{{"id", "op1"}, {"userId", "u1"}, {"status", "completed"}, {"n", 2}}}));
    EXPECT_EQ(find_operation(state_, "op1").value()["n"], 2);
}

TEST_F(JournalTest, AFullReadHoldsOpenRecordsAndTheTwoHundredNewest) {
    for (int i = 0; i < 250; ++i) ASSERT_TRUE(journal(state_, record("done" + std::to_string(i), "completed")));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(journal(state_, record("run" + std::to_string(i), "running")));
    // Times are stored in whole seconds, so quick writes would tie and have no sure order. Here
    // doneN gets 1000 + N, with N read from the fifth character on, and the running ones get 10,
    // older than all the others.
    sql("UPDATE mcp_operations SET updated = 1000 + CAST(substr(id, 5) AS INTEGER) WHERE id LIKE 'done%';"
        "UPDATE mcp_operations SET updated = 10 WHERE id LIKE 'run%';");
    const Json all = journal(state_, std::nullopt).value();
    // The newest 200 are done249 down to done50, at places 0 to 199; the three running records
    // follow at 200 to 202.
    ASSERT_EQ(all.size(), 203u);
    EXPECT_EQ(all[0]["id"], "done249");
    EXPECT_EQ(all[199]["id"], "done50");
    EXPECT_EQ(all[202]["status"], "running");
    EXPECT_EQ(find_operation(state_, "done3").value()["id"], "done3");  // too old to list, still found

    // Now the running records are among the newest 200 themselves, and both conditions of the
    // query match them without listing them twice.
    sql("UPDATE mcp_operations SET updated = 5000 WHERE id LIKE 'run%';");
    EXPECT_EQ(journal(state_, std::nullopt).value().size(), 200u);
}

TEST_F(JournalTest, WritesAreCheckedInOrderAndHeldToTwoMillionBytes) {
    // The first entry also lacks an identifier, yet gets the account failure, which shows that the
    // account is checked first.
    const std::pair<Json, const char*> refused[] = {
        {Json{{"userId", 7}}, "UNAUTHENTICATED:Account changed"},
        {Json{{"id", "x"}, {"userId", "u2"}}, "UNAUTHENTICATED:Account changed"},
        {Json::array(), "UNAUTHENTICATED:Account changed"},
        {Json{{"userId", "u1"}}, "Missing operation id"},
        {Json{{"userId", "u1"}, {"id", 3}}, "Missing operation id"},
    };
    for (const auto& [entry, message] : refused) EXPECT_EQ(journal(state_, entry).error(), message) << entry;

    Json big = {{"id", "big"}, {"userId", "u1"}, {"pad", ""}};
    // The record is measured with an empty pad and filled up with letters that take one byte each
    // in JSON, so it lands on exactly 2,000,000 bytes. One letter more is refused.
    big["pad"] = std::string(kMaxOperationBytes - json::compact(big).size(), 'x');
    ASSERT_EQ(json::compact(big).size(), kMaxOperationBytes);
    EXPECT_TRUE(journal(state_, big));
    big["pad"] = big["pad"].get<std::string>() + "x";
    EXPECT_EQ(journal(state_, big).error(), "Operation too large");
    // The refused write has left the earlier record in place.
    EXPECT_EQ(json::compact(find_operation(state_, "big").value()).size(), kMaxOperationBytes);
}

TEST_F(JournalTest, RecordsBelongToTheirFirstOwner) {
    ASSERT_TRUE(journal(state_, record("op", "running")));
    register_user("u2");
    EXPECT_EQ(find_operation(state_, "op").value(), Json(nullptr));
    // The write answers like any other, but u1's row keeps its owner and its status, as the reads
    // below show.
    EXPECT_EQ(journal(state_, record("op", "completed", "u2")).value(), Json::array());  // no-op
    EXPECT_EQ(journal(state_, std::nullopt).value(), Json::array());
    register_user("u1");
    EXPECT_EQ(find_operation(state_, "op").value()["status"], "running");
    sql("UPDATE mcp_operations SET body = 'nope' WHERE id = 'op'");
    EXPECT_EQ(find_operation(state_, "op").error(), "Invalid operation");
    EXPECT_EQ(journal(state_, std::nullopt).value(), Json::array());  // unreadable rows are left out
    register_user(std::nullopt);
    EXPECT_EQ(journal(state_, std::nullopt).error(), "Sign in first");
    EXPECT_EQ(find_operation(state_, "op").error(), "Sign in first");

    register_user("u1");
    // SQLite does not create missing folders, so the file cannot be opened. The user is set first
    // because a missing one would fail earlier, with another message.
    const McpState unreachable = McpState::create(folder_ / "mcp.json", folder_ / "missing" / "x.sqlite3", clock_);
    unreachable.with([](Inner& inner) { inner.registered_user = "u1"; });
    EXPECT_EQ(journal(unreachable, std::nullopt).error(), "MCP history unavailable");
}

TEST_F(JournalTest, ARequestIsLiveWhileItsCallWaitsBeforeTheDeadline) {
    // The test holds this slot throughout, as a caller waiting for its answer would. The slot of
    // "gone" is held by its sender alone, so nobody waits for it. "late" has a deadline equal to
    // the current time, which already counts as passed.
    auto slot = std::make_shared<ReplySlot>();
    state_.with([&](Inner& inner) {
        inner.pending["live"] = Pending{"mcp:a", clock_.steady() + 120s, ReplySender(slot)};
        inner.pending["gone"] = Pending{"mcp:a", clock_.steady() + 120s, ReplySender(std::make_shared<ReplySlot>())};
        inner.pending["late"] = Pending{"mcp:a", clock_.steady(), ReplySender(slot)};
        inner.pending["foreign"] = Pending{"mcp:b", clock_.steady() + 120s, ReplySender(slot)};
    });
    EXPECT_TRUE(validate_request(state_, "live"));
    for (const char* id : {"gone", "late", "unknown"}) {
        EXPECT_EQ(validate_request(state_, id).error(), "REQUEST_INTERRUPTED:Request ended") << id;
    }
    // This call is still waiting, so it passes the first check and fails only because mcp:b is not
    // among the connections.
    EXPECT_EQ(validate_request(state_, "foreign").error(), kRevoked);
}

}  // namespace
}  // namespace talvoy::mcp
