// UTF-8 checks for text that arrives as bytes (request headers, file names, embedded pages).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace talvoy::base {

// U+FFFD in UTF-8: what stands in for an ill-formed sequence.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at bytes[at] (1 to 4), or 0 when it is ill-formed.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each maximal ill-formed part replaced by one U+FFFD (as Unicode
// recommends and WHATWG decoders do).
std::string utf8_lossy(std::string_view bytes);

// Whether the code point has Unicode's White_Space property.
bool is_white_space(char32_t c);

// How many code points the text holds; each maximal ill-formed part counts as one.
std::size_t code_point_count(std::string_view text);

// The text without Unicode white space at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace talvoy::base
