/*
 * Carries out one stored publish plan and reports through the job's row. execute_job builds a Job
 * and calls run(), which loads the plan, prepares all images, opens an edit and hands it to
 * apply(); apply() writes texts, release notes and images into the edit and commits it. After a
 * commit finish() records the published images; after a failure or cancel run() deletes the edit.
 * The progress writes double as cancel checkpoints, and the phase they leave in the row tells a
 * restarted run whether a commit may already have happened.
 */
#include "google_play/publish_job.h"

#include <algorithm>

#include "google_play/normalize.h"
#include "google_play/pull.h"
#include "google_play/release_notes.h"
#include "google_play/rules.h"
#include "jobs/native_jobs.h"
#include "jobs/plans.h"
#include "jobs/published_screenshots.h"

namespace talvoy::google_play {
namespace {

using models::PlanPlayPublishInput;
using models::PlayPublishArtifactInput;

// The plan supplies the baseline fingerprint, the input what to write, and the remote snapshot
// which texts already match.
struct StoredPlan {
    models::PlayPublishPlan plan;
    PlanPlayPublishInput input;
    models::PlayPullResult remote;
};

// An artifact with its normalised bytes. They stay in memory until uploaded, so nothing is
// downloaded while the edit is open.
struct Prepared {
    PlayPublishArtifactInput artifact;
    std::string png;
};

// What the apply step ended with; a failure is the Result's.
enum class Applied { committed, cancelled };

// State of a single run. env is held by reference and has to outlive the object; published_ grows
// during the run, so a Job is not meant to run twice.
class Job {
public:
    Job(const Environment& env, std::filesystem::path db, std::string id)
        : env_(env), db_(std::move(db)), id_(std::move(id)) {}

    Result<void> run();

private:
    // A "running" write; false when a cancel won and nothing was written.
    Result<bool> running(std::string_view phase, double progress, bool cancellable) {
        return jobs::update_unless_cancelled(db_, id_, "running", phase, progress, cancellable, std::nullopt);
    }
    // The note ends up as the row's error text although the status is completed. This does not go
    // through the cancel-aware write of running(), because by now the listing is live and a late
    // cancel cannot undo that.
    Result<void> complete(const std::optional<std::string>& note) {
        return jobs::update(db_, id_, "completed", "committing", 1.0, false, note, false);
    }
    Result<StoredPlan> load_plan();
    Result<std::vector<Prepared>> prepare(const PlayClient& client, const PlanPlayPublishInput& input);
    Result<bool> commit_landed(const PlayClient& client, const StoredPlan& stored);
    Result<Applied> apply(const PlayClient& client, const std::string& edit_id, const std::vector<Prepared>& prepared,
                          const StoredPlan& stored);
    Result<void> write_texts(const PlayClient& client, const std::string& edit, const StoredPlan& stored);
    // False when a cancel stopped it.
    Result<bool> write_images(const PlayClient& client, const std::string& edit_id,
                              const std::vector<Prepared>& prepared, const PlanPlayPublishInput& input);
    Result<void> finish(const PlanPlayPublishInput& input);

