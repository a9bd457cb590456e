// An absolute-URL parser after the WHATWG URL Standard, as browsers and Node parse URLs: special
// schemes (http, https, ws, wss, ftp, file) with their default ports, domains mapped by UTS #46
// (ICU), IPv4 addresses in all their historic spellings, IPv6 literals, opaque hosts and opaque
// paths of other schemes ("talvoy:", "mailto:"), dot segments and the standard percent-encode
// sets. Relative references are not resolved: the sign-in checks and the URL guard of the store
// clients only ever take absolute URLs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace talvoy::url {

struct Url {
    std::string scheme;  // lower case, without ":"
    std::string username;
    std::string password;
    // The serialised host: a domain, a dotted IPv4 address, "[v6]", an opaque host, or "" (an
    // empty host, as in "file:///x"). Absent for URLs without an authority ("talvoy:x").
    std::optional<std::string> host;
    std::optional<std::uint16_t> port;  // absent when missing or the scheme's default
    bool has_opaque_path = false;
    std::string opaque_path;          // when has_opaque_path
    std::vector<std::string> path;    // the segments otherwise
    std::optional<std::string> query;     // without "?"
    std::optional<std::string> fragment;  // without "#"

    bool special() const;
    std::string href() const;
    std::string pathname() const;
    // "?query" or "" when the query is absent or empty, as the URL API's `search`.
    std::string search() const;
    std::string hash() const;
};

// Parses an absolute URL. Failures carry a short English reason for diagnostics; callers show
// their own sentences.
Result<Url> parse_url(std::string_view input);

// Decodes %XX escapes; a "%" not followed by two hexadecimal digits stays as it is.
std::string percent_decode(std::string_view text);

// application/x-www-form-urlencoded parsing: pairs split at "&" and the first "=", "+" read as a
// space, percent escapes decoded, invalid UTF-8 replaced by U+FFFD. Empty pieces are skipped.
std::vector<std::pair<std::string, std::string>> parse_form(std::string_view query);

// One name or value serialised as application/x-www-form-urlencoded: ASCII letters, digits and
// "*-._" stay, a space becomes "+", every other byte "%XX" (upper-case hex).
std::string form_urlencode(std::string_view text);

// Name=value pairs joined with "&", each side serialised by form_urlencode, in the given order.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace talvoy::url
