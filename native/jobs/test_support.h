// Shared pieces of the jobs store tests: a fresh file in a private folder, a pinned clock and
// raw SQL for fixtures and checks.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/encoding.h"
#include "jobs/clock.h"
#include "jobs/database.h"
#include "jobs/plans.h"
#include "jobs/schema.h"

namespace talvoy::jobs::testing {

inline constexpr std::int64_t kStartMs = 1'760'000'000'000;

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("talvoy-jobs-" + base::uuid_v4());
        std::filesystem::create_directories(folder_);
        db_ = folder_ / std::string(kDatabaseFileName);
        set_clock(&clock_);
        if (initialize_on_setup_) {
            auto ready = initialize(db_);
            ASSERT_TRUE(ready.ok()) << ready.error();
        }
    }
    void TearDown() override {
        set_clock(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Runs SQL on the file outside the store (fixtures, faults).
    void sql(const std::string& text) {
        auto connection = Connection::open(db_, "open");
        ASSERT_TRUE(connection.ok());
        auto done = connection->exec(text, "exec");
        ASSERT_TRUE(done.ok()) << text;
    }

    // Every row of a query, each value as text ("NULL" for null).
    std::vector<std::vector<std::string>> rows(const std::string& query) {
        std::vector<std::vector<std::string>> out;
        auto connection = Connection::open(db_, "open");
        EXPECT_TRUE(connection.ok());
        if (!connection.ok()) return out;
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(connection->handle(), query.c_str(), -1, &stmt, nullptr), SQLITE_OK) << query;
        while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* text = sqlite3_column_text(stmt, i);
                row.push_back(text != nullptr ? reinterpret_cast<const char*>(text) : "NULL");
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(stmt);
        return out;
    }

    std::string value(const std::string& query) {
        auto all = rows(query);
        return all.empty() || all[0].empty() ? std::string("<none>") : all[0][0];
    }

    // A stored plan record whose plan has this id and expiry.
    static StoredPublishPlan plan_record(const std::string& id, std::int64_t expires_at) {
        StoredPublishPlan stored;
        stored.plan = json::Json::object();
        stored.plan["id"] = id;
        stored.plan["operations"] = json::Json::array();
        stored.plan["expiresAt"] = expires_at;
        stored.input = json::Json::object();
        stored.input["projectId"] = "project-1";
        stored.remote = json::Json::object();
        stored.remote["localizations"] = json::Json::array();
        return stored;
    }

    base::FakeClock clock_{kStartMs};
    bool initialize_on_setup_ = true;
    std::filesystem::path folder_;
    std::filesystem::path db_;
};

}  // namespace talvoy::jobs::testing
