/*
 * Turns JSON text into a Json tree and back. Reading leaves the grammar to nlohmann's parser and
 * adds two refusals through its callback, nesting that is too deep and repeated members; parse
 * turns each kind of exception into a failed Result. Writing does not use the library's own
 * output: one recursive writer serves both the compact and the pretty form, which differ only in
 * the indent passed down, so the stored and hashed bytes are decided here.
 */
#include "base/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "base/utf8.h"

namespace talvoy::json {
namespace {

// The outermost array or object has depth 0, so 128 nested levels pass and the 129th is refused.
// This also bounds the recursion of write for parsed values.
constexpr int kMaxDepth = 128;

// Signals a refusal from inside the parser's callback; never leaves this file.
struct Refused {
    // Handed to the caller unchanged as the failure text.
    std::string message;
};

// The names nlohmann puts after "; expected " (its lexer's token names).
constexpr std::string_view kTokenNames[] = {
    "<uninitialized>", "true literal", "false literal", "null literal", "string literal", "number literal",
    "'['", "'{'", "']'", "'}'", "':'", "','", "<parse error>", "end of input", "'[', '{', or a literal",
    "unknown token"};

// nlohmann's parse errors read "[json.exception.parse_error.101] parse error at line 1, column 5:
// syntax error ... ; last read: '<text>'; expected <token name>". The quoted input is dropped: it
// may hold anything, secrets included, even a text that looks like the "; expected" ending. Only
// an ending naming one of the library's own token names is kept.
std::string describe_parse_error(const std::string& what) {
    std::string text = what;
    if (const auto bracket = text.find("] "); text.starts_with("[json.exception") && bracket != std::string::npos)
        text.erase(0, bracket + 2);
    std::string ending;
    // The ending has to be saved before the cut at "; last read", which removes everything behind
    // it.
    for (const std::string_view name : kTokenNames) {
        const std::string candidate = "; expected " + std::string(name);
        if (text.ends_with(candidate)) {
            ending = candidate;
            text.erase(text.size() - candidate.size());
            break;
        }
    }
    // The first match is the library's own, as the quoted input comes after it; a copy of these
    // words inside the input is cut away too.
    if (const auto read = text.find("; last read: '"); read != std::string::npos) text.erase(read);
    if (text.starts_with("parse error ")) text.erase(0, 12);
    return "Invalid JSON " + text + ending + ".";
}

// "at line 2, column 7", counted the way nlohmann counts for its own parse errors.
std::string describe_position(std::string_view text, std::size_t position) {
    // Keeps the column inside the text when the reported position lies past its end.
    position = std::min(position, text.size());
    const std::string_view before = text.substr(0, position);
    const auto lines = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const auto line_start = before.rfind('\n');
    const std::size_t column = line_start == std::string_view::npos ? position : position - line_start - 1;
    return "at line " + std::to_string(lines + 1) + ", column " + std::to_string(column);
}

// The library's tree builder with the callback, remembering where the parse failed: a number too
// large for a double fails with an error that carries the input but no position.
class TreeBuilder : public nlohmann::detail::json_sax_dom_callback_parser<Json> {
public:
    using json_sax_dom_callback_parser::json_sax_dom_callback_parser;

    template <class Exception>
    bool parse_error(std::size_t position, const std::string& last_token, const Exception& error) {
        // Stored before the base is called, because the base throws the error and does not come
        // back here.
        error_position = position;
        return json_sax_dom_callback_parser::parse_error(position, last_token, error);
    }

