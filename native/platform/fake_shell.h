// An in-process shell for tests: no window system. It records what the program registers,
// runs the setup hook like the real loop, and lets a test deliver command calls, menu events,
// exit requests and second launches on the calling (main) thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>

#include "platform/shell.h"

namespace talvoy::platform {

class FakeShell : public Shell {
public:
    struct Emitted {
        std::optional<std::string> target;  // window label for emit_to
        std::string event;
        json::Json payload;
    };

    explicit FakeShell(std::filesystem::path data_dir);

    // --- Shell ---
    Result<void> build(const config::AppContext& context, AppSpec spec) override;
    Result<int> run(RunEventHandler on_event) override;
    void exit(int code) override;
    void post_to_main(std::function<void()> task) override;
    Result<Menu> default_menu() override;
    Result<void> set_menu(Menu menu) override;
    void on_menu_event(MenuEventHandler handler) override;
    std::vector<std::string> webview_windows() override;
    Result<void> unminimize(const std::string& window) override;
    Result<void> show(const std::string& window) override;
    Result<void> set_focus(const std::string& window) override;
    Result<void> emit(std::string_view event, const json::Json& payload) override;
    Result<void> emit_to(std::string_view window, std::string_view event,
                         const json::Json& payload) override;
    Result<std::filesystem::path> app_data_dir() override;

    // --- Set-up of the fake ---
    std::optional<std::string> fail_build;     // build() fails with this text
    std::optional<std::string> fail_window;    // creating the configured window fails
    std::optional<std::string> fail_menu;      // set_menu() fails with this text
    std::optional<std::string> fail_data_dir;  // app_data_dir() fails with this text
    bool fail_emit = false;                    // emit() fails
    Menu platform_menu;                        // what default_menu() returns
    // Runs on the main thread after setup succeeded, before run() drains posted work and
    // returns; a test drives the running application from here.
    std::function<void(FakeShell&)> while_running;

    // --- Driving the running application (main thread) ---
    // Delivers a call like the bridge: unknown names are answered with command_not_found().
    // Returns the call's id for answer().
    int invoke(std::string name, Payload payload = json::Json::object(), Headers headers = {},
               std::optional<std::string> window = std::string("main"));
    void click_menu(std::string_view item_id);
    // An exit request as the platform raises it (e.g. the last window closing, Ctrl+Q from the
    // desktop); returns whether the exit went ahead.
    bool request_exit(std::optional<int> code = std::nullopt);
    // The user closes the window while its page listens: true when the window closed (and the
    // exit request that follows went ahead), false when it was kept for the page to decide.
    bool request_close();
    void second_launch(std::vector<std::string> args, std::string cwd);
    // Runs the closures posted to the main thread so far (and those they post).
    void drain_main();

    // --- Observing ---
    std::optional<Answer> answer(int call_id) const;
    // Waits until the call is answered (async commands answer on other threads).
    std::optional<Answer> wait_answer(int call_id,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(10));
    int answer_count(int call_id) const;
    std::vector<int> answer_order() const;
    std::vector<Emitted> emitted() const;
    std::vector<std::string> plugin_names() const;
    const std::vector<Plugin>& plugins() const { return spec_.plugins; }
    const std::optional<Menu>& menu() const { return menu_; }
    std::optional<int> exit_code() const { return exit_code_; }
    std::vector<std::string> log() const;  // "ready", "window main", "setup", "focus main", ...
    bool built() const { return built_; }
    void add_log(std::string entry);

private:
    void record_answer(int id, Answer answer);

    std::filesystem::path data_dir_;
    AppSpec spec_;
    bool built_ = false;
    std::optional<config::AppContext> context_;
    RunEventHandler on_event_;
    MenuEventHandler on_menu_;
    std::optional<Menu> menu_;
    std::vector<std::string> windows_;
    std::optional<int> exit_code_;
    int next_call_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable answered_;
    std::map<int, std::vector<Answer>> answers_;
    std::vector<int> order_;
    std::vector<Emitted> emitted_;
    std::vector<std::string> log_;
    std::deque<std::function<void()>> posted_;
};

}  // namespace talvoy::platform
