// Sending an .ipa to App Store Connect through its Build Upload resources, then following
// Apple's processing until the build is ready, rejected or too slow.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <variant>

#include "asc/client.h"
#include "base/json.h"
#include "base/result.h"
#include "build_files/local_build.h"
#include "build_upload/stored_upload.h"

namespace talvoy::build_upload {

inline constexpr double kPartsShare = 0.82;
inline constexpr double kProcessingProgress = 0.9;
inline constexpr int kMaxPolls = 240;
inline constexpr std::chrono::seconds kPollPause{15};
// Parts sent at the same time.
inline constexpr std::size_t kPartsInFlight = 4;

// Apple's processing of a build upload.
struct Pending {};
struct Complete {};
struct Rejected {
    std::string text;
};
using UploadState = std::variant<Pending, Complete, Rejected>;

// Reads the "attributes" of a build upload (or null).
UploadState upload_state(const json::Json& attributes);

// Rewords the refusals that mean a used build number (409) or a key without the right (403).
std::string explain_apple_upload_error(const std::string& failure);

// Runs the upload of one stored build; writes only the job's progress and the record's
// remoteId. Blocks its thread (the parts go out from the blocking pool, a few at a time) and
// pauses on the environment's clock.
Result<void> upload_apple(const asc::Environment& env, const std::filesystem::path& jobs_db, const std::string& job_id,
                          const std::string& upload_id, StoredBuildUpload stored, const build_files::LocalBuild& build);

}  // namespace talvoy::build_upload
