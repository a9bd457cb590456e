// The quit protocol: the page decides when the application quits. Quit requests become the
// event "quit-requested"; the page acknowledges each with `quit_ack`. A request two or more
// whole seconds after the first unanswered one ends the application without asking.
#pragma once

#include <mutex>
#include <optional>
#include <string_view>

#include "base/clock.h"
#include "base/result.h"
#include "platform/shell.h"

namespace talvoy::app {

inline constexpr std::string_view kQuitItemId = "quit";
inline constexpr std::string_view kQuitItemText = "Quit Talvoy";
inline constexpr std::string_view kQuitAccelerator = "CmdOrCtrl+Q";
inline constexpr std::string_view kQuitRequestedEvent = "quit-requested";

class QuitProtocol {
public:
    explicit QuitProtocol(base::Clock& clock) : clock_(clock) {}

    // True when the current request is to end the application without asking. The first
    // unanswered request is remembered and stays the reference for later ones.
    bool forced();
    // The page's acknowledgement: the next request counts as a first one again.
    void acknowledge();

private:
    base::Clock& clock_;
    std::mutex mutex_;
    std::optional<base::SteadyTime> asked_;
};

// Installs the default application menu with our own Quit item in place of the platform's,
// and routes menu events to the protocol.
Result<void> install_quit_menu(platform::Shell& shell, QuitProtocol& quit);

// A click on a menu item.
void handle_menu_event(platform::Shell& shell, QuitProtocol& quit, std::string_view item_id);

// Every event of the run loop. A window's close request counts as a quit request: the window
// stays open for the page to decide until the request is forced.
void handle_run_event(platform::Shell& shell, QuitProtocol& quit, platform::RunEvent& event);

// A second launch of the program: the running window comes forward.
void handle_second_launch(platform::Shell& shell);

}  // namespace talvoy::app
