// Records of the App Store Connect commands, read from the argument "input". Unknown members
// are ignored; a missing or mistyped member fails with the reader's sentence naming it. The
// readers check no contents: the commands do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "models/listing.h"

namespace talvoy::asc {

struct TeamIdInput {
    std::string credential_id;
    std::string bundle_id;
};
struct VersionsInput {
    std::string credential_id;
    std::string app_id;
};
struct CreateAscVersionInput {
    std::string credential_id;
    std::string app_id;
    std::string version_string;
    std::string copyright;
};
struct PullAscProjectInput {
    std::string credential_id;
    std::string app_id;
    std::string version_id;
};
struct DownloadAscScreenshotInput {
    std::string credential_id;
    std::string url;
};

using models::ListingLocale;
using models::read_listing_locale;

struct PublishLocaleInput {
    ListingLocale listing;
    std::optional<std::string> app_info_localization_id;
    std::optional<std::string> version_localization_id;
};

// One rendered screenshot to publish. Absent "displayType", "width" and "height" take their
// defaults; null there is a wrong type.
struct PublishArtifactInput {
    std::string locale;
    std::string display_type = models::default_display_type();
    std::string url;
    std::string file_name;
    std::string checksum;
    std::uint64_t order = 0;
    std::uint32_t width = 1290;
    std::uint32_t height = 2796;
    std::optional<std::string> source_hash;
};

struct PlanAscPublishInput {
    std::string project_id;
    std::string credential_id;
    std::string app_id;
    std::string version_id;
    std::string expected_remote_fingerprint;
    std::vector<PublishLocaleInput> locales;
    std::vector<PublishArtifactInput> artifacts;
};

Result<PublishLocaleInput> read_publish_locale_input(const json::Json& value);
Result<PublishArtifactInput> read_publish_artifact_input(const json::Json& value);
Result<PlanAscPublishInput> read_plan_asc_publish_input(const json::Json& value);

// Compact JSON of the plan request, as the stored plan keeps it; defaults are written out.
json::Json to_json(const PublishLocaleInput& input);
json::Json to_json(const PublishArtifactInput& input);
json::Json to_json(const PlanAscPublishInput& input);

Result<TeamIdInput> read_team_id_input(const json::Json& value);
Result<VersionsInput> read_versions_input(const json::Json& value);
Result<CreateAscVersionInput> read_create_asc_version_input(const json::Json& value);
Result<PullAscProjectInput> read_pull_asc_project_input(const json::Json& value);
Result<DownloadAscScreenshotInput> read_download_asc_screenshot_input(const json::Json& value);

}  // namespace talvoy::asc
