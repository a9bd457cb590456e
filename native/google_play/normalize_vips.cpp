/*
 * Turns image bytes into the PNG to publish: it picks out the accepted formats, lets
 * play_image_geometry judge the size, then crops, scales and reduces to 8-bit RGB. libvips reads
 * the header first and computes pixels when write_png asks for them, so the given bytes must stay
 * valid until then. Pixel errors therefore surface as an encoding failure, not as unreadable
 * input.
 */
#include <mutex>

#include "google_play/images.h"
#include "google_play/normalize.h"

namespace talvoy::google_play {
namespace {

// libvips must be started before other calls to it; the flag makes this happen once even with
// several threads.
void start_vips() {
    static std::once_flag once;
    std::call_once(once, [] { VIPS_INIT("talvoy"); });
}

// Only these formats are taken (by the loader's type name), whatever else the installed libvips can read.
bool accepted_loader(const char* loader) {
    const std::string_view name = loader == nullptr ? "" : loader;
    for (const std::string_view type : {"VipsForeignLoadPng", "VipsForeignLoadSpng", "VipsForeignLoadJpeg",
                                        "VipsForeignLoadWebp"})
        if (name.starts_with(type)) return true;
    return false;
}

// Conversion comes first, because only in sRGB are the first three bands red, green and blue.
// Extra bands such as alpha are dropped, not blended, so transparent pixels show their stored
// colour.
vips::VImage to_rgb8(vips::VImage image) {
    if (image.interpretation() != VIPS_INTERPRETATION_sRGB || image.format() != VIPS_FORMAT_UCHAR)
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.bands() > 3) image = image.extract_band(0, vips::VImage::option()->set("n", 3));
    if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
    return image;
}

}  // namespace

Result<std::string> normalize_play_image(std::string_view bytes, std::string_view image_type) {
    const Failure unreadable = fail("Publish artifact is not a readable PNG or JPEG image");
    start_vips();
    if (!accepted_loader(vips_foreign_find_load_buffer(bytes.data(), bytes.size()))) {
        // libvips collects error texts in a buffer of its own, where they would otherwise stay and
        // mix with later ones.
        vips_error_clear();
        return unreadable;
    }
    vips::VImage image;
    try {
        image = vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "");
    } catch (const vips::VError&) {
        vips_error_clear();
        return unreadable;
    }
    TALVOY_TRY(const ImageGeometry g, play_image_geometry(image.width(), image.height(), image_type));
    try {
        if (g.crop_width != image.width() || g.crop_height != image.height())
            image = image.extract_area(g.crop_left, g.crop_top, g.crop_width, g.crop_height);
        if (g.width != g.crop_width || g.height != g.crop_height) {
            // Each axis gets its own factor, since rounding the two sides can leave them slightly
            // apart.
            image = image.resize(static_cast<double>(g.width) / g.crop_width,
                                 vips::VImage::option()
                                     ->set("vscale", static_cast<double>(g.height) / g.crop_height)
                                     ->set("kernel", VIPS_KERNEL_LANCZOS3));
        }
        return write_png(to_rgb8(image));
    } catch (const vips::VError&) {
        vips_error_clear();
        return fail("Could not encode the Play image");
    }
}

std::string write_png(const vips::VImage& image) {
    void* buffer = nullptr;
    std::size_t length = 0;
    image.write_to_buffer(".png", &buffer, &length);
    std::string png(static_cast<const char*>(buffer), length);
    g_free(buffer);
    return png;
}

}  // namespace talvoy::google_play
