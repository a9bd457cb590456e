// The desktop's folder icon as an image address, for previews that show a folder beside the
// app's icon. The icon is taken from the user's icon theme (its parents, then hicolor), made
// into a PNG of at most 256 pixels a side once, and kept in the user's cache folder.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace talvoy::system {

inline constexpr std::string_view kFolderIconCacheName = "talvoy-applications-folder.png";
// The largest side of an icon kept or shown, in pixels.
inline constexpr int kIconSide = 256;

// Folders that hold icon themes, in lookup order: $XDG_DATA_HOME/icons (or ~/.local/share/icons),
// ~/.icons, each $XDG_DATA_DIRS entry's icons (default /usr/local/share and /usr/share).
std::vector<std::filesystem::path> icon_theme_folders();

// The name of the desktop's icon theme (GNOME's interface setting), or "Adwaita" when the
// setting is not installed.
std::string desktop_icon_theme();

// The best file for `icon` in `theme` or the themes it inherits, then "hicolor": a PNG of at
// least 256 pixels (the smallest such), else the largest PNG, else a scalable SVG.
std::optional<std::filesystem::path> find_theme_icon(const std::vector<std::filesystem::path>& theme_folders,
                                                     std::string_view theme, std::string_view icon);

// An image file as a small inline image. SVG and ICO files of at most 512 KiB pass through as
// they are ("data:image/svg+xml;base64,...", "data:image/x-icon;base64,..."). PNG, JPEG and WebP
// files, each decoded only by the loader its extension names, are cropped to the pixels whose
// alpha is above 200 (when they span at least 2 by 2 pixels), scaled by area averaging to the
// size whose longer side is 256, and sent as "data:image/png;base64,...". Nothing when the file
// cannot be read or decoded. The project icon and the folder icon both come through here.
std::optional<std::string> icon_data_url(const std::filesystem::path& image);

// The folder icon's data URL, or nothing when there is none. Reads `cache_file` when it exists;
// otherwise makes it from the icon that `find_source` finds (nothing found: nothing is written)
// and reads it. A cache file that cannot be decoded gives nothing and is left as it is.
std::optional<std::string> folder_icon_data_url(
    const std::filesystem::path& cache_file,
    const std::function<std::optional<std::filesystem::path>()>& find_source);

}  // namespace talvoy::system
