#include "asc/guards.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <memory>

#include "http/client.h"

namespace talvoy::asc {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

std::optional<std::string> get_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* value = nullptr;
    if (curl_url_get(url, part, &value, flags) != CURLUE_OK) return std::nullopt;
    std::string out(value);
    curl_free(value);
    return out;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// A parsed absolute URL with its host lower-cased, as the URL standard normalises it (libcurl
// already turns every IPv4 form into dotted decimal and decodes percent-escapes in the host).
struct Parsed {
    std::string text;
    std::string scheme;
    std::string host;
};

enum class ParseError { invalid, no_host };

std::variant<Parsed, ParseError> parse(std::string_view input) {
    // curl is initialised by the HTTP client; the URL API needs no global state.
    Url url(curl_url());
    if (!url) return ParseError::invalid;
    const auto rc = curl_url_set(url.get(), CURLUPART_URL, std::string(input).c_str(),
                                 CURLU_NON_SUPPORT_SCHEME);
    if (rc == CURLUE_NO_HOST) return ParseError::no_host;
    if (rc != CURLUE_OK) return ParseError::invalid;
    auto scheme = get_part(url.get(), CURLUPART_SCHEME);
    auto host = get_part(url.get(), CURLUPART_HOST);
    if (!scheme) return ParseError::invalid;
    if (!host || host->empty()) return ParseError::no_host;
    Parsed parsed;
    parsed.scheme = lower(*scheme);
    parsed.host = lower(*host);
    if (curl_url_set(url.get(), CURLUPART_HOST, parsed.host.c_str(), 0) != CURLUE_OK)
        return ParseError::invalid;
    auto text = get_part(url.get(), CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
    if (!text) return ParseError::invalid;
    parsed.text = std::move(*text);
    return parsed;
}

bool ipv4_is_local(const std::array<unsigned char, 4>& a) {
    if (a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0) return true;
    if (a[0] == 10 || a[0] == 127) return true;
    if (a[0] == 172 && (a[1] & 0xf0) == 16) return true;
    if (a[0] == 192 && a[1] == 168) return true;
    if (a[0] == 169 && a[1] == 254) return true;
    return false;
}

bool host_is_local(std::string_view host) {
    if (host.starts_with('[')) {
        std::string inner(host.substr(1, host.size() >= 2 ? host.size() - 2 : 0));
        if (const auto zone = inner.find('%'); zone != std::string::npos) inner.resize(zone);
        std::array<unsigned char, 16> b{};
        if (inet_pton(AF_INET6, inner.c_str(), b.data()) != 1) return true;  // unreadable: refuse
        const bool zero_prefix = std::all_of(b.begin(), b.begin() + 10, [](unsigned char c) { return c == 0; });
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
    return name == "localhost" || name.ends_with(".localhost") || name.ends_with(".local");
}

}  // namespace

Result<SafeUrl> safe_https_url(std::string_view url) {
    auto parsed = parse(url);
    if (const auto* error = std::get_if<ParseError>(&parsed))
        return fail(*error == ParseError::no_host ? "Asset URL has no host" : "Invalid asset URL");
    auto& ok = std::get<Parsed>(parsed);
    if (ok.scheme != "https" || host_is_local(ok.host)) return fail("Untrusted asset URL");
    return SafeUrl{std::move(ok.text), std::move(ok.host)};
}

bool safe_redirects(const std::string& target, const std::vector<std::string>& visited) {
    if (visited.size() > 4) return false;
    return safe_https_url(target).ok();
}

Result<std::string> api_url(std::string_view path_or_url) {
    if (!path_or_url.empty() && path_or_url.front() == '/')
        return "https://" + std::string(kApiHost) + std::string(path_or_url);
    auto parsed = parse(path_or_url);
    if (std::holds_alternative<ParseError>(parsed)) return fail("Invalid App Store Connect pagination URL");
    auto& ok = std::get<Parsed>(parsed);
    if (ok.scheme != "https" || ok.host != kApiHost)
        return fail("Untrusted App Store Connect pagination URL");
    return std::move(ok.text);
}

Result<void> require_id(std::string_view id) {
    const bool valid = !id.empty() && id.size() <= 255 &&
                       std::all_of(id.begin(), id.end(), [](unsigned char c) {
                           return std::isalnum(c) != 0 || c == '-';
                       });
    if (!valid) return fail("Invalid App Store Connect resource ID");
    return {};
}

namespace {

std::optional<std::uint64_t> read_seconds(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::uint64_t clamp_base(std::uint64_t seconds) { return std::clamp<std::uint64_t>(seconds, 1, 30); }

}  // namespace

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
            base = ahead <= 0 ? 1 : clamp_base(static_cast<std::uint64_t>(ahead));
        }
    }
    const std::uint64_t factor = static_cast<std::uint64_t>(attempt) + 1;
    const std::uint64_t delay =
        base > std::numeric_limits<std::uint64_t>::max() / factor ? std::numeric_limits<std::uint64_t>::max()
                                                                  : base * factor;
    return std::min<std::uint64_t>(delay, 60);
}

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

std::string text(const json::Json& value, std::string_view key) {
    if (!value.is_object()) return {};
    const auto found = value.find(std::string(key));
    if (found == value.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

}  // namespace talvoy::asc
