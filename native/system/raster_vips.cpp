/*
 * Decodes pictures through libvips and scales them down to small PNG data URLs. A file is opened
 * lazily, its header size is checked, and only then are its pixels read into memory, already
 * reduced when the picture is large. The image then has to pass through to_8bit before area_scale,
 * which reads its memory as plain bytes. Loading, decoding and PNG encoding turn a libvips error
 * into an empty result, while to_8bit and area_scale let it through to the caller.
 */
#include "system/raster.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "base/encoding.h"
#include "system/picture_size.h"

namespace talvoy::system::raster {
namespace fs = std::filesystem;

namespace {

// One source position's share in a target position; the shares of one target add up to 1.
struct Tap {
    int index;
    double weight;
};

// For each of `to` target positions, the source positions it covers and their shares.
std::vector<std::vector<Tap>> taps(int from, int to) {
    // From 5 to 2 the step is 2.5: target 0 takes positions 0 and 1 whole and half of 2, giving
    // 0.4, 0.4 and 0.2. When enlarging from 2 to 4, a target lies inside one source position and
    // simply copies it.
    std::vector<std::vector<Tap>> out(static_cast<std::size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (int o = 0; o < to; ++o) {
        const double start = o * step, end = (o + 1) * step;
        double total = 0;
        for (int i = static_cast<int>(std::floor(start)); i < from && i < std::ceil(end); ++i) {
            const double weight = std::min(end, i + 1.0) - std::max(start, static_cast<double>(i));
            // Rounding in start and end can reach a neighbour that is not really covered; it gets
            // no tap.
            if (weight <= 0) continue;
            out[o].push_back({i, weight});
            total += weight;
        }
        for (auto& tap : out[o]) tap.weight /= total;
    }
    return out;
}

// Sequential access reads the rows once from top to bottom, so the file need not be unpacked whole
// first. The load call that receives the options frees them, so every load needs a new set.
vips::VOption* sequential() { return vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL); }

// The picture reduced by `factor` while its loader reads it.
vips::VImage reduced_while_read(const fs::path& file, const std::string& extension, const vips::VImage& header,
                                int factor) {
    if (extension == "webp") return vips::VImage::webpload(file.c_str(), sequential()->set("scale", 1.0 / factor));
    // The header image has had no pixels read yet, so a PNG can still be streamed from it.
    vips::VImage image = header;
    int left = factor;
    if (extension == "jpg" || extension == "jpeg") {
        // The JPEG decoder shrinks by 2, 4 or 8 only, so it takes the largest of these within the
        // factor and block averaging does what is left: 16 becomes 8, then 2.
        const int shrink = factor >= 8 ? 8 : factor >= 4 ? 4 : 2;
        image = vips::VImage::jpegload(file.c_str(), sequential()->set("shrink", shrink));
        left = factor / shrink;
    }
    return left > 1 ? image.shrink(left, left) : image;
}

// The image as the loader of its extension reads it: png, jpg and jpeg, webp. Nothing for any
// other extension or when that loader refuses the file. The pixels are read lazily, so asking
// only for the size reads only the header.
std::optional<vips::VImage> load(const fs::path& file) {
    const auto extension = extension_of(file);
    if (!extension) return std::nullopt;
    start();
    try {
        auto* options = sequential();
        if (*extension == "png") return vips::VImage::pngload(file.c_str(), options);
        if (*extension == "jpg" || *extension == "jpeg") return vips::VImage::jpegload(file.c_str(), options);
        if (*extension == "webp") return vips::VImage::webpload(file.c_str(), options);
        // No loader took the options over, so they are freed here.
        delete options;
    } catch (const vips::VError&) {
    }
    return std::nullopt;
}

// One or two bands are grey, without or with alpha; more are colour.
VipsInterpretation interpretation_of(int bands) {
    return bands <= 2 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
}

}  // namespace

void start() {
    static std::once_flag once;
    // call_once makes threads that arrive together wait until the first has started libvips.
    std::call_once(once, [] { VIPS_INIT("talvoy"); });
}

std::optional<std::pair<int, int>> header_size(const fs::path& file) {
    const auto image = load(file);
    if (!image) return std::nullopt;
    return std::make_pair(image->width(), image->height());
}

// With a working side of 1024, a picture of 8192 by 4096 gets the factor 8 and is held as 1024 by
// 512. One of 8000 by 2 would get 7, but is held to its shorter side, 2.
std::optional<vips::VImage> decode(const fs::path& file, int working) {
    const auto header = load(file);
    if (!header) return std::nullopt;
    const int width = header->width(), height = header->height();
    if (!decodable_size(width, height)) return std::nullopt;
    // Never more than the shorter side, which the loaders would shrink to nothing (libvips aborts on
    // a JPEG shrunk below one pixel); so thin a picture holds few pixels anyway.
    const int factor = std::clamp(std::max(width, height) / working, 1, std::min(width, height));
    try {
        const vips::VImage image = factor == 1 ? *header : reduced_while_read(file, *extension_of(file), *header, factor);
        // Copying runs the lazy load inside this try, so a damaged file fails here and not later
        // in the caller. It also lets callers read the pixels more than once, which a sequential
        // source does not allow.
        return image.copy_memory();
    } catch (const vips::VError&) {
        return std::nullopt;
    }
}

vips::VImage to_8bit(vips::VImage image) {
    if (image.format() == VIPS_FORMAT_UCHAR) return image;
    const bool grey = image.bands() <= 2;
    // The conversion rescales deeper samples to 0 to 255; a cast alone would clip 16-bit values at
    // 255.
    image = image.colourspace(grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB);
    return image.format() == VIPS_FORMAT_UCHAR ? image : image.cast(VIPS_FORMAT_UCHAR);
}

// Both sides must be at least 1. For a box of 256, 128 by 64 becomes 256 by 128, and 1000 by 1
// would round to a height of 0 and is raised to 1.
std::pair<int, int> fit(int width, int height, int box) {
    if (width >= height) return {box, std::max(1, static_cast<int>(std::lround(static_cast<double>(height) * box / width)))};
    return {std::max(1, static_cast<int>(std::lround(static_cast<double>(width) * box / height))), box};
}

// Rows and columns are averaged separately, with the taps worked out once for all rows. Sums stay
// in floating point and are rounded once at the end, so errors do not add up between the two
// passes. Bands are averaged independently, alpha like the others.
vips::VImage area_scale(const vips::VImage& image, int width, int height) {
    const int bands = image.bands();
    const int in_w = image.width(), in_h = image.height();
    std::size_t size = 0;
    // This copy of the pixels belongs to the function and is freed once the last row is done.
    auto* pixels = static_cast<unsigned char*>(image.write_to_memory(&size));
    const auto across = taps(in_w, width), down = taps(in_h, height);
    const std::size_t row_values = static_cast<std::size_t>(width) * bands;
    std::vector<double> row(row_values), sum(row_values);
    std::vector<unsigned char> out(row_values * height);
    for (int y = 0; y < height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0);
        for (const auto& down_tap : down[y]) {
            // the source row, scaled across, then weighted into this target row
            const unsigned char* source = pixels + static_cast<std::size_t>(down_tap.index) * in_w * bands;
            std::fill(row.begin(), row.end(), 0.0);
            for (int x = 0; x < width; ++x)
                for (const auto& tap : across[x])
                    for (int b = 0; b < bands; ++b)
                        row[static_cast<std::size_t>(x) * bands + b] += tap.weight * source[static_cast<std::size_t>(tap.index) * bands + b];
            for (std::size_t i = 0; i < row_values; ++i) sum[i] += down_tap.weight * row[i];
        }
        for (std::size_t i = 0; i < row_values; ++i)
            out[static_cast<std::size_t>(y) * row_values + i] = static_cast<unsigned char>(std::clamp(std::lround(sum[i]), 0L, 255L));
    }
    g_free(pixels);
    // libvips takes its own copy because out ends with this function. Bare memory carries no
    // colour meaning, so the interpretation is set again below.
    VipsImage* made = vips_image_new_from_memory_copy(out.data(), out.size(), width, height, bands, VIPS_FORMAT_UCHAR);
    if (made == nullptr) throw vips::VError();
    return vips::VImage(made).copy(vips::VImage::option()->set("interpretation", interpretation_of(bands)));
}

std::optional<std::string> png_data_url(const vips::VImage& image) {
    try {
        void* buffer = nullptr;
        std::size_t length = 0;
        image.write_to_buffer(".png", &buffer, &length);
        // The bytes are copied into the string before the buffer libvips allocated is freed.
        const std::string png(static_cast<const char*>(buffer), length);
        g_free(buffer);
        return "data:image/png;base64," + base::base64_encode(png);
    } catch (const vips::VError&) {
        return std::nullopt;
    }
}

}  // namespace talvoy::system::raster
