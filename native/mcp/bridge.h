// The bridge to the page: a tool call goes to the main window as the event "talvoy:mcp-request"
// and waits, parked in `pending`, until `reply` delivers the page's answer, 120 seconds pass,
// or the call is dropped (suspend, another user, revocation, the agent giving up).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "mcp/mcp_state.h"

namespace talvoy::mcp {

inline constexpr std::size_t kMaxPending = 16;
inline constexpr std::chrono::seconds kCallLifetime{120};
inline constexpr const char* kInterrupted = "REQUEST_INTERRUPTED:Read the current state before retrying a write";
inline constexpr const char* kRequestEvent = "talvoy:mcp-request";

// Sends the bridge request to the page; a failure means it did not get there.
using EmitRequest = std::function<Result<void>(const json::Json& request)>;

// Hands a call to the page and waits for its answer on the state's clock. Fails with
// "BUSY:Too many requests" (16 calls wait already; nothing is sent), "TALVOY_UNAVAILABLE" (the
// event could not be sent), kInterrupted (no answer within 120 seconds, or the call was
// dropped), or the page's own error text. Cancelling `abandon` removes the call at once.
Result<json::Json> dispatch(const McpState& state, const EmitRequest& emit, const Connection& caller,
                            std::string_view name, json::Json arguments,
                            const std::shared_ptr<CancelToken>& abandon = nullptr);

// The page's answer to call `id`: its error when given, else its result (null when absent).
// Nothing happens for an unknown call; a call past its deadline gets no answer.
void reply(const McpState& state, const std::string& id, std::optional<json::Json> result,
           std::optional<std::string> error);

}  // namespace talvoy::mcp
