/*
 * Parses absolute URLs into a Url, writes them back as text, and reads and writes form-encoded
 * pairs. parse_url cleans the input and hands it to a Parser, whose run() reads the scheme and
 * picks the branch for files, authorities, rooted paths or opaque paths. The branches share the
 * cursor p_ and the result url_; each consumes its part from left to right and calls the next,
 * ending in rest(). Hosts go through parse_host, which yields an IPv6 or IPv4 address, a mapped
 * domain or an opaque host. The parts are stored already encoded, so href() only joins them.
 */
#include "url/url.h"

#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <memory>

#include "base/utf8.h"

namespace talvoy::url {
namespace {

using std::string;
using std::string_view;

// Plain ASCII comparisons don't depend on the locale and are simply false for the bytes of
// non-ASCII characters, which may be negative as char.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Being special changes several steps: a backslash counts as a slash, the host is mapped as a
// domain, a host is required (except for file), and the path gets at least one segment.
bool is_special_scheme(string_view s) {
    return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

// "file" is special but has no default port, so it ends in nullopt like an unknown scheme.
std::optional<std::uint16_t> default_port(string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

// The percent-encode sets, on bytes of UTF-8 text: every byte of a non-ASCII character is
// above 0x7E and so in every set.
bool in_c0_set(unsigned char c) { return c < 0x20 || c > 0x7E; }
// The percent sign is in none of these sets, so escapes already in the input are kept: "%20"
// doesn't become "%2520".
bool in_fragment_set(unsigned char c) {
    return in_c0_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}
bool in_query_set(unsigned char c) {
    return in_c0_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}
bool in_special_query_set(unsigned char c) { return in_query_set(c) || c == '\''; }
bool in_path_set(unsigned char c) {
    return in_query_set(c) || c == '?' || c == '`' || c == '{' || c == '}';
}
bool in_userinfo_set(unsigned char c) {
    return in_path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
           (c >= '[' && c <= '^') || c == '|';
}

// Works byte by byte and keeps no state between bytes, so a caller may pass a character in pieces,
// as path_then_rest does. The two bytes C3 A9 become "%C3%A9".
template <class Set>
void encode_into(string& out, string_view text, Set in_set) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (in_set(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += ch;
        }
    }
}

template <class Set>
string encode(string_view text, Set in_set) {
    string out;
    encode_into(out, text, in_set);
    return out;
}

bool is_forbidden_host_char(unsigned char c) {
    switch (c) {
        case 0: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<':
        case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
            return true;
        default:
            return false;
    }
}

// The domain is already percent-decoded when this runs, so a '%' here is a literal one: "%2541"
// decodes to "%41" and is refused. Opaque hosts aren't decoded and may keep theirs.
bool is_forbidden_domain_char(unsigned char c) {
    return is_forbidden_host_char(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Returns at least one part, which lets callers use back() unchecked: "" gives one empty part and
// "a." gives "a" and "". The parts are views into text, which must outlive them.
std::vector<string_view> split(string_view text, char separator) {
    std::vector<string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto at = text.find(separator, start);
        parts.push_back(text.substr(start, at == string_view::npos ? string_view::npos : at - start));
        if (at == string_view::npos) return parts;
        start = at + 1;
    }
}

// One part of an IPv4 address: decimal, octal with a leading "0", or hexadecimal after "0x".
// Values above 2^32 saturate; the caller refuses them anyway.
std::optional<std::uint64_t> parse_ipv4_number(string_view text) {
    // Only text that is empty from the start is refused. A bare "0x" loses its prefix, skips the
    // digit loop and gives 0.
    if (text.empty()) return std::nullopt;
    int radix = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        text.remove_prefix(2);
    } else if (text.size() >= 2 && text[0] == '0') {
        radix = 8;
        text.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char c : text) {
        const int digit = hex_value(c);
        // hex_value accepts letters in every radix, so the radix test does the refusing: "09" is
        // read as octal and fails on the 9.
        if (digit < 0 || digit >= radix || (radix == 10 && !is_digit(c))) return std::nullopt;
        // The cap at 2^40 keeps the next multiplication, by 16 at most, well inside 64 bits
        // however long the text is.
        value = std::min<std::uint64_t>(value * radix + digit, std::uint64_t{1} << 40);
    }
    return value;
}

// Decides whether a host is treated as IPv4 by its last part alone, after dropping one trailing
// dot.
bool ends_in_number(string_view text) {
    auto parts = split(text, '.');
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const string_view last = parts.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
    return parse_ipv4_number(last).has_value();
}

Result<string> parse_ipv4(string_view text) {
    auto parts = split(text, '.');
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return fail("IPv4 address has too many parts");
    std::vector<std::uint64_t> numbers;
    for (string_view part : parts) {
        auto number = parse_ipv4_number(part);
        if (!number) return fail("IPv4 address part is not a number");
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255) return fail("IPv4 address part is out of range");
    // With n parts the last one spans 5 - n bytes: four parts allow values below 256, two parts
    // below 2^24, a single part below 2^32.
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return fail("IPv4 address is out of range");
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift) out += '.';
    }
    return out;
}

// Fills up to eight 16-bit pieces from left to right. A "::" is only remembered by its position,
// and the pieces after it are moved to the end once their number is known.
Result<std::array<std::uint16_t, 8>> parse_ipv6(string_view in) {
    std::array<std::uint16_t, 8> address{};
    int piece = 0;
    // Index of the first piece after "::", or -1 while none was seen.
    int compress = -1;
    std::size_t p = 0;
    // Reads past the end give NUL, which is neither a digit nor a separator, so the lookahead
    // below needs no bounds checks.
    const auto at = [&](std::size_t i) { return i < in.size() ? in[i] : '\0'; };
    const Failure invalid = fail("IPv6 address is invalid");
    if (at(p) == ':') {
        if (at(p + 1) != ':') return invalid;
        p += 2;
        compress = ++piece;
    }
    while (p < in.size()) {
        if (piece == 8) return invalid;
        if (in[p] == ':') {
            // The first colon of a "::" was consumed as the separator after the previous piece, so
            // a colon here is the second one. A second gap would be ambiguous.
            if (compress != -1) return invalid;
            ++p;
            compress = ++piece;
            continue;
        }
        int value = 0, length = 0;
        while (length < 4 && hex_value(at(p)) >= 0) {
            value = value * 16 + hex_value(in[p]);
            ++p;
            ++length;
        }
        // A dot shows that the digits just read as hex begin an embedded IPv4 address, so the
        // cursor goes back to read them again as decimal.
        if (at(p) == '.') {
            if (length == 0) return invalid;
            p -= length;
            // The IPv4 tail takes two pieces, so at most six may come before it.
            if (piece > 6) return invalid;
            int seen = 0;
            while (p < in.size()) {
                int part = -1;
                if (seen > 0) {
                    if (in[p] == '.' && seen < 4) ++p;
                    else return invalid;
                }
                if (!is_digit(at(p))) return invalid;
                while (is_digit(at(p))) {
                    const int digit = in[p] - '0';
                    // A part that is already 0 can't take another digit, which refuses leading
                    // zeros such as "01".
                    if (part == -1) part = digit;
                    else if (part == 0) return invalid;
                    else part = part * 10 + digit;
                    if (part > 255) return invalid;
                    ++p;
                }
                // Two decimal parts make one piece: 192 then 168 gives 192 * 256 + 168 = 0xC0A8.
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + part);
                ++seen;
                if (seen == 2 || seen == 4) ++piece;
            }
            if (seen != 4) return invalid;
            break;
        }
        if (at(p) == ':') {
            ++p;
            // A single colon at the end promises a piece that never comes. A final "::" doesn't
            // stop here, because its second colon is still unread.
            if (p >= in.size()) return invalid;
        } else if (p < in.size()) {
            return invalid;
        }
        address[piece++] = static_cast<std::uint16_t>(value);
    }
    // Swaps the pieces after the gap to the end, last one first, leaving zeros between. For "1::2"
    // compress is 2 and piece is 3, so one swap moves the 2 from index 2 to index 7.
    if (compress != -1) {
        int swaps = piece - compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return invalid;
    }
    return address;
}