    const Environment& env_;
    std::filesystem::path db_;
    std::string id_;
    // Filled by write_images and stored by finish() after the commit. A failed or cancelled run
    // drops it with the Job, since its images went away with the edit.
    std::vector<std::pair<std::string, std::string>> published_;  // image key, source hash
};

// Goes from job id to plan id to the stored JSON, then reads the three parts into models. Lookup
// errors pass through unchanged, while a part that does not parse gives one common message without
// saying which it was.
Result<StoredPlan> Job::load_plan() {
    TALVOY_TRY(const std::string plan_id, jobs::plan_id_for_job(db_, id_));
    TALVOY_TRY(const auto stored, jobs::load_play_plan_for_job(db_, plan_id));
    const Failure invalid = fail("Stored publish plan is invalid");
    auto plan = models::read_play_publish_plan(stored.plan);
    auto input = models::read_plan_play_publish_input(stored.input);
    auto remote = models::read_play_pull_result(stored.remote);
    if (!plan || !input || !remote) return invalid;
    return StoredPlan{std::move(*plan), std::move(*input), std::move(*remote)};
}

// Works in artifact order and stops at the first failure. It runs before the edit is opened, so
// such a failure leaves nothing to delete and its message does not get the kAbandoned ending.
Result<std::vector<Prepared>> Job::prepare(const PlayClient& client, const PlanPlayPublishInput& input) {
    std::vector<Prepared> prepared;
    for (const auto& artifact : input.artifacts) {
        TALVOY_TRY(const std::string bytes, download_bytes(client.http(), artifact.url));
        TALVOY_TRY(std::string png, normalize_play_image(bytes, artifact.image_type));
        prepared.push_back({artifact, std::move(png)});
    }
    return prepared;
}

// A run resumed in "committing" may have been stopped after its commit took effect: then the
// store has left the plan's baseline and holds the planned texts.
Result<bool> Job::commit_landed(const PlayClient& client, const StoredPlan& stored) {
    const auto& input = stored.input;
    TALVOY_TRY(const std::string edit_id, client.open_edit(input.package_name));
    auto pull = pull_with_edit(client, input.package_name, edit_id);
    // Done before looking at the pull's result, so the edit, which served only for reading, is
    // also deleted when the pull failed.
    client.delete_edit(input.package_name, edit_id);
    if (!pull) return pull.failure();
    // Still at the baseline means the commit had no effect, and the run can start over.
    if (pull->fingerprint == stored.plan.remote_fingerprint) return false;
    for (const auto& planned : input.locales) {
        const auto found = std::find_if(pull->localizations.begin(), pull->localizations.end(),
                                        [&](const auto& l) { return l.listing.locale == planned.locale; });
        // A planned locale that is absent, or a differing text below, means the store moved for
        // some other reason. The caller then starts over and the fingerprint check in apply()
        // refuses the drifted store.
        if (found == pull->localizations.end()) return false;
        const auto& live = found->listing;
        if (live.title != planned.title || live.short_description != planned.short_description ||
            live.full_description != planned.full_description || live.video != planned.video)
            return false;
    }
    return true;
}

Result<void> Job::run() {
    const auto job = jobs::get(db_, id_);
    // Success here means execute_job writes nothing, so the row stays cancelled.
    if (job && job->status == "cancelled") return {};
    const bool resumed_at_commit = job && job->phase == "committing";

    // A resumed run must not write "validating" yet: that would erase the "committing" mark, and
    // if the process died again the next run would no longer check whether the commit had landed.
    if (!resumed_at_commit) {
        TALVOY_TRY(const bool written, running("validating", 0.05, true));
        if (!written) return {};
    }
    TALVOY_TRY(const StoredPlan stored, load_plan());
    TALVOY_TRY(const PlayClient client, PlayClient::load(env_, stored.input.credential_id));
    if (resumed_at_commit) {
        TALVOY_TRY(const bool landed, commit_landed(client, stored));
        // The upload replies were lost with the earlier process, so published_ is empty and no
        // image sources are recorded on this path.
        if (landed) return complete(std::nullopt);
        TALVOY_TRY(const bool written, running("validating", 0.05, true));
        if (!written) return {};
    }
    TALVOY_TRY(const auto prepared, prepare(client, stored.input));
    TALVOY_TRY(const std::string edit_id, client.open_edit(stored.input.package_name));
    // Kept in a variable instead of using TALVOY_TRY, which would return on failure and skip the
    // delete below.
    const auto applied = apply(client, edit_id, prepared, stored);
    if (applied && *applied == Applied::committed) return finish(stored.input);
    // Reached after a failure and after a cancel. A committed edit has returned above, so it is
    // not deleted.
    client.delete_edit(stored.input.package_name, edit_id);
    if (!applied) return fail(applied.error() + std::string(kAbandoned));
    // A cancel is not an error: the row already says cancelled and has to stay so.
    return {};
}

Result<Applied> Job::apply(const PlayClient& client, const std::string& edit_id, const std::vector<Prepared>& prepared,
                           const StoredPlan& stored) {
    const auto& input = stored.input;
    const std::string edit = edit_path(input.package_name, edit_id);
    // Read through the same edit that will be written, so the comparison concerns the state these
    // changes build on.
    TALVOY_TRY(const auto pull, pull_with_edit(client, input.package_name, edit_id));
    if (pull.fingerprint != stored.plan.remote_fingerprint)
        return fail("REMOTE_CHANGED: Google Play changed after the publish plan was approved");
    if (jobs::is_cancelled(db_, id_)) return Applied::cancelled;
    TALVOY_TRY(const bool editing, running("editing", 0.2, true));
    if (!editing) return Applied::cancelled;

    TALVOY_CHECK(write_texts(client, edit, stored));
    TALVOY_CHECK(push_release_notes(client, edit, input));
    // Cancels are noticed between steps, not within them. One that arrives during the texts takes
    // effect here, after the release notes were handled; the edit is dropped by run().
    if (jobs::is_cancelled(db_, id_)) return Applied::cancelled;
    TALVOY_TRY(const bool uploaded, write_images(client, edit_id, prepared, input));
    if (!uploaded) return Applied::cancelled;

    // The last point where a cancel can win; from here the row is marked not cancellable. It has
    // to be written before the commit request, because a restarted run looks for this phase to
    // decide whether to ask the store if the commit landed.
    TALVOY_TRY(const bool committing, running("committing", 0.9, false));
    if (!committing) return Applied::cancelled;
    if (auto validated = client.json("POST", edit + ":validate", json::Json::object()); !validated)
        return fail(final_step_error(validated.error()));
    if (auto committed = client.json("POST", edit + ":commit", json::Json::object()); !committed)
        return fail(final_step_error(committed.error()));
    return Applied::committed;
}

// Compares with the snapshot stored in the plan, which is valid because apply() has just found the
// store's fingerprint equal to the plan's. A locale missing from the snapshot is always written,
// which creates it.
Result<void> Job::write_texts(const PlayClient& client, const std::string& edit, const StoredPlan& stored) {
    for (const auto& listing : stored.input.locales) {
        const auto& remote = stored.remote.localizations;
        const auto found = std::find_if(remote.begin(), remote.end(),
                                        [&](const auto& l) { return l.listing.locale == listing.locale; });
        if (found != remote.end() && found->listing.title == listing.title &&
            found->listing.short_description == listing.short_description &&
            found->listing.full_description == listing.full_description && found->listing.video == listing.video)
            continue;
        // All text fields are sent even when one changed: a new title goes out together with the
        // unchanged descriptions.
        json::Json body = json::Json::object();
        body["language"] = listing.locale;
        body["title"] = listing.title;
        body["shortDescription"] = listing.short_description;
        body["fullDescription"] = listing.full_description;
        body["video"] = listing.video;
        TALVOY_TRY(const auto ignored, client.json("PUT", edit + "/listings/" + path_segment(listing.locale), body));
        (void)ignored;
    }
    return {};
}

Result<bool> Job::write_images(const PlayClient& client, const std::string& edit_id,
                               const std::vector<Prepared>& prepared, const PlanPlayPublishInput& input) {
    // The distinct image sets in order of first appearance. Artifacts for en-US phone, fr-FR
    // phone, en-US phone and en-US feature graphic give three groups, in that order.
    std::vector<std::pair<std::string, std::string>> groups;
    for (const auto& p : prepared) {
        const std::pair key(p.artifact.locale, p.artifact.image_type);
        if (std::find(groups.begin(), groups.end(), key) == groups.end()) groups.push_back(key);
    }
    const std::string edit = edit_path(input.package_name, edit_id);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto& [locale, type] = groups[i];
        // Progress runs from 0.4 towards 0.8 by set: with three sets 0.4, 0.5333 and 0.6666.
        // Without sets the loop body, and so the division, is not reached.
        TALVOY_TRY(const bool written, running("uploading", 0.4 + 0.4 * static_cast<double>(i) / groups.size(), false));
        if (!written) return false;
        // The set is emptied first, since uploads add to it and the old images would otherwise
        // stay next to the new ones. Until the commit this affects just the edit.
        TALVOY_TRY(const auto ignored,
                   client.json("DELETE", edit + "/listings/" + path_segment(locale) + "/" + path_segment(type)));
        (void)ignored;
        std::vector<const Prepared*> members;
        for (const auto& p : prepared)
            if (p.artifact.locale == locale && p.artifact.image_type == type) members.push_back(&p);
        // Images are uploaded one by one in this sequence, which becomes their sequence in the
        // set. The stable sort keeps request order for equal order values.
        std::stable_sort(members.begin(), members.end(),
                         [](const Prepared* a, const Prepared* b) { return a->artifact.order < b->artifact.order; });
        for (const Prepared* member : members) {
            TALVOY_TRY(const json::Json image, upload_image(client, input.package_name, edit_id, locale, type, member->png));
            if (!member->artifact.source_hash) continue;
            // Both keys are recorded for one source, so a later plan can recognise the image by
            // either. The reply may be null or lack a key; such keys are skipped and the upload
            // still counts.
            for (const char* key : {"id", "sha256"}) {
                if (image.is_object() && image.contains(key) && image[key].is_string() &&
                    !image[key].get<std::string>().empty())
                    published_.emplace_back(image[key].get<std::string>(), *member->artifact.source_hash);
            }
        }
    }
    return true;
}

// The commit has taken effect, so a failed record must not turn the job into a failure. The first
// one ends the loop and its error becomes the note of a completed job.
Result<void> Job::finish(const PlanPlayPublishInput& input) {
    for (const auto& [key, source] : published_) {
        if (auto recorded = jobs::record_published_screenshot(db_, input.project_id, key, source); !recorded)
            return complete("The listing is live on Google Play, but its published images were not recorded: " +
                            recorded.error());
    }
    return complete(std::nullopt);
}

}  // namespace

