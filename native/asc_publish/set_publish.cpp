/*
 * Runs a screenshot publish job from its stored plan to a verified result in App Store Connect.
 * run_set_publish confirms that the store still matches the approved snapshot, stages the new
 * images and the backups in the job folder, and then lets apply_publish change localizations, sets
 * and texts in that order. verify pulls the listing again, and a failed change or check goes to
 * the rollback, which reads the same folder. The job row in the database carries the phase and
 * progress, and a cancel is honoured up to the checkpoint just before apply_publish.
 */
#include "asc_publish/set_publish.h"

#include <set>

#include "asc/download.h"
#include "asc/guards.h"
#include "asc/listing_rules.h"
#include "asc/listing_writes.h"
#include "asc_publish/plan.h"
#include "asc_pull/pull.h"
#include "asc/screenshot_files.h"
#include "asc/screenshot_upload.h"
#include "base/files.h"
#include "jobs/native_jobs.h"
#include "jobs/plans.h"
#include "jobs/published_screenshots.h"

namespace talvoy::asc {
namespace {

namespace fs = std::filesystem;

// Positions count from zero, so 0 to 9 are ten places.
constexpr std::uint64_t kMaxOrder = 9;

// A running step's write; false when a cancel came first (the row stays "cancelled").
Result<bool> running(const JobPaths& job, std::string_view phase, double progress, bool cancellable, bool recovery) {
    return jobs::update_unless_cancelled(job.jobs_db, job.job_id, "running", phase, progress, cancellable, std::nullopt,
                                         recovery);
}

// Unlike running, this stores the error text with the phase and drops the answer about a cancel,
// since a rollback has to go on either way.
Result<void> running_with_error(const JobPaths& job, std::string_view phase, double progress,
                                const std::string& error) {
    TALVOY_CHECK(jobs::update_unless_cancelled(job.jobs_db, job.job_id, "running", phase, progress, false, error, true));
    return {};
}

// The caller's fixed message replaces the cause of a failed write.
Result<void> write_file(const fs::path& path, std::string_view bytes, const char* failure) {
    if (!base::atomic_write(path, bytes)) return fail(failure);
    return {};
}

// Types are taken from the staged artifacts, so a locale with none yields an empty set and its
// screenshots are left as they are.
std::set<std::string> display_types_of(const std::vector<StagedArtifact>& staged, const std::string& locale) {
    std::set<std::string> out;
    for (const auto& artifact : staged)
        if (artifact.locale == locale) out.insert(artifact.display_type);
    return out;
}

// Deletes the half-open range from "from" up to but not including "to"; equal bounds do nothing.
// It stops at the first failure, with the earlier deletions already made.
Result<void> delete_screenshots(const AscClient& client, const std::vector<models::RemoteScreenshot>& shots,
                                std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        TALVOY_TRY(const auto path, id_path("/v1/appScreenshots/", shots[i].id));
        TALVOY_CHECK(client.json("DELETE", path));
    }
    return {};
}

// Swaps the screenshots of one set while keeping as many old ones as possible until the new ones
// are up. Old screenshots are deleted early only when old and new together would exceed the limit
// per set; the rest go after the last upload.
Result<void> replace_set(const AscClient& client, const JobPaths& job, const PlanRecords& plan,
                         const std::vector<StagedArtifact>& staged,
                         const std::map<std::string, std::string>& localizations, const std::string& locale,
                         const std::string& type) {
    // These pointers lead into staged, which must stay unchanged while the set is replaced.
    std::vector<const StagedArtifact*> uploads;
    for (const auto& artifact : staged)
        if (artifact.locale == locale && artifact.display_type == type) uploads.push_back(&artifact);
    std::vector<models::RemoteScreenshot> existing;
    for (const auto& shot : plan.remote.screenshots)
        if (shot.locale == locale && shot.display_type == type) existing.push_back(shot);

    std::string set_id;
    if (!existing.empty()) {
        // The recorded screenshots know their set, so no lookup is needed. Without one, a new set
        // is created under the localization that apply_publish has just ensured.
        set_id = existing.front().set_id;
    } else {
        const auto found = localizations.find(locale);
        if (found == localizations.end()) return fail("Missing App Store version localization");
        TALVOY_TRY(set_id, create_screenshot_set(client, found->second, type));
    }
    // The number of old screenshots that must go first. With a limit of 10, 6 uploads and 7
    // existing make 13, so 3 are deleted now, the 6 uploads fill the set to 10, and the other 4
    // are deleted at the end. With 3 uploads and 4 existing the result is 0; the comparison comes
    // first because the subtraction is unsigned and would wrap.
    const std::size_t room = uploads.size() + existing.size() > kMaxScreenshotsPerSet
                                 ? uploads.size() + existing.size() - kMaxScreenshotsPerSet
                                 : 0;
    TALVOY_CHECK(delete_screenshots(client, existing, 0, std::min(room, existing.size())));
    std::vector<std::string> new_ids;
    for (std::size_t k = 0; k < uploads.size(); ++k) {
        // Progress grows by 0.02 per upload from 0.25, so a tenth upload reports 0.43 and stays
        // below the 0.68 of the next phase. A cancel is not acted on here, because the set is
        // already partly changed.
        TALVOY_TRY(bool written, running(job, "reserving", 0.25 + 0.02 * static_cast<double>(k), false, true));
        (void)written;
        TALVOY_TRY(auto id, upload_screenshot(client, set_id, uploads[k]->path, uploads[k]->file_name));
        new_ids.push_back(std::move(id));
        // Without a source hash there is nothing to link the checksum to, so only the bookkeeping
        // is skipped, not the upload.
        if (!uploads[k]->source_hash) continue;
        // The checksum is taken from the staged file that was uploaded, after PNG normalization,
        // and not from the bytes first downloaded. The record lets a later plan recognise this
        // image by its source hash and keep the set.
        const auto bytes = base::read_file(uploads[k]->path);
        if (!bytes) return fail("Could not read staged screenshot");
        TALVOY_CHECK(jobs::record_published_screenshot(job.jobs_db, plan.input.project_id, md5_hex(*bytes),
                                                       *uploads[k]->source_hash));
    }
    TALVOY_TRY(bool written, running(job, "deleting_existing", 0.68, false, true));
    (void)written;
    // Starts where the early deletion stopped, so no id is deleted twice.
    TALVOY_CHECK(delete_screenshots(client, existing, std::min(room, existing.size()), existing.size()));
    // Only new ids are left by now, and they are put in the order in which they were staged.
    return reorder_set(client, set_id, new_ids);
}

// Pulls the listing again and checks what this publish was meant to change. Texts are compared in
// full but screenshots only by number per set, and only for types with staged artifacts, so kept
// sets are not looked at.
Result<void> verify(const AscClient& client, const PlanRecords& plan, const std::vector<StagedArtifact>& staged) {
    TALVOY_TRY(const auto pulled, pull_legacy_with_client(client, plan.input.app_id, plan.input.version_id));
    for (const auto& entry : plan.input.locales) {
        const std::string& locale = entry.listing.locale;
        const auto* now = localization_of(pulled.localizations, locale);
        if (now == nullptr) return fail("Published localization could not be verified");
        if (!same_listing(now->listing, entry.listing)) return fail("Verification failed for " + locale + " metadata");
        for (const auto& type : display_types_of(staged, locale)) {
            const auto wanted = std::count_if(staged.begin(), staged.end(), [&](const auto& a) {
                return a.locale == locale && a.display_type == type;
            });
            const auto found = std::count_if(pulled.screenshots.begin(), pulled.screenshots.end(), [&](const auto& s) {
                return s.locale == locale && s.display_type == type;
            });
            if (wanted != found) return fail("Verification failed for " + locale + " " + type + " screenshots");
        }
    }
    return {};
}

// After a failed change or verification: restore from the copy and say how it went.
Failure rolled_back(const AscClient& client, const JobPaths& job, const jobs::StoredPublishPlan& stored,
                    const std::string& message, double progress) {
    if (auto marked = running_with_error(job, "rolling_back", progress, message); !marked) return marked.failure();
    // Works from the stored plan, not from the copy with the current screenshot ids, because the
    // backups are named after the recorded screenshots.
    auto restored = rollback(client, stored, job.folder);
    // A completed restore is still returned as a failure: the store is back as it was, but the
    // publish did not happen. The first error stays at the front of the message in both cases.
    if (restored) return fail(message + "; the previous App Store state was restored");
    return fail(message + "; automatic recovery also failed: " + restored.error());
}

Result<void> write_backups(const AscClient& client, const PlanRecords& plan, const fs::path& folder) {
    // Backs up the whole snapshot, including sets this publish does not touch. A failed download
    // or write returns before the manifest is written.
    for (const auto& shot : plan.remote.screenshots) {
        TALVOY_TRY(const auto bytes, download_bytes(client.http(), shot.download_url));
        TALVOY_CHECK(write_file(folder / backup_name(shot), bytes, "Could not write screenshot recovery copy"));
    }
    return write_file(folder / kRecoveryManifest, models::pretty_text(plan.remote), "Could not write recovery manifest");
}

// The listing without the ids of screenshots and their sets: the restore before a new run
// uploads the recorded screenshots again, so they come back under new ids.
std::string content_fingerprint(models::AscPullResult pull) {
    for (auto& shot : pull.screenshots) shot.id = shot.set_id = "";
    auto fingerprint = remote_fingerprint(pull.localizations, pull.screenshots);
    return fingerprint ? *fingerprint : "";
}

}  // namespace

