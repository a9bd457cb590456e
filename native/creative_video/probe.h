// What the renderer reads from a media file: duration, sound and picture size.
#pragma once

#include <filesystem>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::creative_video {

// Runs the renderer in probe mode on `file` and answers the JSON value it prints. Blocking.
// Fails with the lookup's message, "Cannot read media" (not started) or "This media file
// cannot be read" (failure status, or output that is not one JSON value).
Result<json::Json> probe(const std::filesystem::path& file);

// The same with a renderer of the caller's choice.
Result<json::Json> probe_with(const std::filesystem::path& renderer, const std::filesystem::path& file);

}  // namespace talvoy::creative_video
