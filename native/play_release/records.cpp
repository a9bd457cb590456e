/*
 * Converts between the page's JSON and the release records. Inputs go through a RecordReader that
 * is given the record's name and its keys, then fills the fields one by one; the reader's finish
 * decides whether the caller gets the record or a failure. Outputs are built from the inside out,
 * a status from its tracks and bundles, a track from its releases. Only the shape is handled here;
 * package names, tracks and rollout actions are judged later by the release commands.
 */
#include "play_release/records.h"

#include "base/record.h"

namespace talvoy::play_release {
namespace {

// Reads one element of releaseNotes; read_release_play_bundle_input passes it to the reader as the
// element function.
Result<ReleaseNote> read_release_note(const json::Json& value) {
    json::RecordReader r(value, "struct ReleaseNote", {"locale", "text"});
    ReleaseNote out;
    r.required("locale", out.locale);
    r.required("text", out.text);
    return r.finish(std::move(out));
}

json::Json to_json(const PlayRelease& release) {
    json::Json out = json::Json::object();
    json::set_optional(out, "name", release.name);
    out["versionCodes"] = release.version_codes;
    out["status"] = release.status;
    json::set_optional(out, "userFraction", release.user_fraction);
    out["notesLocales"] = release.notes_locales;
    return out;
}

json::Json to_json(const PlayTrack& track) {
    json::Json out = json::Json::object();
    out["track"] = track.track;
    // Set before the loop so that a track without releases still carries an empty array.
    out["releases"] = json::Json::array();
    for (const auto& release : track.releases) out["releases"].push_back(to_json(release));
    return out;
}

json::Json to_json(const PlayBundle& bundle) {
    json::Json out = json::Json::object();
    out["versionCode"] = bundle.version_code;
    json::set_optional(out, "name", bundle.name);
    out["tracks"] = bundle.tracks;
    return out;
}

}  // namespace

Result<PlayReleaseStatusInput> read_play_release_status_input(const json::Json& value) {
    json::RecordReader r(value, "struct PlayReleaseStatusInput", {"credentialId", "packageName"});
    PlayReleaseStatusInput out;
    r.required("credentialId", out.credential_id);
    r.required("packageName", out.package_name);
    return r.finish(std::move(out));
}

Result<ReleasePlayBundleInput> read_release_play_bundle_input(const json::Json& value) {
    // A new field needs its key both in this list and in a read below, spelled the same way.
    json::RecordReader r(value, "struct ReleasePlayBundleInput",
                         {"credentialId", "packageName", "track", "versionCode", "rolloutPercent", "asDraft",
                          "saveWithoutReview", "releaseNotes"});
    ReleasePlayBundleInput out;
    r.required("credentialId", out.credential_id);
    r.required("packageName", out.package_name);
    r.required("track", out.track);
    r.required("versionCode", out.version_code);
    // May be absent; the empty optional is handed on to track_release as it is.
    r.optional("rolloutPercent", out.rollout_percent);
    r.required("asDraft", out.as_draft);
    r.required("saveWithoutReview", out.save_without_review);
    r.required("releaseNotes", out.release_notes, read_release_note);
    return r.finish(std::move(out));
}

Result<UpdatePlayRolloutInput> read_update_play_rollout_input(const json::Json& value) {
    json::RecordReader r(value, "struct UpdatePlayRolloutInput",
                         {"credentialId", "packageName", "action", "percent", "saveWithoutReview"});
    UpdatePlayRolloutInput out;
    r.required("credentialId", out.credential_id);
    r.required("packageName", out.package_name);
    // Taken as plain text; rollout_releases interprets it together with the percent.
    r.required("action", out.action);
    r.optional("percent", out.percent);
    r.required("saveWithoutReview", out.save_without_review);
    return r.finish(std::move(out));
}

json::Json to_json(const PlayReleaseStatus& status) {
    json::Json out = json::Json::object();
    // Both lists start as arrays, so an app with no tracks or bundles yields [] for them.
    out["tracks"] = json::Json::array();
    for (const auto& track : status.tracks) out["tracks"].push_back(to_json(track));
    out["bundles"] = json::Json::array();
    for (const auto& bundle : status.bundles) out["bundles"].push_back(to_json(bundle));
    out["fetchedAt"] = status.fetched_at;
    return out;
}

json::Json to_json(const PlayReleaseOutcome& outcome) {
    json::Json out = json::Json::object();
    out["released"] = outcome.released;
    // The key is left out when there is no issue, and likewise for the status below. A release
    // that went through but whose status could not be read again gives just {"released": true}.
    if (outcome.issue) out["issue"] = models::to_json(*outcome.issue);
    if (outcome.status) out["status"] = to_json(*outcome.status);
    return out;
}

}  // namespace talvoy::play_release
