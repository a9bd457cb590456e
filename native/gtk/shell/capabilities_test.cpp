/*
 * Checks the permission table from both sides: commands that must pass and near neighbours that
 * must not. The first test varies the command while window and origin stay valid; the second keeps
 * a permitted command and varies window and origin. Both the plain answer and the error form are
 * exercised, so they are held to the same verdict.
 */
#include "gtk/shell/capabilities.h"

#include <gtest/gtest.h>

namespace talvoy::gtk {
namespace {

TEST(Capabilities, PluginCommandsOfTheMainWindow) {
    struct Case {
        const char* command;
        bool allowed;
    };
    // Refused rows often share a plug-in with a permitted one, such as dialog "save" beside
    // "open", which shows that a grant covers single operations. The row ending in a space shows
    // that input is not trimmed.
    for (const auto& [command, allowed] : std::vector<Case>{
             {"plugin:window|start_dragging", true},
             {"plugin:window|internal_toggle_maximize", true},
             {"plugin:window|title", true},
             {"plugin:window|set_title", false},
             {"plugin:window|close", false},
             {"plugin:dialog|save", false},
             {"plugin:dialog|open", true},
             {"plugin:dialog|message", true},
             {"plugin:opener|open_url", true},
             {"plugin:opener|open_path", false},
             {"plugin:opener|reveal_item_in_dir", false},
             {"plugin:event|listen", true},
             {"plugin:event|emit_to", true},
             {"plugin:process|exit", true},
             {"plugin:process|restart", true},
             {"plugin:updater|download_and_install", true},
             {"plugin:deep-link|get_current", true},
             {"plugin:deep-link|register", false},
             {"plugin:menu|set_as_app_menu", true},
             {"plugin:shell|execute", false},
             {"plugin:event|listen ", false},
             {"list_jobs", false},  // the program's own commands are not plug-in commands
         }) {
        // Names the command in a failure message, since all rows share the same expectations.
        SCOPED_TRACE(command);
        EXPECT_EQ(command_allowed(command, "main", true), allowed);
        auto checked = check_command(command, "main", true);
        EXPECT_EQ(checked.ok(), allowed);
        // The error is read only for refused commands, because a successful result carries none.
        if (!allowed) {
            EXPECT_EQ(checked.error(), std::string("Command ") + command + " not allowed by ACL");
        }
    }
}

TEST(Capabilities, OnlyTheLocalPageOfWindowMain) {
    EXPECT_TRUE(command_allowed("plugin:window|start_dragging", "main", true));
    EXPECT_FALSE(command_allowed("plugin:window|start_dragging", "main", false));   // remote content
    EXPECT_FALSE(command_allowed("plugin:window|start_dragging", "other", true));   // another window
    EXPECT_FALSE(command_allowed("plugin:window|start_dragging", "mainx", true));   // matched exactly
    // A command outside the table gets the same message when the caller is remote.
    EXPECT_EQ(check_command("list_jobs", "main", false).error(), "Command list_jobs not allowed by ACL");
}

}  // namespace
}  // namespace talvoy::gtk
