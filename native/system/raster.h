// Small picture work shared by the icon and logo previews: decoding with the loader a file's
// extension names (within the decodable size, reduced while read), header-only sizes,
// area-averaging scaling to an exact size, PNG data URLs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <vips/vips8>

namespace talvoy::system::raster {

// Starts libvips once per process.
void start();

// The lower-case extension of a file name (valid UTF-8 only; none for ".name" or no dot).
std::optional<std::string> extension_of(const std::filesystem::path& file);

// Width and height from the header alone.
std::optional<std::pair<int, int>> header_size(const std::filesystem::path& file);

// The image decoded into memory by the loader of its extension; nothing when that loader refuses
// it or its header names more than system::decodable_size (picture_size.h), so no picture bomb is
// decoded. A picture whose longer side is at least twice `working` is reduced while it is read,
// by the whole factor that leaves that side at `working` or more (at most its shorter side, so
// neither side shrinks to nothing): JPEG and WebP by their decoders' own scaling, PNG by averaging
// blocks of pixels as the rows arrive. What it holds in memory is then at most about `working`
// squared, whatever the picture's size.
std::optional<vips::VImage> decode(const std::filesystem::path& file, int working);

// 8 bits per channel, keeping the number of channels.
vips::VImage to_8bit(vips::VImage image);

// The size that fits a `box` square: the longer side becomes `box`, the other is rounded and at
// least 1.
std::pair<int, int> fit(int width, int height, int box);

// An 8-bit image scaled to exactly `width` × `height`, each target pixel the average of the
// source area it covers.
vips::VImage area_scale(const vips::VImage& image, int width, int height);

// "data:image/png;base64,..." of an 8-bit image; nothing when encoding fails.
std::optional<std::string> png_data_url(const vips::VImage& image);

}  // namespace talvoy::system::raster
