// Scene sources and music fetched once and kept on disk ("video-source-cache" in the work
// folder): a file per URL, named by the SHA-256 of the URL's text, at most 500 MiB each and
// 1 GiB in all, the oldest downloads dropped first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"
#include "http/client.h"

namespace talvoy::creative_video {

inline constexpr std::string_view kSourceCacheFolder = "video-source-cache";
inline constexpr std::uint64_t kMaxSourceBytes = 524'288'000;
inline constexpr std::uint64_t kSourceCacheBytes = 1'073'741'824;

// Copies the source at `url` to `target`, downloading it into the cache first unless it is
// there. A download stops with "Export cancelled" when `cancel_marker` exists as a piece of the
// body arrives. Any answer other than 2xx caches nothing. Trims the cache afterwards.
Result<void> cached_download(const http::Client& client, const std::string& url, const std::filesystem::path& base,
                             const std::filesystem::path& target, const std::filesystem::path& cancel_marker);

// Removes the oldest entries of the cache folder (those whose time cannot be read first) until
// it holds at most `limit` bytes. Fails with "Cannot read media cache" when it cannot be listed.
Result<void> trim_cache(const std::filesystem::path& cache, std::uint64_t limit = kSourceCacheBytes);

}  // namespace talvoy::creative_video
