/*
 * Carries out the three release commands on top of PlayClient. A change checks its input, loads
 * the client, opens an edit and does its work there, ending with commit; the result of that work
 * goes to finish, which either reports the release or deletes the edit and sorts the failure.
 * Status reads use a separate edit through read_status, both for the status command and for the
 * fresh status after a change. A step that fails returns at once, so later requests in the same
 * edit are not sent.
 */
#include "play_release/release.h"

#include "base/utf8.h"
#include "google_play/rules.h"
#include "play_release/rules.h"

namespace talvoy::play_release {
namespace {

using google_play::edit_path;
using google_play::path_segment;

// Ends a change: the fresh status after a commit; after a failure the edit is deleted and a
// 4xx refusal becomes an issue.
Result<PlayReleaseOutcome> finish(const PlayClient& client, const std::string& package_name,
                                  const std::string& edit_id, const Result<void>& work) {
    PlayReleaseOutcome outcome;
    if (work) {
        outcome.released = true;
    } else {
        // Deleted before the error is sorted, so that both kinds of failure discard the edit.
        // After a successful commit no delete is sent.
        client.delete_edit(package_name, edit_id);
        // The message text carries the HTTP status, so its wording matters: "Google Play 404: ..."
        // passes and becomes an issue, while "Google Play 503: ..." or an error without this
        // prefix fails the command.
        if (!work.error().starts_with("Google Play 4")) return work.failure();
        outcome.issue = classify_play_error(work.error());
    }
    // A failed read is dropped on purpose of the result: the change is already decided, so the
    // outcome goes out without a status.
    if (auto fresh = read_status(client, package_name)) outcome.status = std::move(*fresh);
    return outcome;
}

Result<void> write_track(const PlayClient& client, const std::string& edit, const std::string& track,
                         json::Json releases) {
    json::Json body = json::Json::object();
    body["track"] = track;
    body["releases"] = std::move(releases);
    // The track name goes through path_segment for the URL but stands unchanged in the body.
    TALVOY_TRY(const auto ignored, client.json("PUT", edit + "/tracks/" + path_segment(track), body));
    (void)ignored;
    return {};
}

Result<void> release_in_edit(const PlayClient& client, const std::string& edit_id, const ReleasePlayBundleInput& input) {
    const std::string edit = edit_path(input.package_name, edit_id);
    TALVOY_TRY(const json::Json bundles, client.json("GET", edit + "/bundles"));
    const auto codes = bundle_codes(bundles);
    // Worded like a reply from Google Play so that finish turns it into an issue instead of
    // failing the command.
    if (std::find(codes.begin(), codes.end(), input.version_code) == codes.end())
        return fail("Google Play 404: bundle " + std::to_string(input.version_code) + " is not uploaded");
    TALVOY_TRY(const json::Json tracks, client.json("GET", edit + "/tracks"));
    NotePairs notes;
    // Trimming only decides whether a note counts; the text is passed on with its white space.
    for (const auto& note : input.release_notes)
        if (!base::trim_white_space(note.text).empty()) notes.emplace_back(note.locale, note.text);
    if (notes.empty()) notes = existing_notes(tracks, input.version_code);
    TALVOY_TRY(json::Json built,
               track_release(input.version_code, input.track, input.rollout_percent, input.as_draft, notes));
    // The track is written with a list holding just this one release.
    TALVOY_CHECK(write_track(client, edit, input.track, json::Json::array({std::move(built)})));
    return commit(client, input.package_name, edit_id, input.save_without_review);
}

Result<void> rollout_in_edit(const PlayClient& client, const std::string& edit_id, const UpdatePlayRolloutInput& input) {
    const std::string edit = edit_path(input.package_name, edit_id);
    TALVOY_TRY(const json::Json production, client.json("GET", edit + "/tracks/production"));
    TALVOY_TRY(json::Json releases, rollout_releases(production, input.action, input.percent));
    TALVOY_CHECK(write_track(client, edit, "production", std::move(releases)));
    return commit(client, input.package_name, edit_id, input.save_without_review);
}

}  // namespace

Result<PlayReleaseStatus> read_status(const PlayClient& client, const std::string& package_name) {
    TALVOY_TRY(const std::string edit_id, client.open_edit(package_name));
    const std::string edit = edit_path(package_name, edit_id);
    // Wrapped in a lambda so that a failed request leaves only the lambda, and the edit is still
    // deleted below before the result is returned.
    auto read = [&]() -> Result<PlayReleaseStatus> {
        TALVOY_TRY(const json::Json tracks, client.json("GET", edit + "/tracks"));
        TALVOY_TRY(const json::Json bundles, client.json("GET", edit + "/bundles"));
        // Integer division drops the milliseconds: 12345 becomes 12000.
        return summarize(tracks, bundles, client.clock().now_ms() / 1000 * 1000);
    }();
    client.delete_edit(package_name, edit_id);
    return read;
}

Result<PlayReleaseStatus> status(const Environment& env, const PlayReleaseStatusInput& input) {
    TALVOY_CHECK(google_play::require_package_name(input.package_name));
    TALVOY_TRY(const PlayClient client, PlayClient::load(env, input.credential_id));
    return read_status(client, input.package_name);
}

Result<PlayReleaseOutcome> release(const Environment& env, const ReleasePlayBundleInput& input) {
    // The input checks come before the client is loaded and the edit opened, so a bad name or
    // track leaves nothing to clean up.
    TALVOY_CHECK(google_play::require_package_name(input.package_name));
    TALVOY_CHECK(require_track(input.track));
    TALVOY_TRY(const PlayClient client, PlayClient::load(env, input.credential_id));
    TALVOY_TRY(const std::string edit_id, client.open_edit(input.package_name));
    // The work runs while the arguments are evaluated, so finish starts with its result known.
    // Failures from here on must pass through finish, or the edit would stay open.
    return finish(client, input.package_name, edit_id, release_in_edit(client, edit_id, input));
}

Result<PlayReleaseOutcome> update_rollout(const Environment& env, const UpdatePlayRolloutInput& input) {
    TALVOY_CHECK(google_play::require_package_name(input.package_name));
    TALVOY_TRY(const PlayClient client, PlayClient::load(env, input.credential_id));
    TALVOY_TRY(const std::string edit_id, client.open_edit(input.package_name));
    return finish(client, input.package_name, edit_id, rollout_in_edit(client, edit_id, input));
}

Result<void> commit(const PlayClient& client, const std::string& package_name, const std::string& edit_id,
                    bool save_without_review) {
    const std::string edit = edit_path(package_name, edit_id);
    // A refused validation returns here, before the commit is sent; the edit is then still open
    // and the caller's finish deletes it.
    TALVOY_TRY(const auto validated, client.json("POST", edit + ":validate"));
    (void)validated;
    TALVOY_TRY(const auto committed,
               client.json("POST", edit + ":commit" + (save_without_review ? "?changesNotSentForReview=true" : "")));
    (void)committed;
    return {};
}

}  // namespace talvoy::play_release
