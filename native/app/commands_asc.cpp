// App Store Connect: connection, apps, versions, project binding, listing and publishing.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands.h"
#include "app/native_state.h"
#include "app/store_environment.h"
#include "asc/apps.h"
#include "asc/download.h"
#include "asc/inputs.h"
#include "asc_publish/plan.h"
#include "asc_pull/pull.h"
#include "jobs/native_jobs.h"
#include "jobs/commands.h"
#include "models/inputs.h"

namespace talvoy::app {
namespace {

// The explicit template argument is the type the body yields, and the closure receives a ready
// asc::Environment. Only the credential id is copied into it. The app summary that comes back
// serves as proof that the credential works.
Result<Reply> test_asc_connection(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::CredentialInput>("input", models::read_credential_input));
    TALVOY_TRY(auto app, with_store_environment<asc::AscAppSummary>(call, [id = input.credential_id](const asc::Environment& env) {
                   return asc::test_connection(env, id);
               }));
    return asc::to_json(app);
}

// This has the same shape as the connection test but yields every summary list_apps returns, so
// both commands give the frontend app entries built from one type.
Result<Reply> list_asc_apps(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::CredentialInput>("input", models::read_credential_input));
    TALVOY_TRY(auto apps, with_store_environment<std::vector<asc::AscAppSummary>>(
                              call, [id = input.credential_id](const asc::Environment& env) {
                                  return asc::list_apps(env, id);
                              }));
    return asc::to_json(apps);
}

Result<Reply> asc_team_id(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<asc::TeamIdInput>("input", asc::read_team_id_input));
    TALVOY_TRY(auto team, with_store_environment<std::optional<std::string>>(
                              call, [input](const asc::Environment& env) { return asc::team_id(env, input); }));
    // There are two ways to have no team id: an error, which has already returned above, and a
    // successful lookup without one, which answers null. Callers can therefore tell a failed
    // request from an absent id.
    if (!team) return nullptr;
    return json::Json(*team);
}

Result<Reply> list_asc_versions(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<asc::VersionsInput>("input", asc::read_versions_input));
    TALVOY_TRY(auto versions, with_store_environment<std::vector<asc::AscVersionSummary>>(
                                  call, [input](const asc::Environment& env) { return asc::list_versions(env, input); }));
    return asc::to_json(versions);
}

// The reply is the same summary type that list_asc_versions yields, so the new version can be
// handled like a listed one without fetching the list again.
Result<Reply> create_asc_version(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<asc::CreateAscVersionInput>("input", asc::read_create_asc_version_input));
    TALVOY_TRY(auto version, with_store_environment<asc::AscVersionSummary>(
                                 call, [input](const asc::Environment& env) { return asc::create_version(env, input); }));
    return asc::to_json(version);
}

// Binding works on the jobs database alone, so no store environment is set up and no request to
// the store is made from this handler.
Result<Reply> bind_asc_project(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::BindProjectInput>("input", models::read_bind_asc_project_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    TALVOY_TRY(auto answer, jobs::commands::bind_asc_project(state->jobs_db, input));
    return answer;
}

Result<Reply> get_asc_project_credential(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::ProjectIdInput>("input", models::read_project_id_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    // The jobs command returns the finished answer, so this handler has no null case of its own,
    // unlike its Apple Ads counterpart, which unwraps an optional.
    TALVOY_TRY(auto answer, jobs::commands::get_asc_project_credential(state->jobs_db, input));
    return answer;
}

// The whole input is copied into the closure because pull_project takes it entire, not just a
// credential id.
Result<Reply> pull_asc_project(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<asc::PullAscProjectInput>("input", asc::read_pull_asc_project_input));
    TALVOY_TRY(auto pull, with_store_environment<models::AscPullResult>(
                              call, [input](const asc::Environment& env) { return asc::pull_project(env, input); }));
    return models::to_json(pull);
}

Result<Reply> download_asc_screenshot(Invocation& call) {
    TALVOY_TRY(auto input,
               call.arg<asc::DownloadAscScreenshotInput>("input", asc::read_download_asc_screenshot_input));
    TALVOY_TRY(auto text, with_store_environment<std::string>(call, [input](const asc::Environment& env) {
                   return asc::download_screenshot(env, input);
               }));
    // The text can be large for a screenshot, so it is moved into the JSON value instead of being
    // copied.
    return json::Json(std::move(text));
}

// Publishing takes two commands: this one produces a plan, and execute_asc_publish is later given
// a plan id. Both are handed the same jobs database path, so they have to work on one state.
Result<Reply> plan_asc_publish(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<asc::PlanAscPublishInput>("input", asc::read_plan_asc_publish_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    // The database path is copied into the closure by value, so the body does not depend on the
    // state pointer.
    TALVOY_TRY(auto plan, with_store_environment<models::AscPublishPlan>(
                              call, [input, db = state->jobs_db](const asc::Environment& env) {
                                  return asc::plan_publish(env, db, input);
                              }));
    return models::to_json(plan);
}

// Records the job and starts it on the publishing executor; the job reports through the jobs store.
Result<Reply> execute_asc_publish(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::PublishInput>("input", models::read_publish_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    // The job has to be recorded before it is started, because start_job needs the id and type
    // from the new record. If recording fails, the call ends here and nothing is started.
    TALVOY_TRY(auto job, jobs::create(state->jobs_db, input.plan_id));
    Services& services = call.services();
    // Nothing is awaited here, so the reply below describes the job as it was recorded, not its
    // outcome. Later progress has to be read from the jobs store.
    start_job(services.executor, services.job_executors, job.type, state->jobs_db, job.id, state->recovery_dir);
    return models::to_json(job);
}

}  // namespace

// The three Sync commands work without with_store_environment: the two project commands use the
// jobs database, and execute_asc_publish just records and starts a job. The others wait for a
// store request and are Async.
void add_asc_commands(CommandTable& t) {
    t.add("test_asc_connection", Mode::Async, test_asc_connection, {"input"});
    t.add("list_asc_apps", Mode::Async, list_asc_apps, {"input"});
    t.add("asc_team_id", Mode::Async, asc_team_id, {"input"});
    t.add("list_asc_versions", Mode::Async, list_asc_versions, {"input"});
    t.add("create_asc_version", Mode::Async, create_asc_version, {"input"});
    t.add("bind_asc_project", Mode::Sync, bind_asc_project, {"input"});
    t.add("get_asc_project_credential", Mode::Sync, get_asc_project_credential, {"input"});
    t.add("pull_asc_project", Mode::Async, pull_asc_project, {"input"});
    t.add("download_asc_screenshot", Mode::Async, download_asc_screenshot, {"input"});
    t.add("plan_asc_publish", Mode::Async, plan_asc_publish, {"input"});
    t.add("execute_asc_publish", Mode::Sync, execute_asc_publish, {"input"});
}

}  // namespace talvoy::app
