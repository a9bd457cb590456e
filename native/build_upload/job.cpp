/*
 * Runs one stored build-upload job from its id to its final status. execute_job lets run() load
 * the record, check the build file and hand over to the store's upload, then writes the result
 * into the job row. Errors travel up as text and end in that row, since execute_job returns
 * nothing.
 */
#include "build_upload/job.h"

#include "build_files/inspect.h"
#include "build_upload/apple.h"
#include "build_upload/helpers.h"
#include "build_upload/play.h"
#include "jobs/build_uploads.h"
#include "jobs/native_jobs.h"

namespace talvoy::build_upload {
namespace {

// The checks against the file as it is now, then the store's upload.
Result<void> run(const asc::Environment& env, const std::filesystem::path& jobs_db, const std::string& job_id) {
    TALVOY_TRY(const auto upload_id, jobs::plan_id_for_job(jobs_db, job_id));
    TALVOY_TRY(const auto record, jobs::load_build_upload(jobs_db, upload_id));
    TALVOY_TRY(auto stored, read_stored_build_upload(record));
    TALVOY_TRY(const auto build, build_files::inspect(stored.path));
    // Comparing sizes is cheap and catches many changes before check_digest has to read the whole
    // file.
    if (build.size != stored.size) return fail("The build file changed since it was chosen. Choose it again");
    TALVOY_CHECK(check_identity(build, stored.expected_id));
    TALVOY_CHECK(check_digest(stored.path, stored.expected_sha256));
    TALVOY_CHECK(jobs::update_unless_cancelled(jobs_db, job_id, "running", "uploading_build", 0.03, true, std::nullopt));
    if (stored.store == "apple") return upload_apple(env, jobs_db, job_id, upload_id, std::move(stored), build);
    if (stored.store == "google_play") return upload_play(env, jobs_db, job_id, stored.path, stored);
    return fail("Unknown store");
}

}  // namespace

void execute_job(const asc::Environment& env, const std::filesystem::path& jobs_db, const std::string& job_id) {
    const auto outcome = run(env, jobs_db, job_id);
    const auto job = jobs::get(jobs_db, job_id);
    // A cancelled run usually comes back as an error; leaving here keeps it from being recorded as
    // "failed".
    if (job && job->status == "cancelled") return;
    // Keeps the phase the upload had reached, so a failed row shows where it stopped. The fixed
    // phase is used if the row could not be read.
    const std::string phase = job ? job->phase : std::string("uploading_build");
    // The final write keeps a cancellation that lands after the read above; its failure is ignored.
    if (outcome.ok())
        (void)jobs::update_unless_cancelled(jobs_db, job_id, "completed", phase, 1.0, false, std::nullopt);
    else
        (void)jobs::update_unless_cancelled(jobs_db, job_id, "failed", phase, 0.0, false, outcome.error());
}

}  // namespace talvoy::build_upload
