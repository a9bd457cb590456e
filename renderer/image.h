// Still pictures: decoding encoded images and converting decoded frames into
// premultiplied 8-bit RGBA pixels (rows from the top).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "result.h"

struct AVFrame;

namespace clipwright {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // premultiplied, width * height * 4

    bool empty() const { return width <= 0 || height <= 0; }
    const std::uint8_t* pixel(int x, int y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
};

// How a decoded frame's YUV values are read: full range or not, and the coefficients of its
// colour space (BT.709 for untagged limited-range frames of 720 rows or more, else BT.601).
bool is_full_range(const AVFrame& frame);
const int* source_coefficients(const AVFrame& frame);

// Converts a decoded frame of any pixel format into premultiplied RGBA.
Result<Image> image_from_frame(const AVFrame& frame);

// Decodes the first picture of an encoded image (PNG, JPEG and the other still formats FFmpeg reads).
Result<Image> decode_image(std::span<const std::uint8_t> bytes);
// Reads the file and decodes it.
Result<Image> load_image(const std::string& path);

// Turns a picture by a multiple of 90 degrees clockwise.
Image rotate_clockwise(const Image& image, int quarter_turns);

// Decodes an encoded image into its decoded frame, keeping its own pixel format.
Result<std::shared_ptr<AVFrame>> decode_image_frame(std::span<const std::uint8_t> bytes);

}  // namespace clipwright
