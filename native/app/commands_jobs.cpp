// Background jobs: list, cancel and retry.
#include "app/commands.h"
#include "app/native_state.h"
#include "app/resume.h"
#include "jobs/commands.h"
#include "models/inputs.h"

namespace talvoy::app {
namespace {

Result<Reply> list_jobs(Invocation& call) {
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    TALVOY_TRY(auto answer, jobs::commands::list_jobs(state->jobs_db));
    return answer;
}

Result<Reply> cancel_job(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::JobIdInput>("input", models::read_job_id_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    TALVOY_TRY(auto answer, jobs::commands::cancel_job(state->jobs_db, input));
    return answer;
}

// A requeued job runs again on the executor of its type, like a job resumed at start-up; an App
// Store job that had left a recovery copy is restored from it instead.
Result<Reply> retry_job(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::JobIdInput>("input", models::read_job_id_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    Services& services = call.services();
    auto restart = [&services, jobs_db = state->jobs_db, work_dir = state->recovery_dir](
                       std::string type, std::string job_id, bool recovery) {
        start_job(services.executor, services.job_executors, std::move(type), jobs_db, std::move(job_id), work_dir,
                  recovery);
    };
    TALVOY_TRY(auto answer, jobs::commands::retry_job(state->jobs_db, input, restart));
    return answer;
}

}  // namespace

void add_jobs_commands(CommandTable& t) {
    t.add("list_jobs", Mode::Sync, list_jobs);
    t.add("cancel_job", Mode::Sync, cancel_job, {"input"});
    t.add("retry_job", Mode::Sync, retry_job, {"input"});
}

}  // namespace talvoy::app
