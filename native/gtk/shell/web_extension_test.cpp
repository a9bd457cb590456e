/*
 * Runs link_web_extension on temporary folders that stand for the program's own folder, another
 * build's and the runtime folder the module is linked into. One test starts from a runtime folder
 * holding a stale link and a stray file, the other from a program folder without the module. Both
 * check the returned result and then what is on disk.
 */
#include "gtk/shell/web_extension.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/testing.h"

namespace talvoy::gtk {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& path) { std::ofstream(path) << "x"; }

// WebKit loads every module in the folder: it ends up holding the one link to the program's
// module, whatever an earlier start (or another build) left there.
TEST(WebExtension, TheFolderHoldsOnlyALinkToTheModuleBesideTheProgram) {
    base::testing::TempFolder temp;
    const fs::path program = temp.path() / "program";
    const fs::path other_build = temp.path() / "other";
    const fs::path folder = temp.path() / "runtime" / "app" / "web-extensions";
    for (const auto& dir : {program, other_build, folder}) fs::create_directories(dir);
    touch(program / kWebExtensionModule);
    // A second module beside the program shows that only the one named by kWebExtensionModule is
    // linked.
    touch(program / "talvoy-images.so");
    touch(other_build / kWebExtensionModule);
    fs::create_symlink(other_build / kWebExtensionModule, folder / kWebExtensionModule);
    touch(folder / "left-over.so");

    ASSERT_TRUE(link_web_extension(program, folder).ok());
    std::vector<fs::path> held;
    for (const auto& entry : fs::directory_iterator(folder)) held.push_back(entry.path().filename());
    EXPECT_EQ(held, std::vector<fs::path>{fs::path(kWebExtensionModule)});
    // read_symlink gives the stored target, so a link still leading to the other build would be
    // caught although its file exists too.
    EXPECT_EQ(fs::read_symlink(folder / kWebExtensionModule), program / kWebExtensionModule);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(WebExtension, WithoutTheModuleBesideTheProgramNothingIsLinked) {
    base::testing::TempFolder temp;
    const fs::path folder = temp.path() / "web-extensions";
    const auto linked = link_web_extension(temp.path(), folder);
    ASSERT_FALSE(linked.ok());
    EXPECT_NE(linked.error().find(std::string(kWebExtensionModule)), std::string::npos) << linked.error();
    // A failed call leaves no empty folder behind.
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace talvoy::gtk
