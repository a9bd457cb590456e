// JSON text in and out. Records cross every boundary as JSON; the compact form is the one
// that is stored and hashed, so its bytes must never change between versions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace talvoy::json {

// Objects keep their members in insertion order, so the compact text of a record is stable.
using Json = nlohmann::ordered_json;

// Strict parse of one JSON value. A member given twice in any object fails with
// "duplicate field `<key>`"; malformed text fails with a sentence naming the position.
// Never throws.
Result<Json> parse(std::string_view text);

// Compact text: no whitespace, members in insertion order, strings escaped only where needed
// (\" \\ \b \t \n \f \r, other characters below U+0020 as \u00xx in lower case, "/" and
// non-ASCII written raw as UTF-8), integers in plain decimal, floats in shortest round-trip form.
std::string compact(const Json& value);

// A float in its shortest round-trip form: "1.0", "0.1", "1e20", "1.5e-7"; "null" when not finite.
std::string format_double(double value);

// Pretty text: two-space indent, "key": value, no trailing newline; "{}" and "[]" when empty.
std::string pretty(const Json& value);

// The member `key` of an object; nullptr when `value` is no object or has no such member.
const Json* member(const Json& value, std::string_view key);

// The value, or null when it is absent.
template <class T>
Json or_null(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace talvoy::json
