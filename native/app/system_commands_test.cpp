// The window, system and export commands through the bridge of a running application.
#include <cstdlib>
#include <thread>

#include <gmock/gmock.h>

#include "app/test_support.h"
#include "base/encoding.h"
#include "base/testing.h"
#include "plugins/dialogs.h"

namespace talvoy::app {
namespace {

using namespace talvoy::app::testing;
using json::Json;
using ::testing::StartsWith;

// A shell that records button changes.
class ButtonsShell : public platform::FakeShell {
public:
    using FakeShell::FakeShell;
    // Kept in call order, as pairs of window name and visibility.
    std::vector<std::pair<std::string, bool>> buttons;

    Result<void> set_window_buttons_visible(const std::string& window, bool visible) override {
        buttons.emplace_back(window, visible);
        return {};
    }
};

// Dialogs that answer from a script the test replaces at will, or drop every call unanswered.
class TestDialogs : public plugins::Dialogs {
public:
    // When set, the callback is destroyed without ever being called, as if the dialog had
    // vanished; the waiting command must then still produce an answer.
    bool drop = false;

    // Each script is a new object, so the record of earlier requests goes away with the old one.
    void script(const Json& answers) { script_ = std::move(*plugins::ScriptedDialogs::from_json(answers)); }
    const plugins::ScriptedDialogs& scripted() const { return *script_; }

    void pick(const plugins::PickRequest& request, std::function<void(plugins::Picked)> done) override {
        if (!drop) script_->pick(request, std::move(done));
    }
    void message(const plugins::MessageRequest& request, std::function<void(bool)> done) override {
        if (!drop) script_->message(request, std::move(done));
    }

private:
    // Starting from an empty script keeps the pointer valid before a test supplies its own
    // answers.
    std::unique_ptr<plugins::ScriptedDialogs> script_ = std::move(*plugins::ScriptedDialogs::from_json(Json::object()));
};

class SystemCommandsTest : public AppTest {
protected:
    // The order counts: the shell and the dialogs must be in place before the application starts,
    // because start-up hands the dialogs to the services. The test keeps its own pointer to the
    // same object and can therefore still change the script while the application runs.
    void SetUp() override {
        AppTest::SetUp();
        shell_ = std::make_unique<ButtonsShell>(data_dir_);
        dialogs_ = picker_;
        ASSERT_EQ(run_app(), 0);
        exports_ = root_ / "exports";
        fs::create_directories(exports_);
    }
    // The cast holds because SetUp put a ButtonsShell there; a test that replaces the shell with
    // another kind must not call this.
    ButtonsShell& shell() { return static_cast<ButtonsShell&>(*shell_); }

    // Delivers a call and runs the main thread's posted work until it is answered.
    platform::Answer call(std::string name, platform::Payload payload = Json::object(), platform::Headers headers = {}) {
        return send(std::move(name), std::move(payload), std::move(headers));
    }
    // Successful answers come back as JSON text, so a string keeps its quotes. That is why the
    // tests compare with Json(...).dump() and why a failure, marked by its prefix, cannot be
    // mistaken for a string result.
    static std::string text_of(const platform::Answer& answer) {
        if (const auto* failure = std::get_if<Failure>(&answer.value)) return "failure: " + failure->message;
        return json::compact(std::get<Json>(answer.value));
    }
    static platform::Bytes bytes(std::string_view text) { return platform::Bytes(text.begin(), text.end()); }
    // The values travel as base64, so a name may hold characters that a header could not carry.
    // Leaving out the folder differs from sending one: the header is then absent, and the command
    // uses the remembered folder.
    static platform::Headers export_headers(const std::string& name, std::optional<std::string> folder = {}) {
        platform::Headers headers{{"x-export-name", base::base64_encode(name)}};
        if (folder) headers.set("x-export-folder", base::base64_encode(*folder));
        return headers;
    }
    std::string choose(const std::string& folder) {
        // The outer list holds one entry per expected pick, the inner one the paths chosen in it.
        picker_->script(Json{{"pick", Json::array({Json::array({folder})})}});
        return text_of(call("choose_export_folder"));
    }

