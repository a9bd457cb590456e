/*
 * Drives the commands that find, pick, upload and hash build files, in a running application over
 * a small tree of one-byte files. What links them is the set of approved paths in the
 * application's state: finding and picking add to it, while uploading and hashing refuse a file
 * that is not in it. The fixture fixes the paths, start() writes the tree and runs the
 * application, and the tests then call commands and compare their answers with that set.
 */
#include <gmock/gmock.h>

#include "app/native_state.h"
#include "app/test_support.h"
#include "base/testing.h"
#include "plugins/dialogs.h"

namespace talvoy::app::testing {
namespace {

using json::Json;

class BuildCommandsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        fs::create_directories(root_);
        // canonical() needs an existing path, so the folder is created first. Approved paths come
        // back with links resolved; if the temporary folder were itself reached through a link,
        // expected paths built from an unresolved root would not match.
        work_ = fs::canonical(root_);
        project_ = work_ / "project";
    }
    // `picks` is the script of the file dialogs, one entry for each dialog opened. `home` names a
    // folder under work_; a name that is not part of the tree, such as "nowhere", gives a home
    // without Downloads.
    void start(const Json& picks = Json::array(), const char* home = "home") {
        write(project_ / "ios/App.ipa", "x");
        write(project_ / "android/app.aab", "x");
        write(project_ / "notes.txt", "x");
        write(work_ / "unlinked/Other.ipa", "x");
        write(work_ / "home/Downloads/Down.ipa", "x");
        // A build one level down in Downloads, which the search must leave out, although in the
        // project it does go into subfolders such as ios.
        write(work_ / "home/Downloads/nested/Deep.ipa", "x");
        // Written before the application runs; it makes the project the one linked folder and
        // leaves "unlinked" outside.
        write(data_dir_ / "linked-folders.json", Json::array({project_.native()}).dump());
        auto scripted = plugins::ScriptedDialogs::from_json(Json{{"pick", picks}});
        ASSERT_TRUE(scripted);
        dialogs_ = std::shared_ptr<plugins::ScriptedDialogs>(std::move(*scripted));
        env_.set("HOME", (work_ / home).native());  // before any thread of the app runs
        // This folder is never created, so a user-dirs file of the machine's own account cannot
        // point Downloads elsewhere.
        env_.set("XDG_CONFIG_HOME", (work_ / "no-config").native());
        ASSERT_EQ(run_app(), 0);
    }
    // The file names of a command's answer, in order.
    std::vector<std::string> found(const Json& input) {
        const std::string answer = call("find_local_builds", Json{{"input", input}});
        std::vector<std::string> names;
        // Parsing without exceptions turns a failure text into a value that is not an array. The
        // text is then returned as the single element, so tests compare file names and failures in
        // the same way.
        const Json builds = Json::parse(answer, nullptr, false);
        if (!builds.is_array()) return {answer};
        for (const auto& b : builds) names.push_back(b["fileName"]);
        // Sorted by bytes, so capitals come first: App.ipa, Real.ipa, app.aab. Expected lists must
        // be written in that order.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Returns a copy taken inside with(), so the caller can compare it without holding the
    // application's state.
    std::set<fs::path> approved() {
        auto state = shell_->states().get<NativeState>();
        return *state->approved_builds.with("", [](std::set<fs::path>& set) -> Result<std::set<fs::path>> { return set; });
    }

    fs::path work_;
    fs::path project_;
    base::testing::ScopedEnv env_;
};

using Names = std::vector<std::string>;

TEST_F(BuildCommandsTest, FindsBuildsInTheLinkedFolderOrInDownloads) {
    start();
    EXPECT_EQ(found({{"root", project_.native()}, {"downloads", false}}), (Names{"App.ipa", "app.aab"}));
    EXPECT_EQ(found({{"root", project_.native()}, {"downloads", false}, {"kind", "aab"}}), Names{"app.aab"});
    // "IPA" in capitals matches no known kind, and here that means no filter, so both builds come
    // back. pick_build_file refuses the same word as an unknown type.
    EXPECT_EQ(found({{"root", project_.native()}, {"downloads", false}, {"kind", "IPA"}}), (Names{"App.ipa", "app.aab"}));
    // With downloads set the root is not consulted: an unlinked folder is no failure, and its
    // Other.ipa is not found.
    EXPECT_EQ(found({{"root", (work_ / "unlinked").native()}, {"downloads", true}}), Names{"Down.ipa"});
    // Approvals add up over the calls above. Other.ipa and Deep.ipa were never answered, so they
    // are not approved either.
    EXPECT_EQ(approved(), (std::set<fs::path>{project_ / "ios/App.ipa", project_ / "android/app.aab",
                                               work_ / "home/Downloads/Down.ipa"}));
}

TEST_F(BuildCommandsTest, FindingFailsWithoutAUsableFolder) {
    start(Json::array(), "nowhere");
    EXPECT_EQ(found({{"downloads", false}}), Names{"failure: Link the project folder first"});
    EXPECT_EQ(found({{"root", (work_ / "unlinked").native()}, {"downloads", false}}),
              Names{"failure: Choose the app folder again on this computer"});
    // The file lies inside the linked folder, so it passes the link check and fails because it is
    // not a folder.
    EXPECT_EQ(found({{"root", (project_ / "notes.txt").native()}, {"downloads", false}}),
              Names{"failure: The project folder was not found"});
    EXPECT_EQ(found({{"downloads", true}}), Names{"failure: Could not find the Downloads folder"});
    EXPECT_THAT(found({{"root", project_.native()}}).front(), ::testing::HasSubstr("missing field `downloads`"));
    // A search that fails must not approve anything.
    EXPECT_TRUE(approved().empty());
}

TEST_F(BuildCommandsTest, PickingABuildInspectsAndApprovesIt) {
    // Five dialog results, used up in order: a build, a cancelled dialog, a dialog that breaks, an
    // address that is not a local path, and a file of the wrong type.
    start(Json::array({Json::array({(project_ / "ios/App.ipa").native()}), nullptr, "closed",
                       Json::array({"smb://host/App.ipa"}), Json::array({(project_ / "notes.txt").native()})}));
    const std::string picked = call("pick_build_file", Json{{"kind", "ipa"}, {"root", project_.native()}});
    EXPECT_THAT(picked, ::testing::HasSubstr(R"("fileName":"App.ipa","kind":"ipa","size":1)"));
    EXPECT_EQ(approved(), std::set<fs::path>{project_ / "ios/App.ipa"});

    const auto requests = static_cast<plugins::ScriptedDialogs&>(*dialogs_).picks();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].start_folder, project_);
    ASSERT_EQ(requests[0].filters.size(), 1u);
    EXPECT_EQ(requests[0].filters[0].name, "App Store build");

    // The first four rows consume the four script entries left after the pick above, so their
    // order must follow the script. The last row is refused before a dialog opens and needs no
    // entry.
    const std::vector<std::pair<Json, std::string>> cases = {
        {{{"kind", "aab"}, {"root", nullptr}}, "null"},
        {{{"kind", "aab"}, {"root", nullptr}}, "failure: The file picker closed unexpectedly"},
        {{{"kind", "ipa"}, {"root", nullptr}}, "failure: Selected file is not a local filesystem path"},
        {{{"kind", "ipa"}, {"root", nullptr}}, "failure: Choose an .ipa or .aab file"},
        {{{"kind", "IPA"}, {"root", nullptr}}, "failure: Unknown build type"},
    };
    for (const auto& [args, answer] : cases) EXPECT_EQ(call("pick_build_file", args), answer) << args.dump();
    const auto later = static_cast<plugins::ScriptedDialogs&>(*dialogs_).picks();
    ASSERT_EQ(later.size(), 5u);  // no dialog for the unknown kind
    // Index 0 is the first pick, so index 1 belongs to the first row of the table, which asked for
    // an aab and gave no root.
    EXPECT_EQ(later[1].filters[0].name, "Android App Bundle");
    EXPECT_EQ(later[1].start_folder, std::nullopt);
}

