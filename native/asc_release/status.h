// Where an app stands on the App Store: the live version, the version in progress with its
// builds, the open App Review submission and the newest build, read in one go.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "asc/client.h"
#include "base/json.h"
#include "base/result.h"

namespace talvoy::asc_release {

struct AppleReleaseStatusInput {
    std::string credential_id;
    std::string app_id;
};
Result<AppleReleaseStatusInput> read_apple_release_status_input(const json::Json& value);

struct AppleBuild {
    std::string id;
    std::string build_number;
    std::optional<std::string> version_string;
    std::optional<std::string> uploaded_at;
    std::string processing_state = "PROCESSING";
    std::optional<bool> uses_non_exempt_encryption;
    bool expired = false;
};

struct AppleVersion {
    std::string id;
    std::string version_string;
    std::string state;
    std::string phase;
    std::optional<std::string> release_type;
    std::optional<std::string> created_at;
    std::optional<AppleBuild> build;
};

struct AppleSubmission {
    std::string id;
    std::string state;
    std::optional<std::string> submitted_at;
};

struct AppleReleaseStatus {
    std::optional<AppleVersion> live;
    std::optional<AppleVersion> current;
    std::optional<AppleSubmission> submission;
    std::vector<AppleBuild> builds;
    std::optional<AppleBuild> newest_build;
    std::int64_t fetched_at = 0;
};

json::Json to_json(const AppleBuild& build);
json::Json to_json(const AppleVersion& version);
json::Json to_json(const AppleSubmission& submission);
json::Json to_json(const AppleReleaseStatus& status);

using BuildMap = std::unordered_map<std::string, AppleBuild>;

// The release phase of one of Apple's version states ("other" for anything unknown).
std::string phase_of(std::string_view state);

std::optional<std::string> related_id(const json::Json& resource, std::string_view relationship);
bool submission_has_version(const json::Json& document, std::string_view version_id);
std::string urlencoding(std::string_view text);

std::vector<AppleBuild> parse_builds(const json::Json& document);
BuildMap included_builds(const json::Json& document);
AppleVersion parse_version(const json::Json& item, const BuildMap& builds);
std::vector<AppleVersion> parse_versions(const json::Json& document);
AppleSubmission parse_submission(const json::Json& item);
// (live, current), newest first by creation date.
std::pair<std::optional<AppleVersion>, std::optional<AppleVersion>> pick_versions(std::vector<AppleVersion> versions);

Result<std::vector<AppleBuild>> read_builds(const asc::AscClient& client, std::string_view app_id,
                                            const std::optional<std::string>& version, std::uint32_t limit);
Result<AppleReleaseStatus> read_status(const asc::AscClient& client, std::string_view app_id, base::Clock& clock);
// The command's body: checks the app id, loads the key, reads the status.
Result<AppleReleaseStatus> get_status(const asc::Environment& env, const AppleReleaseStatusInput& input);

}  // namespace talvoy::asc_release
