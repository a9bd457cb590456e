// The admission rules of the MCP endpoint, checked on a request's head before its body is read:
// the exact loopback host and port, no Origin, the bearer token of a known connection, and a
// session used only by the connection that opened it. Refusals are bare statuses.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <boost/beast/http/fields.hpp>

#include "mcp/mcp_state.h"
#include "platform/secret_store.h"

namespace talvoy::mcp {

// The first value of the header, when all its bytes are visible ASCII or tab.
std::optional<std::string_view> usable_header(const boost::beast::http::fields& fields, std::string_view name);

// The token after exactly "Bearer " (capital B, one space); empty for anything else.
std::string_view bearer_token(std::optional<std::string_view> authorization);

// Equal length, then every byte compared without stopping at the first difference.
bool same_token(std::string_view presented, std::string_view expected);

// The caller's connection, or the status that refuses the request (403 or 401). Looks at no
// owner: whether the connection belongs to the registered user is checked per MCP request.
std::variant<unsigned, Connection> admit(const McpState& state, platform::SecretStore& store,
                                         const boost::beast::http::fields& head);

}  // namespace talvoy::mcp
