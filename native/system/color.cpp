/*
 * Turns colour components into hexadecimal text, one byte per channel.
 */
#include "system/color.h"

#include <algorithm>
#include <cmath>

namespace talvoy::system {
namespace {

int channel(double component) {
    // std::clamp would let NaN through, and converting NaN to int is undefined. A component of 0.5
    // scales to 127.5 and rounds to 128, written as "80".
    if (std::isnan(component)) component = 0;
    const double scaled = std::round(std::clamp(component, 0.0, 1.0) * 255.0);
    return static_cast<int>(std::clamp(scaled, 0.0, 255.0));
}

}  // namespace

std::string rgb_to_hex(double red, double green, double blue) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "#";
    for (const double component : {red, green, blue}) {
        const int value = channel(component);
        out += kDigits[value / 16];
        out += kDigits[value % 16];
    }
    return out;
}

}  // namespace talvoy::system
