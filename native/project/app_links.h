// The files of a linked project that declare app-link domains (Android manifest, iOS
// entitlements, Expo configuration): listing them with their text and writing new texts back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::project::app_links {

namespace fs = std::filesystem;

inline constexpr std::uint64_t kFileLimit = 1'048'576;

struct AppLinkFile {
    std::string path;
    std::string kind;
    std::string content;
    json::Json to_json() const;
};

struct AppLinkWrite {
    std::string path;
    std::string content;
};
Result<AppLinkWrite> read_app_link_write(const json::Json& value);

std::optional<std::string> kind_of(const fs::path& full_path, std::string_view name);

Result<std::vector<AppLinkFile>> scan(const fs::path& folder);

// The canonical path of an existing, writable app-link file below the canonical `folder`.
Result<fs::path> resolve(const fs::path& folder, std::string_view relative);

// Checks every entry first, then replaces each file whole in order.
Result<void> write(const fs::path& folder, const std::vector<AppLinkWrite>& files);

}  // namespace talvoy::project::app_links