// Builds its own request because the body is raw PNG for the upload root, not JSON. Transport
// errors, a status outside 200 to 299 and a reply that is not JSON are failures; valid JSON
// without an "image" gives null, as the upload itself succeeded.
Result<json::Json> upload_image(const PlayClient& client, const std::string& package_name, const std::string& edit_id,
                                const std::string& locale, const std::string& image_type, const std::string& png) {
    TALVOY_TRY(const std::string token, client.access_token());
    http::Request request;
    request.method = "POST";
    request.url = std::string(kUploadRoot) + edit_path(package_name, edit_id) + "/listings/" + path_segment(locale) +
                  "/" + path_segment(image_type) + "?uploadType=media";
    request.headers = {{"Authorization", "Bearer " + token}, {"Content-Type", "image/png"}};
    request.body = png;
    const http::Outcome outcome = client.http().send(request);
    if (!outcome.ok()) {
        return fail(outcome.error().kind == http::TransportError::Kind::body_unreadable
                        ? "Could not read Google Play upload response"
                        : "Could not upload image to Google Play");
    }
    const http::Response& response = outcome.response();
    if (response.status < 200 || response.status > 299)
        return fail(google_error(static_cast<std::uint16_t>(response.status), response.body));
    auto reply = json::parse(response.body);
    if (!reply) return fail("Google Play upload returned invalid JSON");
    if (!reply->is_object() || !reply->contains("image")) return json::Json();
    return (*reply)["image"];
}

