/*
 * Re-encodes an image as a plain 8-bit RGB PNG through libvips. The steps run in a fixed order:
 * identify the format, decode, check the size, drop alpha, convert the colours and write. libvips
 * reports failures as exceptions, which are caught here and become failed results, with its error
 * buffer cleared.
 */
#include <vips/vips8>

#include <mutex>

#include "asc/screenshot_files.h"

namespace talvoy::asc {
namespace {

void start_vips() {
    // call_once lets concurrent first callers wait until the one initialisation has run.
    static std::once_flag once;
    std::call_once(once, [] { VIPS_INIT("talvoy"); });
}

}  // namespace

Result<std::string> normalize_png(std::string_view bytes, std::uint32_t width, std::uint32_t height) {
    start_vips();
    vips::VImage image;
    try {
        // The loader is chosen by the bytes' signature; other formats libvips knows are refused.
        const char* loader = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
        // A null loader, meaning an unknown signature, becomes an empty name and falls into the
        // refusal below.
        const std::string_view name = loader ? loader : "";
        if (name != "VipsForeignLoadPngBuffer" && name != "VipsForeignLoadJpegBuffer" &&
            name != "VipsForeignLoadWebpBuffer")
            return fail("Publish artifact is not a readable PNG or JPEG image");
        // The image reads from the caller's bytes without copying them, so they must stay alive
        // until the PNG is written.
        image = vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "");
        (void)image.avg();  // decode now, so a damaged body is refused here
    } catch (const vips::VError&) {
        vips_error_clear();
        return fail("Publish artifact is not a readable PNG or JPEG image");
    }
    if (image.width() != static_cast<int>(width) || image.height() != static_cast<int>(height))
        return fail("Publish screenshots must be exactly " + std::to_string(width) + " × " +
                    std::to_string(height));
    try {
        // Alpha is the last band, so keeping the first bands - 1 removes it: RGBA goes from 4 to
        // 3, grey with alpha from 2 to 1.
        if (image.has_alpha()) image = image.extract_band(0, vips::VImage::option()->set("n", image.bands() - 1));
        image = image.colourspace(VIPS_INTERPRETATION_sRGB).cast(VIPS_FORMAT_UCHAR);
        if (image.bands() == 1) image = image.bandjoin({image, image});
        void* data = nullptr;
        std::size_t size = 0;
        image.write_to_buffer(".png", &data, &size,
                              vips::VImage::option()
                                  ->set("compression", 1)
                                  ->set("filter", VIPS_FOREIGN_PNG_FILTER_ALL)
                                  ->set("strip", true));
        // The string takes its own copy because the buffer belongs to GLib and is freed next.
        std::string png(static_cast<const char*>(data), size);
        g_free(data);
        return png;
    } catch (const vips::VError&) {
        vips_error_clear();
        return fail("Could not remove screenshot alpha channel");
    }
}

}  // namespace talvoy::asc
