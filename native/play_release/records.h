// The release records of the Google Play side: the status of an app's tracks and bundles, the
// outcome of a release action, and the inputs of the three release commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "models/release_issue.h"

namespace talvoy::play_release {

struct PlayRelease {
    std::optional<std::string> name;
    std::vector<std::int64_t> version_codes;
    std::string status;
    std::optional<double> user_fraction;
    std::vector<std::string> notes_locales;
};

struct PlayTrack {
    std::string track;
    std::vector<PlayRelease> releases;
};

struct PlayBundle {
    std::int64_t version_code = 0;
    std::optional<std::string> name;
    std::vector<std::string> tracks;
};

// The combined answer of one read: both lists come from the same edit.
struct PlayReleaseStatus {
    std::vector<PlayTrack> tracks;
    std::vector<PlayBundle> bundles;
    // Milliseconds cut down to a whole second by read_status.
    std::int64_t fetched_at = 0;
};

// An issue is set only while released is false. The status is independent of both: it is empty
// when reading it after the action failed, which does not undo the result.
struct PlayReleaseOutcome {
    bool released = false;
    std::optional<models::ReleaseIssue> issue;
    std::optional<PlayReleaseStatus> status;
};

struct PlayReleaseStatusInput {
    std::string credential_id;
    std::string package_name;
};

struct ReleaseNote {
    std::string locale;
    std::string text;
};

struct ReleasePlayBundleInput {
    std::string credential_id;
    std::string package_name;
    std::string track;
    // Must be among the bundles Google Play lists in the edit, or the release ends with an issue.
    std::int64_t version_code = 0;
    // The type admits 0 to 255, so it does not itself limit the value to 100.
    std::optional<std::uint8_t> rollout_percent;
    bool as_draft = false;
    bool save_without_review = false;
    // Notes with blank text are skipped; if none remain, existing_notes supplies them.
    std::vector<ReleaseNote> release_notes;
};

// Has no track field because the rollout change works on the production track.
struct UpdatePlayRolloutInput {
    std::string credential_id;
    std::string package_name;
    std::string action;
    std::optional<std::uint8_t> percent;
    bool save_without_review = false;
};

Result<PlayReleaseStatusInput> read_play_release_status_input(const json::Json& value);
Result<ReleasePlayBundleInput> read_release_play_bundle_input(const json::Json& value);
Result<UpdatePlayRolloutInput> read_update_play_rollout_input(const json::Json& value);

json::Json to_json(const PlayReleaseStatus& status);
json::Json to_json(const PlayReleaseOutcome& outcome);

}  // namespace talvoy::play_release
