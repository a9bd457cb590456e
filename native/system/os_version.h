// The operating system's name and version as one line of text, for feedback messages.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace talvoy::system {

// "<name> <version>" with the version trimmed ("macOS" and "15.1\n" give "macOS 15.1"); an
// empty version gives the name and a space.
std::string format_os_version(std::string_view name, std::string_view version);

// The line for an os-release file's text: NAME (default "Linux") and VERSION_ID (or VERSION).
std::string os_version_from_release(std::string_view os_release);

// The line for this system, from /etc/os-release or /usr/lib/os-release; never fails.
std::string os_version(const std::filesystem::path& etc_os_release = "/etc/os-release",
                       const std::filesystem::path& lib_os_release = "/usr/lib/os-release");

}  // namespace talvoy::system
