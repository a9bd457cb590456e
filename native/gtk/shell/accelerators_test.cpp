/*
 * Checks the parsing of accelerator texts, then the path from a menu to a matched key press. The
 * key events are plain structs filled in by hand, so no window is needed.
 */
#include "gtk/shell/accelerators.h"

#include <gtest/gtest.h>

namespace talvoy::gtk {

using platform::Menu;
using platform::MenuItem;

namespace {

TEST(Accelerators, Parsing) {
    struct Case {
        const char* text;
        guint key;
        unsigned modifiers;
    };
    // The upper-case and lower-case Q must give the same key, and the order of modifiers must not
    // matter. F4 goes through the lookup by name, the single characters do not.
    for (const auto& [text, key, modifiers] : std::vector<Case>{
             {"CmdOrCtrl+Q", GDK_KEY_q, GDK_CONTROL_MASK},
             {"CommandOrControl+q", GDK_KEY_q, GDK_CONTROL_MASK},
             {"Shift+Ctrl+Z", GDK_KEY_z, GDK_CONTROL_MASK | GDK_SHIFT_MASK},
             {"Alt+F4", GDK_KEY_F4, GDK_MOD1_MASK},
             {"Super+1", GDK_KEY_1, GDK_SUPER_MASK},
         }) {
        SCOPED_TRACE(text);
        auto parsed = parse_accelerator(text, "id");
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->key, key);
        EXPECT_EQ(static_cast<unsigned>(parsed->modifiers), modifiers);
    }
    // In order: no text, an unknown modifier, a modifier without a key, and a key name GDK does
    // not know.
    for (const char* text : {"", "Hyper+Q", "Ctrl+", "Ctrl+NoSuchKey"})
        EXPECT_FALSE(parse_accelerator(text, "id").has_value()) << text;
}

TEST(Accelerators, MenuItemsAndMatching) {
    // Kind and enabled keep their defaults here, so the test relies on a new item being custom and
    // enabled.
    MenuItem quit;
    quit.id = "quit";
    quit.accelerator = "CmdOrCtrl+Q";
    MenuItem disabled = quit;
    disabled.id = "off";
    disabled.accelerator = "Ctrl+D";
    disabled.enabled = false;
    MenuItem predefined;
    predefined.kind = MenuItem::Kind::Predefined;
    predefined.accelerator = "Ctrl+C";
    MenuItem submenu;
    submenu.kind = MenuItem::Kind::Submenu;
    // All three sit inside a submenu, which also tests the recursion. Only quit may come through:
    // one is predefined, another disabled.
    submenu.items = {predefined, disabled, quit};
    const auto accelerators = menu_accelerators(Menu{{submenu}});
    ASSERT_EQ(accelerators.size(), 1u);

    GdkEventKey press{};
    press.keyval = GDK_KEY_Q;  // with Caps Lock the key value is upper case
    // The lock bit must be masked away for this press to match.
    press.state = GDK_CONTROL_MASK | GDK_LOCK_MASK;
    const Accelerator* matched = match_accelerator(accelerators, press);
    ASSERT_NE(matched, nullptr);
    EXPECT_EQ(matched->id, "quit");
    // An extra Shift is a different combination, so Ctrl+Shift+Q must not trigger Ctrl+Q.
    press.state = GDK_CONTROL_MASK | GDK_SHIFT_MASK;
    EXPECT_EQ(match_accelerator(accelerators, press), nullptr);
    // Ctrl+C belongs to the predefined item, which was never collected, so nothing may match.
    press.keyval = GDK_KEY_c;
    press.state = GDK_CONTROL_MASK;
    EXPECT_EQ(match_accelerator(accelerators, press), nullptr);
}

}  // namespace
}  // namespace talvoy::gtk
