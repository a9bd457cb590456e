/*
 * Works from the file name alone: "a.tar.GZ" gives "gz", and "icon." gives an empty extension
 * rather than nothing.
 */
#include "system/raster.h"

#include "base/utf8.h"

namespace talvoy::system::raster {
namespace fs = std::filesystem;

std::optional<std::string> extension_of(const fs::path& file) {
    const std::string name = file.filename().native();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    std::string extension = name.substr(dot + 1);
    if (!base::is_utf8(extension)) return std::nullopt;
    // Lowering ASCII letters alone leaves the bytes of longer UTF-8 characters intact.
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

}  // namespace talvoy::system::raster
