// UTF-8 checks for text that arrives as bytes (request headers, file names, embedded pages).
#pragma once

#include <string>
#include <string_view>

namespace talvoy::base {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace talvoy::base
