// Native dialogs: message boxes with two buttons of the caller's wording, and file and folder
// pickers with filters and a starting folder. The page reaches them through
// "plugin:dialog|message" and "plugin:dialog|open"; native commands await them through a
// one-shot answer from a worker thread, never blocking the main thread. Tests select a
// scripted double with TALVOY_TEST_DIALOGS=<json file>.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "platform/main_thread.h"
#include "platform/shell.h"

namespace talvoy::plugins {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot: "ipa", "aab"
};

struct PickRequest {
    std::string title;  // empty: the dialog's default
    bool folder = false;
    bool multiple = false;
    std::optional<std::filesystem::path> start_folder;
    std::vector<FileFilter> filters;
};

// The chosen paths, or nothing when the user cancelled.
using Picked = std::optional<std::vector<std::filesystem::path>>;

struct MessageRequest {
    enum class Kind { Info, Warning, Error };
    std::string title;
    std::string message;
    Kind kind = Kind::Info;
    std::string ok_label = "OK";
    std::optional<std::string> cancel_label;  // a second button when given
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Main thread only. `done` is called at most once, on the main thread; a dialog that goes
    // away without an answer drops it uncalled.
    virtual void pick(const PickRequest& request, std::function<void(Picked)> done) = 0;
    // `done` gets true for the OK button, false for the other one or a closed dialog.
    virtual void message(const MessageRequest& request, std::function<void(bool)> done) = 0;
};

using platform::PostToMain;

// Opens the picker on the main thread and waits for its answer on the calling thread (a worker,
// never the main thread). Fails with `closed_message` when the dialog ends without answering.
Result<Picked> await_pick(Dialogs& dialogs, const PostToMain& post, PickRequest request,
                          const std::string& closed_message);
Result<bool> await_message(Dialogs& dialogs, const PostToMain& post, MessageRequest request,
                           const std::string& closed_message);

// The page's arguments of "plugin:dialog|open" and "plugin:dialog|message", and the answers.
Result<PickRequest> pick_request_from_page(const json::Json& args);
json::Json picked_for_page(const Picked& picked, bool multiple);  // null, a path, or a list
Result<MessageRequest> message_request_from_page(const json::Json& args);

// Answers "plugin:dialog|message" (true when confirmed) and "plugin:dialog|open" (null, a path or
// a list of paths) with `dialogs`, on the main thread; false for any other `op`.
bool answer_dialog_call(Dialogs& dialogs, std::string_view op, const json::Json& args,
                        platform::Responder& responder);

// Answers from a script instead of a person:
//   {"pick": [["/tmp/a.ipa"], null, "closed", ["smb://host/share"], ...], "message": [true, false, ...]}
// Each call takes the next answer of its kind; null or a used-up list cancels, "closed" lets the
// picker go away without an answer, and an entry that is not an absolute path stands for a
// choice that is not a local file (a network location). Every request is kept for the test to
// look at.
class ScriptedDialogs final : public Dialogs {
public:
    static Result<std::unique_ptr<ScriptedDialogs>> from_json(const json::Json& script);
    static Result<std::unique_ptr<ScriptedDialogs>> from_file(const std::filesystem::path& file);

    void pick(const PickRequest& request, std::function<void(Picked)> done) override;
    void message(const MessageRequest& request, std::function<void(bool)> done) override;

    std::vector<PickRequest> picks() const;
    std::vector<MessageRequest> messages() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::optional<Picked>> pick_answers_;  // nothing: closed without an answer
    std::deque<bool> message_answers_;
    std::vector<PickRequest> picks_;
    std::vector<MessageRequest> messages_;
};

// The dialogs of this process: the scripted double when TALVOY_TEST_DIALOGS names a file
// (failing when it cannot be read), else what `system` makes.
Result<std::unique_ptr<Dialogs>> make_dialogs(const std::function<std::unique_ptr<Dialogs>()>& system);

}  // namespace talvoy::plugins
