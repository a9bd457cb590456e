/*
 * Runs scanning, writing and entry parsing, the first two against small project trees built in a
 * temporary folder. The tree tests share two helpers that flatten results into strings: one lists
 * kind and path of what a scan finds, the other gives "ok" or the error of a write. Expected texts
 * can then be compared directly, and file contents are read back to see what a write really
 * changed.
 */
#include "project/app_links.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "project/test_support.h"

namespace talvoy::project::app_links {
namespace {
using testing::TempTree;
using ::testing::UnorderedElementsAre;

class AppLinksTest : public TempTree {
protected:
    std::vector<std::string> listed(const char* root) {
        std::vector<std::string> out;
        const auto found = scan(base_ / root);
        for (const auto& file : *found) out.push_back(file.kind + " " + file.path);
        return out;
    }
    std::string write_all(const std::vector<AppLinkWrite>& files) {
        const auto written = write(base_ / "app", files);
        return written ? "ok" : written.error();
    }
};

TEST_F(AppLinksTest, ListsTheFilesOfEachKind) {
    put("app/android/app/src/main/AndroidManifest.xml", "<manifest/>");
    // This path and the next miss the app/src/main suffix; myapp below ends with it and is listed.
    put("app/android/app/src/debug/AndroidManifest.xml");
    put("app/android/lib/src/main/AndroidManifest.xml");
    put("app/myapp/src/main/AndroidManifest.xml", "<m/>");
    put("app/ios/Runner/Runner.entitlements", "<plist/>");
    put("app/macos/Runner/Release.entitlements");
    put("app/app.json", R"({"expo": {}})");
    put("app/web/app.json", R"({"name": "web"})");
    put("app/app.config.ts", "export default {}");
    // This folder and the next are on the scan's skip list, so their matching text does not get
    // them listed.
    put("app/node_modules/x/app.json", R"({"expo": 1})");
    put("app/intermediates/app.json", R"({"ios": 1})");
    // The quoted word takes 6 bytes, so the file is exactly kFileLimit long and still listed.
    put("app/big/app.json", "\"expo\"" + std::string(kFileLimit - 6, ' '));
    sparse("app/huge/app.json", kFileLimit + 1);
    put("outside/app.json", R"({"expo": "outside"})");
    link("app/linked/app.json", base_ / "outside/app.json");
    EXPECT_THAT(listed("app"), UnorderedElementsAre("manifest android/app/src/main/AndroidManifest.xml",
                                                    "manifest myapp/src/main/AndroidManifest.xml",
                                                    "entitlements ios/Runner/Runner.entitlements", "expo app.json",
                                                    "expo-config app.config.ts", "expo big/app.json"));
    // Here "ios" lies above the scanned root; the component test sees the full path and accepts
    // the file.
    put("ios/mac/macos/Runner/Release.entitlements");
    EXPECT_THAT(listed("ios/mac"), UnorderedElementsAre("entitlements macos/Runner/Release.entitlements"));
    EXPECT_EQ((*scan(base_ / "app/ios"))[0].to_json().dump(),
              R"({"path":"Runner/Runner.entitlements","kind":"entitlements","content":"<plist/>"})");
    EXPECT_EQ(scan(base_ / "gone").error(), "The project folder is no longer available");
}

TEST_F(AppLinksTest, WritesAreCheckedFirstAndReplaceWholeFiles) {
    // The text lacks the quoted keys that scan looks for; a write does not check for them.
    put("app/app.json", "old expo");
    put("app/ios/Runner/Runner.entitlements", "old ent");
    put("app/app.config.ts", "config");
    put("app/readme.md", "readme");
    // The first two cases put a valid app.json before a bad entry, so a write that started too
    // early would change it.
    const std::pair<std::vector<AppLinkWrite>, std::string> refused[] = {
        {{{"app.json", "new"}, {"ios/Runner/Missing.entitlements", "x"}},
         "ios/Runner/Missing.entitlements is no longer there"},
        {{{"app.json", "new"}, {"app.config.ts", "x"}}, "app.config.ts is not an app link file"},
        {{{"readme.md", "x"}}, "readme.md is not an app link file"},
        {{{"../app.json", "x"}}, "The file path must stay inside the project folder"},
        {{{" app.json", "x"}}, " app.json is not an app link file"},
    };
    for (const auto& [files, expected] : refused) EXPECT_EQ(write_all(files), expected);
    EXPECT_EQ(slurp(base_ / "app/app.json"), "old expo");

    // Sets a narrow mode to show that replacing the file keeps it.
    fs::permissions(base_ / "app/app.json", fs::perms(0600));
    // A leading slash is taken as relative to the project folder.
    EXPECT_EQ(write_all({{"/app.json", "new expo"}, {"ios/Runner/Runner.entitlements", "new ent"}}), "ok");
    EXPECT_EQ(slurp(base_ / "app/app.json"), "new expo");
    EXPECT_EQ(mode_of(base_ / "app/app.json"), 0600u);
    EXPECT_EQ(slurp(base_ / "app/ios/Runner/Runner.entitlements"), "new ent");
    EXPECT_EQ(write_all({}), "ok");

    put("outside/app.json", "outside");
    // The link has an accepted name and an existing target, so the inside check is what refuses
    // it.
    link("app/out/app.json", base_ / "outside/app.json");
    EXPECT_EQ(write_all({{"out/app.json", "x"}}), "The file path must stay inside the project folder");
    EXPECT_EQ(slurp(base_ / "outside/app.json"), "outside");
}

TEST(AppLinks, ReadsWriteEntries) {
    // Unknown keys such as "other" are ignored.
    EXPECT_EQ(read_app_link_write(json::Json::parse(R"({"path": "a", "content": "b", "other": 1})"))->content, "b");
    EXPECT_EQ(read_app_link_write(json::Json::parse(R"({"path": "a"})")).error(), "missing field `content`");
}

}  // namespace
}  // namespace talvoy::project::app_links
