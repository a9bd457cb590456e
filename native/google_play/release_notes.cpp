/*
 * Ranks releases by version code and track to decide which note a language shows and which release
 * gets new texts, and merges such texts into a release. Both pickers walk tracks and releases in
 * reply order with the same score but break ties in opposite directions, so their comparison
 * operators must stay different. Members of the wrong JSON type are read as missing, so odd
 * replies lead to defaults instead of errors. Merging works on a copy and leaves its input as it
 * was.
 */
#include "google_play/release_notes.h"

#include <algorithm>
#include <charconv>

#include "base/utf8.h"

namespace talvoy::google_play {
namespace {

// Accepts values that are not objects, so loops may pass array elements without checking them
// first.
std::string string_member(const json::Json& object, const char* key) {
    if (!object.is_object()) return "";
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

}  // namespace

std::optional<std::int64_t> parse_version_code(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    // from_chars alone would stop quietly at the first non-digit, so everything after the sign
    // must be digits. This refuses "", "+", " 7" and "+-3".
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Read the magnitude unsigned so that -9223372036854775808 fits as well.
    std::uint64_t magnitude = 0;
    // Digits beyond 64 unsigned bits, such as 99999999999999999999, are reported as an error here.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (negative) {
        // The magnitude 9223372036854775808 is valid only with a minus sign. Negating its signed
        // form would overflow, so it maps to INT64_MIN directly.
        if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) return std::nullopt;
        return magnitude == static_cast<std::uint64_t>(INT64_MAX) + 1 ? INT64_MIN
                                                                       : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

// The result refers into object, which must outlive its use. The fallback is static so that its
// reference stays valid after the call.
const json::Json& array_member(const json::Json& object, const char* key) {
    static const json::Json empty = json::Json::array();
    if (!object.is_object()) return empty;
    const auto found = object.find(key);
    return found != object.end() && found->is_array() ? *found : empty;
}

int track_rank(const json::Json& track_name) {
    if (!track_name.is_string()) return -4;
    const auto& name = track_name.get_ref<const std::string&>();
    if (name == "production") return 0;
    if (name == "beta") return -1;
    if (name == "alpha") return -2;
    if (name == "internal") return -3;
    return -4;
}

std::optional<std::int64_t> release_code(const json::Json& release) {
    std::optional<std::int64_t> best;
    for (const auto& element : array_member(release, "versionCodes")) {
        if (!element.is_string()) continue;
        const auto code = parse_version_code(element.get<std::string>());
        // Compared as numbers, not as text: "9" and "10" give 10.
        if (code && (!best || *code > *best)) best = code;
    }
    return best;
}

ReleaseScore release_score(const json::Json& release, int rank) {
    // A release without a readable code scores 0, which puts it above one whose only code is "-1".
    return ReleaseScore{release_code(release).value_or(0), rank};
}

std::map<std::string, std::string> pick_release_notes(const json::Json& tracks) {
    std::map<std::string, std::pair<ReleaseScore, std::string>> best;
    for (const auto& track : array_member(tracks, "tracks")) {
        // A missing name becomes null, which track_rank gives the lowest rank, -4.
        const int rank = track_rank(track.is_object() && track.contains("track") ? track["track"] : json::Json());
        for (const auto& release : array_member(track, "releases")) {
            const ReleaseScore score = release_score(release, rank);
            for (const auto& note : array_member(release, "releaseNotes")) {
                const std::string language = string_member(note, "language");
                const std::string text = string_member(note, "text");
                // Skipped before scoring, so an empty note in the best release does not hide the
                // text of a lower one.
                if (language.empty() || text.empty()) continue;
                const auto found = best.find(language);
                // With >= the later of equal scores wins: two releases with code 5 on one track
                // yield the second one's text.
                if (found == best.end() || score >= found->second.first) best[language] = {score, text};
            }
        }
    }
    std::map<std::string, std::string> picked;
    for (auto& [language, entry] : best) picked.emplace(language, std::move(entry.second));
    return picked;
}

std::optional<NotesTarget> pick_notes_target(const json::Json& tracks) {
    std::optional<std::pair<ReleaseScore, NotesTarget>> best;
    for (const auto& track : array_member(tracks, "tracks")) {
        const int rank = track_rank(track.is_object() && track.contains("track") ? track["track"] : json::Json());
        const auto& releases = array_member(track, "releases");
        for (std::size_t i = 0; i < releases.size(); ++i) {
            const ReleaseScore score = release_score(releases[i], rank);
            // Strict >, so the first of equal scores stays. Releases without notes compete too.
            if (!best || score > best->first) best = {{score, NotesTarget{string_member(track, "track"), i}}};
        }
    }
    if (!best) return std::nullopt;
    return best->second;
}

json::Json release_with_notes(const json::Json& release, const NotePairs& notes) {
    if (!release.is_object()) return release;
    json::Json merged = json::Json::array();
    for (const auto& note : array_member(release, "releaseNotes")) {
        const std::string language = string_member(note, "language");
        // Blank texts match here as well, which is how they remove a language.
        const bool replaced = std::any_of(notes.begin(), notes.end(), [&](const auto& n) { return n.first == language; });
        if (!replaced) merged.push_back(note);
    }
    for (const auto& [language, text] : notes) {
        if (base::trim_white_space(text).empty()) continue;
        json::Json note = json::Json::object();
        note["language"] = language;
        // Only the blank test trims; the text is stored unchanged, so " x " keeps its spaces.
        note["text"] = text;
        merged.push_back(std::move(note));
    }
    std::vector<json::Json> sorted(merged.begin(), merged.end());
    // Stable, so several notes of one language keep their relative order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const json::Json& a, const json::Json& b) {
        return string_member(a, "language") < string_member(b, "language");
    });
    // Starting from a copy keeps the release's other members, such as status.
    json::Json out = release;
    out["releaseNotes"] = json::Json(sorted);
    return out;
}

}  // namespace talvoy::google_play
