// Re-encoding pictures for upload as lossy WebP at quality 92, kept only when smaller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "system/picture_size.h"

namespace talvoy::project::images {

inline constexpr float kQuality = 92;

enum class Format { Png, Jpeg, WebP };

// The format the leading bytes announce, or nothing.
std::optional<Format> recognise(std::string_view bytes);

// A WebP file of the PNG, JPEG or WebP picture in `bytes` when it is strictly smaller than
// them; nothing for other formats, damaged pictures or those beyond system::decodable_size
// (checked from the header before anything is decoded).
std::optional<std::string> to_webp(std::string_view bytes);

// The bytes of to_webp, or none.
std::string optimize_image(std::string_view bytes);

}  // namespace talvoy::project::images
