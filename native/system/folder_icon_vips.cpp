#include "system/folder_icon.h"

#include <vips/vips8>

#include <algorithm>
#include <mutex>

#include "base/encoding.h"
#include "base/files.h"
#include "system/picture_size.h"
#include "system/raster.h"

namespace talvoy::system {
namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kPassedThroughLimit = 524'288;
// A larger picture is reduced while it is read to about this side before it is cropped and scaled.
constexpr int kDecodedSide = 4 * kIconSide;

void start_vips() { raster::start(); }

// Writes the icon as a PNG of at most 256 pixels a side to `cache_file`.
struct Box {
    int left, top, width, height;
};

// The smallest box holding every pixel whose alpha is above 200, when it is at least 2 by 2.
std::optional<Box> opaque_box(const vips::VImage& image) {
    if (!image.has_alpha()) return std::nullopt;
    const vips::VImage alpha = image[image.bands() - 1];
    std::size_t size = 0;
    auto* pixels = static_cast<unsigned char*>(alpha.write_to_memory(&size));
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (pixels[static_cast<std::size_t>(y) * image.width() + x] > 200) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    g_free(pixels);
    if (right <= left || bottom <= top) return std::nullopt;
    return Box{left, top, right - left + 1, bottom - top + 1};
}

bool make_cache(const fs::path& source, const fs::path& cache_file) {
    // A theme's picture beyond the decodable size is never decoded; an SVG has no header size to
    // check and is drawn at the icon's size.
    if (const auto size = raster::header_size(source); size && !decodable_size(size->first, size->second)) return false;
    try {
        start_vips();
        vips::VImage image = vips::VImage::thumbnail(
            source.c_str(), kIconSide,
            vips::VImage::option()->set("height", kIconSide)->set("size", VIPS_SIZE_DOWN));
        void* buffer = nullptr;
        std::size_t length = 0;
        image.write_to_buffer(".png", &buffer, &length);
        const std::string png(static_cast<const char*>(buffer), length);
        g_free(buffer);
        std::error_code ec;
        fs::create_directories(cache_file.parent_path(), ec);
        return base::atomic_write(cache_file, png).ok();
    } catch (const vips::VError&) {
        return false;
    }
}

}  // namespace

std::optional<std::string> icon_data_url(const fs::path& file) {
    const auto extension = raster::extension_of(file);
    if (!extension) return std::nullopt;
    if (*extension == "svg" || *extension == "ico") {
        std::error_code ec;
        const auto size = fs::file_size(file, ec);
        if (ec || size > kPassedThroughLimit) return std::nullopt;
        const auto bytes = base::read_file(file);
        if (!bytes) return std::nullopt;
        const char* type = *extension == "svg" ? "image/svg+xml" : "image/x-icon";
        return std::string("data:") + type + ";base64," + base::base64_encode(*bytes);
    }
    const auto decoded = raster::decode(file, kDecodedSide);
    if (!decoded) return std::nullopt;
    try {
        vips::VImage image = raster::to_8bit(*decoded);
        if (const auto box = opaque_box(image)) image = image.extract_area(box->left, box->top, box->width, box->height);
        const auto [width, height] = raster::fit(image.width(), image.height(), kIconSide);
        return raster::png_data_url(raster::area_scale(image, width, height));
    } catch (const vips::VError&) {
        return std::nullopt;
    }
}

std::optional<std::string> folder_icon_data_url(const fs::path& cache_file,
                                                const std::function<std::optional<fs::path>()>& find_source) {
    std::error_code ec;
    if (!fs::is_regular_file(cache_file, ec)) {
        const auto source = find_source();
        if (!source || !make_cache(*source, cache_file)) return std::nullopt;
    }
    return icon_data_url(cache_file);
}

}  // namespace talvoy::system
