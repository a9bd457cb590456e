// Bodies of the job and project-binding commands. The command table reads the "input"
// record, calls these with the jobs file of the managed state, and answers their JSON.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "models/inputs.h"

namespace talvoy::jobs::commands {

// Starts the executor of a requeued job again (type, job id, whether the job had left a
// recovery copy before the requeue) without waiting for it.
using RestartJob = std::function<void(std::string type, std::string job_id, bool recovery_available)>;

// The 100 newest jobs, newest first.
Result<json::Json> list_jobs(const std::filesystem::path& db);
// The job after cancelling it.
Result<json::Json> cancel_job(const std::filesystem::path& db, const models::JobIdInput& input);
// Requeues a failed job, starts it again through `restart` and answers the requeued job.
// Nothing starts when the job cannot be requeued.
Result<json::Json> retry_job(const std::filesystem::path& db, const models::JobIdInput& input,
                             const RestartJob& restart);

// Project bindings: bind commands answer null; look-ups answer the credential id or null.
Result<json::Json> bind_asc_project(const std::filesystem::path& db, const models::BindAscProjectInput& input);
Result<json::Json> get_asc_project_credential(const std::filesystem::path& db, const models::ProjectIdInput& input);
Result<json::Json> bind_play_project(const std::filesystem::path& db, const models::BindPlayProjectInput& input);
Result<json::Json> get_play_project_credential(const std::filesystem::path& db, const models::ProjectIdInput& input);
Result<json::Json> bind_apple_ads_project(const std::filesystem::path& db,
                                          const models::BindAppleAdsProjectInput& input);
Result<json::Json> unbind_apple_ads_project(const std::filesystem::path& db, const models::ProjectIdInput& input);
Result<json::Json> unbind_google_ads_project(const std::filesystem::path& db, const models::ProjectIdInput& input);

}  // namespace talvoy::jobs::commands
