// The picture work that needs libvips (decoding, scaling, PNG and WebP encoding) lives in the
// module talvoy-images.so beside the program, loaded on first use: libvips and its many format
// libraries then cost nothing at start. The domains' own image functions forward to this table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace talvoy::image_library {

inline constexpr const char* kModuleFile = "talvoy-images.so";
inline constexpr const char* kEntryName = "talvoy_image_calls";
// Raised whenever the table changes shape, so a stale module beside the program is refused.
inline constexpr int kVersion = 1;

using IconSource = std::function<std::optional<std::filesystem::path>()>;

struct ImageCalls {
    int version = kVersion;
    std::optional<std::pair<int, int>> (*header_size)(const std::filesystem::path&) = nullptr;
    std::optional<std::string> (*icon_data_url)(const std::filesystem::path&) = nullptr;
    std::optional<std::string> (*folder_icon_data_url)(const std::filesystem::path&, const IconSource&) = nullptr;
    std::optional<std::string> (*logo_data_url)(const std::filesystem::path&) = nullptr;
    std::optional<std::string> (*to_webp)(std::string_view) = nullptr;
    Result<std::string> (*normalize_png)(std::string_view, std::uint32_t, std::uint32_t) = nullptr;
    Result<std::string> (*normalize_play_image)(std::string_view, std::string_view) = nullptr;
};

// Loads the module at `file` and returns its table. Fails with "The image library could not be
// loaded: <reason>" when the file is missing, is no module, or has another table version.
Result<const ImageCalls*> load_image_calls(const std::filesystem::path& file);

// The table of the module beside the running program, loaded once by the first caller (any
// thread); a failure is kept and returned to every later caller.
Result<const ImageCalls*> image_calls();

// The same as image_calls(), for the forwarders that answer with "nothing": writes the failure
// once to the error stream and returns null.
const ImageCalls* image_calls_or_report();

}  // namespace talvoy::image_library
