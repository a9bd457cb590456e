// The local MCP endpoint: MCP's streamable HTTP transport on "/mcp" at 127.0.0.1, behind the
// request guard. Answers are JSON; each session may hold one event stream for notifications.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "mcp/bridge.h"
#include "mcp/mcp_state.h"
#include "platform/secret_store.h"

namespace talvoy::mcp {

inline constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;
// The guard's table of which connection opened which session is emptied at this size.
inline constexpr std::size_t kMaxBindings = 256;
// Live sessions one connection may hold; beyond it, its own least recently used one ends.
inline constexpr std::size_t kMaxSessionsPerConnection = 256;
inline constexpr const char* kPortInUse = "PORT_IN_USE:Reconnect your assistant to restore the connection";

// How long and how many HTTP connections the endpoint keeps. A connection that is too slow is
// closed; at the cap a new connection takes the place of one that holds no agent's work (in the
// order of mcp/admission.h), waits in the listen backlog, or is answered 503 (mcp/listener.h).
// The cap is what the descriptor limit leaves at start once the program's own descriptors are
// set aside (mcp/descriptors.h), at most `connections`.
struct ConnectionLimits {
    // A request's head and body, from its first byte (from the opening for a new connection).
    std::chrono::milliseconds request{std::chrono::seconds(5)};
    // A kept-alive connection waiting for its next request.
    std::chrono::milliseconds idle{std::chrono::seconds(30)};
    // A request's first moments, in which its connection keeps its place (mcp/admission.h): a new
    // connection's first request, an admitted body, a kept-alive connection's next head.
    std::chrono::milliseconds grace{500};
    std::size_t connections = 1024;
};

// What a start needs besides the state.
struct Endpoint {
    std::shared_ptr<platform::SecretStore> store;
    // Hands tool calls to the page (the bridge).
    EmitRequest emit;
    ConnectionLimits limits = {};
};

// Starts the server when it is enabled, a user is registered and none runs; otherwise does
// nothing. Binds the saved port (0: a free one, which is then saved). Fails with kPortInUse,
// "MCP address is unavailable" or kSaveFailed; nothing runs then. Waits for the previous
// server (up to 2 seconds, then stops it) before binding.
Result<void> start(const McpState& state, Endpoint endpoint);

// Queues a message on the session's event stream, if the running server has that session.
void notify_session(const McpState& state, const std::string& session, const json::Json& message);

}  // namespace talvoy::mcp
