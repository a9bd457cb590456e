// Uploads of a finished video in parts of 8 MiB (parts 1 to 63) to signed object-storage URLs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "http/client.h"

namespace talvoy::creative_video {

inline constexpr std::uint64_t kResultPartBytes = 8'388'608;
inline constexpr std::uint64_t kMaxResultParts = 63;

// The bytes of a file from `start`, at most `length`, read only as far as the file goes.
// Fails with `open_failed` or `read_failed`.
Result<std::string> read_part(const std::filesystem::path& file, std::uint64_t start, std::uint64_t length,
                              std::string_view open_failed, std::string_view read_failed);

// Sends part `number` of the result of job `id` to `url`. While it is under way the job's cancel
// marker is looked for every 100 ms; when it appears the job folder is removed and the upload
// ends with "Export cancelled".
Result<void> upload_result_part(const http::Client& client, const std::filesystem::path& base, std::string_view id,
                                std::uint64_t number, const std::string& url);

}  // namespace talvoy::creative_video
