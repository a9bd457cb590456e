/*
 * Checks an image by decoding it in full and reports its size and MIME type; the pixels are thrown
 * away. The leading bytes choose the decoder, whatever type the sender claims. Each decoder reads
 * the header first, applies the side and area limits, and only then decodes, so an oversized image
 * is refused before its pixels cost memory or time. A failure before the header is accepted gives
 * kUnreadable, a later one kDamaged, and a broken limit on sides or area its own text.
 */
#include "mcp/images.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

namespace talvoy::mcp::images {
namespace {

constexpr const char* kUnreadable = "INVALID_IMAGE:Cannot read image dimensions";
constexpr const char* kDamaged = "INVALID_IMAGE:Image data is damaged or too large";

// `other` is a format that is recognised but not accepted, `unknown` matches nothing; the two get
// different error texts.
enum class Format { png, jpeg, webp, other, unknown };

bool starts(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

// The sv literals keep embedded zero bytes, at which a plain C string would end: "II*\0" is
// compared as four bytes.
Format format_of(std::string_view b) {
    using namespace std::string_view_literals;
    if (starts(b, "\x89PNG\r\n\x1a\n"sv)) return Format::png;
    if (starts(b, "\xff\xd8\xff"sv)) return Format::jpeg;
    if (starts(b, "GIF87a"sv) || starts(b, "GIF89a"sv)) return Format::other;
    // RIFF also wraps other kinds of file, such as WAV, so the type at byte 8 decides. The size is
    // tested first because substr throws when it starts beyond the end.
    if (b.size() >= 12 && starts(b, "RIFF"sv) && b.substr(8, 4) == "WEBP"sv) return Format::webp;
    // The other formats a general decoder knows by their leading bytes.
    for (std::string_view other : {"II*\0"sv, "MM\0*"sv, "DDS "sv, "BM"sv, "\0\0\1\0"sv, "#?RADIANCE"sv, "#?RGBE"sv,
                                   "\x76\x2f\x31\x01"sv, "qoif"sv, "farbfeld"sv}) {
        if (starts(b, other)) return Format::other;
    }
    if (b.size() >= 12 && b.substr(4, 4) == "ftyp"sv && (b.substr(8, 4) == "avif"sv || b.substr(8, 4) == "avis"sv)) {
        return Format::other;
    }
    // The Netpbm family, "P1" to "P7".
    if (b.size() >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '7') return Format::other;
    return Format::unknown;
}

Result<void> check_sides(std::uint64_t width, std::uint64_t height) {
    // The area limit is the tighter one for squarish images: 8192 x 8192 has sides within bounds
    // but about 67 million pixels.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || width * height > kMaxArea) {
        return fail("INVALID_IMAGE:Maximum 8192 pixels per side and 32 megapixels");
    }
    return {};
}

// --- PNG (libpng, errors through longjmp) ---

struct PngSource {
    std::string_view bytes;
    std::size_t offset = 0;
};

void png_read_bytes(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // offset never passes the size, so the subtraction cannot wrap. png_error does not return, so
    // the copy runs only when enough bytes are left.
    if (source->bytes.size() - source->offset < length) png_error(png, "truncated");
    std::memcpy(out, source->bytes.data() + source->offset, length);
    source->offset += length;
}

void png_quiet(png_structp, png_const_charp) {}
// libpng requires that its error handler does not return; the jump lands at the setjmp in
// inspect_png.
[[noreturn]] void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

Result<ImageDetails> inspect_png(std::string_view bytes) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
    if (!png) return fail(kUnreadable);
    png_infop info = png_create_info_struct(png);
    PngSource source{bytes};
    std::vector<png_byte> row;
    // Without volatile its value after the jump would be indeterminate, and the choice of error
    // text with it.
    volatile bool header_read = false;  // set after setjmp, read after longjmp
    ImageDetails details{0, 0, "image/png"};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return fail(header_read ? kDamaged : kUnreadable);
    }
    // libpng itself refuses longer sides while reading the header, so a 9000 x 10 image ends as
    // kUnreadable; check_sides is left to catch the area.
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png, kMaxDecodedBytes);
    png_set_read_fn(png, &source, png_read_bytes);
    png_read_info(png, info);
    details.width = png_get_image_width(png, info);
    details.height = png_get_image_height(png, info);
    if (auto sides = check_sides(details.width, details.height); !sides) {
        png_destroy_read_struct(&png, &info, nullptr);
        return sides.failure();
    }
    header_read = true;
    // Turns palette, low-bit grey and transparency data into full samples. It must come before
    // png_read_update_info, so that the row size below is that of the expanded row.
    png_set_expand(png);
    // 7 for an interlaced image, otherwise 1; each pass goes over all rows.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::uint64_t row_bytes = png_get_rowbytes(png, info);
    // Limits the total although only one row is held at a time: 8000 x 4000 pixels of 16-bit RGBA
    // are 64,000 bytes a row and 256,000,000 in all.
    if (row_bytes * details.height > kMaxDecodedBytes) png_error(png, "too large");
    row.resize(row_bytes);
    for (int pass = 0; pass < passes; ++pass) {
        for (std::uint32_t y = 0; y < details.height; ++y) png_read_row(png, row.data(), nullptr);
    }
    // Reads on to the end chunk, so a file cut off after its last row fails too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return details;
}

