// The binaries loaded into the process, so the service can symbolicate raw stack addresses: each
// with its load address and its GNU build id (from which the service's debug id is derived).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace talvoy::crash {

struct Image {
    std::string path;
    std::uintptr_t base = 0;  // lowest address of its loaded segments
    std::uintptr_t size = 0;  // bytes from there to the end of its last loaded segment
    std::string build_id;     // lower-case hex; empty when the binary has none
};

// Every object loaded now, the program first (by its real path).
std::vector<Image> loaded_images();

// The image whose loaded span holds `address`; nothing when none does.
const Image* image_at(const std::vector<Image>& images, std::uintptr_t address);

// A hexadecimal address, with or without "0x"; nothing for anything else.
std::optional<std::uintptr_t> parse_address(std::string_view text);

// "0x55d547ee50fa".
std::string hex_address(std::uintptr_t address);

// The service's debug id of an ELF build id: its first 16 bytes read as a little-endian GUID
// ("xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"); empty for a build id shorter than that.
std::string debug_id(std::string_view build_id);

// "debug_meta" entries for the images that hold one of `addresses`, in the order of `images`.
json::Json debug_images(const std::vector<Image>& images, const std::vector<std::uintptr_t>& addresses);

}  // namespace talvoy::crash
