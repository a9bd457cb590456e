#include "project/folders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "project/test_support.h"

namespace talvoy::project::folders {
namespace {
using testing::TempTree;
using ::testing::ElementsAre;

TEST(Folders, CategoriesByName) {
    const std::pair<const char*, const char*> cases[] = {
        {"app/README.md", "readme"},
        {"app/readme", "readme"},
        {"app/read.md", "documentation"},
        {"app/Package.json", "manifest"},
        {"app/locales/package.json", "manifest"},
        {"app/Info.plist", "app_config"},
        {"app/en.lproj/Localizable.strings", "localization"},
        {"app/assets/Locales/en.json", "localization"},
        {"app/data/en.json", "config"},
        {"app/fastlane/metadata/description.txt", "metadata"},
        {"app/src/App.TSX", "source"},
        {".eslintrc.json", "config"},
        {"app/gradle.properties", "config"},
        {"app/.env", ""},
        {"app/.env.production", ""},
        {"app/AuthKey.p8", ""},
        {"app/my-secrets.json", ""},
        {"app/yarn.lock", ""},
        {"app/pnpm-lock.yaml", ""},
        {"app/google-services.json", ""},
        {"app/GoogleService-Info.plist", ""},
        {"app/release.keystore", ""},
        {"app/key.properties", ""},
        {"app/firebase-adminsdk-x.json", ""},
        {"app/service_account.json", ""},
        {"app/fastlane/Appfile.json", ""},
        {"app/logo.png", ""},
        {"app/Makefile", ""},
        {"app/bad\xff.md", ""},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(category(path).value_or(""), expected) << path;
}

TEST(Folders, SecretLookingContent) {
    const std::pair<std::string, bool> cases[] = {
        {"-----BEGIN EC PRIVATE KEY-----", true},
        {R"({"type": "service_account", "private_key": "x"})", true},
        {"storePassword=abc", true},
        {"keyPassword=abc", true},
        {std::string("sk_") + "live_123", true},
        {std::string("rk_") + "live_123", true},
        {"id = AKIAABCDEFGHIJKLMNOP", true},
        {"AKIA AKIAABCDEFGHIJKLMNOPq", true},
        {"AKIAabcdefghijklmnop", false},
        {"AKIAABCDEFGHIJKLMNO", false},
        {"private key in prose", false},
        {std::string("\xff PRIVATE KEY"), true},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(has_secret_content(text), expected) << text;
}

TEST(Folders, ScoresFollowTheRankingRules) {
    const std::tuple<const char*, const char*, int> cases[] = {
        {"README.md", "readme", 130},
        {"CHANGELOG.md", "documentation", 15},
        {"src/billing/plan.ts", "source", -15},
        {"package.json", "manifest", 120},
        {"packages/web/package.json", "manifest", 50},
        {"a/b/c/d/package.json", "manifest", 50},
        {".eslintrc.json", "config", -1},
        {"src/__tests__/app.ts", "source", -1},
        {"src/App.test.tsx", "source", -1},
        {"docs/CLAUDE.md", "documentation", -1},
        {"src/app/index.tsx", "source", 45 + 35 + 20},
        {"src/screens/OnboardingScreen.tsx", "source", 45 + 20 + 20 + 40},
        {"docs/release-notes.md", "documentation", 15},
    };
    for (const auto& [path, kind, expected] : cases)
        EXPECT_EQ(analysis_score({"", path, 1, false, kind}), expected) << path;
}

TEST(Folders, PreselectionTakesTheFirstAlwaysAndKeepsTheBudget) {
    std::vector<ApprovedFileCandidate> big_first{{"", "README.md", 1'000'000, false, "readme"},
                                                 {"", "package.json", 10, false, "manifest"}};
    select_important_files(big_first);
    EXPECT_TRUE(big_first[0].selected);
    EXPECT_FALSE(big_first[1].selected);

    std::vector<ApprovedFileCandidate> ties{{"", "b/README.md", 100, false, "readme"},
                                            {"", "a/README.md", 100, false, "readme"},
                                            {"", "c/README.md", 921'500, false, "readme"},
                                            {"", "d/README.md", 50, false, "readme"}};
    select_important_files(ties);
    // d (smallest), then a before b (same size, by path); c no longer fits the budget
    EXPECT_TRUE(ties[3].selected && ties[1].selected && ties[0].selected);
    EXPECT_FALSE(ties[2].selected);

    std::vector<ApprovedFileCandidate> many;
    for (int i = 0; i < 70; ++i) many.push_back({"", "doc" + std::to_string(100 + i) + ".md", 10, false, "documentation"});
    select_important_files(many);
    EXPECT_EQ(std::count_if(many.begin(), many.end(), [](const auto& c) { return c.selected; }), 64);
    EXPECT_FALSE(many[64].selected);
}

TEST(Folders, PartsEndOnCharacterBoundaries) {
    const std::string ascii(250'000, 'a');
    std::vector<std::size_t> sizes;
    for (const auto part : cut_parts(ascii)) sizes.push_back(part.size());
    EXPECT_THAT(sizes, ElementsAre(102'400, 102'400, 45'200));

    const std::string wide = std::string(102'399, 'a') + "\xe2\x82\xac" + "b";  // a euro sign across the cut
    const auto parts = cut_parts(wide);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].size(), 102'399u);
    EXPECT_EQ(parts[1], "\xe2\x82\xac" "b");
    EXPECT_TRUE(cut_parts("").empty());
}

class FolderScanTest : public TempTree {};

TEST_F(FolderScanTest, OffersUsefulFilesAndSkipsSecretsDependenciesAndLinks) {
    put("app/README.md", "# App");
    put("app/.eslintrc.json", "{}");
    put("app/src/main.ts", "run()");
    put("app/node_modules/lib/README.md");
    put("app/.git/config.json");
    put("app/Library/notes.md");
    put("app/build/out.js");
    put("app/Build/kept.md");
    put("app/keys/signing.json", "{\"private_key\": \"x\"}");
    put("app/android/key.properties", "storeFile=x");
    put("app/a/b/c/d/e/f/deep.md");
    put("app/a/b/c/d/e/f/g/too-deep.md");
    sparse("app/huge.md", kFileLimit + 1);
    sparse("app/large.md", kFileLimit);
    link("app/linked.md", base_ / "app/README.md");
    put("app/notes\xff.md");           // a name that is not UTF-8 has no category
    put("app/caf\xe9/guide.md", "g");  // a folder that is not UTF-8 is still walked

    const auto scanned = scan(base_ / "app", std::nullopt);
    ASSERT_TRUE(scanned.ok()) << scanned.error();
    EXPECT_EQ(scanned->root_name, "app");
    EXPECT_EQ(scanned->root_path, (base_ / "app").native());
    std::vector<std::string> offered;
    for (const auto& c : scanned->candidates) offered.push_back(c.display_path + " " + c.category + (c.selected ? " *" : ""));
    EXPECT_THAT(offered, ElementsAre(".eslintrc.json config", "Build/kept.md documentation *", "README.md readme *",
                                     "a/b/c/d/e/f/deep.md documentation *", "caf\xEF\xBF\xBD/guide.md documentation *",
                                     "large.md documentation", "src/main.ts source *"));
    const auto json = scanned->to_json();
    EXPECT_EQ(json["candidates"][4]["path"], (base_ / "app/caf\xEF\xBF\xBD/guide.md").native());
    EXPECT_EQ(json["candidates"][2].dump(),
              R"({"path":")" + (base_ / "app/README.md").native() +
                  R"(","displayPath":"README.md","size":5,"selected":true,"category":"readme"})");
    EXPECT_EQ(json.begin().key(), "rootName");
}

TEST_F(FolderScanTest, RefusesTheWholeDiskAndTheHomeFolder) {
    put("home/me/app/README.md");
    link("home-link", base_ / "home/me");
    const std::string home = (base_ / "home/me").native();
    EXPECT_EQ(scan("/", std::nullopt).error(), kWholeDisk);
    EXPECT_EQ(scan(base_ / "home/me", home).error(), kWholeDisk);
    EXPECT_EQ(scan(base_ / "home-link", home).error(), kWholeDisk);
    EXPECT_EQ(scan(base_ / "home/me", (base_ / "home-link").native()).error(), kWholeDisk);
    EXPECT_TRUE(scan(base_ / "home/me/app", home).ok());
    EXPECT_TRUE(scan(base_ / "home/me", std::nullopt).ok());  // no HOME: only "/" is refused
    EXPECT_EQ(scan(base_ / "missing", home).error(), "Could not access the selected folder");
}

TEST_F(FolderScanTest, StopsAfterTheEntryLimit) {
    for (std::size_t i = 0; i < kEntryLimit + 10; ++i) put("app/n" + std::to_string(i) + ".md", "");
    const auto scanned = scan(base_ / "app", std::nullopt);
    ASSERT_TRUE(scanned.ok());
    EXPECT_EQ(scanned->candidates.size(), kEntryLimit);
}

TEST_F(FolderScanTest, ApprovedFilesAreScreenedAgain) {
    const auto doc = put("app/docs/guide.md", std::string(250'000, 'g'));
    const auto changed = put("app/notes.md", "fine");
    const auto unapproved = put("app/other.md", "other");
    const auto image = put("app/logo.png", "png");
    const auto bad = put("app/bad.md", "\xff");
    const auto large = sparse("app/large.md", kFileLimit + 1);
    const std::set<fs::path> approved{doc, changed, image, bad, large};
    put("app/notes.md", "storePassword=1");

    const auto parts = read_approved(doc.native(), approved);
    ASSERT_TRUE(parts.ok());
    ASSERT_EQ(parts->size(), 3u);
    EXPECT_EQ((*parts)[2].to_json().dump(), R"({"path":"guide.md","part":3,"content":")" + std::string(45'200, 'g') + "\"}");

    const std::pair<fs::path, std::string> refused[] = {
        {changed, "File is not safe for analysis"},
        {image, "File is not safe for analysis"},
        {large, "File is not safe for analysis"},
        {bad, "Only UTF-8 text files can be analyzed"},
        {unapproved, "File was not present in the reviewed scan"},
        {base_ / "app/gone.md", "Approved file is no longer available"},
    };
    for (const auto& [path, expected] : refused) EXPECT_EQ(read_approved(path.native(), approved).error(), expected) << path;
    EXPECT_TRUE(read_approved(put("app/empty.md", "").native(), {base_ / "app/empty.md"})->empty());
}

}  // namespace
}  // namespace talvoy::project::folders
