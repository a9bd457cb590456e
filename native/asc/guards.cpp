/*
 * Decides which URLs, ids and retry waits are accepted, and reads values out of JSON and headers.
 * Asset URLs and redirect targets share one check that demands https and a host that is not local,
 * while API paths and paging links are held to the API host. After a failed request, retry_after
 * picks the header text, retry_delay_seconds turns it into a wait, and apple_error writes the
 * sentence. The functions keep no state between calls and report a refusal through their return
 * value.
 */
#include "asc/guards.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>

#include "http/client.h"
#include "url/url.h"

namespace talvoy::asc {

namespace {

// Takes the four bytes in written order, as inet_pton stores them, and matches the unspecified,
// private, loopback and link-local ranges.
bool ipv4_is_local(const std::array<unsigned char, 4>& a) {
    if (a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0) return true;
    if (a[0] == 10 || a[0] == 127) return true;
    // The mask keeps the upper four bits, so second bytes 16 to 31 match: 31 & 0xf0 is 16, but 32
    // & 0xf0 is 32.
    if (a[0] == 172 && (a[1] & 0xf0) == 16) return true;
    if (a[0] == 192 && a[1] == 168) return true;
    if (a[0] == 169 && a[1] == 254) return true;
    return false;
}

// Expects a host as the URL parser returns it: already in lower case, with an IPv6 address in
// square brackets. Addresses are judged by range and all other hosts by name.
bool host_is_local(std::string_view host) {
    if (host.starts_with('[')) {
        // Cuts off both brackets. A lone "[" leaves empty text, which cannot be read as an address
        // and so counts as local.
        std::string inner(host.substr(1, host.size() >= 2 ? host.size() - 2 : 0));
        // A zone suffix after "%" is removed because inet_pton does not read it.
        if (const auto zone = inner.find('%'); zone != std::string::npos) inner.resize(zone);
        std::array<unsigned char, 16> b{};
        if (inet_pton(AF_INET6, inner.c_str(), b.data()) != 1) return true;  // unreadable: refuse
        const bool zero_prefix = std::all_of(b.begin(), b.begin() + 10, [](unsigned char c) { return c == 0; });
        // An IPv4 address mapped into IPv6 is judged by the IPv4 ranges, so wrapping a private
        // address this way does not change the answer.
        if (zero_prefix && b[10] == 0xff && b[11] == 0xff)
            return ipv4_is_local({b[12], b[13], b[14], b[15]});
        const bool first15_zero = std::all_of(b.begin(), b.begin() + 15, [](unsigned char c) { return c == 0; });
        if (first15_zero && (b[15] == 0 || b[15] == 1)) return true;  // :: and ::1
        if ((b[0] & 0xfe) == 0xfc) return true;                        // fc00::/7
        if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) return true;        // fe80::/10
        return false;
    }
    std::array<unsigned char, 4> v4{};
    if (inet_pton(AF_INET, std::string(host).c_str(), v4.data()) == 1) return ipv4_is_local(v4);
    // "localhost." names the same host as "localhost": compare without one final dot.
    std::string_view name = host;
    if (name.ends_with('.')) name.remove_suffix(1);
    // The leading dots keep a name like "notlocalhost" from matching, while "x.local" does.
    return name == "localhost" || name.ends_with(".localhost") || name.ends_with(".local");
}

}  // namespace

// Parsed by the WHATWG rules, so the host checked is the one a browser would reach: every IPv4
// spelling becomes dotted decimal, percent-escapes and full-width forms are mapped, and a final
// dot after an address is dropped.
Result<SafeUrl> safe_https_url(std::string_view text) {
    auto parsed = url::parse_url(text);
    if (!parsed) return fail("Invalid asset URL");
    // Must come before the next line, which reads the host without checking that it exists.
    if (!parsed->host || parsed->host->empty()) return fail("Asset URL has no host");
    if (parsed->scheme != "https" || host_is_local(*parsed->host)) return fail("Untrusted asset URL");
    // The members are filled from left to right, so href() reads the host before it is moved away.
    return SafeUrl{parsed->href(), std::move(*parsed->host)};
}

bool safe_redirects(const std::string& target, const std::vector<std::string>& visited) {
    // The list includes the starting URL, so it holds 1 entry at the first redirect and 5 at the
    // fifth, which is refused.
    if (visited.size() > 4) return false;
    const auto safe = safe_https_url(target);
    if (!safe) return false;
    // The HTTP client requests the target as libcurl reads it, so a text that libcurl reads with
    // another host ("https://a.example\@127.0.0.1/": the WHATWG rules end the host at the
    // backslash, libcurl takes "a.example\" as user name) is not followed.
    const auto origin = http::origin_of(target);
    return origin && origin->host == safe->host;
}

Result<std::string> api_url(std::string_view path_or_url) {
    // The leading slash ends the host part, so nothing later in the path can change which host is
    // called.
    if (!path_or_url.empty() && path_or_url.front() == '/')
        return "https://" + std::string(kApiHost) + std::string(path_or_url);
    const auto parsed = url::parse_url(path_or_url);
    if (!parsed) return fail("Invalid App Store Connect pagination URL");
    // A URL without a host also fails here, since an empty optional never equals the API host.
    if (parsed->scheme != "https" || parsed->host != kApiHost)
        return fail("Untrusted App Store Connect pagination URL");
    return parsed->href();
}

