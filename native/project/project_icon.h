// The app icon of a linked project: the best icon file found by the bounded walk (icon sets
// first), the best PNG of an icon set, and the small inline image the interface shows.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace talvoy::project::project_icon {

namespace fs = std::filesystem;

// The most likely app icon below `root`, or nothing.
std::optional<fs::path> find(const fs::path& root);

// The largest PNG (by bytes) of a folder, preferring names without "dark" or "tinted"; PNGs
// reached through a link count only when their target lies inside the canonical `project`.
std::optional<fs::path> largest_png(const fs::path& folder, const fs::path& project);

// The icon as a data URL (see system::icon_data_url), or nothing.
std::optional<std::string> data_url(const fs::path& file);

}  // namespace talvoy::project::project_icon
