// The answers to agents' tool requests: the caller is confirmed as the registered user's
// connection, "tools/list" asks the page to authorise the caller and then lists the registered
// catalogue, "tools/call" hands a catalogued tool to the page and turns its answer into a tool
// result.
#pragma once

#include <memory>
#include <string>

#include "base/json.h"
#include "mcp/bridge.h"
#include "mcp/mcp_state.h"
#include "mcp/protocol.h"

namespace talvoy::mcp {

inline constexpr std::size_t kMaxPeers = 256;

// The caller admitted by the guard, confirmed once more: the lookup's failure becomes -32600.
// Records the connection's last use (wall clock) and the session as a peer for notifications.
Result<Connection> principal(const McpState& state, const Connection& admitted, const std::string& session);

// The tool result of a page's answer: one text block (the value's compact JSON, or the failure
// text), or one image block for a value whose "image" holds string "data" and "mimeType";
// "isError" for a failure or a value with an "error" member.
json::Json tool_result(const Result<json::Json>& answer);

// Answers a "tools/list" or "tools/call" request (a JSON-RPC response).
json::Json answer_tools(const McpState& state, const EmitRequest& emit, const Connection& admitted,
                        const std::string& session, const json::Json& request,
                        const std::shared_ptr<CancelToken>& abandon = nullptr);

}  // namespace talvoy::mcp