// Downloads each artifact, brings it to a PNG of the requested width and height and writes it to
// the folder, which must exist. The first failure ends it and leaves earlier files behind; nothing
// in the store has been changed at that point.
Result<std::vector<StagedArtifact>> stage_artifacts(const AscClient& client, const PlanAscPublishInput& input,
                                                    const fs::path& folder) {
    std::vector<StagedArtifact> staged;
    for (const auto& artifact : input.artifacts) {
        if (artifact.order > kMaxOrder) return fail("Screenshot order must be between 0 and 9");
        TALVOY_TRY(const auto bytes, download_bytes(client.http(), artifact.url));
        TALVOY_TRY(const auto png, normalize_png(bytes, artifact.width, artifact.height));
        // The name depends only on locale, display type and order, so two artifacts that agree in
        // all three would share one file.
        const fs::path path = folder / artifact_name(artifact);
        TALVOY_CHECK(write_file(path, png, "Could not stage screenshot artifact"));
        // The list keeps the order of the request, and replace_set later uploads and arranges the
        // images in that same order.
        staged.push_back({artifact.locale, artifact.display_type, artifact.file_name, artifact.source_hash, path});
    }
    return staged;
}

// Makes the planned changes in three passes: localizations, then sets, then texts. It undoes
// nothing itself; an error goes back to run_set_publish, which starts the rollback.
Result<void> apply_publish(const AscClient& client, const JobPaths& job, const PlanRecords& plan,
                           const std::vector<StagedArtifact>& staged) {
    std::map<std::string, std::string> localizations;
    for (const auto& entry : plan.input.locales) {
        // Done for all locales before the first set is touched, because a new set can only be
        // created under an existing version localization and the text pass needs the same ids.
        TALVOY_TRY(auto id, ensure_version_localization(client, plan.input.version_id, entry));
        localizations[entry.listing.locale] = std::move(id);
    }
    for (const auto& entry : plan.input.locales)
        for (const auto& type : display_types_of(staged, entry.listing.locale))
            TALVOY_CHECK(replace_set(client, job, plan, staged, localizations, entry.listing.locale, type));
    TALVOY_TRY(bool written, running(job, "updating_metadata", 0.82, false, true));
    (void)written;
    for (const auto& entry : plan.input.locales) {
        const auto* before = localization_of(plan.remote.localizations, entry.listing.locale);
        // Texts equal to the recorded ones need no request. A locale the snapshot lacks has no
        // earlier listing and is therefore always written.
        if (before != nullptr && same_listing(before->listing, entry.listing)) continue;
        PublishLocaleInput copy = entry;
        const auto found = localizations.find(entry.listing.locale);
        // The id in the request may be absent for a new locale, so the id ensured above takes its
        // place.
        copy.version_localization_id =
            found == localizations.end() ? std::nullopt : std::optional<std::string>(found->second);
        TALVOY_CHECK(patch_metadata(client, plan.input.app_id, copy,
                                    before ? std::optional(before->listing) : std::nullopt));
    }
    return {};
}

