// Byte encodings: UUIDs, Base64 (standard and URL-safe) and lower-case hex.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace talvoy::base {

// A random version-4 UUID in lower case, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".
std::string uuid_v4();

// Whether `text` is a UUID in one of its usual written forms: 32 hexadecimal digits (either
// case) plain or hyphenated 8-4-4-4-12, the hyphenated form in braces, or behind "urn:uuid:".
bool is_uuid(std::string_view text);

// Random bytes from the operating system's generator.
std::string random_bytes(std::size_t count);

// Standard alphabet, padded with "=".
std::string base64_encode(std::string_view bytes);
// Canonical decoding only: refuses missing or extra padding, non-zero trailing bits and
// characters outside the alphabet (white space included).
Result<std::string> base64_decode(std::string_view text);

// URL-safe alphabet ("-" and "_"), no padding.
std::string base64url_encode(std::string_view bytes);
// Canonical decoding of unpadded URL-safe text.
Result<std::string> base64url_decode(std::string_view text);

// Two lower-case hexadecimal digits per byte.
std::string hex_lower(std::string_view bytes);

// "%XX" (either case) as the byte it names; a "%" not followed by two hexadecimal digits stays.
// The result is bytes, not necessarily UTF-8.
std::string percent_decode_bytes(std::string_view text);

}  // namespace talvoy::base
