/*
 * Builds the system's one-line name and version from the first os-release file that can be read.
 * The text is made valid UTF-8 first, then scanned once per wanted key, and the values are
 * unquoted and trimmed before they are joined. Missing fields fall back to defaults, so a line
 * comes out in every case: NAME="My OS" with VERSION_ID=12 gives "My OS 12".
 */
#include "system/os_version.h"

#include <optional>

#include "base/files.h"
#include "base/utf8.h"

namespace talvoy::system {
namespace {

constexpr std::string_view kSpace = " \t\r\n\v\f";

std::string_view trim(std::string_view s) {
    const std::size_t start = s.find_first_not_of(kSpace);
    // Text of nothing but space has no start, and substr would throw on npos.
    if (start == std::string_view::npos) return {};
    return s.substr(start, s.find_last_not_of(kSpace) - start + 1);
}

// An os-release value: unquoted, or in single or double quotes with backslash escapes.
std::string unquote(std::string_view value) {
    value = trim(value);
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash gives way to the character after it, taken literally; one at the very end
        // stays.
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

// Scans to the end, so the last line with the key wins. The '=' must follow the key directly,
// which keeps VERSION from matching a VERSION_ID line.
std::optional<std::string> release_field(std::string_view text, std::string_view key) {
    std::optional<std::string> found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=')
            found = unquote(line.substr(key.size() + 1));
    }
    return found;
}

}  // namespace

std::string format_os_version(std::string_view name, std::string_view version) {
    return std::string(name) + " " + std::string(trim(version));
}

std::string os_version_from_release(std::string_view os_release) {
    const std::string text = base::utf8_lossy(os_release);
    auto name = release_field(text, "NAME");
    if (!name || trim(*name).empty()) name = "Linux";
    auto version = release_field(text, "VERSION_ID");
    // A VERSION_ID that is present but empty still counts, and VERSION is then not asked.
    if (!version) version = release_field(text, "VERSION");
    return format_os_version(trim(*name), version.value_or(""));
}

std::string os_version(const std::filesystem::path& etc_os_release, const std::filesystem::path& lib_os_release) {
    for (const auto& file : {etc_os_release, lib_os_release}) {
        auto text = base::read_file_if_exists(file);
        if (text && *text) return os_version_from_release(**text);
    }
    return format_os_version("Linux", "");
}

}  // namespace talvoy::system
