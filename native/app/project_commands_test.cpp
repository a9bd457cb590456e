/*
 * Drives the folder, document, manifest, icon, splash and image commands of a running application
 * and compares their answers as text: compact JSON on success, "failure: " and a message
 * otherwise. SetUp() lays out two folders, app and other. Commands that take a root refuse it
 * until a scripted dialog has linked the folder, so tests link first where they expect success and
 * call first where they expect the refusal. Linking is kept in linked-folders.json and adds up,
 * while the approval of scanned files lasts until the next scan.
 */
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <gmock/gmock.h>

#include "app/native_state.h"
#include "base/files.h"
#include "app/test_support.h"
#include "plugins/dialogs.h"
#include "project/linked_roots.h"

namespace talvoy::app::testing {
namespace {

using json::Json;
using ::testing::HasSubstr;

// Scripted dialogs whose script a test may replace between calls.
class Rescriptable : public plugins::Dialogs {
public:
    // Drops the old ScriptedDialogs together with the requests it recorded, so scripted().picks()
    // then holds just those made since. The application keeps its pointer to this outer object and
    // needs no restart to see the new script.
    void script(const Json& answers) { scripted_ = std::move(*plugins::ScriptedDialogs::from_json(answers)); }
    void pick(const plugins::PickRequest& request, std::function<void(plugins::Picked)> done) override {
        scripted_->pick(request, std::move(done));
    }
    void message(const plugins::MessageRequest& request, std::function<void(bool)> done) override {
        scripted_->message(request, std::move(done));
    }
    plugins::ScriptedDialogs& scripted() { return *scripted_; }

private:
    std::unique_ptr<plugins::ScriptedDialogs> scripted_ = std::move(*plugins::ScriptedDialogs::from_json(Json::object()));
};

class ProjectCommandsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        dialogs_ = picker_;
        ASSERT_EQ(run_app(), 0);
        fs::create_directories(root_);
        // canonical() needs an existing path, hence the create_directories() before it. Expected
        // answers are compared as text with resolved paths, so a symbolic link inside root_ would
        // otherwise make them differ.
        work_ = fs::canonical(root_);
        write(work_ / "app/README.md", "# App");
        write(work_ / "app/docs/privacy.md", "Privacy");
        write(work_ / "app/package.json", "{}");
        write(work_ / "other/README.md", "# Other");
    }
    // Scripts the answer for the next file or folder dialog, then runs the command that opens it.
    // An array holds the chosen paths, null is a cancelled dialog and "closed" is one that ended
    // without an answer.
    std::string pick(const Json& answer, const std::string& command, Json payload = Json::object()) {
        picker_->script(Json{{"pick", Json::array({answer})}});
        return call(command, std::move(payload));
    }
    std::string link_folder(const fs::path& folder) { return pick(Json::array({folder.native()}), "pick_project_folder"); }
    std::string root_of(const char* name) const { return (work_ / name).native(); }
    // Sends a raw body to `command` and waits up to 10 s for its answer.
    std::optional<platform::Answer> invoke_raw(const char* command, platform::Bytes body) {
        // The answer can depend on work queued for the main thread, so each round runs that queue
        // before looking. 2000 rounds with a 5 ms sleep make the 10 s; after that the result is
        // empty, which callers must check.
        const int id = shell_->invoke(command, std::move(body), {});
        std::optional<platform::Answer> answer;
        for (int i = 0; i < 2000 && !answer; ++i) {
            shell_->drain_main();
            answer = shell_->answer(id);
            if (!answer) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return answer;
    }

    fs::path work_;
    std::shared_ptr<Rescriptable> picker_ = std::make_shared<Rescriptable>();
};

TEST_F(ProjectCommandsTest, ChoosingAFolderLinksItAndApprovesItsCandidates) {
    // The added "/." shows that the folder is resolved: the root is still named "app" and is
    // stored without the suffix.
    const std::string scanned = pick(Json::array({root_of("app") + "/."}), "choose_project_folder");
    const Json result = Json::parse(scanned);
    EXPECT_EQ(result["rootName"], "app");
    EXPECT_EQ(result["candidates"].size(), 3u);
    EXPECT_EQ(read(data_dir_ / "linked-folders.json"), Json::array({root_of("app")}).dump());

    const std::string readme = root_of("app") + "/README.md";
    EXPECT_EQ(call("read_approved_project_files", Json{{"paths", {readme}}}),
              R"([{"path":"README.md","part":1,"content":"# App"}])");
    EXPECT_EQ(call("read_approved_project_files", Json{{"paths", Json::array()}}), "[]");

    pick(Json::array({root_of("other")}), "choose_project_folder");
    // The second scan replaced the approved set instead of adding to it. README.md of other is
    // approved now, the older app path is not, and that one path fails the whole call.
    EXPECT_EQ(call("read_approved_project_files", Json{{"paths", {root_of("other") + "/README.md", readme}}}),
              "failure: File was not present in the reviewed scan");
    EXPECT_EQ(Json::parse(read(data_dir_ / "linked-folders.json")).size(), 2u);
    EXPECT_EQ(call("read_project_file", Json{{"root", root_of("app")}, {"path", "docs/privacy.md"}}),
              R"({"content":"Privacy","exists":true})");
}

TEST_F(ProjectCommandsTest, FolderDialogOutcomes) {
    // Both folder commands must agree on each outcome. None of these picks may leave a link
    // behind, which the later check that linked-folders.json does not exist relies on.
    for (const char* command : {"choose_project_folder", "pick_project_folder"}) {
        EXPECT_EQ(pick(nullptr, command), "null") << command;
        EXPECT_EQ(pick("closed", command), "failure: The folder picker closed unexpectedly") << command;
        EXPECT_EQ(pick(Json::array({"smb://host/share"}), command),
                  "failure: Selected folder is not a local filesystem path") << command;
        EXPECT_EQ(pick(Json::array({"/"}), command), "failure: Choose your app's folder, not the whole disk or home folder");
        EXPECT_EQ(pick(Json::array({root_of("gone")}), command), "failure: Could not access the selected folder");
    }
    const char* home = std::getenv("HOME");
    // Copied because setenv() may invalidate what getenv() returned. Afterwards home is just
    // tested for null, to tell an unset variable from an empty one.
    const std::string saved = home ? home : "";
    ::setenv("HOME", root_of("other").c_str(), 1);
    EXPECT_EQ(link_folder(work_ / "other"), "failure: Choose your app's folder, not the whole disk or home folder");
    home ? ::setenv("HOME", saved.c_str(), 1) : ::unsetenv("HOME");
    EXPECT_FALSE(fs::exists(data_dir_ / "linked-folders.json"));

    fs::create_directory_symlink(work_ / "app", work_ / "app-link");
    EXPECT_EQ(link_folder(work_ / "app-link"), Json(root_of("app-link")).dump());  // as the dialog gave it
    // The stored entry is the link's target, app, although the answer named app-link.
    EXPECT_EQ(read(data_dir_ / "linked-folders.json"), Json::array({root_of("app")}).dump());
}

TEST_F(ProjectCommandsTest, DocumentsAreReadWrittenAndPickedOnlyInLinkedFolders) {
    const Json in_app{{"root", root_of("app")}, {"path", "legal/terms.md"}, {"content", "Terms"}};
    EXPECT_EQ(call("write_project_file", in_app), "failure: Choose the app folder again on this computer");
    EXPECT_EQ(call("pick_project_file", Json{{"root", root_of("app")}}), "failure: Choose the app folder again on this computer");
    EXPECT_TRUE(picker_->scripted().picks().empty());  // refused before any dialog

    link_folder(work_ / "app");
    EXPECT_EQ(call("write_project_file", in_app), "null");
    EXPECT_EQ(read(work_ / "app/legal/terms.md"), "Terms");
    // A root below a linked folder passes the gate too, and the leading slash of "/terms.md" is
    // taken relative to that root, not to the disk.
    EXPECT_EQ(call("read_project_file", Json{{"root", root_of("app") + "/legal"}, {"path", "/terms.md"}}),
              R"({"content":"Terms","exists":true})");
    EXPECT_EQ(call("read_project_file", Json{{"root", root_of("app")}, {"path", "nope.md"}}),
              R"({"content":null,"exists":false})");
    EXPECT_THAT(call("read_project_file", Json{{"root", root_of("app")}}), HasSubstr("invalid args `path`"));

    EXPECT_EQ(pick(Json::array({root_of("app") + "/docs/privacy.md"}), "pick_project_file", Json{{"root", root_of("app")}}),
              "\"docs/privacy.md\"");
    // A copy, because the next pick() destroys the object that recorded it. front() is this
    // command's request, since pick() had just started a new record.
    const auto asked = picker_->scripted().picks().front();
    EXPECT_EQ(asked.start_folder, work_ / "app");
    ASSERT_EQ(asked.filters.size(), 1u);
    EXPECT_EQ(asked.filters[0].name, "Documents");
    EXPECT_EQ(pick(Json::array({root_of("other") + "/README.md"}), "pick_project_file", Json{{"root", root_of("app")}}),
              "failure: Choose a file inside the project folder");
    EXPECT_EQ(pick("closed", "pick_project_file", Json{{"root", root_of("app")}}),
              "failure: The file picker closed unexpectedly");
}

TEST_F(ProjectCommandsTest, ImportedPoliciesComeFromAnywhereButAreNotLinked) {
    EXPECT_EQ(pick(Json::array({root_of("other") + "/README.md"}), "import_policy_file"),
              R"({"fileName":"README.md","content":"# Other"})");
    EXPECT_EQ(pick(nullptr, "import_policy_file"), "null");
    EXPECT_EQ(pick(Json::array({"relative.md"}), "import_policy_file"),
              "failure: Selected file is not a local filesystem path");
    // Picking README.md for import gave no access to its folder: the same file is still refused
    // through a root.
    EXPECT_EQ(call("read_project_file", Json{{"root", root_of("other")}, {"path", "README.md"}}),
              "failure: Choose the app folder again on this computer");
}

TEST_F(ProjectCommandsTest, ManifestsOfALinkedFolder) {
    EXPECT_EQ(call("read_app_manifests", Json{{"root", root_of("app")}}), "failure: Choose the app folder again on this computer");
    link_folder(work_ / "app");
    EXPECT_EQ(call("read_app_manifests", Json{{"root", root_of("app")}}), R"([{"path":"package.json","content":"{}"}])");
    EXPECT_EQ(call("read_installer_configs", Json{{"root", root_of("app") + "/docs"}}), "[]");
}

TEST_F(ProjectCommandsTest, IconAppLinksAndSplashGoThroughTheGate) {
    write(work_ / "app/web/favicon.svg", "<svg/>");
    write(work_ / "app/app.json", R"({"expo": {}})");
    for (const char* command : {"find_project_icon", "scan_app_link_files", "scan_splash_setup"})
        EXPECT_EQ(call(command, Json{{"root", root_of("app")}}), "failure: Choose the app folder again on this computer");
    link_folder(work_ / "app");

    EXPECT_EQ(call("find_project_icon", Json{{"root", root_of("app")}}),
              Json("data:image/svg+xml;base64," + base::base64_encode("<svg/>")).dump());
    EXPECT_EQ(call("find_project_icon", Json{{"root", root_of("app") + "/README.md"}}), "null");
    EXPECT_EQ(call("scan_app_link_files", Json{{"root", root_of("app")}}),
              R"([{"path":"app.json","kind":"expo","content":"{\"expo\": {}}"}])");
    EXPECT_THAT(call("write_app_link_files", Json{{"root", root_of("app")}, {"files", {{{"path", "app.json"}}}}}),
                HasSubstr("invalid args `files` for command `write_app_link_files`: missing field `content`"));
    EXPECT_EQ(call("write_app_link_files",
                   Json{{"root", root_of("app")}, {"files", {{{"path", "app.json"}, {"content", R"({"expo": 1})"}}}}}),
              "null");
    EXPECT_EQ(read(work_ / "app/app.json"), R"({"expo": 1})");

    // A file entry may also be an array of its fields in order: path, text and a third that may be
    // null. The object form in the next test leaves the third out.
    EXPECT_EQ(call("write_splash_files",
                   Json{{"root", root_of("app")}, {"files", {Json::array({"assets/splash.json", "{}", nullptr})}}}),
              "null");
    EXPECT_EQ(read(work_ / "app/assets/splash.json"), "{}");
    EXPECT_THAT(call("write_splash_files", Json{{"root", root_of("app")}, {"files", {Json::array({"a.json"})}}}),
                HasSubstr("struct WriteFile"));
    EXPECT_EQ(call("find_splash_logo", Json{{"root", root_of("app")}, {"preferred", Json::array()}}), "null");
    EXPECT_EQ(Json::parse(call("scan_splash_setup", Json{{"root", root_of("app")}}))["appJson"][0]["path"], "app.json");
    EXPECT_EQ(call("run_flutter_splash", Json{{"root", root_of("app")}, {"appDir", "missing"}}),
              "failure: The Flutter app folder is missing");
}

TEST_F(ProjectCommandsTest, SplashFilesAreWrittenThenTheGeneratorRunsThroughTheLoginShell) {
    link_folder(work_ / "app");
    const char* home = std::getenv("HOME");
    const std::string saved = home ? home : "";
    ::setenv("HOME", (work_ / "home").c_str(), 1);
    // A login shell reads .profile from HOME, which puts home/bin first in PATH. That is how the
    // dart script written there is found, ahead of an installed one.
    write(work_ / "home/.profile", "PATH=\"" + (work_ / "home/bin").native() + ":$PATH\"\n");
    // Prints 30 lines, then succeeds only if the configuration file is in its working directory,
    // so one script serves both the failing and the passing run.
    write(work_ / "home/bin/dart", "#!/bin/sh\ni=1; while [ $i -le 30 ]; do echo \"step $i\"; i=$((i+1)); done\n"
                                   "[ -f flutter_native_splash.yaml ] || { echo 'no configuration' >&2; exit 1; }\n");
    fs::permissions(work_ / "home/bin/dart", fs::perms(0755));
    const Json run{{"root", root_of("app")}, {"appDir", ""}};
    const std::string failed = call("run_flutter_splash", run);
    EXPECT_EQ(call("write_splash_files",
                   Json{{"root", root_of("app")}, {"files", {{{"path", "flutter_native_splash.yaml"}, {"text", "x: 1"}}}}}),
              "null");
    const std::string done = call("run_flutter_splash", run);
    home ? ::setenv("HOME", saved.c_str(), 1) : ::unsetenv("HOME");
    std::string steps;
    // Answers carry the last 12 lines of output. The failing run prints 31, which leaves steps 20
    // to 30 and the error line; the passing run prints 30, which leaves steps 19 to 30. The final
    // step has no line break because the answer ends without one.
    for (int i = 20; i <= 30; ++i) steps += "step " + std::to_string(i) + (i < 30 ? "\n" : "");
    EXPECT_EQ(failed, "failure: " + steps + "\nno configuration");
    EXPECT_EQ(done, Json("step 19\n" + steps).dump());
}

TEST_F(ProjectCommandsTest, OptimizeImageTakesOnlyRawBodies) {
    EXPECT_EQ(call("optimize_image", Json::object()), "failure: Image optimization expects a raw image body");
    // Bytes that are not a picture give an empty body, not a failure.
    const auto answer = invoke_raw("optimize_image", platform::Bytes{'n', 'o', 't'});
    ASSERT_TRUE(answer.has_value());
    const auto* bytes = std::get_if<platform::Bytes>(&answer->value);
    ASSERT_NE(bytes, nullptr);
    EXPECT_TRUE(bytes->empty());
}

// Searches the files mapped into this process, as Linux lists them in /proc/self/maps. If the list
// cannot be opened, no line is read and the result is false.
bool libvips_mapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libvips") != std::string::npos) return true;
    return false;
}

// libvips is loaded with the image module on the first picture command, not at start.
TEST_F(ProjectCommandsTest, OptimizeImageLoadsThePictureLibraryOnFirstUse) {
    const char* source = std::getenv("TALVOY_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const auto png = base::read_file(fs::path(source) / "web/tests/references/studio3d/look-spotlight.png");
    ASSERT_TRUE(png.ok());
    // Another test in the same process may already have loaded the library, so its absence can be
    // checked only when this test runs alone.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1) {
        EXPECT_FALSE(libvips_mapped());
    }
    const auto answer = invoke_raw("optimize_image", platform::Bytes(png->begin(), png->end()));
    ASSERT_TRUE(answer.has_value());
    const auto* bytes = std::get_if<platform::Bytes>(&answer->value);
    ASSERT_NE(bytes, nullptr);
    const std::string webp(bytes->begin(), bytes->end());
    // A WebP file opens with 12 bytes: "RIFF", a 4-byte size, then "WEBP" at offset 8. The length
    // check also keeps substr(8, 4) from throwing on a shorter answer.
    ASSERT_GE(webp.size(), 12u);
    EXPECT_EQ(webp.substr(0, 4), "RIFF");
    EXPECT_EQ(webp.substr(8, 4), "WEBP");
    EXPECT_TRUE(libvips_mapped());
}

TEST_F(ProjectCommandsTest, BrokenLocksAnswerTheirMessages) {
    // Linked first, so that the last failure comes from the broken lock and not from a missing
    // link.
    link_folder(work_ / "app");
    auto state = shell_->states().get<NativeState>();
    // An exception that escapes the callback reaches the caller and leaves the state refused from
    // then on. The commands use this same object through the shell's states, so they answer its
    // message.
    EXPECT_THROW((void)state->approved_project_files.with("x", [](PathSet&) -> Result<void> { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(call("read_approved_project_files", Json{{"paths", Json::array()}}),
              "failure: Folder approval state is unavailable");
    EXPECT_EQ(pick(Json::array({root_of("app")}), "choose_project_folder"), "failure: Folder approval state is unavailable");

    auto roots = shell_->states().get<project::linked_roots::LinkedRoots>();
    EXPECT_THROW(roots->with_lock([](auto&) { throw std::runtime_error("x"); }), std::runtime_error);
    EXPECT_EQ(call("read_app_manifests", Json{{"root", root_of("app")}}), "failure: Folder list is unavailable");
}

}  // namespace
}  // namespace talvoy::app::testing
