/*
 * Checks keep_webview_folders_private by the modes it leaves on real files under a temporary
 * folder. One test begins with nothing there, the other with a tree as WebKit would have left it,
 * with wider modes, contents and a link leading out of it.
 */
#include "gtk/shell/webview_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "base/testing.h"

namespace talvoy::gtk {
namespace {

namespace fs = std::filesystem;

// Uses lstat, so a link is judged itself and not by its target. A path that cannot be read gives
// 0xFFFF, which no mode masked with 07777 can equal, so a missing file fails the comparison.
unsigned mode_of(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0xFFFF;
}

TEST(WebviewFolders, AFirstStartMakesThemPrivate) {
    base::testing::TempFolder temp;
    const fs::path data = temp.path() / "data" / "app" / "webview";
    const fs::path cache = temp.path() / "cache" / "app" / "webview";
    keep_webview_folders_private(data, cache);
    for (const auto& folder : {data, data.parent_path(), cache, cache.parent_path()})
        EXPECT_EQ(mode_of(folder), 0700u) << folder;
    EXPECT_EQ(mode_of(data / kCookieFile), 0600u);
    EXPECT_EQ(mode_of(cache / kHstsFile), 0600u);
    EXPECT_EQ(fs::file_size(data / kCookieFile), 0u);
}

// What WebKit wrote before, with its own modes, is mended; the cookies are kept; a link is
// neither followed nor changed.
TEST(WebviewFolders, AnEarlierInstallIsMendedAtStart) {
    base::testing::TempFolder temp;
    const fs::path data = temp.path() / "data" / "webview";
    const fs::path cache = temp.path() / "cache" / "webview";
    const fs::path outside = temp.path() / "outside.txt";
    for (const auto& folder : {data / "storage" / "origin", data / "mediakeys", cache}) {
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0755);
    }
    for (const auto& file : {data / kCookieFile, data / "storage" / "origin" / "LocalStorage.sqlite3",
                             cache / kHstsFile, outside}) {
        std::ofstream(file) << "kept";
        ::chmod(file.c_str(), 0644);
    }
    ::chmod(data.c_str(), 0755);
    // The walk meets this link inside the data folder; following it would change outside.txt from
    // 0644 to 0600.
    fs::create_symlink(outside, data / "link");

    keep_webview_folders_private(data, cache);
    for (const auto& folder : {data, data / "storage", data / "storage" / "origin", data / "mediakeys", cache})
        EXPECT_EQ(mode_of(folder), 0700u) << folder;
    // Mending masks the mode with 0700, so 0644 becomes 0600.
    for (const auto& file : {data / kCookieFile, data / "storage" / "origin" / "LocalStorage.sqlite3", cache / kHstsFile})
        EXPECT_EQ(mode_of(file), 0600u) << file;
    EXPECT_EQ(mode_of(outside), 0644u);
    std::string cookies;
    std::ifstream(data / kCookieFile) >> cookies;
    // The cookie file is made only if absent, so an existing one keeps its contents.
    EXPECT_EQ(cookies, "kept");
}

}  // namespace
}  // namespace talvoy::gtk
