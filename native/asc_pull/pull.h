// Reading the App Store listing of one app version: texts of every version localization with
// the name and subtitle of the app info localization of the same locale, and the screenshots,
// either from the asset library's placements (pull_with_client) or from the classic screenshot
// sets (pull_legacy_with_client). Both sort and fingerprint the same way; neither changes
// anything in App Store Connect. Every identifier that goes into a request path, the caller's and
// Apple's alike, must pass require_id.
#pragma once

#include <string_view>

#include "asc/client.h"
#include "asc/inputs.h"
#include "base/result.h"
#include "models/listing.h"

namespace talvoy::asc {

Result<models::AscPullResult> pull_with_client(const AscClient& client, std::string_view app_id,
                                               std::string_view version_id);

Result<models::AscPullResult> pull_legacy_with_client(const AscClient& client, std::string_view app_id,
                                                      std::string_view version_id);

// The command pull_asc_project: both identifiers checked before the key is read, then the
// asset-library pull with a client of its own.
Result<models::AscPullResult> pull_project(const Environment& env, const PullAscProjectInput& input);

}  // namespace talvoy::asc
