/*
 * Decides by table lookup which extensions may be imported, and by fixed signatures whether a
 * file's first bytes fit its type. The type found for an extension supplies the MIME string that
 * the content check branches on, so both must spell it alike.
 */
#include "media_import/media_types.h"

#include <array>

namespace talvoy::media_import {

namespace {

// A type added here also needs a branch in content_matches, or all its files are refused.
constexpr std::array<MediaType, 11> kTypes{{
    {"mp4", "video/mp4", MediaClass::video},
    {"mov", "video/quicktime", MediaClass::video},
    {"m4v", "video/x-m4v", MediaClass::video},
    {"mp3", "audio/mpeg", MediaClass::sound},
    {"m4a", "audio/x-m4a", MediaClass::sound},
    {"wav", "audio/wav", MediaClass::sound},
    {"aac", "audio/aac", MediaClass::sound},
    {"png", "image/png", MediaClass::picture},
    {"jpg", "image/jpeg", MediaClass::picture},
    {"jpeg", "image/jpeg", MediaClass::picture},
    {"webp", "image/webp", MediaClass::picture},
}};

// The cast matters where char is signed: 0xFF would otherwise read as -1 and never equal 0xFF.
unsigned char at(std::string_view bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

// A box starts with a 4-byte length and a 4-byte name; only the name is compared.
bool box_is(std::string_view bytes, std::initializer_list<std::string_view> names) {
    if (bytes.size() < 8) return false;
    for (const auto name : names) {
        if (bytes.substr(4, 4) == name) return true;
    }
    return false;
}

bool riff_of(std::string_view bytes, std::string_view form) {
    return bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == form;
}

}  // namespace

// The comparison is exact, so "MP4" finds nothing; callers must pass lower case.
std::optional<MediaType> type_of_extension(std::string_view extension) {
    for (const auto& type : kTypes) {
        if (type.extension == extension) return type;
    }
    return std::nullopt;
}

bool content_matches(std::string_view mime, std::string_view bytes) {
    if (mime == "video/mp4" || mime == "video/x-m4v" || mime == "audio/x-m4a") return box_is(bytes, {"ftyp"});
    if (mime == "video/quicktime") return box_is(bytes, {"ftyp", "moov", "wide", "mdat", "free", "skip"});
    if (mime == "audio/mpeg") {
        // Either an ID3 tag or a frame header, whose first 11 bits are all set.
        return (bytes.size() >= 3 && bytes.substr(0, 3) == "ID3") ||
               (bytes.size() >= 2 && at(bytes, 0) == 0xFF && at(bytes, 1) >= 0xE0);
    }
    if (mime == "audio/wav") return riff_of(bytes, "WAVE");
    // The mask ignores bits 0 and 3, so F0, F1, F8 and F9 pass while E1 fails.
    if (mime == "audio/aac") return bytes.size() >= 2 && at(bytes, 0) == 0xFF && (at(bytes, 1) & 0xF6) == 0xF0;
    if (mime == "image/png") return bytes.size() >= 8 && bytes.substr(0, 8) == "\x89PNG\r\n\x1a\n";
    if (mime == "image/jpeg") return bytes.size() >= 3 && bytes.substr(0, 3) == "\xFF\xD8\xFF";
    if (mime == "image/webp") return riff_of(bytes, "WEBP");
    return false;
}

}  // namespace talvoy::media_import
