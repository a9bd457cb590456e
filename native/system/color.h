// Colours as the page writes them: "#" and six lower-case hexadecimal digits.
#pragma once

#include <string>

namespace talvoy::system {

// sRGB components in 0..1 (values outside are clamped first; NaN counts as 0) as "#rrggbb",
// each channel rounded to the nearest of 0..255 with halves away from zero: (1, 0.5, 0) gives
// "#ff8000".
std::string rgb_to_hex(double red, double green, double blue);

}  // namespace talvoy::system
