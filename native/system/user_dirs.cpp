/*
 * Finds the user's Downloads and cache folders from environment variables and the text of
 * user-dirs.dirs. The lookups read variables through the Environment function they are given, and
 * only process_environment touches the real environment. A path variable counts only when it is
 * absolute; otherwise the next source is tried, and when none is left the answer is nothing rather
 * than an error.
 */
#include "system/user_dirs.h"

#include <cstdlib>

#include "base/files.h"

namespace talvoy::system {
namespace fs = std::filesystem;

namespace {

std::optional<fs::path> absolute_variable(const Environment& env, std::string_view name) {
    auto value = env(name);
    if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
    return fs::path(*value);
}

std::optional<fs::path> config_folder(const Environment& env) {
    if (auto config = absolute_variable(env, "XDG_CONFIG_HOME")) return config;
    if (auto home = absolute_variable(env, "HOME")) return *home / ".config";
    return std::nullopt;
}

// The quoted value after `=`, with backslash escapes resolved; nothing unless fully quoted.
std::optional<std::string> quoted_value(std::string_view text) {
    if (text.size() < 2 || text.front() != '"') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            out += text[++i];
        } else if (c == '"') {
            // Only blanks or a carriage return may follow the closing quote, so lines ending in
            // CRLF work while other trailing text makes the value invalid.
            return text.substr(i + 1).find_first_not_of(" \t\r") == std::string_view::npos
                       ? std::optional<std::string>(out)
                       : std::nullopt;
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

}  // namespace

Environment process_environment() {
    return [](std::string_view name) -> std::optional<std::string> {
        // getenv needs a terminated string, which a string_view doesn't promise, hence the copy.
        // The result is copied as well, since a later change to the environment may overwrite it.
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
}

std::optional<fs::path> user_dir_entry(std::string_view config_text, std::string_view key, const fs::path& home) {
    std::optional<fs::path> found;
    while (!config_text.empty()) {
        const std::size_t end = config_text.find('\n');
        std::string_view line = config_text.substr(0, end);
        config_text.remove_prefix(end == std::string_view::npos ? config_text.size() : end + 1);

        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos) continue;
        line.remove_prefix(start);
        // The "=" must follow the key at once, so XDG_DOWNLOAD_DIRX isn't taken for
        // XDG_DOWNLOAD_DIR.
        if (!line.starts_with(key) || line.substr(key.size()).find('=') != 0) continue;
        const auto value = quoted_value(line.substr(key.size() + 1));
        if (!value) continue;
        // With home /home/ana, "$HOME/Downloads" loses its first six characters and becomes
        // /home/ana/Downloads. A value such as "$HOMEX" matches neither form and leaves found as
        // it was.
        if (value->starts_with("$HOME")) {
            if (home.empty()) continue;
            if (*value == "$HOME") found = home;
            else if (value->starts_with("$HOME/")) found = home / std::string_view(*value).substr(6);
        } else if (value->starts_with("/")) {
            found = fs::path(*value);
        }
    }
    return found;  // the last valid line wins, as the shell would read it
}

std::optional<fs::path> downloads_folder(const Environment& env) {
    const fs::path home = absolute_variable(env, "HOME").value_or(fs::path());
    if (auto config = config_folder(env)) {
        auto text = base::read_file_if_exists(*config / "user-dirs.dirs");
        // A failed read and a missing file are handled alike: both go on to the fallback.
        if (text && *text) {
            if (auto entry = user_dir_entry(**text, "XDG_DOWNLOAD_DIR", home)) return entry;
        }
    }
    if (home.empty()) return std::nullopt;
    std::error_code ec;
    // The error_code overload makes a failed check count as false instead of throwing.
    if (fs::is_directory(home / "Downloads", ec)) return home / "Downloads";
    return std::nullopt;
}

std::optional<fs::path> cache_folder(const Environment& env) {
    if (auto cache = absolute_variable(env, "XDG_CACHE_HOME")) return cache;
    if (auto home = absolute_variable(env, "HOME")) return *home / ".cache";
    return std::nullopt;
}

}  // namespace talvoy::system
