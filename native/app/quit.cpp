/*
 * Sends menu clicks, window close requests and exit requests through one QuitProtocol, so they
 * share a single waiting time. forced() both judges a request and records it, so handlers first
 * sort out events that are not quit requests. While the answer is false the application stays open
 * and the page is asked; once it is true the request goes through.
 */
#include "app/quit.h"

#include <chrono>

namespace talvoy::app {

bool QuitProtocol::forced() {
    std::lock_guard lock(mutex_);
    const auto now = clock_.steady();
    if (!asked_) {
        asked_ = now;
        return false;
    }
    // A clock reading before the first request counts as no time passed.
    const auto elapsed = now > *asked_ ? now - *asked_ : base::SteadyTime::duration::zero();
    // The cast drops fractions: 1999 ms gives 1 and still asks, 2000 ms gives 2 and forces.
    return std::chrono::duration_cast<std::chrono::seconds>(elapsed).count() >= 2;
}

void QuitProtocol::acknowledge() {
    std::lock_guard lock(mutex_);
    asked_.reset();
}

namespace {

void ask_page(platform::Shell& shell) {
    (void)shell.emit(kQuitRequestedEvent, nullptr);  // a failed send is as if it was sent
}

bool is_platform_quit(const platform::MenuItem& item) {
    return item.kind == platform::MenuItem::Kind::Predefined && std::string_view(item.text).starts_with("Quit");
}

}  // namespace

Result<void> install_quit_menu(platform::Shell& shell, QuitProtocol& quit) {
    TALVOY_TRY(platform::Menu menu, shell.default_menu());
    if (!menu.entries.empty() && menu.entries.front().kind == platform::MenuItem::Kind::Submenu) {
        auto& items = menu.entries.front().items;
        std::erase_if(items, is_platform_quit);
        items.push_back(platform::MenuItem{platform::MenuItem::Kind::Custom, std::string(kQuitItemId),
                                           std::string(kQuitItemText), std::string(kQuitAccelerator), true, {}});
    }
    TALVOY_CHECK(shell.set_menu(std::move(menu)));
    // The handler keeps a reference, so quit must outlive the shell's use of it.
    shell.on_menu_event([&quit](platform::Shell& s, std::string_view id) { handle_menu_event(s, quit, id); });
    return {};
}

void handle_menu_event(platform::Shell& shell, QuitProtocol& quit, std::string_view item_id) {
    if (item_id != kQuitItemId) return;
    if (quit.forced()) {
        shell.exit(0);
    } else {
        ask_page(shell);
    }
}

void handle_run_event(platform::Shell& shell, QuitProtocol& quit, platform::RunEvent& event) {
    // The close button is a quit request too: the shell hands it to the page while it is kept.
    if (event.kind == platform::RunEvent::Kind::CloseRequested) {
        if (!quit.forced()) event.keep_window();
        return;
    }
    // An exit with a code, or without a window to ask, returns before forced() and so does not
    // start the waiting time.
    if (event.kind != platform::RunEvent::Kind::ExitRequested || event.exit_code) return;
    if (shell.webview_windows().empty()) return;
    if (quit.forced()) return;
    event.prevent_exit();
    ask_page(shell);
}

void handle_second_launch(platform::Shell& shell) {
    const auto windows = shell.webview_windows();
    if (windows.empty()) return;
    const auto& window = windows.front();
    (void)shell.unminimize(window);
    (void)shell.show(window);
    (void)shell.set_focus(window);
}

}  // namespace talvoy::app