    fs::path exports_;
    std::shared_ptr<TestDialogs> picker_ = std::make_shared<TestDialogs>();
};

// Naming a folder in a header does not grant access to it: the same path is refused before the
// user has picked it and accepted afterwards.
TEST_F(SystemCommandsTest, ExportsGoOnlyIntoAFolderChosenInThisRun) {
    EXPECT_EQ(text_of(call("write_export_file", Json::object())), "failure: Export expects a raw image body");
    EXPECT_EQ(text_of(call("write_export_file", bytes("png"), export_headers("a.png"))),
              "failure: No export folder has been chosen");
    EXPECT_EQ(text_of(call("write_export_file", bytes("png"), export_headers("a.png", exports_.string()))),
              "failure: Choose the export folder again");

    EXPECT_EQ(choose(exports_.string()), Json(exports_.string()).dump());
    EXPECT_EQ(text_of(call("write_export_file", bytes("one"), export_headers("a.png"))),
              Json((exports_ / "a.png").string()).dump());
    // The name is taken by the first export, so a number goes in before the extension and the
    // first file keeps its content, as the two reads below confirm.
    EXPECT_EQ(text_of(call("write_export_file", bytes("two"), export_headers("a.png", exports_.string()))),
              Json((exports_ / "a (2).png").string()).dump());
    EXPECT_EQ(read(exports_ / "a.png"), "one");
    EXPECT_EQ(read(exports_ / "a (2).png"), "two");
    // A name that climbs out of the chosen folder is refused, even though a folder has been chosen
    // by now.
    EXPECT_EQ(text_of(call("write_export_file", bytes("x"), export_headers("../a.png"))),
              "failure: Export file name is not allowed");
}

TEST_F(SystemCommandsTest, FolderPickerOutcomes) {
    EXPECT_EQ(choose(exports_.string()), Json(exports_.string()).dump());
    ASSERT_EQ(picker_->scripted().picks().size(), 1u);
    // Copied, not referenced: the next script replaces the object that owns the recorded request.
    const plugins::PickRequest asked = picker_->scripted().picks().front();
    EXPECT_TRUE(asked.folder);
    EXPECT_FALSE(asked.multiple);
    EXPECT_EQ(asked.title, "");
    EXPECT_EQ(asked.start_folder, std::nullopt);

    // A null entry stands for a picker closed without a choice, which the command answers with
    // null and not with a failure.
    picker_->script(Json{{"pick", {nullptr}}});
    EXPECT_EQ(text_of(call("choose_export_folder")), "null");
    EXPECT_EQ(choose("sftp://host/folder"), "failure: Selected folder is not a local filesystem path");
    // The callback is now lost, so the command has to notice by itself that no choice will come.
    picker_->drop = true;
    EXPECT_EQ(text_of(call("choose_export_folder")), "failure: The folder picker closed unexpectedly");

    // None of these changed the remembered folder.
    EXPECT_EQ(text_of(call("write_export_file", bytes("x"), export_headers("kept.txt"))),
              Json((exports_ / "kept.txt").string()).dump());
}

class WithoutDialogsTest : public SystemCommandsTest {
protected:
    // Runs before SetUp, which copies this pointer into the options, so the application starts
    // with no dialogs at all. The choose helper would dereference it, so the test calls the
    // command directly.
    WithoutDialogsTest() { picker_ = nullptr; }
};

TEST_F(WithoutDialogsTest, FolderPickerIsNotAvailable) {
    EXPECT_EQ(text_of(call("choose_export_folder")), "failure: The folder picker is not available");
}

TEST_F(SystemCommandsTest, DownloadsExportFolderBecomesTheRememberedFolder) {
    const fs::path home = root_ / "home";
    fs::create_directories(home / "Downloads");
    std::string made, refused, written, missing;
    {
        // The answers are gathered inside this scope and compared after it, when the real
        // environment is back.
        base::testing::ScopedEnv env;
        // The configuration folder does not exist, so no user setting can redirect Downloads away
        // from the one under this home.
        env.set("HOME", home.string()).set("XDG_CONFIG_HOME", (root_ / "no-config").string());
        made = text_of(call("use_downloads_export_folder", Json{{"parts", {"My App", "Media"}}}));
        // A refused request must leave the remembered folder alone: the write that follows still
        // lands in the Media folder of the first request.
        refused = text_of(call("use_downloads_export_folder", Json{{"parts", {".."}}}));
        written = text_of(call("write_export_file", bytes("x"), export_headers("clip.mp4")));
        fs::remove_all(home / "Downloads");
        // The empty list of parts rules out a complaint about names; only the absent Downloads
        // folder is left to fail, and it is not created on demand.
        missing = text_of(call("use_downloads_export_folder", Json{{"parts", Json::array()}}));
    }

    const fs::path media = home / "Downloads" / "Talvoy" / "My App" / "Media";
    EXPECT_EQ(made, Json(media.string()).dump());
    EXPECT_EQ(refused, "failure: Export folder name is not allowed");
    EXPECT_EQ(written, Json((media / "clip.mp4").string()).dump());
    EXPECT_EQ(missing, "failure: Could not find the Downloads folder");
}

TEST_F(SystemCommandsTest, WindowButtonsChangeOnTheMainThreadAfterTheAnswer) {
    // Invoked directly, because the call helper would also run the posted work and hide that the
    // answer comes first.
    const int id = shell_->invoke("set_traffic_lights_visible", Json{{"visible", false}});
    ASSERT_TRUE(shell_->answer(id).has_value());
    EXPECT_TRUE(shell().buttons.empty());  // posted, not yet run
    shell_->drain_main();
    EXPECT_EQ(call("set_traffic_lights_visible", Json{{"visible", true}}).ok(), true);
    EXPECT_EQ(shell().buttons, (std::vector<std::pair<std::string, bool>>{{"main", false}, {"main", true}}));

    // The version differs between machines, so only the opening quote of a JSON string is checked;
    // a failure would start with its prefix instead.
    EXPECT_THAT(text_of(call("os_version")), StartsWith("\""));
}

}  // namespace
}  // namespace talvoy::app