// Shortens the longest run of zero pieces to "::". Starting best_length at 1 leaves a lone zero as
// "0", and the strict comparison keeps the first of two equal runs.
string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
    int best_start = -1, best_length = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && address[j] == 0) ++j;
        if (j - i > best_length) {
            best_start = i;
            best_length = j - i;
        }
        i = (j == i) ? i + 1 : j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    string out;
    for (int i = 0; i < 8; ++i) {
        if (i == best_start) {
            // The piece before the gap has already written its colon, so one more completes the
            // "::"; at the start both are needed.
            out += (i == 0) ? "::" : ":";
            i += best_length - 1;
            continue;
        }
        string piece;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const char digit = kHex[(address[i] >> shift) & 0xF];
            // Drops leading zeros, but the last digit is written in any case, so a zero piece
            // gives "0".
            if (!piece.empty() || digit != '0' || shift == 0) piece += digit;
        }
        out += piece;
        if (i != 7) out += ':';
    }
    return out;
}

// UTS #46 processing with the options the URL Standard asks for (no STD3 rules, no hyphen or
// DNS length checks).
Result<string> domain_to_ascii(const string& domain) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UIDNA, decltype(&uidna_close)> idna(
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII,
                        &status),
        &uidna_close);
    if (U_FAILURE(status)) return fail("domain mapping is unavailable");
    // ICU writes into this fixed buffer. If the name doesn't fit, status holds an overflow error
    // and the domain is refused rather than cut off.
    string out(domain.size() * 4 + 64, '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length = uidna_nameToASCII_UTF8(idna.get(), domain.data(),
                                                  static_cast<int32_t>(domain.size()), out.data(),
                                                  static_cast<int32_t>(out.size()), &info, &status);
    if (U_FAILURE(status)) return fail("domain is invalid");
    // ICU reports broken naming rules in info.errors while status still says success, so both are
    // checked. The bits listed here cover empty or long labels and hyphen placement, and they
    // alone don't refuse a domain.
    constexpr std::uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                      UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                      UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    if (info.errors & ~ignored) return fail("domain is invalid");
    out.resize(static_cast<std::size_t>(length));
    // Mapping can remove everything, for example when the host is just a soft hyphen.
    if (out.empty()) return fail("domain is empty");
    return out;
}