// --- JPEG (libjpeg-turbo, errors and warnings through longjmp) ---

struct JpegErrors {
    // Must stay the first member: libjpeg hands back a pointer to it, which jpeg_fail casts to the
    // whole struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void jpeg_fail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

// Corrupt-data warnings (a short file, bad entropy data) count as failures.
void jpeg_warning(j_common_ptr info, int level) {
    // Warnings come with level -1; trace messages have 0 or more and are dropped.
    if (level < 0) jpeg_fail(info);
}

Result<ImageDetails> inspect_jpeg(std::string_view bytes) {
    jpeg_decompress_struct jpeg{};
    JpegErrors errors{};
    // Fills in all the default handlers, so the two replacements have to follow it.
    jpeg.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jpeg_fail;
    errors.base.emit_message = jpeg_warning;
    std::vector<JSAMPLE> row;
    volatile bool header_read = false;
    ImageDetails details{0, 0, "image/jpeg"};
    // Set before the decompressor is created, so a failure there lands here as well; the zeroed
    // struct then gives the destroy call nothing to free.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&jpeg);
        return fail(header_read ? kDamaged : kUnreadable);
    }
    jpeg_create_decompress(&jpeg);
    jpeg_mem_src(&jpeg, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&jpeg, TRUE);
    // Answers kUnreadable for overlong sides, as the PNG and WebP paths do.
    if (jpeg.image_width > kMaxSide || jpeg.image_height > kMaxSide) {
        jpeg_destroy_decompress(&jpeg);
        return fail(kUnreadable);
    }
    details.width = jpeg.image_width;
    details.height = jpeg.image_height;
    if (auto sides = check_sides(details.width, details.height); !sides) {
        jpeg_destroy_decompress(&jpeg);
        return sides.failure();
    }
    header_read = true;
    jpeg_start_decompress(&jpeg);
    // The output sizes are valid only after jpeg_start_decompress. With three components, 6000 x
    // 4000 pixels make 18,000 bytes a row and 72,000,000 in all.
    const std::uint64_t row_bytes = std::uint64_t(jpeg.output_width) * jpeg.output_components;
    if (row_bytes * jpeg.output_height > kMaxDecodedBytes) jpeg_fail(reinterpret_cast<j_common_ptr>(&jpeg));
    row.resize(row_bytes);
    JSAMPROW rows[1] = {row.data()};
    while (jpeg.output_scanline < jpeg.output_height) jpeg_read_scanlines(&jpeg, rows, 1);
    jpeg_finish_decompress(&jpeg);
    jpeg_destroy_decompress(&jpeg);
    return details;
}

// --- WebP ---

Result<ImageDetails> inspect_webp(std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, bytes.size(), &features) != VP8_STATUS_OK || features.width > int(kMaxSide) ||
        features.height > int(kMaxSide)) {
        return fail(kUnreadable);
    }
    ImageDetails details{std::uint32_t(features.width), std::uint32_t(features.height), "image/webp"};
    TALVOY_CHECK(check_sides(details.width, details.height));
    const int channels = features.has_alpha ? 4 : 3;
    const std::uint64_t size = std::uint64_t(details.width) * details.height * channels;
    // Unlike the row-by-row decoders, this one holds the whole image in memory, so the size is
    // checked before the allocation.
    if (size > kMaxDecodedBytes) return fail(kDamaged);
    std::vector<std::uint8_t> pixels(size);
    // Bytes from one row to the next, without padding: 4000 for 1000 pixels with alpha. The buffer
    // size above assumes the same.
    const int stride = int(details.width) * channels;
    const auto* decoded = features.has_alpha
                              ? WebPDecodeRGBAInto(data, bytes.size(), pixels.data(), pixels.size(), stride)
                              : WebPDecodeRGBInto(data, bytes.size(), pixels.data(), pixels.size(), stride);
    if (!decoded) return fail(kDamaged);
    return details;
}

}  // namespace

json::Json to_json(const ImageDetails& details) {
    return {{"width", details.width}, {"height", details.height}, {"mimeType", details.mime_type}};
}

Result<ImageDetails> inspect(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > kMaxBytes) return fail("INVALID_IMAGE:Images must be between 1 byte and 10 MiB");
    switch (format_of(bytes)) {
        case Format::png: return inspect_png(bytes);
        case Format::jpeg: return inspect_jpeg(bytes);
        case Format::webp: return inspect_webp(bytes);
        case Format::other: return fail("INVALID_IMAGE:Only PNG, JPEG and WebP are supported");
        case Format::unknown: break;
    }
    return fail("INVALID_IMAGE:Unknown image format");
}

}  // namespace talvoy::mcp::images