// Returns success both for a finished publish and for a cancelled one, so the job row tells them
// apart. Errors before apply_publish are returned as they are, while later errors of the change or
// the check go through rolled_back.
Result<void> run_set_publish(const Environment& env, const JobPaths& job) {
    if (auto row = jobs::get(job.jobs_db, job.job_id); row && row->status == "cancelled") return {};
    TALVOY_TRY(bool started, running(job, "validating", 0.05, true, false));
    if (!started) return {};
    TALVOY_TRY(const auto plan_id, jobs::plan_id_for_job(job.jobs_db, job.job_id));
    TALVOY_TRY(const auto stored, jobs::load_plan_for_job(job.jobs_db, plan_id));
    TALVOY_TRY(const PlanRecords plan, read_plan_records(stored));
    TALVOY_TRY(const AscClient client, AscClient::load(env, plan.input.credential_id));

    TALVOY_TRY(bool restoring, running(job, "rolling_back", 0.04, false, true));
    if (!restoring) return {};
    if (auto restored = rollback(client, stored, job.folder); !restored)
        return fail("Could not restore the interrupted publish before resuming: " + restored.error());
    // Files of an earlier run must not mix with the new copy, so a folder that cannot be removed
    // ends the job here.
    std::error_code removed;
    fs::remove_all(job.folder, removed);
    if (removed) return fail("Could not reset the completed recovery directory");
    // Nothing of this attempt is in the store yet, so the job is made cancellable again.
    TALVOY_TRY(bool validating, running(job, "validating", 0.05, true, false));
    if (!validating) return {};

    TALVOY_TRY(const auto current, pull_legacy_with_client(client, plan.input.app_id, plan.input.version_id));
    // An equal fingerprint passes at once. If it differs, the listing is still accepted when the
    // stored snapshot is the approved one and the two agree once screenshot and set ids are left
    // out, which is the case after a restore that only uploaded the same images again.
    if (current.fingerprint != plan.remote_fingerprint &&
        (plan.remote.fingerprint != plan.remote_fingerprint ||
         content_fingerprint(current) != content_fingerprint(plan.remote)))
        return fail("REMOTE_CHANGED: App Store Connect changed after the publish plan was approved");
    if (jobs::is_cancelled(job.jobs_db, job.job_id)) return {};
    std::error_code made;
    fs::create_directories(job.folder, made);
    if (made) return fail("Could not create recovery directory");
    TALVOY_TRY(bool backing_up, running(job, "backing_up", 0.12, true, true));
    if (!backing_up) {
        remove_quietly(job.folder);
        return {};
    }
    // Both copies must be on disk before the store is changed: the uploads read the staged files,
    // and the rollback needs the backups.
    TALVOY_TRY(const auto staged, stage_artifacts(client, plan.input, job.folder));
    TALVOY_CHECK(write_backups(client, plan, job.folder));
    // The last checkpoint where a cancel still finds the store untouched; the write that makes
    // the job not cancellable is made only while no cancel came first.
    TALVOY_TRY(bool changing, running(job, "deleting_existing", 0.2, false, true));
    if (!changing) {
        remove_quietly(job.folder);
        return {};
    }

    // The sets are changed as they are now: the restore gave the recorded screenshots new ids.
    PlanRecords live = plan;
    live.remote.screenshots = current.screenshots;
    // The changes use the current ids, while the rollback gets the stored plan. The folder is not
    // removed on this path, so the backups remain after a failure.
    if (auto applied = apply_publish(client, job, live, staged); !applied)
        return rolled_back(client, job, stored, applied.error(), 0.9);
    TALVOY_TRY(bool verifying, running(job, "verifying", 0.96, false, true));
    (void)verifying;
    if (auto verified = verify(client, plan, staged); !verified)
        return rolled_back(client, job, stored, verified.error(), 0.98);
    // The folder is removed only after the completed state has been written, so an error in that
    // write leaves the recovery copy in place.
    TALVOY_CHECK(jobs::update_unless_cancelled(job.jobs_db, job.job_id, "completed", "verifying", 1.0, false,
                                               std::nullopt, false));
    remove_quietly(job.folder);
    return {};
}

}  // namespace talvoy::asc
