// What the page in a window may call of the shell's plug-in commands ("plugin:<name>|<op>"),
// and which addresses the opener may hand to the system. The tables are fixed at build time.
#pragma once

#include <string_view>

#include "base/result.h"

namespace talvoy::gtk {

// The window label the capability applies to.
inline constexpr std::string_view capability_window = "main";

// Allowed when the command is in the table, the window label is "main" and the caller is the
// local page. The program's own commands are not in the table: from the local page they
// pass without this check, from any other origin they fail here like an unknown plug-in command.
bool command_allowed(std::string_view command, std::string_view window, bool local);

// "Command <name> not allowed by ACL" unless allowed.
Result<void> check_command(std::string_view command, std::string_view window, bool local);

}  // namespace talvoy::gtk
