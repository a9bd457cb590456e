/*
 * Turns command inputs into calls on the jobs store and the results into JSON. A failure of the
 * store passes through with its text unchanged. Two helpers shape the binding answers, and the job
 * commands convert whole jobs with models::to_json. Retrying also calls back to the caller,
 * because running a job is not done here.
 */
#include "jobs/commands.h"

#include "jobs/bindings.h"
#include "jobs/native_jobs.h"

namespace talvoy::jobs::commands {
namespace {

Result<json::Json> null_on_success(Result<void> done) {
    if (!done) return done.failure();
    return json::Json(nullptr);
}

// Keeps three outcomes apart: a failed look-up stays a failure, a project without a binding
// becomes JSON null, and a found id becomes a string.
Result<json::Json> credential_or_null(Result<std::optional<std::string>> credential) {
    if (!credential) return credential.failure();
    if (!*credential) return json::Json(nullptr);
    return json::Json(**credential);
}

}  // namespace

Result<json::Json> list_jobs(const std::filesystem::path& db) {
    TALVOY_TRY(auto jobs, jobs::list(db));
    return models::to_json(jobs);
}

Result<json::Json> cancel_job(const std::filesystem::path& db, const models::JobIdInput& input) {
    TALVOY_TRY(auto job, jobs::cancel(db, input.job_id));
    return models::to_json(job);
}

Result<json::Json> retry_job(const std::filesystem::path& db, const models::JobIdInput& input,
                             const RestartJob& restart) {
    // Read before the requeue, so the restart callback gets the recovery flag as the failed run
    // left it. An unknown job already ends the command here.
    TALVOY_TRY(auto before, jobs::get(db, input.job_id));
    TALVOY_TRY(auto requeued, jobs::retry(db, input.job_id));
    // Reached after a successful requeue, so a refused retry starts nothing. An empty callback is
    // allowed: the job is then requeued and answered without being started.
    if (restart) restart(before.type, requeued.id, before.recovery_available);
    return models::to_json(requeued);
}

Result<json::Json> bind_asc_project(const std::filesystem::path& db, const models::BindAscProjectInput& input) {
    return null_on_success(jobs::bind_project(db, input.project_id, input.credential_id));
}

Result<json::Json> get_asc_project_credential(const std::filesystem::path& db, const models::ProjectIdInput& input) {
    return credential_or_null(jobs::project_credential(db, input.project_id));
}

Result<json::Json> bind_play_project(const std::filesystem::path& db, const models::BindPlayProjectInput& input) {
    return null_on_success(jobs::bind_play_project(db, input.project_id, input.credential_id));
}

Result<json::Json> get_play_project_credential(const std::filesystem::path& db, const models::ProjectIdInput& input) {
    return credential_or_null(jobs::play_project_credential(db, input.project_id));
}

Result<json::Json> bind_apple_ads_project(const std::filesystem::path& db,
                                          const models::BindAppleAdsProjectInput& input) {
    return null_on_success(jobs::bind_ad_project(db, kAppleAds, input.project_id, input.credential_id));
}

// Takes a project id without a credential, so the provider constant decides which of the project's
// ad bindings is removed.
Result<json::Json> unbind_apple_ads_project(const std::filesystem::path& db, const models::ProjectIdInput& input) {
    return null_on_success(jobs::unbind_ad_project(db, kAppleAds, input.project_id));
}

Result<json::Json> unbind_google_ads_project(const std::filesystem::path& db, const models::ProjectIdInput& input) {
    return null_on_success(jobs::unbind_ad_project(db, kGoogleAds, input.project_id));
}

}  // namespace talvoy::jobs::commands
