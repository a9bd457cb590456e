// Key accelerators of the application menu's custom items ("CmdOrCtrl+Q"): there is no menu
// bar over the page, so the items act through their keys.
#pragma once

#include <gdk/gdk.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell.h"

namespace talvoy::gtk {

struct Accelerator {
    guint key = 0;  // lower-case key value
    GdkModifierType modifiers = GdkModifierType(0);
    std::string id;  // the menu item's identifier
};

// "CmdOrCtrl+Q", "Shift+Ctrl+Z", "Alt+F4"; nothing for an unknown modifier or key.
std::optional<Accelerator> parse_accelerator(std::string_view text, std::string id);
// The accelerators of every enabled custom item, submenus included.
std::vector<Accelerator> menu_accelerators(const platform::Menu& menu);
// The accelerator a key press triggers, or none.
const Accelerator* match_accelerator(const std::vector<Accelerator>& accelerators, const GdkEventKey& event);

}  // namespace talvoy::gtk
