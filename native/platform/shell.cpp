/*
 * Implements header lookup and the choice of the per-user data folder. Headers keeps its pairs in
 * insertion order and searches them through same_name; xdg_data_dir tries one variable after the
 * other through absolute_env, which turns an unusable value into nothing.
 */
#include "platform/shell.h"

#include <cstdlib>

namespace talvoy::platform {
namespace {

// Folds only A to Z, whatever the locale; other bytes must match exactly.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::optional<std::filesystem::path> absolute_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    // The path copies the text, since a later change to the environment may invalidate the pointer
    // from getenv.
    std::filesystem::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

}  // namespace

Headers::Headers(std::initializer_list<std::pair<std::string, std::string>> entries)
    : entries_(entries) {}

// Appends without searching, so with a repeated name get still returns the earlier value.
void Headers::set(std::string name, std::string value) {
    entries_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> Headers::get(std::string_view name) const {
    for (const auto& [key, value] : entries_)
        if (same_name(key, name)) return value;
    return std::nullopt;
}

Result<std::filesystem::path> xdg_data_dir(std::string_view identifier) {
    if (auto base = absolute_env("XDG_DATA_HOME")) return *base / std::string(identifier);
    if (auto home = absolute_env("HOME")) return *home / ".local" / "share" / std::string(identifier);
    return fail("unknown application data folder: neither XDG_DATA_HOME nor HOME is set");
}

}  // namespace talvoy::platform
