// The dialogs on GTK 3: file and folder pickers through GtkFileChooserNative (the desktop
// portal's picker where there is one) and message dialogs with the caller's two buttons, modal
// over the window that `parent` names at the time of the call. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "plugins/dialogs.h"

typedef struct _GtkWindow GtkWindow;

namespace talvoy::gtk::dialogs {

class GtkDialogs final : public plugins::Dialogs {
public:
    // `parent` answers the window the dialogs belong to, or nullptr for none.
    explicit GtkDialogs(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

    void pick(const plugins::PickRequest& request, std::function<void(plugins::Picked)> done) override;
    void message(const plugins::MessageRequest& request, std::function<void(bool)> done) override;

private:
    std::function<GtkWindow*()> parent_;
};

// The window of this process's GTK application that the user used last, or nullptr.
GtkWindow* active_window();

// The dialogs of this process: the scripted double when TALVOY_TEST_DIALOGS names a file, else
// GtkDialogs over the active window.
Result<std::unique_ptr<plugins::Dialogs>> process_dialogs();

}  // namespace talvoy::gtk::dialogs