Result<string> parse_host(string_view text, bool special) {
    if (!text.empty() && text.front() == '[') {
        if (text.back() != ']' || text.size() < 2) return fail("IPv6 address is not closed");
        TALVOY_TRY(auto address, parse_ipv6(text.substr(1, text.size() - 2)));
        return "[" + serialize_ipv6(address) + "]";
    }
    // Outside the special schemes the host stays opaque: it isn't decoded, lower-cased or read as
    // IPv4. An empty text gives an empty host.
    if (!special) {
        for (char c : text)
            if (is_forbidden_host_char(static_cast<unsigned char>(c)))
                return fail("host has a forbidden character");
        return encode(text, in_c0_set);
    }
    // Decoding and mapping come before the character check, so an escaped slash ("%2F") in the
    // host is refused like a plain one.
    TALVOY_TRY(string ascii, domain_to_ascii(percent_decode(text)));
    for (char c : ascii)
        if (is_forbidden_domain_char(static_cast<unsigned char>(c)))
            return fail("host has a forbidden character");
    // Tested on the mapped text, so full-width digits, which mapping turns into ASCII ones, also
    // count as an IPv4 address.
    if (ends_in_number(ascii)) return parse_ipv4(ascii);
    return ascii;
}

// Path segments keep their escapes, so the encoded spellings of a dot have to be recognised as
// well.
bool is_single_dot(string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
bool is_double_dot(string_view s) {
    if (s.size() < 2) return false;
    string l;
    for (char c : s) l += lower(c);
    return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// Good for one run(): the cursor isn't reset and rest() moves the result out. It expects input
// that parse_url has already trimmed and cleaned.
class Parser {
public:
    explicit Parser(string input) : in_(std::move(input)) {}

    Result<Url> run() {
        if (in_.empty() || !is_alpha(in_[0])) return fail("URL has no scheme");
        std::size_t i = 1;
        while (i < in_.size() &&
               (is_alpha(in_[i]) || is_digit(in_[i]) || in_[i] == '+' || in_[i] == '-' || in_[i] == '.'))
            ++i;
        if (i == in_.size() || in_[i] != ':') return fail("URL has no scheme");
        // Lower-cased before anything looks at it, because the scheme comparisons are
        // case-sensitive and is_slash depends on them.
        for (std::size_t k = 0; k < i; ++k) url_.scheme += lower(in_[k]);
        p_ = i + 1;
        if (url_.scheme == "file") return file();
        if (url_.special()) {
            while (p_ < in_.size() && (in_[p_] == '/' || in_[p_] == '\\')) ++p_;
            return authority();
        }
        if (starts_with("//")) {
            p_ += 2;
            return authority();
        }
        // A rooted path without a host, as in "foo:/a". The slash is consumed here because
        // path_then_rest expects the cursor at the first segment.
        if (starts_with("/")) {
            ++p_;
            return path_then_rest();
        }
        return opaque_path();
    }

private:
    bool starts_with(string_view prefix) const {
        return string_view(in_).substr(p_).substr(0, prefix.size()) == prefix;
    }
    bool is_path_end(char c) const { return c == '?' || c == '#'; }
    bool is_slash(char c) const { return c == '/' || (url_.special() && c == '\\'); }

    std::size_t authority_end() const {
        std::size_t end = p_;
        while (end < in_.size() && !is_slash(in_[end]) && !is_path_end(in_[end])) ++end;
        return end;
    }

    Result<Url> authority() {
        const std::size_t end = authority_end();
        string_view auth = string_view(in_).substr(p_, end - p_);
        // The last '@' ends the credentials, and earlier ones are encoded: "a@b@host" has the
        // username "a%40b".
        const auto at = auth.rfind('@');
        if (at != string_view::npos) {
            const string_view userinfo = auth.substr(0, at);
            const auto colon = userinfo.find(':');
            url_.username = encode(userinfo.substr(0, colon), in_userinfo_set);
            if (colon != string_view::npos)
                url_.password = encode(userinfo.substr(colon + 1), in_userinfo_set);
            auth.remove_prefix(at + 1);
            if (auth.empty()) return fail("URL has credentials but no host");
        }
        std::size_t colon = string_view::npos;
        bool in_brackets = false;
        // Finds the colon before the port while skipping those inside brackets, so "[::1]:80"
        // splits after the "]".
        for (std::size_t k = 0; k < auth.size(); ++k) {
            if (auth[k] == '[') in_brackets = true;
            if (auth[k] == ']') in_brackets = false;
            if (auth[k] == ':' && !in_brackets) {
                colon = k;
                break;
            }
        }
        const string_view host_text = auth.substr(0, colon);
        if (host_text.empty() && (url_.special() || colon != string_view::npos))
            return fail("URL has no host");
        TALVOY_TRY(url_.host, parse_host(host_text, url_.special()));
        if (colon != string_view::npos) TALVOY_CHECK(port(auth.substr(colon + 1)));
        p_ = end;
        return path_start();
    }

    Result<void> port(string_view text) {
        if (text.empty()) return {};
        std::uint32_t value = 0;
        for (char c : text) {
            if (!is_digit(c)) return fail("port is not a number");
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
            // Checked after each digit, so value can't wrap around however long the text is.
            if (value > 65535) return fail("port is out of range");
        }
        if (default_port(url_.scheme) != value) url_.port = static_cast<std::uint16_t>(value);
        return {};
    }

    Result<Url> file() {
        url_.host = "";
        if (p_ < in_.size() && is_slash(in_[p_]) && p_ + 1 < in_.size() && is_slash(in_[p_ + 1])) {
            p_ += 2;
            const std::size_t end = authority_end();
            const string_view host_text = string_view(in_).substr(p_, end - p_);
            if (!host_text.empty()) {
                TALVOY_TRY(string host, parse_host(host_text, true));
                // "localhost" means the same as no host in a file URL, so both are stored as the
                // empty host.
                url_.host = (host == "localhost") ? "" : host;
            }
            p_ = end;
        }
        return path_start();
    }

    Result<Url> path_start() {
        if (url_.special()) {
            if (p_ < in_.size() && is_slash(in_[p_])) ++p_;
            return path_then_rest();
        }
        if (p_ < in_.size() && !is_path_end(in_[p_])) {
            if (in_[p_] == '/') ++p_;
            return path_then_rest();
        }
        return rest();
    }

    // Collects encoded segments and resolves dots as it goes. For "/a/b/../c" it adds a and b,
    // drops b at "..", then adds c, giving "/a/c".
    Result<Url> path_then_rest() {
        string buffer;
        while (true) {
            const bool at_end = p_ >= in_.size();
            const char c = at_end ? '\0' : in_[p_];
            if (at_end || is_slash(c) || is_path_end(c)) {
                const bool slash = !at_end && is_slash(c);
                if (is_double_dot(buffer)) {
                    // A ".." at the root has nothing to drop and is ignored.
                    if (!url_.path.empty()) url_.path.pop_back();
                    // Dots at the very end leave an empty segment to keep the closing slash:
                    // "/a/b/.." becomes "/a/".
                    if (!slash) url_.path.emplace_back();
                } else if (is_single_dot(buffer)) {
                    if (!slash) url_.path.emplace_back();
                } else {
                    url_.path.push_back(buffer);
                }
                buffer.clear();
                if (!slash) break;
                ++p_;
                continue;
            }
            encode_into(buffer, string_view(&in_[p_], 1), in_path_set);
            ++p_;
        }
        return rest();
    }

    Result<Url> opaque_path() {
        url_.has_opaque_path = true;
        // When no mark is found the search gives npos, and min turns that into the end of the
        // input.
        const std::size_t end = std::min(in_.find_first_of("?#", p_), in_.size());
        url_.opaque_path = encode(string_view(in_).substr(p_, end - p_), in_c0_set);
        p_ = end;
        return rest();
    }

    // The query and the fragment.
    Result<Url> rest() {
        // A bare "?" sets the query to an empty string, which differs from no query: href() writes
        // the mark back.
        if (p_ < in_.size() && in_[p_] == '?') {
            const std::size_t end = std::min(in_.find('#', p_), in_.size());
            const string_view text = string_view(in_).substr(p_ + 1, end - p_ - 1);
            url_.query = url_.special() ? encode(text, in_special_query_set) : encode(text, in_query_set);
            p_ = end;
        }
        if (p_ < in_.size() && in_[p_] == '#')
            url_.fragment = encode(string_view(in_).substr(p_ + 1), in_fragment_set);
        return std::move(url_);
    }

    string in_;
    std::size_t p_ = 0;
    Url url_;
};

}  // namespace

bool Url::special() const { return is_special_scheme(scheme); }

std::string Url::pathname() const {
    if (has_opaque_path) return opaque_path;
    string out;
    for (const auto& segment : path) out += "/" + segment;
    return out;
}

// Unlike href(), this gives "" for an empty query as well as for a missing one, and hash() does
// the same for the fragment.
std::string Url::search() const { return query && !query->empty() ? "?" + *query : ""; }
std::string Url::hash() const { return fragment && !fragment->empty() ? "#" + *fragment : ""; }

std::string Url::href() const {
    string out = scheme + ":";
    if (host) {
        out += "//";
        if (!username.empty() || !password.empty()) {
            out += username;
            if (!password.empty()) out += ":" + password;
            out += "@";
        }
        out += *host;
        if (port) out += ":" + std::to_string(*port);
    } else if (!has_opaque_path && path.size() > 1 && path.front().empty()) {
        // Without a host, a path starting with an empty segment would print as "//" and be read
        // back as a host. The "/." prevents that and disappears again on parsing: "foo:/.//x"
        // keeps its segments "" and "x".
        out += "/.";
    }
    out += pathname();
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

Result<Url> parse_url(std::string_view input) {
    while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
    while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
    // Tabs and line breaks are removed everywhere, even inside the scheme or host, so a URL
    // wrapped over two lines still parses.
    string cleaned;
    for (char c : input)
        if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
    return Parser(std::move(cleaned)).run();
}

// A '%' without two hex digits behind it stays as it is, so "100%" comes back unchanged. The
// result is raw bytes and need not be valid UTF-8.
std::string percent_decode(std::string_view text) {
    string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Keeps the order and any repeated names. Empty pieces are skipped, so "a=1&&b" gives ("a", "1")
// and ("b", "").
std::vector<std::pair<std::string, std::string>> parse_form(std::string_view query) {
    std::vector<std::pair<string, string>> pairs;
    for (string_view piece : split(query, '&')) {
        if (piece.empty()) continue;
        const auto eq = piece.find('=');
        string name(piece.substr(0, eq));
        string value(eq == string_view::npos ? string_view{} : piece.substr(eq + 1));
        // Plus signs become spaces before decoding, so an escaped plus survives: "a+b%2Bc" gives
        // "a b+c".
        std::replace(name.begin(), name.end(), '+', ' ');
        std::replace(value.begin(), value.end(), '+', ' ');
        pairs.emplace_back(base::utf8_lossy(percent_decode(name)), base::utf8_lossy(percent_decode(value)));
    }
    return pairs;
}

std::string form_urlencode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Unsigned, since a negative char shifted right would give an index outside the hex table.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            c == '*' || c == '-' || c == '.' || c == '_') {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    for (const auto& [name, value] : pairs) {
        // A pair writes at least its "=", so out is empty only before the first pair, even when
        // names and values are empty.
        if (!out.empty()) out += '&';
        out += form_urlencode(name);
        out += '=';
        out += form_urlencode(value);
    }
    return out;
}

}  // namespace talvoy::url
