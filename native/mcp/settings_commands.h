// The assistant settings view's two commands: switching the server on or off and moving it
// (`configure`), and the server's state with the registered user's connections (`status`).
#pragma once

#include <functional>
#include <optional>

#include "base/json.h"
#include "base/result.h"
#include "mcp/server.h"

namespace talvoy::mcp {

// An agent connection counts as connected while an event stream is open or for this long after
// its last admitted request.
inline constexpr std::chrono::seconds kConnectedWindow{120};

// Stops the server, ends waiting calls and sessions, saves the switch (and the port when given),
// tells the page that every connection's operations are void (`revoked` with null), then starts
// again when enabled. Fails with kSaveFailed, "Could not notify Talvoy" (nothing started then)
// or the start's failure, which is also kept as the last error.
Result<void> configure(const McpState& state, bool enabled, std::optional<std::uint16_t> port,
                       const std::function<Result<void>(const json::Json&)>& revoked, Endpoint endpoint);

// Whether an assistant's settings file points at this server with this token and port.
using SetupCheck = std::function<bool(const std::string& assistant, const std::string& token, std::uint16_t port)>;

// {"enabled","running","port","error","connections"}; each connection as stored plus
// "connected", "lastUsedAt" and, with an assistant, "setupOk".
json::Json status(const McpState& state, platform::SecretStore* store, const SetupCheck& points_here);

}  // namespace talvoy::mcp
