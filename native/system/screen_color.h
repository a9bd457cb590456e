// Picking a colour anywhere on the screen through the desktop portal
// (org.freedesktop.portal.Screenshot.PickColor on the session bus).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/result.h"

namespace talvoy::system {

// The colour as "#rrggbb", nothing when the user cancelled, or a failure when there is no
// portal or it could not pick.
using ColorAnswer = Result<std::optional<std::string>>;

// Asks the portal for a colour and calls `done` once with the answer. Call it on a thread whose
// thread-default GLib main context is running (the shell's main thread); `done` runs there.
// There is no time limit: the portal answers when the user picked or cancelled.
void pick_screen_color(std::function<void(ColorAnswer)> done);

}  // namespace talvoy::system
