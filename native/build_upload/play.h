// Sending an .aab to Google Play inside one edit: Google's resumable upload in 8 MiB chunks,
// a draft release on the track, validation and commit; the edit is deleted after any failure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "build_upload/stored_upload.h"
#include "google_play/client.h"

namespace talvoy::build_upload {

inline constexpr std::uint64_t kPlayChunkBytes = 8'388'608;
inline constexpr std::string_view kDefaultTrack = "internal";

// The track's releases with every draft replaced by one draft of `version_code`.
json::Json with_draft(const json::Json& track, std::int64_t version_code);

// "versionCode" of Google's final answer: a JSON integer or a text of one, within int64.
Result<std::int64_t> read_version_code(const json::Json& answer);

// Runs the bundle upload of one stored build; writes only the job's progress. Blocks its thread.
Result<void> upload_play(const google_play::Environment& env, const std::filesystem::path& jobs_db,
                         const std::string& job_id, const std::filesystem::path& path, const StoredBuildUpload& stored);

}  // namespace talvoy::build_upload
