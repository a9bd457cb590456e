// Small pure rules every store request passes: which URLs may be fetched, how redirects are
// followed, how a path or paging link becomes an App Store Connect URL, which identifiers may
// go into a path, how long to wait before a retry, and the sentence of a refused call.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "http/client.h"

namespace talvoy::asc {

// Apple's public host of the App Store Connect API.
inline constexpr std::string_view kApiHost = "api.appstoreconnect.apple.com";

struct SafeUrl {
    std::string text;    // the WHATWG serialisation; the text to fetch
    std::string host;    // as the WHATWG parser yields it: a lower-case domain, dotted IPv4, "[v6]"
};

// Accepts an https URL, parsed by the WHATWG rules (url::parse_url), whose host is not local: not "localhost", a name ending in ".localhost"
// or ".local", nor a loopback, private, link-local or unspecified IPv4 or IPv6 address (the
// IPv4-mapped IPv6 form included). Fails with "Invalid asset URL", "Asset URL has no host" or
// "Untrusted asset URL"; the message never repeats the URL.
Result<SafeUrl> safe_https_url(std::string_view text);

// Redirect policy of the store clients: follows while at most four URLs of the chain were
// requested and the target passes safe_https_url with the host that libcurl will connect to.
bool safe_redirects(const std::string& target, const std::vector<std::string>& visited);

// "/v1/..." gives "https://<API host>/v1/..."; an absolute URL is accepted only as https on the
// API host. Fails with "Invalid App Store Connect pagination URL" or "Untrusted App Store
// Connect pagination URL".
Result<std::string> api_url(std::string_view path_or_url);

// 1 to 255 ASCII letters, digits or "-"; else "Invalid App Store Connect resource ID".
Result<void> require_id(std::string_view id);

// `before` + id + `after`, once the id passes require_id: every identifier that goes into a
// request path, whoever supplied it.
Result<std::string> id_path(std::string_view before, std::string_view id, std::string_view after = "");

// Whole seconds to wait before the next attempt, or nullopt when the status is not retried
// (only 429 and 500 to 599 are). `attempt` is the zero-based index of the attempt that failed;
// `now_ms` is the current time for Retry-After dates.
std::optional<std::uint64_t> retry_delay_seconds(std::uint16_t status,
                                                 const std::optional<std::string>& retry_after,
                                                 std::uint32_t attempt, std::int64_t now_ms);

// The response's Retry-After value, kept only when it is visible ASCII text (tabs allowed).
std::optional<std::string> retry_after(const http::Response& response);

// "App Store Connect {status}: {detail}", the detail being the first error's "detail" of a JSON
// body, else the status's reason phrase, else "Request failed".
std::string apple_error(std::uint16_t status, std::string_view body);

// The string under `key` of a JSON object, or "".
std::string text(const json::Json& value, std::string_view key);

// The member at a path of object keys, or null when any step is missing.
const json::Json* member_at(const json::Json& value, std::initializer_list<const char*> path);

// The string at a path of object keys, or "".
std::string text_at(const json::Json& value, std::initializer_list<const char*> path);

// A JSON integer that is not negative (no fraction, no exponent), as Apple sends sizes.
std::optional<std::uint64_t> unsigned_value(const json::Json& value);

}  // namespace talvoy::asc
