/*
 * Turns the accelerator texts of menu items into GDK key values and modifier masks, and finds the
 * one a key press stands for. menu_accelerators walks the menu and parses each usable item through
 * parse_accelerator; match_accelerator then compares an event with that list. Both sides use
 * lower-case key values, which is what lets them meet.
 */
#include "gtk/shell/accelerators.h"

#include <gtk/gtk.h>

#include <cctype>

namespace talvoy::gtk {

using platform::Menu;
using platform::MenuItem;

namespace {

// Goes through submenus depth first, so the list keeps the menu's order. Items whose text does not
// parse are left out without an error.
void collect_accelerators(const std::vector<MenuItem>& items, std::vector<Accelerator>& out) {
    for (const auto& item : items) {
        if (item.kind == MenuItem::Kind::Submenu) collect_accelerators(item.items, out);
        if (item.kind != MenuItem::Kind::Custom || !item.enabled || item.accelerator.empty()) continue;
        if (auto accelerator = parse_accelerator(item.accelerator, item.id)) out.push_back(std::move(*accelerator));
    }
}

}  // namespace

std::optional<Accelerator> parse_accelerator(std::string_view text, std::string id) {
    Accelerator accelerator;
    accelerator.id = std::move(id);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('+', start);
        if (end == std::string_view::npos) end = text.size();
        std::string token(text.substr(start, end - start));
        start = end + 1;
        // Only a token that ran to the end of the text is last. In "Ctrl+Q" the first token moves
        // start to 5, and the second moves it to 7, past the size of 6. In "Ctrl+" start stops at
        // 5, equal to the size, so the loop ends with no key set.
        const bool last = start > text.size();
        std::string lower = token;
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!last) {
            if (lower == "cmdorctrl" || lower == "commandorcontrol" || lower == "ctrl" || lower == "control" ||
                lower == "cmd" || lower == "command")
                accelerator.modifiers = GdkModifierType(accelerator.modifiers | GDK_CONTROL_MASK);
            else if (lower == "shift")
                accelerator.modifiers = GdkModifierType(accelerator.modifiers | GDK_SHIFT_MASK);
            else if (lower == "alt" || lower == "option")
                accelerator.modifiers = GdkModifierType(accelerator.modifiers | GDK_MOD1_MASK);
            else if (lower == "super" || lower == "meta")
                accelerator.modifiers = GdkModifierType(accelerator.modifiers | GDK_SUPER_MASK);
            else
                return std::nullopt;
        } else if (lower.size() == 1) {
            // Uses the lowered character, so "Q" and "q" give the same key.
            accelerator.key = gdk_unicode_to_keyval(static_cast<guint32>(lower[0]));
        } else {
            // Key names such as "F4" are case-sensitive in GDK, so the original token is looked
            // up, not the lowered one.
            accelerator.key = gdk_keyval_from_name(token.c_str());
        }
    }
    // Zero means that no key was read, VoidSymbol that GDK does not know the name.
    if (accelerator.key == 0 || accelerator.key == GDK_KEY_VoidSymbol) return std::nullopt;
    return accelerator;
}

std::vector<Accelerator> menu_accelerators(const Menu& menu) {
    std::vector<Accelerator> accelerators;
    collect_accelerators(menu.entries, accelerators);
    return accelerators;
}

// The result points into the vector passed in and is valid only while that vector is unchanged.
// The first match wins.
const Accelerator* match_accelerator(const std::vector<Accelerator>& accelerators, const GdkEventKey& event) {
    const guint key = gdk_keyval_to_lower(event.keyval);
    // Drops Caps Lock, Num Lock and mouse button bits, which would otherwise defeat the exact
    // comparison below.
    const auto modifiers = GdkModifierType(event.state & gtk_accelerator_get_default_mod_mask());
    for (const auto& accelerator : accelerators)
        if (accelerator.key == key && accelerator.modifiers == modifiers) return &accelerator;
    return nullptr;
}

}  // namespace talvoy::gtk
