/*
 * Checks which files the manifest readers pick up and where the project walk stops, using trees of
 * small files in a temporary folder. The cases cover name matching, skipped folders, depth, links,
 * the file count and the size limit, and the last one tests relative paths on fixed strings.
 */
#include "project/app_manifests.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "project/project_walk.h"
#include "project/test_support.h"

namespace talvoy::project::app_manifests {
namespace {
using testing::TempTree;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

std::vector<std::string> paths_of(const std::vector<Manifest>& found) {
    std::vector<std::string> out;
    for (const auto& m : found) out.push_back(m.path);
    return out;
}

class ManifestsTest : public TempTree {};

TEST_F(ManifestsTest, FindsManifestsUnderTheWalkRules) {
    put("app/package.json", "{}");
    put("app/ios/Podfile", "platform :ios");
    put("app/ios/Runner/Info.plist", "<plist/>");
    put("app/android/Podfile.lock", "\xff\xfe");  // not UTF-8: left out
    put("app/Package.swift");
    // Names match by exact case, so podfile is not Podfile.
    put("app/podfile");
    put("app/Info.plist.bak");
    for (const char* skipped : {"node_modules", "Pods", "build", ".hidden", "vendor"})
        put(std::string("app/") + skipped + "/package.json");
    // Folder names are compared whole and by case: build is skipped, Build and builds are walked.
    put("app/Build/package.json");
    put("app/builds/package.json");
    // Six folders down is still reached; the seventh below is not.
    put("app/1/2/3/4/5/6/pubspec.yaml");
    put("app/1/2/3/4/5/6/7/pubspec.yaml");
    put("outside/app.json", "{\"outside\":1}");
    put("app/real/app.json", "{\"inside\":1}");
    // A link to a file inside the root is listed under the link's own path, while one leading
    // outside is left out.
    link("app/link/app.json", base_ / "app/real/app.json");
    link("app/out/app.json", base_ / "outside/app.json");
    link("app/dir-link", base_ / "outside");

    EXPECT_THAT(paths_of(read(base_ / "app")),
                UnorderedElementsAre("package.json", "ios/Podfile", "ios/Runner/Info.plist", "Build/package.json",
                                     "builds/package.json", "1/2/3/4/5/6/pubspec.yaml", "real/app.json",
                                     "link/app.json"));
    const auto first = read(base_ / "app");
    EXPECT_EQ(first.front().path, "package.json");  // breadth first: the root's own files come first
    EXPECT_EQ(json::compact(to_json({{"a", "b"}})), R"([{"path":"a","content":"b"}])");
    EXPECT_THAT(paths_of(read_installer_configs(base_ / "app")),
                UnorderedElementsAre("package.json", "Build/package.json", "builds/package.json"));
}

TEST_F(ManifestsTest, KeepsTheFirstTwentyFourAndTheSizeLimit) {
    // Six more than the 24 that are kept.
    for (int i = 0; i < 30; ++i) put("app/m" + std::to_string(i) + "/package.json", "{}");
    EXPECT_EQ(read(base_ / "app").size(), kMostFiles);

    // A file of 524,288 bytes is still accepted, one byte more is not.
    sparse("big/exact/package.json", kFileLimit);
    sparse("big/over/package.json", kFileLimit + 1);
    EXPECT_THAT(paths_of(read(base_ / "big")), ElementsAre("exact/package.json"));
}

TEST_F(ManifestsTest, TheWalkStopsAfterTheEntryLimit) {
    // Five files beyond the limit must go unseen.
    for (std::size_t i = 0; i < project_walk::kEntryLimit + 5; ++i) put("app/f" + std::to_string(i), "");
    std::size_t seen = 0;
    project_walk::Visitor count;
    count.file = [&](const project_walk::Entry&) { ++seen; };
    project_walk::walk(base_ / "app", count);
    EXPECT_EQ(seen, project_walk::kEntryLimit);
}

TEST(ProjectWalk, RelativePaths) {
    EXPECT_EQ(project_walk::relative("/p/app", "/p/app/ios/Info.plist"), "ios/Info.plist");
    EXPECT_EQ(project_walk::relative("/p/app/", "/p/app/a"), "a");
    EXPECT_EQ(project_walk::relative("/p/app", "/p/app"), "");
    // Shares the text /p/app but not the folder, so the path comes back whole.
    EXPECT_EQ(project_walk::relative("/p/app", "/p/application/a"), "/p/application/a");
    // The backslash becomes a slash and the invalid byte 0xff becomes the three bytes of U+FFFD.
    EXPECT_EQ(project_walk::relative("/p", "/p/a\\b\xff"), "a/b\xEF\xBF\xBD");
}

}  // namespace
}  // namespace talvoy::project::app_manifests
