// Removes the user's folder names (the home, the XDG base folders, the program's own folder)
// from the texts of a crash report before it leaves the machine. Only string values change; member names, numbers, booleans and null stay.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace talvoy::crash {

// Rewrites, left to right:
//   "/Users/<name>/" and "/home/<name>/"           -> "~/"
//   "<drive letter>:\Users\<name>\"                -> "~\"
//   "%2FUsers%2F<name>%2F", "%2Fhome%2F<name>%2F"  -> "~%2F" (percent-encoded, either case)
//   each of `folders` as a whole path, plain or percent-encoded ("/" as %2F, " " as %20) -> "~"
// A name is a non-empty run without quotes, backticks, slashes, backslashes or white space other
// than spaces, that neither starts nor ends with a space ("John Smith"); a name that is not
// closed by its separator is left as it is. Where several folders start at one place, the
// longest is replaced.
std::string scrub_text(std::string_view text, const std::vector<std::string>& folders);

// Applies scrub_text to every string in `value` (in place) with the given folders.
void scrub_value(json::Json& value, const std::vector<std::string>& folders);

// Applies it with the running user's private folders (private_folders()).
void scrub_value(json::Json& value);

// The running user's home folder without trailing slashes; empty when unknown or "/".
std::string current_home();

// The folders whose paths name the user, as whole paths: the home folder ($HOME and the user
// database's), the XDG base folders ($XDG_DATA_HOME, $XDG_CONFIG_HOME, $XDG_STATE_HOME,
// $XDG_CACHE_HOME, $XDG_RUNTIME_DIR), and the folder of every name the program was started by
// (argv[0] as given or as found on $PATH, each symbolic link from there to the program, its real
// place); each as written, in normal form and with its links resolved, and only when it lies
// outside the folders named before it.
std::vector<std::string> private_folders();

}  // namespace talvoy::crash
