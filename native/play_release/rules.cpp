/*
 * Turns Google Play's JSON replies into status records and builds the JSON that releases and
 * rollout changes write back. The functions keep no state and send no requests. Reading is
 * lenient: members that are absent or of the wrong type are skipped or become empty values.
 * Building is strict and returns a failure with a message for the user. The reading side shares
 * one track order, which decides how tracks are listed, which release names a bundle and whose
 * notes are reused.
 */
#include "play_release/rules.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "google_play/release_notes.h"

namespace talvoy::play_release {
namespace {

using google_play::array_member;

// Ranks the four known tracks. Other names and non-strings share rank 4, so the stable sort leaves
// them last in the order of the reply.
int track_order(const json::Json& name) {
    if (!name.is_string()) return 4;
    const auto& text = name.get_ref<const std::string&>();
    if (text == "production") return 0;
    if (text == "beta") return 1;
    if (text == "alpha") return 2;
    if (text == "internal") return 3;
    return 4;
}

std::optional<std::string> string_member(const json::Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// The elements of the tracks reply in track order (stable).
std::vector<const json::Json*> ordered_tracks(const json::Json& tracks) {
    // The pointers refer into the caller's reply, which must outlive the result.
    std::vector<const json::Json*> out;
    for (const auto& track : array_member(tracks, "tracks")) out.push_back(&track);
    std::stable_sort(out.begin(), out.end(), [](const json::Json* a, const json::Json* b) {
        // An element that is no object or has no "track" is compared as null and so gets the last
        // rank.
        return track_order(a->is_object() && a->contains("track") ? (*a)["track"] : json::Json()) <
               track_order(b->is_object() && b->contains("track") ? (*b)["track"] : json::Json());
    });
    return out;
}

// A code may be stored as a number or as a string; one that does not read gives nullopt, which
// equals no code.
bool lists_code(const json::Json& release, std::int64_t code) {
    const auto& codes = array_member(release, "versionCodes");
    return std::any_of(codes.begin(), codes.end(), [&](const json::Json& c) { return version_code(c) == code; });
}

// The root locale keeps the result independent of the machine's language; Turkish rules, for
// instance, would lower "I" to a dotless letter and break the matching.
std::string unicode_lower(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

}  // namespace

std::optional<std::int64_t> version_code(const json::Json& value) {
    // Must come before the signed test, because unsigned numbers pass is_number_integer too and a
    // value above INT64_MAX would then turn negative. 9223372036854775808 gives nullopt here.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_string()) return google_play::parse_version_code(value.get_ref<const std::string&>());
    return std::nullopt;
}

// The comparison is exact, so "Production" is refused.
Result<std::string> require_track(std::string_view track) {
    if (track == "production" || track == "beta" || track == "alpha" || track == "internal") return std::string(track);
    return fail("Invalid track");
}

std::vector<std::int64_t> bundle_codes(const json::Json& bundles) {
    std::vector<std::int64_t> codes;
    for (const auto& bundle : array_member(bundles, "bundles")) {
        if (!bundle.is_object() || !bundle.contains("versionCode")) continue;
        if (const auto code = version_code(bundle["versionCode"])) codes.push_back(*code);
    }
    // std::unique removes only neighbouring duplicates, so the sort has to come first: 12, 15, 12,
    // 42 becomes 42, 15, 12, 12 and then 42, 15, 12.
    std::sort(codes.begin(), codes.end(), std::greater<>());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

// Converts the tracks first, then finds for each uploaded bundle the tracks and the name in those
// converted records, so the two parts agree.
PlayReleaseStatus summarize(const json::Json& tracks, const json::Json& bundles, std::int64_t fetched_at) {
    PlayReleaseStatus status;
    status.fetched_at = fetched_at;
    const auto ordered = ordered_tracks(tracks);
    for (const json::Json* element : ordered) {
        PlayTrack track;
        // A track without a readable name stays in the list under an empty one.
        track.track = string_member(*element, "track").value_or("");
        for (const auto& r : array_member(*element, "releases")) {
            PlayRelease release;
            release.name = string_member(r, "name");
            for (const auto& code : array_member(r, "versionCodes"))
                if (const auto read = version_code(code)) release.version_codes.push_back(*read);
            release.status = string_member(r, "status").value_or("");
            if (r.is_object() && r.contains("userFraction") && r["userFraction"].is_number())
                release.user_fraction = r["userFraction"].get<double>();
            for (const auto& note : array_member(r, "releaseNotes"))
                release.notes_locales.push_back(string_member(note, "language").value_or(""));
            track.releases.push_back(std::move(release));
        }
        status.tracks.push_back(std::move(track));
    }
    for (const std::int64_t code : bundle_codes(bundles)) {
        PlayBundle bundle{code, std::nullopt, {}};
        for (const auto& track : status.tracks) {
            for (const auto& release : track.releases) {
                if (std::find(release.version_codes.begin(), release.version_codes.end(), code) ==
                    release.version_codes.end())
                    continue;
                // The releases of one track are visited in a row, so comparing with the last entry
                // is enough to list a track once even when two of its releases hold the code.
                if (bundle.tracks.empty() || bundle.tracks.back() != track.track) bundle.tracks.push_back(track.track);
                // The first named release in track order wins: a code called "1.4" in production
                // and "i" in internal is shown as "1.4".
                if (!bundle.name && release.name) bundle.name = release.name;
            }
        }
        status.bundles.push_back(std::move(bundle));
    }
    return status;
}

// Checks the code, then the percentage, then the track, and reports the first failure. The
// percentage is checked for drafts as well, so a draft on beta with 50 percent is refused although
// a draft carries no fraction.
Result<json::Json> track_release(std::int64_t code, const std::string& track, std::optional<std::uint8_t> rollout,
                                 bool as_draft, const NotePairs& notes) {
    if (code <= 0) return fail("Invalid version code");
    // No percentage means a full rollout.
    const int percent = rollout.value_or(100);
    if (percent == 0 || percent > 100) return fail("Rollout must be between 1 and 100%");
    if (percent < 100 && track != "production") return fail("Only production can roll out in stages");
    json::Json release = json::Json::object();
    release["versionCodes"] = json::Json::array({std::to_string(code)});
    if (as_draft) {
        release["status"] = "draft";
    } else if (percent == 100) {
        release["status"] = "completed";
    } else {
        release["status"] = "inProgress";
        // Dividing by 100.0 keeps the fraction: 5 gives 0.05, where an integer division would give
        // 0.
        release["userFraction"] = percent / 100.0;
    }
    return google_play::release_with_notes(release, notes);
}

// Returns the whole list of releases, since the track is written as one piece and a release left
// out would be lost. The staged release is looked up before the action is examined, so an unknown
// action on a track without one reports the missing rollout.
Result<json::Json> rollout_releases(const json::Json& production, const std::string& action,
                                    std::optional<std::uint8_t> percent) {
    const Failure none = fail("There is no staged rollout to change");
    if (!production.is_object() || !production.contains("releases") || !production["releases"].is_array()) return none;
    // A copy, so the caller's track stays as it was read.
    json::Json releases = production["releases"];
    // If several releases are halted or in progress, the first is the one changed.
    const auto staged = std::find_if(releases.begin(), releases.end(), [](const json::Json& r) {
        const auto status = string_member(r, "status");
        return status == "halted" || status == "inProgress";
    });
    if (staged == releases.end()) return none;
    json::Json& chosen = *staged;
    if (action == "halt") {
        chosen["status"] = "halted";
    } else if (action == "resume") {
        // The stored userFraction is left alone, so the rollout continues at the share it had.
        chosen["status"] = "inProgress";
    } else if (action == "percent") {
        if (!percent) return fail("Choose a rollout percentage");
        // 100 is refused because a full rollout goes through "complete", which also changes the
        // status and removes the fraction.
        if (*percent == 0 || *percent >= 100) return fail("Rollout must be between 1 and 99%");
        chosen["status"] = "inProgress";
        chosen["userFraction"] = *percent / 100.0;
    } else if (action == "complete") {
        json::Json completed = chosen;
        completed["status"] = "completed";
        completed.erase("userFraction");
        // The finished release goes first. Older completed releases are dropped because it
        // replaces them, while others such as drafts stay. With 10 completed, 11 in progress and
        // 12 a draft, the result is 11 completed, then 12.
        json::Json out = json::Json::array({completed});
        for (auto it = releases.begin(); it != releases.end(); ++it) {
            if (it == staged || string_member(*it, "status") == "completed") continue;
            out.push_back(*it);
        }
        return out;
    } else {
        return fail("Invalid rollout action");
    }
    return releases;
}

NotePairs existing_notes(const json::Json& tracks, std::int64_t code) {
    for (const json::Json* track : ordered_tracks(tracks)) {
        for (const auto& release : array_member(*track, "releases")) {
            const auto& notes = array_member(release, "releaseNotes");
            // A release that lists the code but has no notes does not end the search; a later
            // release or track may still supply them.
            if (!lists_code(release, code) || notes.empty()) continue;
            NotePairs pairs;
            for (const auto& note : notes)
                pairs.emplace_back(string_member(note, "language").value_or(""), string_member(note, "text").value_or(""));
            return pairs;
        }
    }
    return {};
}

// The tests run from the most specific to the most general and the first match decides, so their
// order is part of the result.
models::ReleaseIssue classify_play_error(const std::string& text) {
    const std::string lower = unicode_lower(text);
    auto kind = [&]() -> std::string {
        if (contains(lower, "only releases with status draft may be created on draft app")) return "draft_app";
        if (contains(lower, "changesnotsentforreview") || contains(lower, "managed publishing"))
            return "managed_publishing";
        // The words "version code" alone are too common; a second word must show that the code was
        // used before, is too low or is shadowed.
        if (contains(lower, "version code") &&
            (contains(lower, "already") || contains(lower, "lower") || contains(lower, "shadowed")))
            return "version_code";
        if ((contains(lower, "api level") && contains(lower, "target")) || contains(lower, "targetsdk"))
            return "target_sdk";
        if (contains(lower, "not uploaded")) return "bundle_missing";
        // Comes after the text tests so that a 403 with a recognised reason keeps that reason:
        // "Version code 3 is lower" sent with a 403 is a version_code issue.
        if (lower.starts_with("google play 403")) return "permission";
        return "other";
    };
    return models::ReleaseIssue{kind(), text};
}

}  // namespace talvoy::play_release
