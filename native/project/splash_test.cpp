/*
 * Exercises the scan, the logo choice, the writing and the generator run on real files in a
 * temporary tree. Logo fixtures differ in size, so the size of the returned picture tells which
 * one was chosen. The run tests put shell scripts in the generator's place and use a log folder of
 * their own, which must be empty again afterwards. Links that lead out of the project recur
 * throughout, because their targets must be neither read nor changed.
 */
#include "project/splash.h"

#include <cstdlib>
#include <future>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vips/vips8>

#include "base/clock.h"
#include "base/encoding.h"
#include "base/testing.h"
#include "project/test_support.h"
#include "system/picture_size.h"
#include "system/raster.h"

namespace talvoy::project::splash {
namespace {
using testing::TempTree;
using ::testing::ElementsAre;

class SplashTest : public TempTree {
protected:
    fs::path image(const fs::path& relative, int width, int height) { return picture(relative, width, height); }
    // A missing URL becomes 0 by 0, which no fixture has. Otherwise the fixed prefix is cut off
    // and the PNG behind it decoded.
    static std::pair<int, int> size_of(const std::optional<std::string>& url) {
        if (!url) return {0, 0};
        const auto bytes = base::base64_decode(url->substr(std::string("data:image/png;base64,").size()));
        const auto decoded = vips::VImage::new_from_buffer(bytes->data(), bytes->size(), "");
        return {decoded.width(), decoded.height()};
    }
    // The logo found, named by its size (each fixture has its own).
    std::pair<int, int> logo(const char* root, std::vector<std::string> preferred = {}) {
        return size_of(find_logo(base_ / root, preferred));
    }
};

TEST_F(SplashTest, ScanFindsTheSetUpInKeyOrder) {
    put("app/app.json", R"({"expo":{}})");
    // One byte above the limit: the file must still be listed, but with a null content.
    put("app/big/app.json", std::string(kTextLimit + 1, ' '));
    put("app/app.config.ts", "export default {}");
    put("app/pubspec.yaml", "name: app");
    put("app/flutter_native_splash.yaml", "flutter_native_splash:");
    put("app/ios/Runner/Base.lproj/LaunchScreen.storyboard", R"(<document launchScreen="YES"/>)");
    // Has no launch screen mark, so it must not be counted.
    put("app/ios/Runner/Base.lproj/Main.storyboard", "<document/>");
    // Carries the mark but lies in a catalog. It would be a second storyboard if the walk entered
    // claimed folders.
    put("app/ios/Runner/Assets.xcassets/Inside.storyboard", R"(launchScreen="YES")");
    put("app/.Cat.xcassets/a.png");  // checked before the rule on hidden folders
    const auto json = scan(base_ / "app").to_json();
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    EXPECT_THAT(keys, ElementsAre("appJson", "appConfig", "pubspec", "splashYaml", "storyboards", "assetCatalogs"));
    // The order is fixed although a folder may be listed in any order: the walk is breadth first,
    // so the root's file comes before the one in "big".
    EXPECT_EQ(json["appJson"].dump(), R"([{"path":"app.json","content":"{\"expo\":{}}"},{"path":"big/app.json","content":null}])");
    EXPECT_EQ(json["appConfig"].dump(), R"(["app.config.ts"])");
    EXPECT_EQ(json["storyboards"].size(), 1u);
    EXPECT_EQ(json["storyboards"][0]["path"], "ios/Runner/Base.lproj/LaunchScreen.storyboard");
    EXPECT_THAT(json["assetCatalogs"].get<std::vector<std::string>>(),
                ::testing::UnorderedElementsAre(".Cat.xcassets", "ios/Runner/Assets.xcassets"));
}

TEST_F(SplashTest, LogoRanksAndAcceptance) {
    // Here 0 stands for a name that gets no rank.
    const std::pair<const char*, int> ranks[] = {{"splash_logo.png", 90}, {"splashscreen_logo.webp", 90},
                                                 {"logo.jpg", 75},        {"app-logo.jpeg", 75},
                                                 {"my-logo.webp", 70},    {"logo.svg", 0},
                                                 {"logo.gif", 0},         {"icon.png", 0}};
    for (const auto& [name, rank] : ranks) EXPECT_EQ(logo_rank(name).value_or(0), rank) << name;

    // Four candidates with the ranks 90, 80, 75 and 70. Removing the leader must bring up the next
    // one. "x.png" has no logo name itself and counts only through its image set.
    image("rank/a/splash_logo.png", 101, 101);
    image("rank/Logo.imageset/x.png", 102, 102);
    image("rank/logo.jpg", 103, 103);
    image("rank/my-logo.webp", 104, 104);
    EXPECT_EQ(logo("rank"), std::make_pair(101, 101));
    fs::remove(base_ / "rank/a/splash_logo.png");
    EXPECT_EQ(logo("rank"), std::make_pair(102, 102));
    fs::remove_all(base_ / "rank/Logo.imageset");
    EXPECT_EQ(logo("rank"), std::make_pair(103, 103));

    // Only the 80 by 120 picture may win, though its rank of 70 is the lowest here. The others
    // fall out one by one: 32 is below the least side, 600 by 200 is too long, assets/splash and
    // SplashLogo.imageset are claimed without an offer, and the link leads outside.
    image("small/logo.png", 32, 32);
    image("small/app-logo.png", 600, 200);
    image("small/b/brand-logo.png", 80, 120);
    image("small/assets/splash/splash_logo.png", 300, 300);
    image("small/ios/SplashLogo.imageset/big.png", 400, 400);
    put("outside/x");
    image("outside/logo.png", 500, 500);
    link("small/linked/splash-logo.png", base_ / "outside/logo.png");
    EXPECT_EQ(logo("small"), std::make_pair(80, 120));

    // Exactly twice as long as high, so still accepted; the longer side is then brought from 3000
    // to 1024 and the shorter from 1500 to 512.
    image("big/logo.png", 3000, 1500);
    EXPECT_EQ(logo("big"), std::make_pair(1024, 512));

    // A picture beyond the decodable size is passed over by its header, never decoded.
    picture("bomb/splash_logo.png", system::kLongestSide + 1, 4097, 1);
    image("bomb/brand-logo.png", 130, 130);
    EXPECT_EQ(logo("bomb"), std::make_pair(130, 130));
    // Called directly, without the header check of `find_logo` ahead of it, the conversion must
    // give nothing as well.
    EXPECT_EQ(logo_data_url(base_ / "bomb/splash_logo.png"), std::nullopt);
}

TEST_F(SplashTest, PreferredPathsAndTheIconFallback) {
    image("app/assets/logo.png", 111, 111);
    image("app/assets/splash/mine.png", 112, 112);
    image("logo.png", 113, 113);
    link("app/out.png", base_ / "logo.png");
    // The walk does not enter assets/splash, so this picture can win only as a preferred path. The
    // spaces and the leading "./" are removed first.
    EXPECT_EQ(logo("app", {" ./assets/splash/mine.png "}), std::make_pair(112, 112));
    // The first three lead outside by climbing, by an absolute path and through a link. They are
    // passed over without ending the search, and repeated "./" is stripped from the fourth.
    EXPECT_EQ(logo("app", {"../logo.png", (base_ / "logo.png").native(), "out.png", "./././assets/logo.png"}),
              std::make_pair(111, 111));

    image("icon/web/favicon.png", 48, 48);
    EXPECT_EQ(logo("icon"), std::make_pair(48, 48));  // no logo anywhere: the project icon, unscaled
    put("none/readme.md");
    EXPECT_EQ(find_logo(base_ / "none", {}), std::nullopt);
}

TEST_F(SplashTest, WritesAreCheckedFirstThenReplacedInOrder) {
    const auto write_all = [&](const std::vector<WriteFile>& files) {
        // Folds the result into one string, so that success and each error can be compared alike.
        const auto written = write(base_ / "app", files);
        return written ? std::string("ok") : written.error();
    };
    put("app/keep.json", "old");
    put("outside/x.json", "outside");
    // Two ways out of the project: a linked folder here and a linked file below.
    link("app/out", base_ / "outside");
    link("app/linked.json", base_ / "outside/x.json");
    const std::pair<WriteFile, std::string> refused[] = {
        {{"../outside.png", "x", {}}, "The file path must stay inside the project folder"},
        {{"  ", "x", {}}, "The file path must stay inside the project folder"},
        {{"script.sh", "x", {}}, "Talvoy does not write script.sh"},
        {{"noext", "x", {}}, "Talvoy does not write noext"},
        {{"out/x.json", "x", {}}, "The file path must stay inside the project folder"},
        {{"linked.json", "x", {}}, "The file path must stay inside the project folder"},
        {{"a.png", {}, "not base64!"}, "a.png is not a readable image"},
        {{"a.png", {}, {}}, "a.png has no content"},
    };
    for (const auto& [file, expected] : refused) {
        // The valid file comes first on purpose. If checking and writing were one pass,
        // "keep.json" would already hold "new" when the second file is refused.
        EXPECT_EQ(write_all({{"keep.json", "new", {}}, file}), expected) << file.path;
        EXPECT_EQ(slurp(base_ / "app/keep.json"), "old");
    }
    EXPECT_EQ(slurp(base_ / "outside/x.json"), "outside");

    // Covers folders that do not exist yet, a leading "/" taken as relative to the project, an
    // upper-case extension with a trailing space, and text winning over base64.
    EXPECT_EQ(write_all({{"android/app/src/main/res/drawable/background.png", {}, base::base64_encode("PNG")},
                         {"/etc/x.png", "etc", {}},
                         {"assets/logo.PNG ", "upper", {}},
                         {"both.json", "text", base::base64_encode("bytes")}}),
              "ok");
    EXPECT_EQ(slurp(base_ / "app/android/app/src/main/res/drawable/background.png"), "PNG");
    EXPECT_EQ(slurp(base_ / "app/etc/x.png"), "etc");
    EXPECT_EQ(slurp(base_ / "app/assets/logo.PNG"), "upper");
    EXPECT_EQ(slurp(base_ / "app/both.json"), "text");

    put("app/blocker", "a file where a folder should be");
    // "blocker" is a file, so its use as a folder fails only in the writing pass. By then
    // "keep.json" has been replaced, and it stays so.
    EXPECT_EQ(write_all({{"keep.json", "first", {}}, {"blocker/x.json", "second", {}}}),
              "Could not create a folder in the project");
    EXPECT_EQ(slurp(base_ / "app/keep.json"), "first");
    // A missing project is an error even with no files to write, while an empty list in an
    // existing project succeeds.
    EXPECT_EQ(write(base_ / "gone", {}).error(), "The project folder is no longer available");
    EXPECT_TRUE(write(base_ / "app", {}).ok());
}

TEST(Splash, ReadsWriteFilesAsObjectsOrTriples) {
    // In the array form a null holds the place of the absent text. The base64 stays encoded here,
    // as `write` does the decoding.
    const auto triple = read_write_file(json::Json::parse(R"(["a.png", null, "QQ=="])"));
    ASSERT_TRUE(triple.ok());
    EXPECT_EQ(triple->base64, "QQ==");
    EXPECT_EQ(read_write_file(json::Json::parse(R"({"text": "x"})")).error(), "missing field `path`");
    // An array that is too short and a value of the wrong kind must both name the record in their
    // error.
    EXPECT_THAT(read_write_file(json::Json::parse(R"(["a.png"])")).error(), ::testing::HasSubstr("struct WriteFile"));
    EXPECT_THAT(read_write_file(json::Json::parse("7")).error(), ::testing::HasSubstr("struct WriteFile"));
}

class FlutterRunTest : public TempTree {
protected:
    void SetUp() override {
        TempTree::SetUp();
        fs::create_directories(base_ / "logs");
        put("app/flutter/pubspec.yaml");
        // A log folder inside the tree lets `no_logs` see whether a run left its file behind.
        run_.log_folder = base_ / "logs";
    }
    // Reuses one path, so a later call replaces the earlier script. The execute permission is
    // needed because the script is spawned directly, not handed to a shell as an argument.
    fs::path script(const std::string& body) {
        const fs::path path = put("bin/generator", "#!/bin/sh\n" + body);
        fs::permissions(path, fs::perms(0755));
        return path;
    }
    bool no_logs() { return fs::is_empty(base_ / "logs"); }
    FlutterRun run_;
};

TEST_F(FlutterRunTest, AnswersTheLastTwelveLinesAndRemovesTheLog) {
    run_.program = script("pwd\ni=1; while [ $i -le 100 ]; do echo \"line $i\"; i=$((i+1)); done\necho \"err\" >&2\n");
    run_.arguments = {};
    const auto output = run_flutter(base_ / "app", "flutter", run_);
    ASSERT_TRUE(output.ok()) << output.error();
    std::string expected;
    for (int i = 90; i <= 100; ++i) expected += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(*output, expected + "err");
    EXPECT_TRUE(no_logs());

    // The exit code 1 turns the same kind of output into the error text. The "\r" before the line
    // break must be gone, and an empty app folder means the project itself.
    run_.program = script("printf 'a\\r\\nwhere: '; pwd; echo failed; exit 1\n");
    EXPECT_EQ(run_flutter(base_ / "app", "", run_).error(), "a\nwhere: " + (base_ / "app").native() + "\nfailed");
    EXPECT_TRUE(no_logs());
}

TEST_F(FlutterRunTest, AHangIsStoppedAtTheLimitWithItsChildren) {
    // The script writes down the pid of its background child and then waits for it, so it would
    // hang far beyond the limit.
    run_.program = script("sleep 600 &\necho $! > \"" + (base_ / "grandchild").native() + "\"\nwait\n");
    run_.arguments = {};
    base::FakeClock clock;
    run_.clock = &clock;
    run_.limit = base::Millis(5000);
    // `run_flutter` blocks until the child ends, so it runs on another thread while this one moves
    // the clock.
    auto running = std::async(std::launch::async, [&] { return run_flutter(base_ / "app", "", run_); });
    // Time stands still until the script has named its child, however slowly it starts.
    const auto named = [&] {
        const std::string text = slurp(base_ / "grandchild");
        return !text.empty() && text.back() == '\n';
    };
    ASSERT_TRUE(base::testing::eventually(named));
    // Moving by exactly the limit is enough, since the deadline counts as reached when the clock
    // equals it.
    clock.advance(run_.limit);
    EXPECT_EQ(running.get().error(), "flutter_native_splash took too long and was stopped");
    EXPECT_TRUE(no_logs());
    const std::string grandchild = slurp(base_ / "grandchild");
    // the generator's own children were stopped too (a zombie has no cmdline left)
    const std::string cmdline = "/proc/" + grandchild.substr(0, grandchild.find('\n')) + "/cmdline";
    EXPECT_TRUE(base::testing::eventually([&] { return slurp(cmdline).empty(); }));
}

TEST_F(FlutterRunTest, TheLoginShellFindsDartThroughTheProfile) {
    const char* home = std::getenv("HOME");
    // The child inherits this process's environment, so changing HOME here decides which profile
    // the login shell reads.
    const std::string saved = home ? home : "";
    ::setenv("HOME", (base_ / "home").c_str(), 1);
    // With an empty profile the shell must not find dart, which assumes that the machine's usual
    // PATH has none.
    put("home/.profile", "");
    run_ = FlutterRun{};
    run_.log_folder = base_ / "logs";
    EXPECT_THAT(run_flutter(base_ / "app", "", run_).error(), ::testing::EndsWith("dart: not found"));
    put("home/.profile", "PATH=\"" + (base_ / "home/bin").native() + ":$PATH\"\n");
    const fs::path dart = put("home/bin/dart", "#!/bin/sh\necho \"dart $*\"\n");
    fs::permissions(dart, fs::perms(0755));
    const auto output = run_flutter(base_ / "app", "", run_);
    // Puts HOME back for later tests, or removes it if it was not set before.
    home ? ::setenv("HOME", saved.c_str(), 1) : ::unsetenv("HOME");
    EXPECT_EQ(output.ok() ? *output : output.error(), "dart run flutter_native_splash:create");
    EXPECT_TRUE(no_logs());
}

TEST_F(FlutterRunTest, TheAppFolderMustExistInsideTheProject) {
    put("other/x");
    link("app/escape", base_ / "other");
    // "app" is looked up below the project, where no such folder exists. The other two do exist,
    // one reached by climbing and one through a link, and both resolve to a place outside.
    const std::pair<std::string, std::string> cases[] = {
        {"app", "The Flutter app folder is missing"},
        {"../other", "The Flutter app folder must be inside the project"},
        {"escape", "The Flutter app folder must be inside the project"},
    };
    for (const auto& [app_dir, expected] : cases) EXPECT_EQ(run_flutter(base_ / "app", app_dir, run_).error(), expected);
    run_.program = script("pwd\n");
    run_.arguments = {};
    // An absolute path is accepted when it lies inside the project. The line break printed by
    // `pwd` is not part of the answer.
    EXPECT_EQ(*run_flutter(base_ / "app", (base_ / "app/flutter").native(), run_), (base_ / "app/flutter").native());
    EXPECT_EQ(run_flutter(base_ / "gone", "", run_).error(), "The project folder is no longer available");
    run_.program = base_ / "bin/none";
    // A program that does not exist fails at the spawn, so the system's own reason is added to the
    // message.
    EXPECT_EQ(run_flutter(base_ / "app", "", run_).error(), "Could not start dart: No such file or directory");
    // Here the log cannot be created, so the run ends before the spawn and the message carries no
    // reason.
    run_.log_folder = base_ / "no-such-folder";
    EXPECT_EQ(run_flutter(base_ / "app", "", run_).error(), "Could not start dart");
}

}  // namespace
}  // namespace talvoy::project::splash
