#include "project/images.h"

#include <webp/encode.h>

#include <vips/vips8>

#include "system/raster.h"

namespace talvoy::project::images {
namespace {

// Whether the file's own framing says it is all there: a truncated picture would otherwise
// decode in part (the loaders only warn about missing rows).
bool complete(Format format, std::string_view bytes) {
    switch (format) {
        case Format::Png: return bytes.ends_with(std::string_view("IEND\xAE\x42\x60\x82", 8));
        case Format::Jpeg: return bytes.find("\xFF\xD9", 2) != std::string_view::npos;
        case Format::WebP: {
            const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
            const std::uint32_t riff = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
            return static_cast<std::uint64_t>(riff) + 8 <= bytes.size();
        }
    }
    return false;
}

// The picture as its own format's loader reads it; pixels are decoded only when used.
vips::VImage open(Format format, std::string_view bytes) {
    VipsBlob* blob = vips_blob_new(nullptr, bytes.data(), bytes.size());
    auto* options =
        vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", VIPS_FAIL_ON_ERROR);
    try {
        vips::VImage image = format == Format::Png    ? vips::VImage::pngload_buffer(blob, options)
                             : format == Format::Jpeg ? vips::VImage::jpegload_buffer(blob, options)
                                                      : vips::VImage::webpload_buffer(blob, options);
        vips_area_unref(VIPS_AREA(blob));
        return image;
    } catch (...) {
        vips_area_unref(VIPS_AREA(blob));
        throw;
    }
}

// 8-bit sRGB with or without alpha, converted only where the picture needs it (a JPEG is usually
// taken as it comes). Whether the alpha is kept is the encoder's choice: it drops an alpha channel
// in which every pixel is fully opaque.
vips::VImage to_rgb_or_rgba(vips::VImage image) {
    const bool alpha = image.has_alpha();
    if (image.interpretation() != VIPS_INTERPRETATION_sRGB || image.bands() < 3)
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
    const int bands = alpha ? 4 : 3;
    if (image.bands() > bands) image = image.extract_band(0, vips::VImage::option()->set("n", bands));
    return image;
}

// Encodes the decoded picture as `cwebp -q 92` does (method 4, the default filter and
// segments), with the encoder's second thread on, reading the pixels where libvips holds them.
std::optional<std::string> encode(const vips::VImage& image) {
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return std::nullopt;
    config.quality = kQuality;
    config.method = 4;
    config.thread_level = 1;
    config.alpha_compression = 1;
    picture.width = image.width();
    picture.height = image.height();
    const auto* pixels = static_cast<const std::uint8_t*>(image.data());
    const int stride = static_cast<int>(VIPS_IMAGE_SIZEOF_LINE(image.get_image()));
    const bool imported = image.bands() == 4 ? WebPPictureImportRGBA(&picture, pixels, stride)
                                             : WebPPictureImportRGB(&picture, pixels, stride);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool encoded = imported && WebPEncode(&config, &picture);
    std::optional<std::string> out;
    if (encoded) out.emplace(reinterpret_cast<const char*>(writer.mem), writer.size);
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&writer);
    return out;
}

}  // namespace

std::optional<Format> recognise(std::string_view bytes) {
    if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return Format::Png;
    if (bytes.starts_with("\xFF\xD8\xFF")) return Format::Jpeg;
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return Format::WebP;
    return std::nullopt;
}

std::optional<std::string> to_webp(std::string_view bytes) {
    const auto format = recognise(bytes);
    if (!format || !complete(*format, bytes)) return std::nullopt;
    system::raster::start();
    try {
        vips::VImage image = open(*format, bytes);
        if (!system::decodable_size(image.width(), image.height())) return std::nullopt;
        // Decoded (and converted, where needed) once, into the memory the encoder reads.
        image = to_rgb_or_rgba(image).copy_memory();
        if (!system::decodable_size(image.width(), image.height())) return std::nullopt;
        auto encoded = encode(image);
        if (!encoded || encoded->size() >= bytes.size()) return std::nullopt;
        return encoded;
    } catch (const vips::VError&) {
        return std::nullopt;
    }
}

std::string optimize_image(std::string_view bytes) { return to_webp(bytes).value_or(std::string()); }

}  // namespace talvoy::project::images
