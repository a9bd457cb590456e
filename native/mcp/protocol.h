// JSON-RPC messages of the MCP endpoint: the protocol revisions it speaks, the server
// description of the initialize answer, and the answers of the methods it serves itself.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "mcp/mcp_state.h"

namespace talvoy::mcp {

inline constexpr std::string_view kLatestRevision = "2025-11-25";

inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;

inline constexpr const char* kNoProtocolVersion = "Invalid params: protocolVersion is required";

// Whether the endpoint speaks this revision: 2025-11-25, 2025-06-18 or 2025-03-26.
bool supported_revision(std::string_view revision);
// The client's requested revision when supported, else the latest.
std::string agreed_revision(const json::Json& initialize_params);

// The instructions for agents, in the initialize answer.
const std::string& instructions();
// The initialize result for the agreed revision, naming the server "talvoy" of this version.
json::Json initialize_result(std::string_view revision, std::string_view server_version);

// A JSON-RPC error in its wire form, {"code","message"} and "data" when it is not null.
struct RpcError {
    int code;
    std::string message;
    json::Json data = nullptr;
};

json::Json result_message(const json::Json& id, json::Json result);
json::Json error_message(const json::Json& id, const RpcError& error);

// What a well-formed JSON-RPC object is: a request (method and id), a notification (method, no
// id) or a response (result or error, and an id).
enum class MessageKind { request, notification, response, invalid };
MessageKind kind_of(const json::Json& message);

// Answers the methods served without the page: ping, the empty prompt and resource lists, the
// empty completion and -32601 "Method not found" (the method in "data") for the rest. "initialize" and the tool methods are answered by
// their callers.
json::Json default_answer(const json::Json& request);

}  // namespace talvoy::mcp
