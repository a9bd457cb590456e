// Approved publish plans, kept with the planning request and the remote listing they were
// computed against, so a job can run, resume or retry from the store alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::jobs {

// The stored record of one plan: {"plan": ..., "input": ..., "remote": ...} in this order.
// The three members are the records of the store's planner; here they are kept as JSON
// values, and only what the store itself relies on is checked: the plan is an object with a
// string "id" and an integer "expiresAt", and its "operations", when present, are publish
// operations.
struct StoredPublishPlan {
    json::Json plan;
    json::Json input;
    json::Json remote;

    std::string plan_id() const;
    std::int64_t expires_at() const;
};
// The Google Play plan has the same shape.
struct StoredPlayPublishPlan : StoredPublishPlan {};

Result<StoredPublishPlan> read_stored_publish_plan(const json::Json& value);
Result<StoredPlayPublishPlan> read_stored_play_publish_plan(const json::Json& value);
json::Json to_json(const StoredPublishPlan& stored);

// Saves (or replaces) an App Store plan / a Google Play plan.
Result<void> save_plan(const std::filesystem::path& db, const StoredPublishPlan& stored);
Result<void> save_play_plan(const std::filesystem::path& db, const StoredPlayPublishPlan& stored);

// Loads a stored plan by its plan id (not a job id), whatever its expiry.
Result<StoredPublishPlan> load_plan_for_job(const std::filesystem::path& db, const std::string& plan_id);
Result<StoredPlayPublishPlan> load_play_plan_for_job(const std::filesystem::path& db, const std::string& plan_id);

// Parses a stored plan's text; every failure is "Stored publish plan is invalid".
Result<StoredPublishPlan> parse_stored_plan(std::string_view text);

}  // namespace talvoy::jobs
