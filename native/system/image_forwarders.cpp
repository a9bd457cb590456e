// The program's side of the system domain's picture work: each call goes to the image module,
// loaded on first use. Test programs link the *_vips.cpp sources themselves and never this file.
#include "image_library/image_calls.h"
#include "system/folder_icon.h"
#include "system/raster.h"

namespace talvoy::system {
namespace fs = std::filesystem;

std::optional<std::pair<int, int>> raster::header_size(const fs::path& file) {
    const auto* calls = image_library::image_calls_or_report();
    return calls ? calls->header_size(file) : std::nullopt;
}

std::optional<std::string> icon_data_url(const fs::path& file) {
    const auto* calls = image_library::image_calls_or_report();
    return calls ? calls->icon_data_url(file) : std::nullopt;
}

std::optional<std::string> folder_icon_data_url(const fs::path& cache_file,
                                                const std::function<std::optional<fs::path>()>& find_source) {
    const auto* calls = image_library::image_calls_or_report();
    return calls ? calls->folder_icon_data_url(cache_file, find_source) : std::nullopt;
}

}  // namespace talvoy::system
