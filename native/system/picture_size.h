// The largest picture the program decodes, checked from the file's header before any pixel is
// read: picture bombs (a few hundred kilobytes that decode into gigabytes) are refused by it.
#pragma once

#include <cstdint>

namespace talvoy::system {

inline constexpr int kLongestSide = 8192;
inline constexpr std::uint64_t kMostPixels = 40'000'000;

constexpr bool decodable_size(int width, int height) {
    return width >= 1 && height >= 1 && width <= kLongestSide && height <= kLongestSide &&
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= kMostPixels;
}

}  // namespace talvoy::system
