/*
 * Turns a request's head into the connection that sent it, or into a bare 401 or 403. Host and
 * Origin are checked before any stored token is looked up; then the bearer token picks the
 * connection, and the session is compared with the connection it is bound to. The settings are
 * copied out first, so the token lookups run outside the state's `with`. Activity is recorded
 * last, so a refused request leaves it untouched.
 */
#include "mcp/guard.h"

#include <openssl/crypto.h>

#include <algorithm>

#include "mcp/connections.h"

namespace talvoy::mcp {
namespace {

constexpr std::string_view kBearer = "Bearer ";

// An empty value passes, since all_of holds for no bytes at all.
bool visible(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= 32 && byte <= 126);
    });
}

}  // namespace

std::optional<std::string_view> usable_header(const boost::beast::http::fields& fields, std::string_view name) {
    const auto found = fields.find(name);
    if (found == fields.end()) return std::nullopt;
    const std::string_view value(found->value().data(), found->value().size());
    if (!visible(value)) return std::nullopt;
    return value;
}

std::string_view bearer_token(std::optional<std::string_view> authorization) {
    if (!authorization || !authorization->starts_with(kBearer)) return {};
    return authorization->substr(kBearer.size());
}

bool same_token(std::string_view presented, std::string_view expected) {
    if (presented.size() != expected.size()) return false;
    return CRYPTO_memcmp(presented.data(), expected.data(), presented.size()) == 0;
}

std::variant<unsigned, Connection> admit(const McpState& state, platform::SecretStore& store,
                                         const boost::beast::http::fields& head) {
    const auto [port, connections] =
        state.with([](const Inner& inner) { return std::pair(inner.settings.port, inner.settings.connections); });
    if (usable_header(head, "host") != "127.0.0.1:" + std::to_string(port)) return 403u;
    // Asks only whether the field exists, so an Origin with an empty or unusable value is refused
    // too.
    if (head.find("origin") != head.end()) return 403u;
    const std::string_view presented = bearer_token(usable_header(head, "authorization"));
    // Points into the local copy of the connections, hence the return by value.
    const Connection* caller = nullptr;
    for (const auto& connection : connections) {
        const auto token = secret(store, connection.id);
        if (token && same_token(presented, *token)) {
            caller = &connection;
            break;
        }
    }
    if (caller == nullptr) return 401u;
    if (const auto session = usable_header(head, "mcp-session-id")) {
        // A session that is bound to no connection is not refused here.
        const bool foreign = state.with([&](const Inner& inner) {
            const auto bound = inner.sessions.find(std::string(*session));
            return bound != inner.sessions.end() && bound->second != caller->id;
        });
        if (foreign) return 403u;
    }
    const auto now = state.clock().steady();
    state.with([&](Inner& inner) { inner.last_activity[caller->id] = now; });
    return *caller;
}

}  // namespace talvoy::mcp