Result<void> push_release_notes(const PlayClient& client, const std::string& edit, const PlanPlayPublishInput& input) {
    const auto notes = models::release_note_pairs(input);
    if (notes.empty()) return {};
    // Read through the edit, so the track written back below is based on the state inside it.
    TALVOY_TRY(const json::Json tracks, client.json("GET", edit + "/tracks"));
    const auto target = pick_notes_target(tracks);
    if (!target)
        return fail("NO_RELEASE: Google Play has no release to attach What's new to. Create a release in the Play "
                    "Console first");
    const json::Json* track = nullptr;
    // A track without a name cannot be written back: it counts as no matching track.
    if (!target->track.empty()) {
        for (const auto& candidate : array_member(tracks, "tracks"))
            if (candidate.is_object() && candidate.contains("track") && candidate["track"] == target->track) {
                track = &candidate;
                break;
            }
    }
    if (track == nullptr) return fail("NO_RELEASE: Google Play returned no matching track");
    const json::Json& releases = array_member(*track, "releases");
    if (target->release >= releases.size()) return {};
    // The whole release list is copied and one entry replaced, because the PUT sends the track's
    // complete list and the other releases have to be in it.
    json::Json rebuilt = releases;
    rebuilt[target->release] = release_with_notes(releases[target->release], notes);
    // The release already holds these notes, so no write is needed.
    if (rebuilt[target->release] == releases[target->release]) return {};
    json::Json body = json::Json::object();
    body["track"] = target->track;
    body["releases"] = std::move(rebuilt);
    TALVOY_TRY(const auto ignored, client.json("PUT", edit + "/tracks/" + path_segment(target->track), body));
    (void)ignored;
    return {};
}

void execute_job(const Environment& env, const std::filesystem::path& jobs_db, const std::string& job_id) {
    Job job(env, jobs_db, job_id);
    const auto ran = job.run();
    if (ran) return;
    // The row is read again to report the phase the run had reached: drift found before the
    // "editing" write fails in "validating", a refused commit in "committing". If the row cannot
    // be read, "validating" is used.
    const auto current = jobs::get(jobs_db, job_id);
    const std::string phase = current ? current->phase : "validating";
    (void)jobs::update(jobs_db, job_id, "failed", phase, 1.0, false, ran.error(), false);
}

}  // namespace talvoy::google_play
