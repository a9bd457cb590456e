// The one HTTP client of the native side, on libcurl. Connections stay open between exchanges
// and are reused by later requests to the same origin from any client of the process (one
// transfer handle per request in flight, kept in a pool afterwards); TLS sessions are shared
// too, so a further connection to a known host resumes its session. libcurl never follows a redirect by itself: our own loop asks the client's redirect policy
// on every hop, so a caller's URL guard sees each target. Credentials are dropped when a
// redirect leaves the host they were sent to. Nothing here logs headers or bodies.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"

namespace talvoy::http {

struct Header {
    std::string name;
    std::string value;
    bool operator==(const Header&) const = default;
};
using Headers = std::vector<Header>;

// The value of the first header named `name` (compared without letter case), or nullptr.
const std::string* find_header(const Headers& headers, std::string_view name);

// Takes the final response's body piece by piece as it arrives; answering false ends the
// exchange (TransportError::Kind::aborted).
using BodySink = std::function<bool(std::string_view piece)>;
// Asked about every 100 ms while an exchange is under way, also while it stalls; answering true
// abandons it and closes its connection (TransportError::Kind::aborted).
using AbortCheck = std::function<bool()>;

struct Request {
    std::string method = "GET";
    std::string url;
    Headers headers;
    std::optional<std::string> body;  // sent as is; no body when absent
};

// How a long exchange is watched. With a sink the body goes there, never into Response::body,
// so no body is held in memory; the client's max_body_bytes still bounds it, and a redirect's
// body never reaches the sink.
struct Watch {
    BodySink body_sink;
    AbortCheck abort;
};

struct Response {
    long status = 0;
    Headers headers;   // of the final response, in arrival order
    std::string body;
    std::string url;   // the URL that gave this response
    // Every URL requested in this exchange, the first request's included, in order.
    std::vector<std::string> visited;

    const std::string* header(std::string_view name) const { return find_header(headers, name); }
};

// Why an exchange ended without a complete response.
struct TransportError {
    enum class Kind {
        no_response,      // connection, TLS or time-out before the response headers arrived
        body_unreadable,  // the headers arrived but the body broke off or ran out of time
        body_too_large,   // the body (announced or received) passed the client's max_body_bytes
        invalid_request,  // the request could not be built (bad URL, unsupported scheme)
        aborted,          // the request's body sink or abort check ended the exchange
    };
    Kind kind = Kind::no_response;
    std::string detail;  // libcurl's description, for diagnostics; never shown to users
};

class Outcome {
public:
    Outcome(Response response) : state_(std::move(response)) {}
    Outcome(TransportError error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    Response& response() { return std::get<0>(state_); }
    const Response& response() const { return std::get<0>(state_); }
    const TransportError& error() const { return std::get<1>(state_); }

private:
    std::variant<Response, TransportError> state_;
};

// Decides whether a redirect is followed. It is given the redirect's target (already resolved
// against the URL that answered) and the URLs requested so far in the chain, the first
// request's and the one that answered with this redirect included. A redirect that is not
// followed is handed to the caller as the response.
using RedirectPolicy =
    std::function<bool(const std::string& target, const std::vector<std::string>& visited)>;

// Sends connections for `host`:`port` to `address`:`to_port` instead, keeping the host name for
// TLS and the Host header (libcurl's CURLOPT_CONNECT_TO). Loopback fakes of the public services
// use it so URLs keep their real host names.
struct ConnectTo {
    std::string host;
    int port = 443;
    std::string address;
    int to_port = 443;
};

// Reads a mapping written as libcurl writes it, "HOST:PORT:ADDRESS:PORT" (an IPv6 address in
// brackets). Fails with "invalid host mapping `<text>`: <reason>".
Result<ConnectTo> parse_connect_to(std::string_view text);

// Where and how the client may connect; shared by every client of a process.
struct Network {
    std::vector<ConnectTo> connect_to;
    // A PEM file of further certificate authorities to trust besides the system's.
    std::string extra_ca_file;
};

struct Settings {
    // Limit for one exchange, redirects included: connecting, sending, headers and body.
    // Zero means no limit.
    std::chrono::milliseconds total_timeout{0};
    std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
    // The largest response body this client takes, after content decoding. A larger
    // Content-Length refuses the answer before its body is read, and a body that grows past it
    // ends the transfer at the limit; either gives TransportError::Kind::body_too_large. Every
    // client states its own: one that states none takes no body at all.
    std::uint64_t max_body_bytes = 0;
    // No redirect is followed without a policy.
    RedirectPolicy redirects;
    Network network;
    std::string user_agent = "Talvoy";
    // Sends only the request's own headers besides Host and Content-Length: no User-Agent,
    // Accept or Accept-Encoding (for upload addresses that sign the exact headers they named).
    bool only_given_headers = false;
};

class Client {
public:
    explicit Client(Settings settings);

    // Sends the request and follows redirects under the policy. Thread-safe: the client is
    // immutable and every call in flight has a libcurl handle of its own.
    Outcome send(const Request& request) const;
    // The same, with the body going to `watch.body_sink` and `watch.abort` asked while it runs.
    Outcome send(const Request& request, const Watch& watch) const;

    const Settings& settings() const { return settings_; }

private:
    Settings settings_;
};

// Closes every connection kept open between exchanges (a server that is shutting down waits
// for its clients' open connections).
void close_idle_connections();

// Resolves a Location header value against the URL that sent it; empty when it cannot be.
std::string resolve_location(std::string_view base, std::string_view location);

// The lower-cased host and the effective port of an absolute URL, or nullopt.
struct Origin {
    std::string scheme;
    std::string host;
    int port = 0;
    bool operator==(const Origin&) const = default;
};
std::optional<Origin> origin_of(std::string_view url);

// RFC 9110 token characters: what a method or header name may hold.
bool is_token(std::string_view text);
// Free of CR, LF and NUL, so it cannot end its header line.
bool is_header_value(std::string_view text);

// Standard reason phrase of a status ("Not Found"), or empty when it has none.
std::string_view reason_phrase(long status);

}  // namespace talvoy::http
