/*
 * Runs a publish job or undoes one, and records how it ended in the jobs database. The files in
 * the job's recovery folder decide the path: a recovery manifest leads to the set publish, or to
 * restore_copy when undoing, and a library journal leads to restore_library. The inner functions
 * return a Result, and execute_job and recover_job turn a failure into a "failed" row. An undo
 * changes Apple's side first, then the row, and deletes the folder last, because the folder is
 * what a repeated undo works from.
 */
#include "asc_publish/job.h"

#include "asc/listing_rules.h"
#include "asc/listing_writes.h"
#include "asc_publish/library_group.h"
#include "asc_publish/library_journal.h"
#include "asc_publish/recovery_copy.h"
#include "asc_publish/set_publish.h"
#include "asc_pull/pull.h"
#include "jobs/native_jobs.h"
#include "jobs/plans.h"

namespace talvoy::asc {
namespace {

namespace fs = std::filesystem;

// Looks at the entry itself without following links, so a dangling link counts as present. The
// error_code overload keeps a file system error from throwing.
bool entry_exists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// Every planned locale back to the snapshot's texts, unless someone else edited it since.
Result<void> restore_library_texts(const AscClient& client, const PlanRecords& plan) {
    // Reads the live texts again, because the decision for each locale depends on what Apple holds
    // now.
    TALVOY_TRY(const auto current, pull_with_client(client, plan.input.app_id, plan.input.version_id));
    for (const auto& planned : plan.input.locales) {
        const auto* snapshot = localization_of(plan.remote.localizations, planned.listing.locale);
        const auto* now = localization_of(current.localizations, planned.listing.locale);
        // Locales already back at the snapshot are skipped, so a restore that stopped halfway can
        // be run again and only touches the rest.
        if (snapshot == nullptr || now == nullptr || same_listing(now->listing, snapshot->listing)) continue;
        if (!listing_is_partial(snapshot->listing, planned.listing, now->listing))
            return fail("REMOTE_CHANGED: Metadata was edited after publishing. Restore it manually in Apple.");
        // Texts and app info id come from the snapshot, but the version localization id comes from
        // the live data, since that is the record being patched.
        const PublishLocaleInput entry{snapshot->listing, snapshot->app_info_localization_id,
                                       now->version_localization_id};
        TALVOY_CHECK(patch_metadata(client, plan.input.app_id, entry, now->listing));
    }
    return {};
}

// An undone publish ends as "cancelled", not "failed". The last argument is false here, while
// recover_job passes true when the restore did not finish.
Result<void> finish_restore(const fs::path& jobs_db, const std::string& job_id) {
    return jobs::update(jobs_db, job_id, "cancelled", "rolling_back", 1.0, false, std::nullopt, false);
}

// The final row is written before the folder goes, so a kill in between leaves a finished
// restore (and a harmless folder), never a copy reported incomplete.
Result<void> restore_library(const AscClient& client, const PlanRecords& plan, const fs::path& jobs_db,
                             const std::string& job_id, const fs::path& folder) {
    // Read before any request, so an unreadable journal stops the restore with Apple's side
    // untouched.
    TALVOY_TRY(const auto journal, read_library_publish(folder));
    TALVOY_CHECK(require_editable_version(client, plan.input.version_id));
    for (const auto& group : journal.groups) TALVOY_CHECK(apply_library_group(client, group, true));
    TALVOY_CHECK(restore_library_texts(client, plan));
    TALVOY_CHECK(finish_restore(jobs_db, job_id));
    std::error_code removed;
    fs::remove_all(folder, removed);
    if (removed) return fail("Cannot remove publish journal");
    return {};
}

// Hands rollback the stored plan instead of the parsed records, and keeps the order of
// restore_library: remote state, job row, folder.
Result<void> restore_copy(const AscClient& client, const jobs::StoredPublishPlan& stored, const fs::path& jobs_db,
                          const std::string& job_id, const fs::path& folder) {
    TALVOY_CHECK(rollback(client, stored, folder));
    TALVOY_CHECK(finish_restore(jobs_db, job_id));
    std::error_code removed;
    fs::remove_all(folder, removed);
    if (removed) return fail("Could not remove the completed recovery copy");
    return {};
}

}  // namespace

Result<void> execute_job_inner(const Environment& env, const UploadCreative& upload, const fs::path& jobs_db,
                               const fs::path& recovery_root, const std::string& job_id) {
    const fs::path folder = recovery_folder(recovery_root, job_id);
    // A job without any folder yet also lands here, so the library path is what a new job takes.
    if (!entry_exists(folder / kRecoveryManifest)) return execute_library_job(env, upload, jobs_db, recovery_root, job_id);
    return run_set_publish(env, JobPaths{jobs_db, job_id, folder});
}

void execute_job(const Environment& env, const UploadCreative& upload, const fs::path& jobs_db,
                 const fs::path& recovery_root, const std::string& job_id) {
    auto outcome = execute_job_inner(env, upload, jobs_db, recovery_root, job_id);
    if (outcome) return;
    // Checked after the failure, since the run itself may have created the folder.
    const bool recovery = entry_exists(recovery_folder(recovery_root, job_id));
    // Keeps the phase the job had reached, so the failed row shows where it stopped; "validating"
    // stands in when the row cannot be read.
    const auto row = jobs::get(jobs_db, job_id);
    const std::string phase = row ? row->phase : "validating";
    (void)jobs::update_unless_cancelled(jobs_db, job_id, "failed", phase, 1.0, false, outcome.error(), recovery);
}

Result<void> recover_job_inner(const Environment& env, const fs::path& jobs_db, const fs::path& recovery_root,
                               const std::string& job_id) {
    // Marked first, so a quit during the restore resumes it as a restore.
    TALVOY_CHECK(jobs::update(jobs_db, job_id, "running", "rolling_back", 0.1, false, std::nullopt, true));
    TALVOY_TRY(const auto plan_id, jobs::plan_id_for_job(jobs_db, job_id));
    TALVOY_TRY(const auto stored, jobs::load_plan_for_job(jobs_db, plan_id));
    TALVOY_TRY(const PlanRecords plan, read_plan_records(stored));
    TALVOY_TRY(const AscClient client, AscClient::load(env, plan.input.credential_id));
    const fs::path folder = recovery_folder(recovery_root, job_id);
    // The journal is tested first, so it wins if both files are present. With neither there is
    // nothing to restore from, and the job fails.
    if (entry_exists(folder / kLibraryJournal)) return restore_library(client, plan, jobs_db, job_id, folder);
    if (entry_exists(folder / kRecoveryManifest)) return restore_copy(client, stored, jobs_db, job_id, folder);
    return fail("The local recovery copy is incomplete");
}

// On failure the row keeps the phase "rolling_back", which tells a failed undo from a failed
// publish.
void recover_job(const Environment& env, const fs::path& jobs_db, const fs::path& recovery_root,
                 const std::string& job_id) {
    auto outcome = recover_job_inner(env, jobs_db, recovery_root, job_id);
    if (outcome) return;
    (void)jobs::update(jobs_db, job_id, "failed", "rolling_back", 1.0, false, outcome.error(), true);
}

}  // namespace talvoy::asc
