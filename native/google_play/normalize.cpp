/*
 * Decides from width, height and type alone whether an image is accepted, which centred part is
 * kept and how large it comes out; the scale is worked out from the cropped size, so the crop must
 * be settled first.
 */
#include "google_play/normalize.h"

#include <algorithm>
#include <cmath>

#include "google_play/images.h"

namespace talvoy::google_play {

Result<ImageGeometry> play_image_geometry(int w, int h, std::string_view image_type) {
    if (image_type == kFeatureGraphic) {
        if (w != 1024 || h != 500) return fail("The feature graphic must be exactly 1024 \u00d7 500");
        return ImageGeometry{0, 0, w, h, w, h};
    }
    if (image_type == "wearScreenshots" && (w != h || w < 384))
        return fail("Wear OS screenshots must be square and at least 384 \u00d7 384");
    if (w < 320 || h < 320) return fail("Play screenshots must be at least 320 px on each side");

    ImageGeometry g{0, 0, w, h, w, h};
    // Compare in 64 bits: 2 × a side of the largest images libvips reads still fits.
    if (static_cast<std::int64_t>(h) > 2 * static_cast<std::int64_t>(w)) {
        g.crop_height = 2 * w;
        // Halving drops the odd pixel: 1081 × 2400 keeps 2162 rows, and half of the other 238 puts
        // the top at 119.
        g.crop_top = (h - 2 * w) / 2;
    } else if (static_cast<std::int64_t>(w) > 2 * static_cast<std::int64_t>(h)) {
        g.crop_width = 2 * h;
        g.crop_left = (w - 2 * h) / 2;
    }
    g.width = g.crop_width;
    g.height = g.crop_height;
    if (g.width > kMaxImageSide || g.height > kMaxImageSide) {
        // The smaller factor makes both sides fit: a crop of 3001 × 6002 gives about 1.28 and
        // 0.64, and 0.64 yields 1920 × 3840.
        const double f = std::min(static_cast<double>(kMaxImageSide) / g.width,
                                  static_cast<double>(kMaxImageSide) / g.height);
        g.width = std::max(1, static_cast<int>(std::lround(g.crop_width * f)));
        g.height = std::max(1, static_cast<int>(std::lround(g.crop_height * f)));
    }
    return g;
}

}  // namespace talvoy::google_play
