// The user's folders as the freedesktop.org conventions place them: Downloads from the XDG user
// dirs ($XDG_CONFIG_HOME/user-dirs.dirs) and the cache folder ($XDG_CACHE_HOME).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace talvoy::system {

// Reads an environment variable; tests pass their own.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;
Environment process_environment();

// The value of `key` (e.g. "XDG_DOWNLOAD_DIR") in the text of a user-dirs.dirs file: a quoted
// absolute path or one starting with "$HOME/". Nothing when the key is absent or malformed.
std::optional<std::filesystem::path> user_dir_entry(std::string_view config_text, std::string_view key,
                                                    const std::filesystem::path& home);

// The user's Downloads folder: XDG_DOWNLOAD_DIR from user-dirs.dirs, else $HOME/Downloads when
// that folder exists. Nothing when neither gives one.
std::optional<std::filesystem::path> downloads_folder(const Environment& env);

// $XDG_CACHE_HOME when absolute, else $HOME/.cache; nothing without an absolute HOME.
std::optional<std::filesystem::path> cache_folder(const Environment& env);

}  // namespace talvoy::system
