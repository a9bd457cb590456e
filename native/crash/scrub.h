// Removes the user's home-folder name from the texts of a crash report before it leaves the
// machine. Only string values change; member names, numbers, booleans and null stay.
#pragma once

#include <string>
#include <string_view>

#include "base/json.h"

namespace talvoy::crash {

// Rewrites, left to right:
//   "/Users/<name>/" and "/home/<name>/"           -> "~/"
//   "<drive letter>:\Users\<name>\"                -> "~\"
//   the running user's home folder, as a whole path -> "~"
// A name is a non-empty run without quotes, backticks, slashes, backslashes or white space; a
// name that is not closed by its separator is left as it is.
std::string scrub_text(std::string_view text, std::string_view home);

// Applies scrub_text to every string in `value` (in place) with the given home folder.
void scrub_value(json::Json& value, std::string_view home);

// Applies it with the running user's home folder ($HOME, else the password database).
void scrub_value(json::Json& value);

// The running user's home folder without trailing slashes; empty when unknown or "/".
std::string current_home();

}  // namespace talvoy::crash
