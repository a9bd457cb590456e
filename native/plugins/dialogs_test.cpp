/*
 * Exercises the dialog helpers with scripted answers and with a double that never answers. The
 * await tests run a real second thread as the main thread: the test thread posts the request and
 * blocks, the second thread opens the dialog, and its answer wakes the test. The tests of page
 * arguments and page calls need no such thread, because parsing is direct and the scripted double
 * answers before its call returns. The last test writes script files and points the environment
 * variable at them.
 */
#include "plugins/dialogs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <thread>

namespace talvoy::plugins {
namespace {

// A main thread of its own that runs posted tasks in order.
class MainThread {
public:
    MainThread() : thread_([this] { loop(); }) {}
    ~MainThread() {
        // An empty function is the stop signal. It is queued behind the tasks already posted, so
        // those still run before the join returns.
        post(nullptr);
        thread_.join();
    }
    void post(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        wake_.notify_one();
    }
    PostToMain poster() {
        // The returned function holds a bare pointer to this object and must not be used after it
        // is destroyed.
        return [this](std::function<void()> task) { post(std::move(task)); };
    }

private:
    void loop() {
        for (;;) {
            std::unique_lock lock(mutex_);
            // The predicate covers a task posted before the wait began as well as a wake-up
            // without a task.
            wake_.wait(lock, [&] { return !tasks_.empty(); });
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            // The task runs unlocked, so it can post further tasks itself and other threads can
            // post meanwhile.
            lock.unlock();
            if (!task) return;
            task();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    // Declared last so that the mutex, the condition variable and the queue exist before the loop
    // starts using them.
    std::thread thread_;
};

// A dialog that closes without answering.
class VanishingDialogs final : public Dialogs {
public:
    // The callback is a by-value parameter, destroyed uncalled when the call ends; that is what
    // makes the waiting side fail.
    void pick(const PickRequest&, std::function<void(Picked)>) override {}
    void message(const MessageRequest&, std::function<void(bool)>) override {}
};

TEST(Dialogs, ScriptedAnswersArriveThroughTheMainThread) {
    auto scripted = ScriptedDialogs::from_json(json::Json::parse(
        R"({"pick": [["/tmp/a.ipa", "/tmp/b.ipa"], null], "message": [true, false]})"));
    ASSERT_TRUE(scripted.ok()) << scripted.error();
    MainThread main;
    auto& dialogs = **scripted;

    PickRequest request;
    request.title = "Choose a build";
    request.multiple = true;
    request.filters = {{"iOS app", {"ipa"}}};
    const auto first = await_pick(dialogs, main.poster(), request, "closed");
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(first->has_value());
    // One answer is rendered both ways: as the full list, and as its first path alone.
    EXPECT_EQ(picked_for_page(*first, true), json::Json({"/tmp/a.ipa", "/tmp/b.ipa"}));
    EXPECT_EQ(picked_for_page(*first, false), "/tmp/a.ipa");
    const auto cancelled = await_pick(dialogs, main.poster(), request, "closed");
    ASSERT_TRUE(cancelled.ok());
    EXPECT_FALSE(cancelled->has_value());
    EXPECT_TRUE(picked_for_page(*cancelled, false).is_null());
    EXPECT_FALSE(await_pick(dialogs, main.poster(), request, "closed")->has_value());  // used up: cancel

    // The fields follow the declaration order of MessageRequest, so "Quit" is the OK label and
    // "Stay" the second button.
    MessageRequest question{"Unsaved changes", "Quit anyway?", MessageRequest::Kind::Warning, "Quit", "Stay"};
    EXPECT_TRUE(*await_message(dialogs, main.poster(), question, "closed"));
    EXPECT_FALSE(*await_message(dialogs, main.poster(), question, "closed"));
    // The script has only two message answers, so the third question gets the default, false.
    EXPECT_FALSE(*await_message(dialogs, main.poster(), question, "closed"));

    // The call past the end of the script is recorded too, hence three requests for two scripted
    // answers.
    ASSERT_EQ(dialogs.picks().size(), 3u);
    EXPECT_EQ(dialogs.picks()[0].title, "Choose a build");
    EXPECT_EQ(dialogs.picks()[0].filters[0].extensions, std::vector<std::string>{"ipa"});
    ASSERT_EQ(dialogs.messages().size(), 3u);
    EXPECT_EQ(dialogs.messages()[0].cancel_label, "Stay");
}

TEST(Dialogs, ADialogThatClosesWithoutAnswerFails) {
    VanishingDialogs dialogs;
    MainThread main;
    // The result carries the caller's own sentence, which shows that the failure comes from the
    // dropped callback and not from a cancel.
    EXPECT_EQ(await_pick(dialogs, main.poster(), {}, "The folder picker closed unexpectedly").error(),
              "The folder picker closed unexpectedly");
    EXPECT_EQ(await_message(dialogs, main.poster(), {}, "gone").error(), "gone");
}

TEST(Dialogs, AScriptedPickerCanCloseWithoutAnswer) {
    auto scripted = ScriptedDialogs::from_json(json::Json::parse(R"({"pick": ["closed", ["smb://host/share"]]})"));
    ASSERT_TRUE(scripted.ok()) << scripted.error();
    MainThread main;
    EXPECT_EQ(await_pick(**scripted, main.poster(), {}, "gone").error(), "gone");
    // "closed" uses up one entry of the script, so this call gets the share address that follows
    // it.
    const auto remote = await_pick(**scripted, main.poster(), {}, "gone");
    ASSERT_TRUE(remote.ok() && remote->has_value());
    EXPECT_FALSE((**remote)[0].is_absolute());  // commands refuse it as not a local path
}

TEST(Dialogs, ReadsThePagesArguments) {
    auto pick = pick_request_from_page(json::Json::parse(
        R"({"directory": true, "multiple": false, "title": "Export to", "defaultPath": "/home/me",
            "filters": [{"name": "Images", "extensions": ["png", "webp"]}]})"));
    ASSERT_TRUE(pick.ok()) << pick.error();
    EXPECT_TRUE(pick->folder);
    EXPECT_EQ(pick->title, "Export to");
    EXPECT_EQ(pick->start_folder, std::filesystem::path("/home/me"));
    EXPECT_EQ(pick->filters[0].extensions, (std::vector<std::string>{"png", "webp"}));
    // Every picker argument is optional, so an empty object is a valid request.
    EXPECT_TRUE(pick_request_from_page(json::Json::object()).ok());
    EXPECT_EQ(pick_request_from_page({{"multiple", "yes"}}).error(),
              "invalid args `multiple` for command `plugin:dialog|open`: expected a boolean");
    // A filter may lack a name but not its list of extensions.
    EXPECT_FALSE(pick_request_from_page({{"filters", {{{"name", "x"}}}}}).ok());

    // The rows cover the default labels, both button sets, and labels given without any `buttons`
    // value.
    const struct {
        json::Json args;
        std::string ok;
        std::optional<std::string> cancel;
    } messages[] = {
        {{{"message", "Saved"}}, "OK", std::nullopt},
        {{{"message", "Delete?"}, {"buttons", "YesNo"}}, "Yes", "No"},
        {{{"message", "Leave?"}, {"buttons", "OkCancel"}}, "OK", "Cancel"},
        {{{"message", "Quit?"}, {"okLabel", "Quit"}, {"cancelLabel", "Stay"}}, "Quit", "Stay"},
    };
    for (const auto& m : messages) {
        const auto request = message_request_from_page(m.args);
        ASSERT_TRUE(request.ok()) << request.error();
        EXPECT_EQ(request->ok_label, m.ok);
        EXPECT_EQ(request->cancel_label, m.cancel);
    }
    // The whole missing-key sentence stands as the reason inside the general one, so the command
    // appears twice.
    EXPECT_EQ(message_request_from_page(json::Json::object()).error(),
              "invalid args `message` for command `plugin:dialog|message`: command plugin:dialog|message missing "
              "required key message");
}

TEST(Dialogs, AnswersThePagesCalls) {
    auto scripted = ScriptedDialogs::from_json(
        json::Json::parse(R"({"pick": [["/tmp/a.aab", "/tmp/b.aab"], ["/srv"]], "message": [true]})"));
    ASSERT_TRUE(scripted.ok());
    // The scripted double answers during the call, so `answer` is already filled when it is read.
    // If nothing had answered, a made-up failure is returned, and the comparison fails instead of
    // reading an empty optional.
    const auto call = [&](std::string_view op, const json::Json& args) {
        std::optional<platform::Answer> answer;
        platform::Responder responder([&](platform::Answer a) { answer = std::move(a); });
        EXPECT_TRUE(answer_dialog_call(**scripted, op, args, responder));
        return answer ? answer->value : decltype(answer->value)(Failure{"no answer"});
    };
    using Value = decltype(call("", {}));
    EXPECT_EQ(call("open", {{"multiple", true}}), Value(json::Json({"/tmp/a.aab", "/tmp/b.aab"})));
    // Without "multiple" the one chosen folder comes back as a plain string, not as a list.
    EXPECT_EQ(call("open", {{"directory", true}}), Value(json::Json("/srv")));
    EXPECT_EQ(call("open", json::Json::object()), Value(json::Json(nullptr)));  // used up: cancelled
    EXPECT_EQ(call("message", {{"message", "Sure?"}, {"buttons", "YesNo"}}), Value(json::Json(true)));
    EXPECT_EQ(call("message", {{"message", "Sure?"}}), Value(json::Json(false)));
    // The request is refused while its arguments are read, so no dialog is asked.
    EXPECT_TRUE(std::holds_alternative<Failure>(call("message", json::Json::object())));
    // An empty responder is enough here, because an unknown operation returns before the responder
    // is used.
    platform::Responder unused;
    EXPECT_FALSE(answer_dialog_call(**scripted, "save", {}, unused));
}

TEST(Dialogs, TestSettingSelectsTheScript) {
    // The process id keeps test runs at the same time from sharing one file.
    const auto file = std::filesystem::temp_directory_path() / ("talvoy-dialogs-" + std::to_string(::getpid()));
    // The temporary stream closes at the end of the statement, so the text is on file before
    // make_dialogs reads it.
    std::ofstream(file) << R"({"pick": [["/srv/exports"]]})";
    ::setenv("TALVOY_TEST_DIALOGS", file.c_str(), 1);
    bool system_made = false;
    auto dialogs = make_dialogs([&] {
        system_made = true;
        return std::unique_ptr<Dialogs>(std::make_unique<VanishingDialogs>());
    });
    ASSERT_TRUE(dialogs.ok()) << dialogs.error();
    EXPECT_FALSE(system_made);
    EXPECT_NE(dynamic_cast<ScriptedDialogs*>(dialogs->get()), nullptr);

    std::ofstream(file) << "{not json";
    // No system factory is needed while the variable is set; calling an empty std::function would
    // throw.
    EXPECT_TRUE(make_dialogs(nullptr).error().starts_with("The scripted dialog answers are not valid JSON"));
    // This is valid JSON, but a number is neither null, "closed" nor a list of paths.
    std::ofstream(file) << R"({"pick": [42]})";
    EXPECT_EQ(make_dialogs(nullptr).error(), "The scripted dialog answers are not in the expected form.");
    ::unsetenv("TALVOY_TEST_DIALOGS");
    std::filesystem::remove(file);

    // With the variable removed, the factory is used again.
    EXPECT_TRUE(make_dialogs([] { return std::unique_ptr<Dialogs>(std::make_unique<VanishingDialogs>()); }).ok());
}

}  // namespace
}  // namespace talvoy::plugins
