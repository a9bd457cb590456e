// "What's new" lives in the releases of the tracks, not in the listing. These rules pick the
// text each language shows, the release that receives new texts, and merge texts into a release.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"

namespace talvoy::google_play {

// A release's standing: a higher version code wins, then production, beta, alpha, internal,
// other. Compared exactly as (code, track rank), a release without a code ranking as code 0.
struct ReleaseScore {
    std::int64_t code = 0;
    int rank = 0;
    auto operator<=>(const ReleaseScore&) const = default;
};

// "production" 0, "beta" -1, "alpha" -2, "internal" -3, anything else -4.
int track_rank(const json::Json& track_name);
// The largest string element of versionCodes that reads as a signed 64-bit decimal, if any.
std::optional<std::int64_t> release_code(const json::Json& release);
ReleaseScore release_score(const json::Json& release, int rank);

// A decimal signed 64-bit integer with at most one leading "+" or "-" and nothing else.
std::optional<std::int64_t> parse_version_code(std::string_view text);

// The tracks' array of a tracks reply, and a track's or release's array member; empty when the
// member is missing or not an array.
const json::Json& array_member(const json::Json& object, const char* key);

// Language -> text of the best-scoring release carrying a note in that language (ties go to the
// note met last).
std::map<std::string, std::string> pick_release_notes(const json::Json& tracks);

struct NotesTarget {
    std::string track;  // "" when the track had no string name
    std::size_t release = 0;
};
// The best-scoring release of all tracks (ties go to the first met), or nothing.
std::optional<NotesTarget> pick_notes_target(const json::Json& tracks);

using NotePairs = std::vector<std::pair<std::string, std::string>>;
// The release with the given languages' notes replaced (blank texts only remove) and all notes
// sorted by language.
json::Json release_with_notes(const json::Json& release, const NotePairs& notes);

}  // namespace talvoy::google_play
