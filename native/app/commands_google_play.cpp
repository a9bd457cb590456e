// Google Play: connection, project binding, listing, publishing and releases.
#include "app/commands.h"
#include "app/native_state.h"
#include "app/store_environment.h"
#include "google_play/connection.h"
#include "google_play/plan.h"
#include "google_play/publish_job.h"
#include "google_play/pull.h"
#include "jobs/native_jobs.h"
#include "play_release/release.h"
#include "jobs/commands.h"
#include "models/google_play.h"
#include "models/inputs.h"

namespace talvoy::app {
namespace {

// Shows the pattern of the store commands here: decode the input, run one call with the
// environment that `with_store_environment` supplies, then turn the typed result into JSON. Each
// TALVOY_TRY leaves with the failure, so a bad input stops the command before the environment is
// asked for.
Result<Reply> test_play_connection(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::TestPlayConnectionInput>("input", models::read_test_play_connection_input));
    // The template argument fixes the type the call returns, and the input is captured by copy, so
    // the lambda carries its own data.
    TALVOY_TRY(auto summary, with_store_environment<models::PlayAppSummary>(
                                 call, [input](const google_play::Environment& env) {
                                     return google_play::test_connection(env, input);
                                 }));
    return models::to_json(summary);
}

// Writes to the jobs database without a store environment, so a project can be bound without
// contacting Google Play from this handler.
Result<Reply> bind_play_project(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::BindProjectInput>("input", models::read_bind_play_project_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    TALVOY_TRY(auto answer, jobs::commands::bind_play_project(state->jobs_db, input));
    return answer;
}

Result<Reply> get_play_project_credential(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::ProjectIdInput>("input", models::read_project_id_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    // The lookup needs the database path alone, and its answer is passed on as the reply
    // unchanged.
    TALVOY_TRY(auto answer, jobs::commands::get_play_project_credential(state->jobs_db, input));
    return answer;
}

Result<Reply> pull_play_project(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::PullPlayProjectInput>("input", models::read_pull_play_project_input));
    // The pull is made in a single call, so the reply is either the complete result of
    // `pull_project` or its failure.
    TALVOY_TRY(auto pull, with_store_environment<models::PlayPullResult>(
                              call, [input](const google_play::Environment& env) {
                                  return google_play::pull_project(env, input);
                              }));
    return models::to_json(pull);
}

Result<Reply> download_play_image(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::DownloadPlayImageInput>("input", models::read_download_play_image_input));
    // The image travels as text, because this reply is JSON and not a raw byte body.
    TALVOY_TRY(auto base64, with_store_environment<std::string>(call, [input](const google_play::Environment& env) {
                   return google_play::download_image(env, input);
               }));
    // Moved rather than copied, since the text of an image can be long and is not used again here.
    return json::Json(std::move(base64));
}

Result<Reply> plan_play_publish(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::PlanPlayPublishInput>("input", models::read_plan_play_publish_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    // The lambda is handed just the store environment, so the database path it also needs is
    // copied out of the state beforehand. The bodies in the Google Ads commands differ here, as
    // they receive the state as a second argument.
    TALVOY_TRY(auto plan, with_store_environment<models::PlayPublishPlan>(
                              call, [input, db = state->jobs_db](const google_play::Environment& env) {
                                  return google_play::plan_publish(env, db, input);
                              }));
    return models::to_json(plan);
}

// Records the job and starts it on the job's executor; the job reports through the jobs store.
Result<Reply> execute_play_publish(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::PublishInput>("input", models::read_publish_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    // The job has to be in the database before it is started, because the executor is given the
    // database path and the job id and nothing else about the plan.
    TALVOY_TRY(auto job, jobs::create_play(state->jobs_db, input.plan_id));
    Services& services = call.services();
    // The job's own type selects the executor from `job_executors`, so that table must have an
    // entry for the type that `create_play` assigns.
    start_job(services.executor, services.job_executors, job.type, state->jobs_db, job.id, state->recovery_dir);
    // The reply describes the job as it was created. Its later progress has to be read from the
    // jobs store with the id.
    return models::to_json(job);
}

Result<Reply> get_play_release_status(Invocation& call) {
    TALVOY_TRY(auto input,
               call.arg<play_release::PlayReleaseStatusInput>("input", play_release::read_play_release_status_input));
    // The status is asked for anew on each call, as nothing is kept here between calls.
    TALVOY_TRY(auto status, with_store_environment<play_release::PlayReleaseStatus>(
                                call, [input](const google_play::Environment& env) {
                                    return play_release::status(env, input);
                                }));
    return play_release::to_json(status);
}

Result<Reply> release_play_bundle(Invocation& call) {
    TALVOY_TRY(auto input,
               call.arg<play_release::ReleasePlayBundleInput>("input", play_release::read_release_play_bundle_input));
    // The release runs within this call and its outcome is the reply, unlike
    // `execute_play_publish`, which records a job and answers with that.
    TALVOY_TRY(auto outcome, with_store_environment<play_release::PlayReleaseOutcome>(
                                 call, [input](const google_play::Environment& env) {
                                     return play_release::release(env, input);
                                 }));
    return play_release::to_json(outcome);
}

Result<Reply> update_play_rollout(Invocation& call) {
    TALVOY_TRY(auto input,
               call.arg<play_release::UpdatePlayRolloutInput>("input", play_release::read_update_play_rollout_input));
    // Answers with the same outcome type as `release_play_bundle`, so both replies have one shape.
    TALVOY_TRY(auto outcome, with_store_environment<play_release::PlayReleaseOutcome>(
                                 call, [input](const google_play::Environment& env) {
                                     return play_release::update_rollout(env, input);
                                 }));
    return play_release::to_json(outcome);
}

}  // namespace

// Builds the function that runs a publish job from a database path and a job id. The executor and
// the clock are held by reference and must outlive the returned function, while the secret store
// and the network source are owned by it.
JobExecutors::TwoArgs play_publish_executor(base::Executor& executor, base::Clock& clock,
                                            std::shared_ptr<platform::SecretStore> secrets,
                                            std::function<http::Network()> network) {
    if (!secrets) secrets = std::make_shared<NoSecretStore>();
    return [&executor, &clock, secrets = std::move(secrets), network = std::move(network)](
               const std::filesystem::path& jobs_db, const std::string& job_id) {
        // The task captures this call's variables by reference. That holds because `get` waits for
        // the task before they go out of scope, so the wait must stay if this is changed.
        executor
            .run_blocking([&] {
                // The network source is called for each job, so a job gets the settings in force
                // when it runs, not those from when the executor was built. Without a source a
                // default network is used.
                const google_play::Environment env{*secrets, network ? network() : http::Network{}, clock};
                google_play::execute_job(env, jobs_db, job_id);
                // The value carries no news of the job; it just gives the task something to
                // return, and it is dropped after the wait.
                return true;
            })
            .get();
    };
}

// The commands that go through `with_store_environment` are Async. `execute_play_publish` is Sync
// although it leads to a publish, because the handler itself only records the job and starts it.
void add_google_play_commands(CommandTable& t) {
    t.add("test_play_connection", Mode::Async, test_play_connection, {"input"});
    t.add("bind_play_project", Mode::Sync, bind_play_project, {"input"});
    t.add("get_play_project_credential", Mode::Sync, get_play_project_credential, {"input"});
    t.add("pull_play_project", Mode::Async, pull_play_project, {"input"});
    t.add("download_play_image", Mode::Async, download_play_image, {"input"});
    t.add("plan_play_publish", Mode::Async, plan_play_publish, {"input"});
    t.add("execute_play_publish", Mode::Sync, execute_play_publish, {"input"});
    t.add("get_play_release_status", Mode::Async, get_play_release_status, {"input"});
    t.add("release_play_bundle", Mode::Async, release_play_bundle, {"input"});
    t.add("update_play_rollout", Mode::Async, update_play_rollout, {"input"});
}

}  // namespace talvoy::app