TEST_F(BuildCommandsTest, StartingAnUploadTakesOnlyApprovedBuilds) {
    // A real archive, so the preparation gets past its archive check.
    const fs::path ipa = project_ / "ios/Real.ipa";
    // The 4-byte signature and 18 zero bytes make the 22-byte end record, which is all that an
    // archive without entries contains.
    write(ipa, std::string("PK\x05\x06", 4) + std::string(18, '\0'));  // an empty ZIP archive
    start();
    // A second path to the same folder. Approval goes by the resolved file, so a build found
    // through the project must also be accepted through this link.
    fs::create_symlink(project_ / "ios", work_ / "ios-link");
    const auto upload = [&](const fs::path& path, const char* store = "apple") {
        return call("start_build_upload", Json{{"input",
                                                {{"credentialId", "asc:key"},
                                                 {"store", store},
                                                 {"app", "123"},
                                                 {"path", path.native()}}}});
    };
    // The file exists but no search or pick has approved it yet. The next line shows that a
    // missing file is reported as missing and not as unapproved.
    EXPECT_EQ(upload(ipa), "failure: Choose the build file again");
    EXPECT_EQ(upload(work_ / "gone.ipa"), "failure: The build file was not found");
    ASSERT_EQ(found({{"root", project_.native()}, {"downloads", false}}), (Names{"App.ipa", "Real.ipa", "app.aab"}));
    // Approved by the search above, but its content is the single byte "x", so it fails the
    // archive check.
    EXPECT_EQ(upload(project_ / "android/app.aab"), "failure: This .aab file is damaged or not a real build. Build it again.");
    EXPECT_EQ(upload(work_ / "ios-link/Real.ipa", "google_play"), "failure: Google Play takes an .aab file");
    // None of the refused uploads may leave a job behind.
    EXPECT_EQ(call("list_jobs", Json::object()), "[]");

    const Json job = Json::parse(upload(work_ / "ios-link/Real.ipa"));
    EXPECT_EQ(job["type"], "asc_build_upload");
    EXPECT_EQ(job["status"], "queued");
    EXPECT_EQ(job["phase"], "uploading_build");
    EXPECT_EQ(job["progress"], 0.02);
    EXPECT_EQ(job["cancellable"], true);
    const std::string expected = "build_upload " + job["id"].get<std::string>();
    // The job runs in the background after the call has answered "queued". This waits up to 2000
    // times 5 ms, about 10 seconds, and the check below then fails if nothing was logged.
    for (int i = 0; i < 2000 && log_.entries().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(log_.entries(), std::vector<std::string>{expected});
}

TEST_F(BuildCommandsTest, DigestsOnlyApprovedBuilds) {
    start();
    fs::create_symlink(project_ / "ios", work_ / "ios-link");
    const auto digest = [&](const fs::path& path) { return call("mcp_build_digest", Json{{"path", path.native()}}); };
    // Before approval an existing file and a missing one get different messages; the search
    // further down is what unlocks the digest.
    EXPECT_EQ(digest(project_ / "ios/App.ipa"), "failure: Choose the build file in Talvoy first");
    EXPECT_EQ(digest(work_ / "gone.ipa"), "failure: Build not found");
    EXPECT_EQ(call("mcp_build_digest", Json::object()), "failure: invalid args `path` for command `mcp_build_digest`: command mcp_build_digest missing required key path");
    ASSERT_EQ(found({{"root", project_.native()}, {"downloads", false}}), (Names{"App.ipa", "app.aab"}));
    // The SHA-256 of the one byte that App.ipa holds, in the quotes of a JSON string.
    const std::string sha_of_x = "\"2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881\"";
    EXPECT_EQ(digest(project_ / "ios/App.ipa"), sha_of_x);
    EXPECT_EQ(digest(work_ / "ios-link/App.ipa"), sha_of_x);  // other spellings of the same file
    EXPECT_EQ(digest(project_ / "android/../ios/App.ipa"), sha_of_x);
    auto state = shell_->states().get<NativeState>();
    // An exception inside with() reaches the caller and leaves the state unusable: the digest that
    // worked a moment ago now fails. This has to stay last in the test, since nothing here repairs
    // the state.
    EXPECT_THROW(state->approved_builds.with("", [](std::set<fs::path>&) -> Result<void> { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(digest(project_ / "ios/App.ipa"), "failure: Build state unavailable");
}

}  // namespace
}  // namespace talvoy::app::testing
