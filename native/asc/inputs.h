// Records of the App Store Connect commands, read from the argument "input". Unknown members
// are ignored; a missing or mistyped member fails with the reader's sentence naming it. The
// readers check no contents: the commands do.
#pragma once

#include <string>

#include "base/json.h"
#include "base/result.h"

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

Result<TeamIdInput> read_team_id_input(const json::Json& value);
Result<VersionsInput> read_versions_input(const json::Json& value);
Result<CreateAscVersionInput> read_create_asc_version_input(const json::Json& value);
Result<PullAscProjectInput> read_pull_asc_project_input(const json::Json& value);
Result<DownloadAscScreenshotInput> read_download_asc_screenshot_input(const json::Json& value);

}  // namespace talvoy::asc
