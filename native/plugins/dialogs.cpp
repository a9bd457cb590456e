/*
 * Carries dialog requests from the page or from native commands to a Dialogs object and brings the
 * answers back. A page call is checked, handed to the dialog and answered later through a shared
 * responder, without waiting. A native command instead posts its request to the main thread and
 * blocks its own worker thread until the answer comes. In both ways a cancelled picker is an
 * ordinary empty answer, not a failure. The scripted double replaces the real dialogs when the
 * environment asks for it, and one mutex guards its answer queues and its record of requests.
 */
#include "plugins/dialogs.h"

#include <cstdlib>

#include "base/files.h"
#include "platform/main_thread.h"
#include "plugins/call_args.h"

namespace talvoy::plugins {
namespace {

// A missing or null key gives an empty optional, so each caller chooses its own default; a value
// of another type fails with the key's name.
Result<std::optional<std::string>> text_arg(const json::Json& args, const char* key, std::string_view command) {
    const json::Json* value = member(args, key);
    if (value == nullptr) return std::optional<std::string>();
    if (!value->is_string()) return fail(invalid_args(command, key, "expected a string"));
    return std::optional<std::string>(value->get<std::string>());
}

Result<bool> flag_arg(const json::Json& args, const char* key, std::string_view command) {
    const json::Json* value = member(args, key);
    if (value == nullptr) return false;
    if (!value->is_boolean()) return fail(invalid_args(command, key, "expected a boolean"));
    return value->get<bool>();
}

}  // namespace

Result<Picked> await_pick(Dialogs& dialogs, const PostToMain& post, PickRequest request,
                          const std::string& closed_message) {
    // The request moves into the task because the task runs on another thread, while `dialogs` is
    // only referenced and must outlive it.
    return platform::await_main_thread<Picked>(
        post, closed_message, [&dialogs, request = std::move(request)](std::function<void(Result<Picked>)> done) {
            // The wrapper owns `done`, so a dialog that drops its callback drops `done` too, and
            // the wait ends with `closed_message`. A cancel does call it, with an empty Picked
            // inside a successful result.
            dialogs.pick(request, [done = std::move(done)](Picked picked) { done(std::move(picked)); });
        });
}

Result<bool> await_message(Dialogs& dialogs, const PostToMain& post, MessageRequest request,
                           const std::string& closed_message) {
    return platform::await_main_thread<bool>(
        post, closed_message, [&dialogs, request = std::move(request)](std::function<void(Result<bool>)> done) {
            // Declining is a successful result holding false; only a dropped callback becomes a
            // failure.
            dialogs.message(request, [done = std::move(done)](bool confirmed) { done(confirmed); });
        });
}

Result<PickRequest> pick_request_from_page(const json::Json& args) {
    constexpr std::string_view command = "plugin:dialog|open";
    PickRequest request;
    TALVOY_TRY(const auto title, text_arg(args, "title", command));
    request.title = title.value_or("");
    TALVOY_TRY(request.folder, flag_arg(args, "directory", command));
    TALVOY_TRY(request.multiple, flag_arg(args, "multiple", command));
    TALVOY_TRY(const auto start, text_arg(args, "defaultPath", command));
    if (start) request.start_folder = *start;
    // Without filters the list stays empty. One malformed filter fails the whole request, so a
    // dialog does not open with part of the filters.
    if (const json::Json* filters = member(args, "filters")) {
        if (!filters->is_array()) return fail(invalid_args(command, "filters", "expected a list"));
        for (const auto& entry : *filters) {
            FileFilter filter;
            // An entry that is not an object passes here with an empty name, since `member` finds
            // nothing in it, and is then refused for lacking extensions.
            TALVOY_TRY(const auto name, text_arg(entry, "name", command));
            filter.name = name.value_or("");
            const json::Json* extensions = member(entry, "extensions");
            if (extensions == nullptr || !extensions->is_array())
                return fail(invalid_args(command, "filters", "every filter needs a list of extensions"));
            for (const auto& extension : *extensions) {
                if (!extension.is_string())
                    return fail(invalid_args(command, "filters", "an extension is not a string"));
                filter.extensions.push_back(extension.get<std::string>());
            }
            request.filters.push_back(std::move(filter));
        }
    }
    return request;
}

// A cancel and an empty choice both become null. Without `multiple` only the first path is given,
// so a choice of /tmp/a.ipa and /tmp/b.ipa yields "/tmp/a.ipa"; with it even a single path stays a
// list.
json::Json picked_for_page(const Picked& picked, bool multiple) {
    if (!picked || picked->empty()) return nullptr;
    if (!multiple) return picked->front().string();
    json::Json list = json::Json::array();
    for (const auto& path : *picked) list.push_back(path.string());
    return list;
}

Result<MessageRequest> message_request_from_page(const json::Json& args) {
    constexpr std::string_view command = "plugin:dialog|message";
    MessageRequest request;
    TALVOY_TRY(const auto message, text_arg(args, "message", command));
    if (!message) return fail(missing_arg(command, "message"));
    request.message = *message;
    TALVOY_TRY(const auto title, text_arg(args, "title", command));
    request.title = title.value_or("");
    TALVOY_TRY(const auto kind, text_arg(args, "kind", command));
    // An empty optional equals no string, so an absent kind, like an unknown one, keeps the
    // default Info.
    if (kind == "warning") request.kind = MessageRequest::Kind::Warning;
    else if (kind == "error") request.kind = MessageRequest::Kind::Error;
    TALVOY_TRY(const auto buttons, text_arg(args, "buttons", command));
    TALVOY_TRY(const auto ok, text_arg(args, "okLabel", command));
    TALVOY_TRY(const auto cancel, text_arg(args, "cancelLabel", command));
    const bool yes_no = buttons == "YesNo";
    // A label of the caller's own wins over the button set: "YesNo" with okLabel "Delete" gives
    // "Delete" and "No". A cancelLabel adds the second button even when `buttons` is absent.
    request.ok_label = ok.value_or(yes_no ? "Yes" : "OK");
    if (cancel) request.cancel_label = *cancel;
    else if (yes_no) request.cancel_label = "No";
    else if (buttons == "OkCancel") request.cancel_label = "Cancel";
    return request;
}

bool answer_dialog_call(Dialogs& dialogs, std::string_view op, const json::Json& args,
                        platform::Responder& responder) {
    // Foreign operations are turned away before the responder is moved from, so the caller can
    // still answer with it.
    if (op != "message" && op != "open") return false;
    // The dialog may answer after this function has returned, so the callback must keep the
    // responder alive. std::function also needs a copyable callback, and copies of the pointer
    // share one responder.
    auto shared = std::make_shared<platform::Responder>(std::move(responder));
    if (op == "message") {
        auto request = message_request_from_page(args);
        if (!request.ok()) {
            shared->respond(platform::Answer::failure(request.error()));
            return true;
        }
        dialogs.message(*request, [shared](bool ok) { shared->respond(platform::Answer::json(ok)); });
        return true;
    }
    auto request = pick_request_from_page(args);
    if (!request.ok()) {
        shared->respond(platform::Answer::failure(request.error()));
        return true;
    }
    // `multiple` is copied into the callback because `request` is a local that may be gone when
    // the user answers.
    dialogs.pick(*request, [shared, multiple = request->multiple](Picked picked) {
        shared->respond(platform::Answer::json(picked_for_page(picked, multiple)));
    });
    return true;
}

// The first entry of a wrong type fails the whole script. A missing "pick" or "message" list is
// allowed and acts like a used-up one.
Result<std::unique_ptr<ScriptedDialogs>> ScriptedDialogs::from_json(const json::Json& script) {
    const auto bad = [] { return fail("The scripted dialog answers are not in the expected form."); };
    if (!script.is_object()) return bad();
    auto dialogs = std::make_unique<ScriptedDialogs>();
    if (const json::Json* picks = member(script, "pick")) {
        if (!picks->is_array()) return bad();
        for (const auto& answer : *picks) {
            if (answer.is_null()) {
                // Two optionals are nested here: the outer one holds a value, so the callback
                // runs, and the inner one is empty, which means cancelled.
                dialogs->pick_answers_.emplace_back(Picked());
                continue;
            }
            if (answer == "closed") {
                // Here the outer optional itself is empty, so `pick` will not call its callback.
                dialogs->pick_answers_.emplace_back(std::nullopt);
                continue;
            }
            if (!answer.is_array()) return bad();
            std::vector<std::filesystem::path> paths;
            for (const auto& path : answer) {
                if (!path.is_string()) return bad();
                paths.emplace_back(path.get<std::string>());
            }
            dialogs->pick_answers_.emplace_back(std::move(paths));
        }
    }
    if (const json::Json* messages = member(script, "message")) {
        if (!messages->is_array()) return bad();
        for (const auto& answer : *messages) {
            if (!answer.is_boolean()) return bad();
            dialogs->message_answers_.push_back(answer.get<bool>());
        }
    }
    return dialogs;
}

Result<std::unique_ptr<ScriptedDialogs>> ScriptedDialogs::from_file(const std::filesystem::path& file) {
    TALVOY_TRY(const auto text, base::read_file(file));
    auto script = json::parse(text);
    if (!script.ok()) return fail("The scripted dialog answers are not valid JSON: " + script.error());
    return from_json(*script);
}

void ScriptedDialogs::pick(const PickRequest& request, std::function<void(Picked)> done) {
    // This starting value is a cancel, which stands when the script has no answers left.
    std::optional<Picked> answer = Picked();
    {
        // The lock covers only the record and the queue. The callback runs after it is released,
        // so it may call back into this object without deadlocking on the mutex.
        std::lock_guard lock(mutex_);
        picks_.push_back(request);
        if (!pick_answers_.empty()) {
            answer = std::move(pick_answers_.front());
            pick_answers_.pop_front();
        }
    }
    if (answer) done(std::move(*answer));  // "closed": the dialog goes away without answering
}

void ScriptedDialogs::message(const MessageRequest& request, std::function<void(bool)> done) {
    bool answer = false;
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(request);
        if (!message_answers_.empty()) {
            answer = message_answers_.front();
            message_answers_.pop_front();
        }
    }
    done(answer);
}

std::vector<PickRequest> ScriptedDialogs::picks() const {
    // The copy is made while the lock is held, so the caller's list does not change with later
    // requests.
    std::lock_guard lock(mutex_);
    return picks_;
}

std::vector<MessageRequest> ScriptedDialogs::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

Result<std::unique_ptr<Dialogs>> make_dialogs(const std::function<std::unique_ptr<Dialogs>()>& system) {
    const char* script = std::getenv("TALVOY_TEST_DIALOGS");
    // An empty variable counts as unset. Once a script is named, a failure to load it is returned
    // instead of falling back to `system`, so a test run does not open real dialogs by accident.
    if (script == nullptr || *script == '\0') return system();
    TALVOY_TRY(auto scripted, ScriptedDialogs::from_file(script));
    return std::unique_ptr<Dialogs>(std::move(scripted));
}

}  // namespace talvoy::plugins
