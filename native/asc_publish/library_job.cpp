/*
 * Publishes screenshots and texts to an App Store version in steps that a retry can resume. Images
 * are uploaded to the asset library first, then each locale's final groups are planned, applied
 * and followed by the texts, which are read back. The journal in the job's folder links the steps:
 * it is saved after the uploads, after each planned locale and before a group is first changed.
 * The job row carries progress and cancellation; a cancel is honoured up to the
 * "deleting_existing" write, and the folder is removed only once the row says "completed" or a
 * cancel won.
 */
#include "asc_publish/library_job.h"

#include <algorithm>
#include <set>

#include "asc/guards.h"
#include "asc/listing_rules.h"
#include "asc/listing_writes.h"
#include "asc_publish/library_group.h"
#include "asc_publish/library_journal.h"
#include "asc_publish/recovery_copy.h"
#include "asc_pull/pull.h"
#include "asc_library/catalog.h"
#include "jobs/native_jobs.h"
#include "jobs/plans.h"
#include "jobs/published_screenshots.h"

namespace talvoy::asc {
namespace {

namespace fs = std::filesystem;
using json::Json;

// Holds the database path and job id by reference, so both must outlive the run.
struct Run {
    const fs::path& jobs_db;
    const std::string& job_id;
    fs::path folder;
    PlanRecords plan;
};

// Gives the first match as a pointer into `list`, valid only while that list lives and is not
// changed; null when nothing matches or `list` is no array.
const Json* entry_where(const Json& list, const char* key, std::string_view value) {
    if (!list.is_array()) return nullptr;
    for (const Json& entry : list)
        if (text(entry, key) == value) return &entry;
    return nullptr;
}

std::string attribute(const Json& placement, const char* key) { return text_at(placement, {"attributes", key}); }

std::string image_of(const Json& placement) { return text_at(placement, {"relationships", "image", "data", "id"}); }

// Writes of a run that never overwrite a cancel; false when the cancel came first.
Result<bool> running(const Run& run, std::string_view phase, double progress, bool cancellable, bool recovery) {
    return jobs::update_unless_cancelled(run.jobs_db, run.job_id, "running", phase, progress, cancellable, std::nullopt,
                                         recovery);
}

// Uploads every artifact once; `cancelled` tells that a cancel stopped it between two uploads.
Result<std::vector<UploadedImage>> upload_all(const AscClient& client, const UploadCreative& upload, const Run& run,
                                              const fs::path& recovery_root, bool& cancelled) {
    TALVOY_TRY(const auto first, pull_with_client(client, run.plan.input.app_id, run.plan.input.version_id));
    // The plan was made for a certain state of the page. If that has moved on, the run stops
    // before the first upload.
    if (first.fingerprint != run.plan.remote_fingerprint)
        return fail("REMOTE_CHANGED: Refresh the publish plan before uploading.");
    TALVOY_TRY(const Json catalog, asc_library::catalog(client));
    std::vector<UploadedImage> uploaded;
    const auto& artifacts = run.plan.input.artifacts;
    for (std::size_t i = 0; i < artifacts.size(); ++i) {
        const auto& artifact = artifacts[i];
        if (jobs::is_cancelled(run.jobs_db, run.job_id)) {
            // The list returned here is incomplete, so the caller must look at `cancelled` before
            // using it.
            cancelled = true;
            return uploaded;
        }
        TALVOY_TRY(const auto group, asc_library::group_for(catalog, artifact.display_type, artifact.width,
                                                            artifact.height));
        // Uploads span 0.1 up to, but not including, 0.6: four artifacts report 0.1, 0.225, 0.35
        // and 0.475. With no artifacts the loop body never runs, so nothing is divided by zero.
        const double progress = 0.1 + 0.5 * static_cast<double>(i) / static_cast<double>(artifacts.size());
        TALVOY_TRY(const bool written, running(run, "uploading", progress, true, false));
        // Catches a cancel that arrived after the check above but before this write.
        if (!written) {
            cancelled = true;
            return uploaded;
        }
        const asc_creatives::Upload request{run.plan.input.credential_id, run.plan.input.app_id, artifact.url,
                                     artifact.file_name, artifact.checksum, "APP_SCREENSHOTS_AND_PREVIEWS", false,
                                     std::nullopt};
        TALVOY_TRY(const Json document, upload(recovery_root, request));
        const Json* data = document.is_object() && document.contains("data") ? &document["data"] : nullptr;
        if (data == nullptr || !data->is_object() || !data->contains("id") || !(*data)["id"].is_string())
            return fail("Apple did not return the uploaded image");
        const std::string image_id = (*data)["id"].get<std::string>();
        // Recorded right after the upload, so the link between image and source is kept even if a
        // later upload fails.
        if (artifact.source_hash)
            TALVOY_CHECK(jobs::record_published_screenshot(run.jobs_db, run.plan.input.project_id, image_id,
                                                           *artifact.source_hash));
        uploaded.push_back({artifact.locale, group, artifact.order, image_id});
    }
    TALVOY_TRY(const auto second, pull_with_client(client, run.plan.input.app_id, run.plan.input.version_id));
    // Uploading adds to the library and not to the page, so a different fingerprint means that
    // something else changed the page in the meantime.
    if (second.fingerprint != first.fingerprint)
        return fail("REMOTE_CHANGED: Assets were uploaded but the page changed. Refresh before assigning them.");
    return uploaded;
}

// Works out, for one locale, the full image list of each device group that received uploads: the
// new images first, then the screenshots that stay. No placement is created or deleted here; the
// lists go into the journal for apply_groups. Groups without uploads are not entered and so are
// left alone.
Result<void> plan_locale(const AscClient& client, const Run& run, const Json& catalog, const PublishLocaleInput& d,
                         LibraryPublish& journal) {
    const std::string& locale = d.listing.locale;
    TALVOY_TRY(const auto localization, ensure_version_localization(client, run.plan.input.version_id, d));
    TALVOY_TRY(const auto placements, asc_library::placements(client, localization));
    std::set<std::string> groups;
    for (const auto& entry : journal.uploaded)
        if (entry.locale == locale) groups.insert(entry.group);
    for (const auto& g : groups) {
        std::vector<UploadedImage> fresh;
        for (const auto& entry : journal.uploaded)
            if (entry.locale == locale && entry.group == g) fresh.push_back(entry);
        // Stable, so images with the same order value keep their upload order.
        std::stable_sort(fresh.begin(), fresh.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
        std::vector<std::string> images;
        for (const auto& entry : fresh) images.push_back(entry.image_id);
        const std::uint64_t limit = group_limit(catalog, g);
        // Looks at the new images alone, so that this message asks for fewer designs; the check
        // further down counts the kept ones too. An unknown limit is 0 and fails here, as each
        // group has at least one upload.
        if (images.size() > limit)
            return fail("Apple allows " + std::to_string(limit) + " screenshots in device group " + g +
                        ". Adjust the selected designs and create a new publish plan.");
        std::vector<Json> original;
        for (const Json& p : placements) {
            if (attribute(p, "placementGroup") != g) continue;
            // Videos are recorded too: the comparison before the first change covers the whole
            // group, not just its screenshots.
            original.push_back(p);
            if (attribute(p, "placementType") != "APP_SCREENSHOT") continue;
            const std::string id = text(p, "id");
            // A screenshot is replaced only if the plan knew it and an artifact has the same
            // locale and display type. One group can hold several display types, so the others
            // have to be carried over or they would be deleted.
            const bool replaced = std::any_of(
                run.plan.remote.screenshots.begin(), run.plan.remote.screenshots.end(), [&](const auto& shot) {
                    return shot.id == id &&
                           std::any_of(run.plan.input.artifacts.begin(), run.plan.input.artifacts.end(),
                                       [&](const auto& a) {
                                           return a.locale == shot.locale && a.display_type == shot.display_type;
                                       });
                });
            if (!replaced) images.push_back(image_of(p));
        }
        // With a limit of 10, 6 new images pass the first check, but 5 kept ones bring the list to
        // 11 and fail here.
        if (images.size() > limit)
            return fail("Apple allows " + std::to_string(limit) + " screenshots in group " + g +
                        ", including the displays kept on the page.");
        journal.groups.push_back({localization, g, std::move(original), std::move(images), false});
    }
    // The localization is recorded and saved only after all its groups are in. A failure before
    // this point leaves nothing of the locale on disk, and a retry plans it afresh.
    journal.localizations[locale] = localization;
    return save_library_publish(run.folder, journal);
}

// Takes the groups in journal order. A retry goes through all of them again; one that is already
// finished is only ordered and verified once more.
Result<void> apply_groups(const AscClient& client, const Run& run, LibraryPublish& journal) {
    for (auto& group : journal.groups) {
        if (!group.started) {
            TALVOY_TRY(auto all, asc_library::placements(client, group.localization));
            std::erase_if(all, [&](const Json& p) { return attribute(p, "placementGroup") != group.group; });
            // Holds only before the first change. Once started, the group may be half rewritten
            // and would never match its original, so a retry skips this and relies on the check
            // inside apply_library_group.
            if (!same_json(placement_snapshot(all), placement_snapshot(group.original)))
                return fail("REMOTE_CHANGED: Placements changed before this step. Refresh the publish plan.");
            group.started = true;
            // Must be on disk before the first delete. Otherwise a retry would compare the run's
            // own changes with the original and report them as foreign.
            TALVOY_CHECK(save_library_publish(run.folder, journal));
        }
        TALVOY_CHECK(apply_library_group(client, group, false));
    }
    return {};
}

// Brings each locale's texts to the planned state and then reads them all back. It needs the
// localization ids that plan_locale put into the journal.
Result<void> publish_texts(const AscClient& client, const Run& run, const LibraryPublish& journal) {
    const auto& input = run.plan.input;
    TALVOY_TRY(const auto current, pull_with_client(client, input.app_id, input.version_id));
    for (const auto& d : input.locales) {
        const std::string& c = d.listing.locale;
        const auto* baseline = localization_of(run.plan.remote.localizations, c);
        const auto* now = localization_of(current.localizations, c);
        // Makes a repeat cheap: locales written by an earlier attempt are not sent again.
        if (now != nullptr && same_listing(now->listing, d.listing)) continue;
        // Weighs the current text against both the plan's baseline and the wanted text, and stops
        // before this locale is written. Locales earlier in the loop may already have been
        // patched.
        if (now != nullptr && baseline != nullptr && !listing_is_partial(baseline->listing, d.listing, now->listing))
            return fail("REMOTE_CHANGED: Metadata changed during publishing. Refresh before continuing.");
        PublishLocaleInput copy = d;
        const auto found = journal.localizations.find(c);
        // The id comes from the journal and replaces whatever the plan held, so the text goes to
        // the same localization as the placements.
        copy.version_localization_id =
            found == journal.localizations.end() ? std::nullopt : std::optional<std::string>(found->second);
        TALVOY_CHECK(patch_metadata(client, input.app_id, copy, now ? std::optional(now->listing) : std::nullopt));
    }
    // A fresh pull after all the patches, so success rests on what the store now shows and not on
    // the answers to the writes.
    TALVOY_TRY(const auto verified, pull_with_client(client, input.app_id, input.version_id));
    for (const auto& d : input.locales) {
        const auto* now = localization_of(verified.localizations, d.listing.locale);
        if (now == nullptr || !same_listing(now->listing, d.listing))
            return fail("Published metadata could not be verified");
    }
    return {};
}

}  // namespace

// Reads the screenshot limit of a device group from the catalog. Each missing or malformed part
// gives 0, which plan_locale treats as no room at all. With an entry of groupIds ["G67"] and
// maxCount 10, G67 gives 10 and an unlisted group gives 0.
std::uint64_t group_limit(const Json& catalog, std::string_view group) {
    const Json* feature = catalog.is_object() && catalog.contains("features")
                              ? entry_where(catalog["features"], "featureId", "APP_STORE_VERSIONS")
                              : nullptr;
    if (feature == nullptr || !feature->contains("placementPolicies")) return 0;
    const Json* policy = entry_where((*feature)["placementPolicies"], "placementType", "APP_SCREENSHOT");
    if (policy == nullptr || !policy->contains("groupLimits") || !(*policy)["groupLimits"].is_array()) return 0;
    for (const Json& limit : (*policy)["groupLimits"]) {
        // An entry that is no object gets the end iterator, the same value as a failed find, so
        // one test covers both.
        const auto ids = limit.is_object() ? limit.find("groupIds") : limit.end();
        if (ids == limit.end() || !ids->is_array()) continue;
        if (std::find(ids->begin(), ids->end(), Json(std::string(group))) == ids->end()) continue;
        const auto max = limit.find("maxCount");
        return max == limit.end() ? 0 : unsigned_value(*max).value_or(0);
    }
    return 0;
}

Result<void> execute_library_job(const Environment& env, const UploadCreative& upload, const fs::path& jobs_db,
                                 const fs::path& recovery_root, const std::string& job_id) {
    // A job cancelled before it started ends as a success without any request to the store.
    if (auto row = jobs::get(jobs_db, job_id); row && row->status == "cancelled") return {};
    TALVOY_TRY(const auto plan_id, jobs::plan_id_for_job(jobs_db, job_id));
    TALVOY_TRY(const auto stored, jobs::load_plan_for_job(jobs_db, plan_id));
    TALVOY_TRY(auto records, read_plan_records(stored));
    Run run{jobs_db, job_id, recovery_folder(recovery_root, job_id), std::move(records)};
    TALVOY_TRY(const AscClient client, AscClient::load(env, run.plan.input.credential_id));
    TALVOY_CHECK(require_editable_version(client, run.plan.input.version_id));

    // A journal that records a localization belongs to a run that may have changed the page.
    const bool has_journal = fs::exists(run.folder / kLibraryJournal);
    // Read early only to decide whether the job may still be cancelled; the journal that the run
    // works with is loaded after the "validating" write.
    auto early = has_journal ? read_library_publish(run.folder) : Result<LibraryPublish>(fail(""));
    const bool page_touched = early && !early->localizations.empty();
    TALVOY_TRY(const bool validating, running(run, "validating", 0.05, !page_touched, has_journal));
    if (!validating) return {};

    LibraryPublish journal;
    if (!has_journal) {
        bool cancelled = false;
        TALVOY_TRY(journal.uploaded, upload_all(client, upload, run, recovery_root, cancelled));
        if (cancelled) return {};
        // Saved once all uploads are done. A run that stops earlier has no journal, and its retry
        // uploads from the start.
        TALVOY_CHECK(save_library_publish(run.folder, journal));
    } else {
        TALVOY_TRY(journal, read_library_publish(run.folder));
    }
    // Past this write the page may change: a cancel that came first stops here, the page
    // untouched and the uploaded images left in the library.
    TALVOY_TRY(const bool committed, running(run, "deleting_existing", 0.65, false, true));
    if (!committed) {
        // After a cancel nothing will resume this job, so its journal is not kept.
        remove_quietly(run.folder);
        return {};
    }

    TALVOY_TRY(const Json catalog, asc_library::catalog(client));
    for (const auto& d : run.plan.input.locales) {
        // A recorded locale must not be planned again: its groups would be entered twice, and
        // placements already changed by this job would be taken for the originals.
        if (journal.localizations.contains(d.listing.locale)) continue;
        TALVOY_CHECK(plan_locale(client, run, catalog, d, journal));
    }
    TALVOY_CHECK(jobs::update_unless_cancelled(jobs_db, job_id, "running", "deleting_existing", 0.65, false,
                                               std::nullopt, true));
    TALVOY_CHECK(apply_groups(client, run, journal));
    TALVOY_CHECK(jobs::update_unless_cancelled(jobs_db, job_id, "running", "updating_metadata", 0.85, false,
                                               std::nullopt, true));
    TALVOY_CHECK(publish_texts(client, run, journal));
    TALVOY_CHECK(jobs::update_unless_cancelled(jobs_db, job_id, "completed", "verifying", 1.0, false, std::nullopt,
                                               false));
    // Comes after the "completed" write. In the other order, a failure of that write would leave
    // an unfinished job without its journal.
    remove_quietly(run.folder);
    return {};
}

}  // namespace talvoy::asc
