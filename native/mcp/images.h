// Inspection of images that agents hand over: only sound PNG, JPEG and WebP data of bounded size
// passes, with its real type and dimensions. The header is read and checked before the whole
// image is decoded, and decoding never needs more than 128 MiB.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::mcp::images {

inline constexpr std::size_t kMaxBytes = 10'485'760;
inline constexpr std::uint32_t kMaxSide = 8192;
inline constexpr std::uint64_t kMaxArea = 32'000'000;
inline constexpr std::uint64_t kMaxDecodedBytes = 134'217'728;

struct ImageDetails {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string mime_type;
    bool operator==(const ImageDetails&) const = default;
};

json::Json to_json(const ImageDetails& details);  // {"width","height","mimeType"}

// The image's details, or a failure beginning "INVALID_IMAGE:".
Result<ImageDetails> inspect(std::string_view bytes);

}  // namespace talvoy::mcp::images
