// File-level rules of App Store screenshots: the order and fingerprint of a pull, download URLs
// from image templates, the exact PNG that is uploaded, its checksum, the byte range of one
// upload operation and the linkage that reorders a set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "models/listing.h"

namespace talvoy::asc {

// Localizations by locale, screenshots by locale then order; byte order, stable.
void sort_pull(std::vector<models::PulledLocalization>& localizations,
               std::vector<models::RemoteScreenshot>& screenshots);

// SHA-256 (lower-case hex) of the compact {"localizations", "screenshots"} document; a
// screenshot enters with id, setId, locale, displayType, fileName, width, height and order.
Result<std::string> remote_fingerprint(const std::vector<models::PulledLocalization>& localizations,
                                       const std::vector<models::RemoteScreenshot>& screenshots);

// Every "{w}", then "{h}", then "{f}" (as "png") replaced.
std::string resolve_image_url(std::string_view template_url, std::uint64_t width, std::uint64_t height);

// A PNG, JPEG or WebP of exactly width × height as an 8-bit RGB PNG; alpha is dropped, not
// blended. Fails with "Publish artifact is not a readable PNG or JPEG image", "Publish
// screenshots must be exactly <w> × <h>" or "Could not remove screenshot alpha channel".
Result<std::string> normalize_png(std::string_view bytes, std::uint32_t width, std::uint32_t height);

std::string md5_hex(std::string_view bytes);

struct ByteRange {
    std::uint64_t start = 0, end = 0;  // end exclusive
};
// "offset" (0 unless a non-negative integer) and "length" of one upload operation, checked
// against the file size: "Upload operation has no length", "Upload operation exceeds the file size".
Result<ByteRange> upload_operation_range(const json::Json& operation, std::uint64_t file_size);

// {"type": "appScreenshots", "id": <id>} per identifier, in order.
json::Json reorder_items(const std::vector<std::string>& screenshot_ids);

}  // namespace talvoy::asc
