// The web context's data and cache folders are the user's alone. WebKit makes its folders 0755
// and its files 0644 (cookies, the hosts the page reached, storage); so before the context is
// made both folders (and the program's folders that hold them) are made 0700, the databases WebKit keeps at their top are made ahead as
// empty 0600 files (SQLite gives its journals the mode of their database), and whatever an
// earlier start left in them is mended: folders 0700, files without group or other bits.
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace talvoy::gtk {

inline constexpr const char* kCookieFile = "cookies.sqlite";     // in the data folder
inline constexpr const char* kHstsFile = "hsts-storage.sqlite";  // in the cache folder

// While it lives, the process makes files and folders without group or other bits. WebKit's
// network and web processes started meanwhile (with the context's first view) keep that for
// their life, so what they write in the folders is the user's alone from the first start on.
class PrivateFileModes {
public:
    PrivateFileModes();
    ~PrivateFileModes();
    PrivateFileModes(const PrivateFileModes&) = delete;
    PrivateFileModes& operator=(const PrivateFileModes&) = delete;

private:
    mode_t saved_;
};

// Never fails: what cannot be made or mended is left to WebKit, as before. `data` and `cache`
// are the program's own "webview" folders, inside folders that are the program's too.
void keep_webview_folders_private(const std::filesystem::path& data, const std::filesystem::path& cache);

}  // namespace talvoy::gtk