// Letters, digits and hyphens, 1 to 255 of them. Without "/", "?" or "%", an id cannot leave its
// place in the path it is put into.
Result<void> require_id(std::string_view id) {
    const bool valid = !id.empty() && id.size() <= 255 &&
                       std::all_of(id.begin(), id.end(), [](unsigned char c) {
                           // The unsigned parameter matters: isalnum is undefined for the negative
                           // values that a plain char may hold.
                           return std::isalnum(c) != 0 || c == '-';
                       });
    if (!valid) return fail("Invalid App Store Connect resource ID");
    return {};
}

namespace {

// Accepts digits with at most one "+" before them: "+5" gives 5, while "", "-5" and "5 " give
// nothing, which lets the caller try the text as a date.
std::optional<std::uint64_t> read_seconds(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tests for overflow before multiplying. At value 1844674407370955161 a next digit of 5
        // just fits in 64 bits, and a 6 is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::uint64_t clamp_base(std::uint64_t seconds) { return std::clamp<std::uint64_t>(seconds, 1, 30); }

}  // namespace

// Returns nothing for a status that should not be retried. Otherwise the wait is the base times
// attempt + 1, at most 60 seconds. The attempt counts from 0, so a date 10 seconds ahead gives 20
// at attempt 1. A header that is neither a number nor a date leaves the base at 1.
std::optional<std::uint64_t> retry_delay_seconds(std::uint16_t status,
                                                 const std::optional<std::string>& retry_after,
                                                 std::uint32_t attempt, std::int64_t now_ms) {
    if (status != 429 && (status < 500 || status > 599)) return std::nullopt;
    std::uint64_t base = 1;
    if (retry_after) {
        if (const auto seconds = read_seconds(*retry_after)) {
            base = clamp_base(*seconds);
        } else if (const time_t date = curl_getdate(retry_after->c_str(), nullptr); date != -1) {
            const std::int64_t ahead = static_cast<std::int64_t>(date) - now_ms / 1000;
            // The sign is tested before the cast, because a date in the past would turn into a
            // huge unsigned number and wait 30 seconds instead of 1.
            base = ahead <= 0 ? 1 : clamp_base(static_cast<std::uint64_t>(ahead));
        }
    }
    // Widened before adding, so the largest attempt cannot wrap to 0 and break the division below.
    const std::uint64_t factor = static_cast<std::uint64_t>(attempt) + 1;
    const std::uint64_t delay =
        base > std::numeric_limits<std::uint64_t>::max() / factor ? std::numeric_limits<std::uint64_t>::max()
                                                                  : base * factor;
    return std::min<std::uint64_t>(delay, 60);
}

// Uses the detail of the first entry in "errors" and ignores the others. A body that is not JSON,
// such as an HTML page, or has no such text falls back to the phrase for the status, then to
// "Request failed".
std::string apple_error(std::uint16_t status, std::string_view body) {
    std::optional<std::string> detail;
    if (auto parsed = json::parse(body); parsed && parsed->is_object()) {
        const auto errors = parsed->find("errors");
        if (errors != parsed->end() && errors->is_array() && !errors->empty()) {
            const auto& first = errors->front();
            if (first.is_object()) {
                const auto found = first.find("detail");
                if (found != first.end() && found->is_string()) detail = found->get<std::string>();
            }
        }
    }
    if (!detail) {
        const auto phrase = http::reason_phrase(status);
        detail = phrase.empty() ? std::string("Request failed") : std::string(phrase);
    }
    return "App Store Connect " + std::to_string(status) + ": " + *detail;
}

// Only the id is checked; the text before and after it is taken as given. With "/v1/apps/", "1000"
// and "/builds" the result is "/v1/apps/1000/builds".
Result<std::string> id_path(std::string_view before, std::string_view id, std::string_view after) {
    TALVOY_CHECK(require_id(id));
    return std::string(before) + std::string(id) + std::string(after);
}

// Parsed JSON stores non-negative integers as unsigned, but a value built in code from a signed
// integer does not, so both forms are read. -1 and 5.0 give nothing.
std::optional<std::uint64_t> unsigned_value(const json::Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    return std::nullopt;
}

// Empty text can mean a missing key, a value of another type or a string that is really empty;
// callers cannot tell these apart.
std::string text(const json::Json& value, std::string_view key) {
    if (!value.is_object()) return {};
    const auto found = value.find(std::string(key));
    if (found == value.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

// The result points into the given value, so it is valid only while that value lives unchanged. An
// empty path returns the value itself, and a missing key or a step into something that is not an
// object returns null.
const json::Json* member_at(const json::Json& value, std::initializer_list<const char*> path) {
    const json::Json* current = &value;
    for (const char* key : path) {
        if (!current->is_object()) return nullptr;
        const auto found = current->find(key);
        if (found == current->end()) return nullptr;
        current = &*found;
    }
    return current;
}

std::string text_at(const json::Json& value, std::initializer_list<const char*> path) {
    const json::Json* found = member_at(value, path);
    return found != nullptr && found->is_string() ? found->get<std::string>() : "";
}

std::optional<std::string> retry_after(const http::Response& response) {
    const std::string* value = response.header("retry-after");
    if (value == nullptr) return std::nullopt;
    // One character outside printable ASCII and tab drops the whole header, and the wait is then
    // computed as if none had been sent.
    const bool visible = std::all_of(value->begin(), value->end(), [](unsigned char c) {
        return c == '\t' || (c >= 0x20 && c <= 0x7e);
    });
    if (!visible) return std::nullopt;
    return *value;
}

}  // namespace talvoy::asc
