/*
 * Plays a shell's life on the calling thread: build() stores the context and spec, run() raises
 * Ready, lists the configured windows, runs setup and the test's while_running hook, then drains
 * posted work. Events pass through the handler given to run(), command calls through the spec's
 * invoke hook, and outcomes land in records a test reads back. One mutex guards the posted tasks,
 * answers, emitted events and log, so other threads may post and answer. The window list, exit
 * code and handlers are touched without it and belong to the main thread.
 */
#include "platform/fake_shell.h"

namespace talvoy::platform {

FakeShell::FakeShell(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {
    MenuItem app_menu{MenuItem::Kind::Submenu, "", "Talvoy", "", true, {}};
    app_menu.items = {
        {MenuItem::Kind::Predefined, "about", "About Talvoy", "", true, {}},
        {MenuItem::Kind::Separator, "", "", "", true, {}},
        {MenuItem::Kind::Predefined, "hide", "Hide Talvoy", "CmdOrCtrl+H", true, {}},
        {MenuItem::Kind::Predefined, "quit", "Quit Talvoy", "CmdOrCtrl+Q", true, {}},
    };
    MenuItem edit{MenuItem::Kind::Submenu, "", "Edit", "", true, {}};
    edit.items = {{MenuItem::Kind::Predefined, "copy", "Copy", "CmdOrCtrl+C", true, {}},
                  {MenuItem::Kind::Predefined, "paste", "Paste", "CmdOrCtrl+V", true, {}}};
    platform_menu.entries = {app_menu, edit};
}

Result<void> FakeShell::build(const config::AppContext& context, AppSpec spec) {
    // Failing before anything is stored leaves built_ false after a first failed build, so a later
    // run() is refused too.
    if (fail_build) return fail(*fail_build);
    context_ = context;
    spec_ = std::move(spec);
    built_ = true;
    add_log("build");
    return {};
}

Result<int> FakeShell::run(RunEventHandler on_event) {
    // This check also protects the dereference of context_ below, which only build() fills.
    if (!built_) return fail("the application is not built");
    on_event_ = std::move(on_event);
    RunEvent ready{RunEvent::Kind::Ready, std::nullopt};
    // Called without an empty check, unlike the later events, so run() needs a callable handler.
    on_event_(*this, ready);
    add_log("ready");
    // The window failure comes after Ready, so the handler has seen that event and the log holds
    // "ready" even though run() fails.
    if (fail_window) return fail(*fail_window);
    for (const auto& window : context_->config.windows) {
        windows_.push_back(window.label);
        add_log("window " + window.label);
    }
    if (spec_.setup) {
        add_log("setup");
        TALVOY_CHECK(spec_.setup(*this));
    }
    if (while_running) while_running(*this);
    drain_main();
    // An exit request does not cut the run short: the hook finishes and the queue is drained
    // first. Without an accepted exit the result is 0.
    return exit_code_.value_or(0);
}

// The handler can veto this exit as well; the outcome is dropped here.
void FakeShell::exit(int code) { request_exit(code); }

// Only queues the task, even when called on the main thread; it runs at the next drain_main().
void FakeShell::post_to_main(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(task));
}

Result<Menu> FakeShell::default_menu() { return platform_menu; }

Result<void> FakeShell::set_menu(Menu menu) {
    if (fail_menu) return fail(*fail_menu);
    menu_ = std::move(menu);
    return {};
}

void FakeShell::on_menu_event(MenuEventHandler handler) { on_menu_ = std::move(handler); }

std::vector<std::string> FakeShell::webview_windows() { return windows_; }

Result<void> FakeShell::unminimize(const std::string& window) {
    add_log("unminimize " + window);
    return {};
}
Result<void> FakeShell::show(const std::string& window) {
    add_log("show " + window);
    return {};
}
Result<void> FakeShell::set_focus(const std::string& window) {
    add_log("focus " + window);
    return {};
}

Result<void> FakeShell::emit(std::string_view event, const json::Json& payload) {
    if (fail_emit) return fail("the event could not be sent");
    std::lock_guard lock(mutex_);
    // An empty target marks an event sent to all windows, while emit_to() records the label.
    emitted_.push_back({std::nullopt, std::string(event), payload});
    return {};
}

Result<void> FakeShell::emit_to(std::string_view window, std::string_view event,
                                const json::Json& payload) {
    if (fail_emit) return fail("the event could not be sent");
    std::lock_guard lock(mutex_);
    emitted_.push_back({std::string(window), std::string(event), payload});
    return {};
}

Result<std::filesystem::path> FakeShell::app_data_dir() {
    if (fail_data_dir) return fail(*fail_data_dir);
    return data_dir_;
}

int FakeShell::invoke(std::string name, Payload payload, Headers headers,
                      std::optional<std::string> window) {
    const int id = next_call_++;
    // The responder carries the id, so an answer given later on another thread is still filed
    // under this call. It captures this shell by pointer, so the shell must outlive any responder
    // that may still answer.
    CommandCall call{std::move(name), std::move(payload), std::move(headers), std::move(window),
                     Responder([this, id](Answer a) { record_answer(id, std::move(a)); })};
    // A missing hook and a hook returning false are treated alike: the call is answered at once as
    // an unknown command. A hook that returns true takes over the duty to answer.
    const bool taken = spec_.invoke && spec_.invoke(*this, call);
    if (!taken) call.responder.respond(Answer::failure(command_not_found(call.name)));
    return id;
}

void FakeShell::click_menu(std::string_view item_id) {
    // The id is not looked up in the installed menu; without a handler the click is dropped.
    if (on_menu_) on_menu_(*this, item_id);
}

bool FakeShell::request_exit(std::optional<int> code) {
    RunEvent event{RunEvent::Kind::ExitRequested, code};
    if (on_event_) on_event_(*this, event);
    // The handler vetoes through the event object itself. A veto leaves the exit code, windows and
    // log as they were.
    if (event.exit_prevented()) return false;
    // With no code given, the first event carries none, but exit_code_ becomes 0, the Exit event
    // carries 0 and the log reads "exit 0".
    exit_code_ = code.value_or(0);
    RunEvent end{RunEvent::Kind::Exit, exit_code_};
    if (on_event_) on_event_(*this, end);
    windows_.clear();
    add_log("exit " + std::to_string(*exit_code_));
    return true;
}

bool FakeShell::request_close() {
    RunEvent event{RunEvent::Kind::CloseRequested};
    if (on_event_) on_event_(*this, event);
    if (event.window_kept()) return false;
    // The windows go before the exit is requested, so if the handler then vetoes the exit, the
    // result is false with the window list already empty.
    windows_.clear();
    return request_exit();
}

void FakeShell::second_launch(std::vector<std::string> args, std::string cwd) {
    for (const auto& plugin : spec_.plugins)
        if (plugin.on_second_launch) plugin.on_second_launch(*this, args, cwd);
}

void FakeShell::drain_main() {
    for (;;) {
        std::function<void()> task;
        {
            // The lock covers only taking the task out. Running it under the lock would deadlock
            // as soon as the task posted, logged or emitted, since each of these takes the same
            // mutex. Tasks run in posting order, and the loop ends only when the queue is empty.
            std::lock_guard lock(mutex_);
            if (posted_.empty()) return;
            task = std::move(posted_.front());
            posted_.pop_front();
        }
        task();
    }
}

void FakeShell::record_answer(int id, Answer answer) {
    {
        std::lock_guard lock(mutex_);
        // Answers are appended, not replaced, so repeats stay visible: answers recorded for calls
        // 0, 1, 0 give an order of 0, 1, 0 and a count of 2 for call 0.
        answers_[id].push_back(std::move(answer));
        order_.push_back(id);
    }
    answered_.notify_all();
}

std::optional<Answer> FakeShell::answer(int call_id) const {
    std::lock_guard lock(mutex_);
    const auto it = answers_.find(call_id);
    if (it == answers_.end() || it->second.empty()) return std::nullopt;
    // The first answer counts; later ones show only in answer_count() and answer_order().
    return it->second.front();
}

std::optional<Answer> FakeShell::wait_answer(int call_id, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate is tested before waiting, so an answer already recorded returns at once, and
    // spurious wake-ups are ignored.
    answered_.wait_for(lock, timeout, [&] { return answers_.count(call_id) > 0; });
    const auto it = answers_.find(call_id);
    if (it == answers_.end()) return std::nullopt;
    // An entry is created and filled under one lock, so a found list is never empty.
    return it->second.front();
}

int FakeShell::answer_count(int call_id) const {
    std::lock_guard lock(mutex_);
    const auto it = answers_.find(call_id);
    return it == answers_.end() ? 0 : static_cast<int>(it->second.size());
}

std::vector<int> FakeShell::answer_order() const {
    std::lock_guard lock(mutex_);
    return order_;
}

std::vector<FakeShell::Emitted> FakeShell::emitted() const {
    std::lock_guard lock(mutex_);
    return emitted_;
}

std::vector<std::string> FakeShell::plugin_names() const {
    std::vector<std::string> names;
    for (const auto& plugin : spec_.plugins) names.push_back(plugin.name);
    return names;
}

std::vector<std::string> FakeShell::log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

void FakeShell::add_log(std::string entry) {
    // The mutex is not recursive: never call this while holding it.
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(entry));
}

}  // namespace talvoy::platform
