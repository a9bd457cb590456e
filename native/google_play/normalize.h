// Bringing a rendered image into a form Google Play accepts: size rules per image type, a centre
// crop of over-long screenshots to 2:1, a Lanczos-3 scale into 3840 × 3840, and an opaque 8-bit
// RGB PNG. Bytes in, bytes out; nothing touches the disk.
#pragma once

#include <vips/vips8>

#include <string>
#include <string_view>

#include "base/result.h"

namespace talvoy::google_play {

inline constexpr int kMaxImageSide = 3840;

// Where a screenshot is cropped and how large it comes out; pure, so the rules can be checked
// without pixels.
struct ImageGeometry {
    int crop_left = 0, crop_top = 0, crop_width = 0, crop_height = 0;
    int width = 0, height = 0;  // after scaling
};
// The geometry for an image of w × h of this type, or the refusal of its size.
Result<ImageGeometry> play_image_geometry(int width, int height, std::string_view image_type);

// PNG, JPEG or WebP bytes (recognised by content) to the normalised PNG. Fails with "Publish
// artifact is not a readable PNG or JPEG image", the size refusals of play_image_geometry or
// "Could not encode the Play image".
Result<std::string> normalize_play_image(std::string_view bytes, std::string_view image_type);

// The image as PNG bytes; throws vips::VError when it cannot be written.
std::string write_png(const vips::VImage& image);

}  // namespace talvoy::google_play
