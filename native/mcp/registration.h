// The page's registration, renewed every 10 seconds while a user is signed in: it names the user
// the server serves (forgetting what belonged to another), refreshes the heartbeat, replaces the
// tool catalogue when one is given (telling live sessions when it changed) and starts the
// server when it is enabled and not running.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "mcp/server.h"

namespace talvoy::mcp {

inline constexpr const char* kListChanged = "notifications/tools/list_changed";

// Fails with the server start's failure, which is also kept as the last error; everything
// else has taken effect by then.
Result<void> register_page(const McpState& state, const std::string& user_id,
                           std::optional<std::vector<json::Json>> tools, Endpoint endpoint);

}  // namespace talvoy::mcp
