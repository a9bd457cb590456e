/*
 * Turns a picture file into a PNG data URL with sides of at most kLogoSide. Extension and file
 * size are checked before decoding, and a failed check, decode or vips call gives no value.
 */
#include <vips/vips8>

#include <system_error>

#include "project/splash.h"
#include "system/raster.h"

namespace talvoy::project::splash {

std::optional<std::string> logo_data_url(const fs::path& file) {
    const auto extension = system::raster::extension_of(file);
    if (!extension || (*extension != "png" && *extension != "jpg" && *extension != "jpeg" && *extension != "webp"))
        return std::nullopt;
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec || size > kLogoLimit) return std::nullopt;
    const auto decoded = system::raster::decode(file, kLogoSide);
    if (!decoded) return std::nullopt;
    try {
        vips::VImage image = system::raster::to_8bit(*decoded);
        // The decoded picture may still exceed the limit, so it is measured again. Smaller
        // pictures keep their size.
        if (image.width() > kLogoSide || image.height() > kLogoSide) {
            const auto [width, height] = system::raster::fit(image.width(), image.height(), kLogoSide);
            image = system::raster::area_scale(image, width, height);
        }
        return system::raster::png_data_url(image);
    } catch (const vips::VError&) {
        return std::nullopt;
    }
}

}  // namespace talvoy::project::splash