    std::size_t error_position = 0;
};

void write_string(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        // Runs of plain ASCII go in at once: large strings (base64 images) are mostly that.
        std::size_t plain = i;
        while (plain < s.size()) {
            const auto b = static_cast<unsigned char>(s[plain]);
            if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
            ++plain;
        }
        if (plain > i) {
            out.append(s.substr(i, plain - i));
            i = plain;
            // The byte that ended the run is looked at in the next round. For ab"c the first round
            // copies ab, the second escapes the quote and the third copies c.
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            // Bytes that are not UTF-8 become U+FFFD, so the text stays valid JSON.
            const std::size_t n = base::utf8_sequence_length(s, i);
            if (n == 0) {
                out += base::kReplacementCharacter;
                // Just one byte is skipped, so a valid character right after a broken one is kept.
                ++i;
            } else {
                out.append(s.substr(i, n));
                i += n;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

void newline(std::string& out, int indent, int depth) {
    out += '\n';
    out.append(static_cast<std::size_t>(indent * depth), ' ');
}

// `depth` is the level of the value itself: items are indented one level deeper, and the closing
// bracket returns to `depth`. An indent of 0 means compact text, with no line breaks and no space
// after the colon.
void write(std::string& out, const Json& v, int indent, int depth) {
    switch (v.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded: out += "null"; return;
        case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; return;
        case Json::value_t::number_integer: out += std::to_string(v.get<std::int64_t>()); return;
        // Kept apart from the signed case, since a value above 9223372036854775807 would turn
        // negative as an int64.
        case Json::value_t::number_unsigned: out += std::to_string(v.get<std::uint64_t>()); return;
        case Json::value_t::number_float: out += format_double(v.get<double>()); return;
        case Json::value_t::string: write_string(out, v.get_ref<const std::string&>()); return;
        case Json::value_t::binary: out += "null"; return;
        case Json::value_t::array: {
            // Returning early keeps the pretty form of an empty array on one line.
            if (v.empty()) {
                out += "[]";
                return;
            }
            out += '[';
            bool first = true;
            for (const Json& item : v) {
                if (!first) out += ',';
                first = false;
                if (indent) newline(out, indent, depth + 1);
                write(out, item, indent, depth + 1);
            }
            if (indent) newline(out, indent, depth);
            out += ']';
            return;
        }
        case Json::value_t::object: {
            if (v.empty()) {
                out += "{}";
                return;
            }
            out += '{';
            bool first = true;
            // Items come in insertion order; sorting them here would change every stored text and
            // fingerprint whose members are not already sorted.
            for (const auto& [key, item] : v.items()) {
                if (!first) out += ',';
                first = false;
                if (indent) newline(out, indent, depth + 1);
                write_string(out, key);
                out += indent ? ": " : ":";
                write(out, item, indent, depth + 1);
            }
            if (indent) newline(out, indent, depth);
            out += '}';
            return;
        }
    }
}

}  // namespace

// Takes the shortest digits that read back as the same double, then places the decimal point
// itself. Magnitudes from 1e-5 up to but not including 1e16 are written plainly, others with an
// exponent.
std::string format_double(double value) {
    if (!std::isfinite(value)) return "null";
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (ec != std::errc()) return "null";
    // "-d.ddde+XX" -> sign, digits, decimal exponent.
    std::string_view text(buf, static_cast<std::size_t>(end - buf));
    std::string out;
    // The sign goes out first so that `digits` and its length count digits only; -0.0 therefore
    // keeps its sign.
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    const auto e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.') digits += c;
    int exponent = 0;
    std::string_view exp_text = text.substr(e + 1);
    // from_chars accepts a leading minus but no plus.
    if (exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

    const int length = static_cast<int>(digits.size());
    const int point = exponent + 1;  // digits before the decimal point
    const int k = point - length;
    if (k >= 0 && point <= 16) {
        // 1500 arrives as 1.5e+03: digits "15", point 4, k 2, giving "1500.0". The ".0" makes the
        // number read back as a float instead of an integer.
        out += digits;
        out.append(static_cast<std::size_t>(k), '0');
        out += ".0";
    } else if (point > 0 && point <= 16) {
        // 12.5 arrives as 1.25e+01: digits "125", point 2, so the point goes after "12".
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    } else if (point > -5 && point <= 0) {
        // 0.0125 arrives as 1.25e-02: point is -1, so one zero stands between "0." and "125".
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else {
        // 1.5e-07 has point -6 and becomes "1.5e-7"; to_string drops the padding zero and writes
        // no plus sign.
        out += digits[0];
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += std::to_string(point - 1);
    }
    return out;
}

Result<Json> parse(std::string_view text) {
    // One set of names for each object that is still open, the innermost last. The same name may
    // thus appear in an outer and an inner object, but not twice in one.
    std::vector<std::set<std::string>> keys;
    const auto check = [&](int depth, Json::parse_event_t event, Json& parsed) -> bool {
        switch (event) {
            case Json::parse_event_t::object_start:
                keys.emplace_back();
                // Objects go through the same depth check as arrays; only objects need a set of
                // names.
                [[fallthrough]];
            case Json::parse_event_t::array_start:
                if (depth >= kMaxDepth) throw Refused{"Invalid JSON: values are nested too deeply."};
                break;
            case Json::parse_event_t::object_end: keys.pop_back(); break;
            case Json::parse_event_t::key:
                if (!keys.back().insert(parsed.get<std::string>()).second)
                    throw Refused{"duplicate field `" + parsed.get<std::string>() + "`"};
                break;
            default: break;
        }
        // Answering false would make the library silently drop the value instead of failing.
        return true;
    };
    Json result;
    // Declared outside the try block so that the handlers can still read error_position.
    TreeBuilder builder(result, check);
    try {
        Json::sax_parse(text.begin(), text.end(), &builder);
        return result;
    } catch (const Refused& refused) {
        // Refused is no std::exception, so the last handler would not catch it.
        return fail(refused.message);
    } catch (const Json::parse_error& error) {
        return fail(describe_parse_error(error.what()));
    } catch (const Json::out_of_range&) {
        // The library's text would quote the number, so the sentence is built from the stored
        // position instead.
        return fail("Invalid JSON " + describe_position(text, builder.error_position) + ": number out of range.");
    } catch (const std::exception&) {
        return fail("Invalid JSON " + describe_position(text, builder.error_position) + ".");
    }
}

std::string compact(const Json& value) {
    std::string out;
    write(out, value, 0, 0);
    return out;
}

std::string pretty(const Json& value) {
    std::string out;
    write(out, value, 2, 0);
    return out;
}

const Json* member(const Json& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    const auto found = value.find(key);
    // Points into `value` itself, so it is valid only while `value` lives and its members are not
    // added to or removed.
    return found == value.end() ? nullptr : &*found;
}

}  // namespace talvoy::json
