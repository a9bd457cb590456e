// The local MCP server and agent set-up.
#include "app/commands.h"
#include "app/placeholder.h"

namespace talvoy::app {

void add_mcp_commands(CommandTable& t) {
    t.add("mcp_inspect_image", Mode::Async, raw_body_not_available("INVALID_IMAGE:Expected image bytes"));
    t.add("mcp_find_operation", Mode::Sync, not_available({text("id")}));
    t.add("mcp_validate_request", Mode::Sync, not_available({text("id")}));
    t.add("mcp_journal", Mode::Sync, not_available({optional(value("entry"))}));
    t.add("mcp_reply", Mode::Sync, not_available({text("id"), optional(value("result")), optional(text("error"))}));
    t.add("mcp_validate", Mode::Sync, not_available({text("connectionId")}));
    t.add("mcp_revoke", Mode::Sync, not_available({text("id")}));
    t.add("mcp_connection_config", Mode::Sync, not_available({text("id")}));
    t.add("mcp_add_connection", Mode::Sync, not_available({text("name")}));
    t.add("mcp_connect_assistant", Mode::Async,
          not_available({record("assistant", json::variants({"codex", "claude"}))}));
    t.add("mcp_configure", Mode::Async, not_available({boolean("enabled"), optional(u16("port"))}));
    t.add("mcp_status", Mode::Async, not_available());
    t.add("mcp_suspend", Mode::Sync, not_available());
    t.add("mcp_register", Mode::Async, not_available({text("userId"), optional(value_list("tools"))}));
}

}  // namespace talvoy::app
