/*
 * Checks the small system helpers: colours as hex text, the line with the OS name and version, and
 * the lookup of the user's folders. Most cases pass literal text and compare the result. The last
 * one works on real folders below a uniquely named temporary root and feeds its variables from a
 * map instead of the process environment.
 */
#include <cmath>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "base/encoding.h"
#include "system/color.h"
#include "system/os_version.h"
#include "system/user_dirs.h"

namespace talvoy::system {
namespace {

namespace fs = std::filesystem;

TEST(Color, RoundsHalvesUpAndClampsWideGamutValues) {
    EXPECT_EQ(rgb_to_hex(1, 0.5, 0), "#ff8000");
    EXPECT_EQ(rgb_to_hex(0, 0, 0), "#000000");
    EXPECT_EQ(rgb_to_hex(1, 1, 1), "#ffffff");
    EXPECT_EQ(rgb_to_hex(10.0 / 255, 128.0 / 255, 1), "#0a80ff");
    // Channels outside 0 to 1 clamp to 00 and ff, and half a step of 255 rounds up to 01.
    EXPECT_EQ(rgb_to_hex(-0.2, 1.3, 0.5 / 255), "#00ff01");
    EXPECT_EQ(rgb_to_hex(std::nan(""), 0, 0), "#000000");
}

TEST(OsVersion, FormatsNameAndTrimmedVersion) {
    EXPECT_EQ(format_os_version("macOS", "15.1\n"), "macOS 15.1");
    EXPECT_EQ(format_os_version("macOS", ""), "macOS ");
    // The expected text joins NAME and VERSION_ID, although PRETTY_NAME and VERSION are there too;
    // the next case shows VERSION filling in when there is no VERSION_ID.
    EXPECT_EQ(os_version_from_release("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                                      "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\n"),
              "Debian GNU/Linux 12");
    EXPECT_EQ(os_version_from_release("NAME=Fedora\nVERSION=\"40 (Workstation)\"\n"), "Fedora 40 (Workstation)");
    EXPECT_EQ(os_version_from_release("NAME='Arch Linux'\n"), "Arch Linux ");
    EXPECT_EQ(os_version_from_release(""), "Linux ");
    EXPECT_EQ(os_version("/nonexistent/os-release", "/nonexistent/too"), "Linux ");
}

TEST(UserDirs, ReadsTheDownloadEntry) {
    const fs::path home = "/home/ana";
    EXPECT_EQ(user_dir_entry("XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", "XDG_DOWNLOAD_DIR", home),
              fs::path("/home/ana/Downloads"));
    // The comment line and the other key are skipped, leading blanks are accepted, and the escaped
    // quote ends up as a plain one in the path.
    EXPECT_EQ(user_dir_entry("# c\nXDG_DESKTOP_DIR=\"$HOME/D\"\n  XDG_DOWNLOAD_DIR=\"/data/Ab\\\"c\"\n",
                             "XDG_DOWNLOAD_DIR", home),
              fs::path("/data/Ab\"c"));
    EXPECT_EQ(user_dir_entry("XDG_DOWNLOAD_DIR=\"relative\"\n", "XDG_DOWNLOAD_DIR", home), std::nullopt);
    EXPECT_EQ(user_dir_entry("XDG_DOWNLOAD_DIRX=\"/x\"\n", "XDG_DOWNLOAD_DIR", home), std::nullopt);
}

TEST(UserDirs, FindsDownloadsFromTheConfigOrTheHomeFolder) {
    const fs::path root = fs::temp_directory_path() / ("talvoy-dirs-" + base::uuid_v4());
    std::map<std::string, std::string> vars{{"HOME", (root / "home").string()}};
    // The lambda holds vars by reference, so later changes to the map show in the next lookup.
    const Environment env = [&](std::string_view name) -> std::optional<std::string> {
        auto it = vars.find(std::string(name));
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
    EXPECT_EQ(downloads_folder(env), std::nullopt);
    fs::create_directories(root / "home" / "Downloads");
    EXPECT_EQ(downloads_folder(env), root / "home" / "Downloads");

    vars["XDG_CONFIG_HOME"] = (root / "config").string();
    fs::create_directories(root / "config");
    // The temporary stream closes at the end of this statement, so the text is written before the
    // next lookup. The folder it names is never created: a configured entry is returned without an
    // existence check.
    std::ofstream(root / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Telechargements\"\n";
    EXPECT_EQ(downloads_folder(env), root / "home" / "Telechargements");

    EXPECT_EQ(cache_folder(env), root / "home" / ".cache");
    vars["XDG_CACHE_HOME"] = "relative";
    EXPECT_EQ(cache_folder(env), root / "home" / ".cache");
    vars["XDG_CACHE_HOME"] = "/c";
    EXPECT_EQ(cache_folder(env), fs::path("/c"));
    fs::remove_all(root);
}

}  // namespace
}  // namespace talvoy::system
