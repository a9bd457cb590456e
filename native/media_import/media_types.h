// The media files that may be imported: their extensions, types and the first bytes each type
// must start with.
#pragma once

#include <optional>
#include <string_view>

namespace talvoy::media_import {

enum class MediaClass { video, sound, picture };

struct MediaType {
    std::string_view extension;  // lower case, without the dot
    std::string_view mime_type;
    MediaClass media_class;
};

// The type of a lower-case extension ("mp4", "jpeg"), or nothing.
std::optional<MediaType> type_of_extension(std::string_view extension);

// Whether the first bytes of a file (at most 16 read) fit its type.
bool content_matches(std::string_view mime_type, std::string_view first_bytes);

}  // namespace talvoy::media_import
