// Downloading one image (a screenshot of the pulled listing, a recovery copy, an image to
// publish) with a size cap, through the App Store Connect client's HTTP client: its time-out
// and its redirect policy, no token and no header of ours.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "asc/client.h"
#include "asc/inputs.h"
#include "base/result.h"
#include "http/client.h"

namespace talvoy::asc {

// 30 MB: a body of exactly this size passes, one byte more fails.
inline constexpr std::size_t kMaxAssetBytes = kMaxBodyBytes;

// Fails with the URL guard's sentences, "Could not download asset", "Asset download failed
// with HTTP <status>", "Asset exceeds the 30 MB limit" or "Could not read downloaded asset".
Result<std::string> download_bytes(const http::Client& http, std::string_view url);

// The command download_asc_screenshot: the image as standard base64 text.
Result<std::string> download_screenshot(const Environment& env, const DownloadAscScreenshotInput& input);

}  // namespace talvoy::asc
