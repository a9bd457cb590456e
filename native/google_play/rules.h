// Small pure rules of every Google Play operation: the package-name and language-code checks,
// how a name goes into a request path, and the sentences of refused calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace talvoy::google_play {

// 1 to 255 ASCII letters, digits, "_" or ".", with at least one ".". Else "Enter a valid
// package name such as com.example.app".
Result<void> require_package_name(std::string_view name);

// A Google Play language code: [A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*. Else "<locale>: Use a Google
// Play language code such as en-US".
Result<void> require_language_code(std::string_view locale);

// One path segment with every byte outside A-Z a-z 0-9 - . _ ~ percent-encoded, as Google's
// own clients expand a path parameter. Names that come from users or from Google (edit ids,
// locales, image types, track names) go into paths only through this.
std::string path_segment(std::string_view text);

// The sentence of a refused Google Play call: "Google Play <status>: <explanation>", with the
// 404, 403 (permission) and 401 explanations users can act on.
std::string google_error(std::uint16_t status, std::string_view body);

// A 403 text with a parenthesised detail becomes "Google Play 403 at commit: the service
// account can edit but not publish this app (<detail>)"; every other text is kept.
std::string final_step_error(std::string_view message);

}  // namespace talvoy::google_play
