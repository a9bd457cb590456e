// The pure release rules of the Google Play side: reading version codes and tracks, the release
// status of an app, the release a new release writes, the staged-rollout actions, notes carried
// over from an earlier release, and the classification of Google Play's refusals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "models/release_issue.h"
#include "play_release/records.h"

namespace talvoy::play_release {

using NotePairs = std::vector<std::pair<std::string, std::string>>;

// A JSON integer in the signed 64-bit range, or a string holding one in decimal.
std::optional<std::int64_t> version_code(const json::Json& value);
// "production", "beta", "alpha" or "internal"; else "Invalid track".
Result<std::string> require_track(std::string_view track);
// Version codes of a bundles reply that read, highest first, each once.
std::vector<std::int64_t> bundle_codes(const json::Json& bundles);
// The tracks and bundles of one edit as the interface shows them; `fetched_at` in ms.
PlayReleaseStatus summarize(const json::Json& tracks, const json::Json& bundles, std::int64_t fetched_at);
// The release a new release writes into its track.
Result<json::Json> track_release(std::int64_t version_code, const std::string& track,
                                 std::optional<std::uint8_t> rollout_percent, bool as_draft, const NotePairs& notes);
// The production track's releases after "halt", "resume", "percent" or "complete".
Result<json::Json> rollout_releases(const json::Json& production, const std::string& action,
                                    std::optional<std::uint8_t> percent);
// The notes of the first release (in track order) that lists the code and has notes.
NotePairs existing_notes(const json::Json& tracks, std::int64_t version_code);
// The issue a refusal stands for; the detail is the text unchanged.
models::ReleaseIssue classify_play_error(const std::string& text);

}  // namespace talvoy::play_release
