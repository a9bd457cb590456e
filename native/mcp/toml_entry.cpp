/*
 * Changes one entry in TOML text by working on its lines at the positions the parser reports,
 * instead of printing the parsed document anew. merge parses the text, settles whether the entry
 * may be touched, and then produces the result twice: as data in a changed copy of the document,
 * and as text through add or remove_entry. The text is returned only if parsing it gives that same
 * data. Positions refer to the text as first read, so an edit must use them before it shifts any
 * lines.
 */
#include "mcp/toml_entry.h"

#include <optional>
#include <cstdio>
#include <vector>

#include <toml++/toml.h>

namespace talvoy::mcp::toml_entry {
namespace {

// Stands for text that does not parse, for a servers value that is no table, and for an edit that
// fails the final comparison.
constexpr const char* kInvalid = "SETUP_INVALID";

// Turns the parser's exception into an empty result, so callers treat bad text as an ordinary
// case.
std::optional<toml::table> parse(std::string_view text) {
    try {
        return toml::parse(text);
    } catch (const toml::parse_error&) {
        return std::nullopt;
    }
}

// A TOML basic string.
std::string quoted(std::string_view value) {
    std::string out = "\"";
    for (const char c : value) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// The file as lines, each with its own line ending, so unchanged lines keep their bytes.
struct Lines {
    std::vector<std::string> lines;  // with their endings
    // Used for added lines only. One CRLF anywhere in the text selects CRLF; existing lines keep
    // what they have.
    std::string eol = "\n";

    // Cuts after each "\n", so a "\r" stays with its line and join gives back the exact input.
    // Empty text gives no lines, and "a = 1" gives one line without an ending.
    explicit Lines(std::string_view text) {
        if (text.find("\r\n") != std::string_view::npos) eol = "\r\n";
        std::size_t start = 0;
        while (start < text.size()) {
            const auto end = text.find('\n', start);
            const auto stop = end == std::string_view::npos ? text.size() : end + 1;
            lines.emplace_back(text.substr(start, stop - start));
            start = stop;
        }
    }
    std::string join() const {
        std::string out;
        for (const auto& line : lines) out += line;
        return out;
    }
    // Byte offset in line `line` (1-based) of the code point at `column` (1-based).
    std::size_t offset(std::size_t line, std::size_t column) const {
        // The parser counts code points while strings count bytes, so each step also passes the
        // continuation bytes. In "é = 1", column 3 is byte 3, because the first letter takes two
        // bytes. A column past the end stops at the line's size.
        const std::string& text = lines.at(line - 1);
        std::size_t at = 0;
        for (std::size_t seen = 1; seen < column && at < text.size(); ++seen) {
            ++at;
            while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        }
        return at;
    }
    // Replaces the text between two source positions (end exclusive) on one line.
    void replace(const toml::source_region& region, std::string_view with) {
        std::string& text = lines.at(region.begin.line - 1);
        // Both offsets are taken before the text changes, since the replacement shifts everything
        // behind it.
        const auto from = offset(region.begin.line, region.begin.column);
        const auto to = offset(region.end.line, region.end.column);
        text.replace(from, to - from, with);
    }
    void append(const std::string& line) {
        // Without this, a line added after "a = 1" with no final newline would run into it.
        if (!lines.empty() && !lines.back().ends_with('\n')) lines.back() += eol;
        lines.push_back(line + eol);
    }
};

// The entry belongs to this connection when its Authorization is this one.
bool owned(const toml::node* talvoy, std::string_view authorization) {
    if (!talvoy || !talvoy->is_table()) return false;
    // A missing step in the path, or a value that is no string, gives an empty result. An entry
    // without this header therefore counts as someone else's.
    const auto value = toml::node_view<const toml::node>(talvoy)["http_headers"]["Authorization"].value<std::string>();
    return value && *value == authorization;
}

// The header line ("[a.b]") that opens a standard table, found from the table's own source.
std::optional<std::size_t> header_line(const toml::table& table, const Lines& lines) {
    // An inline table has braces instead of a header, so there is no line under which a key could
    // be put.
    if (table.is_inline()) return std::nullopt;
    const auto line = table.source().begin.line;
    if (line == 0 || line > lines.lines.size()) return std::nullopt;
    const std::string& text = lines.lines[line - 1];
    const auto first = text.find_first_not_of(" \t");
    // A table made by dotted keys starts at a key, not at a bracket, and has no header either.
    if (first == std::string::npos || text[first] != '[') return std::nullopt;
    return line;
}

// Inserts `key = value` into an inline table just before its closing brace.
void insert_inline(Lines& lines, const toml::table& table, std::string_view key, std::string_view value) {
    const auto& region = table.source();
    std::string& text = lines.lines.at(region.end.line - 1);
    // The region ends just past the table, so one less is the place of its own closing brace.
    // Starting there keeps the search off braces that follow on the same line.
    const auto close = text.rfind('}', lines.offset(region.end.line, region.end.column) - 1);
    const std::string_view before(text.data(), close);
    const bool empty = table.empty();
    // Blanks before the brace are replaced along with the insertion. "{ a = 1 }" becomes "{ a = 1,
    // key = value }", and "{}" becomes "{ key = value }" because an empty table takes a space
    // where others take a comma.
    const auto last = before.find_last_not_of(" \t");
    std::string insertion = empty ? std::string(" ") : std::string(", ");
    insertion += std::string(key) + " = " + std::string(value) + " ";
    text.replace(last + 1, close - last - 1, insertion);
}

// TOML does not let a header extend an inline table, so an entry placed inside one has to be
// inline itself.
std::string inline_entry(std::string_view url, std::string_view authorization) {
    return "{ url = " + quoted(url) + ", http_headers = { Authorization = " + quoted(authorization) + " } }";
}

// New standard tables for the entry after the existing content, set off by a blank line.
void append_tables(Lines& lines, std::string_view url, std::string_view authorization, bool with_servers) {
    if (!lines.lines.empty() && !lines.lines.back().ends_with('\n')) lines.lines.back() += lines.eol;
    // No second blank line is added when the text already ends in one, and none at the top of an
    // empty file.
    if (!lines.lines.empty() && lines.lines.back() != lines.eol) lines.lines.push_back(lines.eol);
    if (with_servers) {
        lines.append("[mcp_servers]");
        lines.append("");
    }
    lines.append("[mcp_servers.talvoy]");
    lines.append("url = " + quoted(url));
    lines.append("");
    lines.append("[mcp_servers.talvoy.http_headers]");
    lines.append("Authorization = " + quoted(authorization));
}

// Relies on merge having checked that the servers value is a table and that an existing entry is a
// table of ours; the table pointers are used here without a test.
std::string add(std::string_view text, const toml::table& doc, std::string_view url, std::string_view authorization) {
    Lines lines(text);
    const toml::node* servers = doc.get("mcp_servers");
    if (!servers) {
        append_tables(lines, url, authorization, true);
        return lines.join();
    }
    const toml::table& table = *servers->as_table();
    const toml::node* talvoy = table.get("talvoy");
    if (!talvoy) {
        if (table.is_inline()) {
            insert_inline(lines, table, "talvoy", inline_entry(url, authorization));
            return lines.join();
        }
        // A header names its full path, so the new tables can stand at the end of the file
        // whatever section comes last.
        append_tables(lines, url, authorization, false);
        return lines.join();
    }
    // Our own entry: Authorization is already this one; only the URL may need setting.
    const toml::table& entry = *talvoy->as_table();
    if (const toml::node* current = entry.get("url")) {
        // The region covers the value with its quotes, so a comment behind it on the line stays.
        lines.replace(current->source(), quoted(url));
    } else if (entry.is_inline()) {
        insert_inline(lines, entry, "url", quoted(url));
    } else if (const auto header = header_line(entry, lines)) {
        // The header's line number counts from 1, so as an index it points to the line after the
        // header. The key has to go there, ahead of any further header that would claim it for
        // another table.
        lines.lines.insert(lines.lines.begin() + static_cast<long>(*header), "url = " + quoted(url) + lines.eol);
    } else {
        lines.append("[mcp_servers.talvoy]");
        lines.append("url = " + quoted(url));
    }
    return lines.join();
}

// Whether a line holds a key (not a header, comment or blank) and the key path written on it.
std::optional<std::vector<std::string>> key_path_of_line(const std::string& line) {
    const auto equals = line.find('=');
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#' || line[first] == '[' || equals == std::string::npos) {
        return std::nullopt;
    }
    // The parser reads the key itself, so quoted and dotted keys need no handling here. The line
    // `talvoy.url = "u"` is parsed as `__probe.talvoy.url = 0` and gives the path talvoy, url.
    auto parsed = parse("__probe." + line.substr(first, equals - first) + "= 0");
    if (!parsed) return std::nullopt;
    std::vector<std::string> path;
    const toml::node* node = parsed->get("__probe");
    // Each part of a dotted key is a table with a single member, so the walk follows that member
    // until it meets the number 0.
    while (node && node->is_table() && node->as_table()->size() == 1) {
        const auto entry = node->as_table()->begin();
        path.emplace_back(entry->first.str());
        node = &entry->second;
    }
    return path;
}

std::vector<std::string> header_path(const std::string& line) {
    const auto first = line.find_first_not_of(" \t");
    const auto close = line.rfind(']');
    if (first == std::string::npos || line[first] != '[' || close == std::string::npos) return {};
    const bool array = line.compare(first, 2, "[[") == 0;
    // For "[mcp_servers.talvoy] # ours" the closing bracket is at 19, so 18 characters are taken
    // from position 1. For "[[a]]" it is at 4, which leaves the one character at position 2.
    const std::string inner = line.substr(first + (array ? 2 : 1), close - first - (array ? 3 : 1));
    auto path = key_path_of_line(inner + " = 0");
    return path ? *path : std::vector<std::string>{};
}

// Comparing only the first two parts also catches the tables below the entry, such as its
// http_headers, but not a neighbour such as mcp_servers.docs.
bool starts_with_entry(const std::vector<std::string>& path) {
    return path.size() >= 2 && path[0] == "mcp_servers" && path[1] == "talvoy";
}

// Needs a document in which the entry exists, which merge makes sure of before calling.
std::string remove_entry(std::string_view text, const toml::table& doc) {
    Lines lines(text);
    const toml::table& servers = *doc.get("mcp_servers")->as_table();
    const toml::node& talvoy = *servers.get("talvoy");
    if (servers.is_inline()) {
        // "talvoy = { ... }" inside the inline table, with the comma that joins it to a neighbour.
        const auto& value = talvoy.source();
        std::string& line = lines.lines.at(value.begin.line - 1);
        const auto value_end = lines.offset(value.end.line, value.end.column);
        // Searches backwards from the value for its key, so the nearest match before the value is
        // taken.
        auto key_start = line.rfind("talvoy", lines.offset(value.begin.line, value.begin.column));
        auto from = key_start, to = value_end;
        const auto after = line.find_first_not_of(" \t", to);
        if (after != std::string::npos && line[after] == ',') {
            // Erases up to the next member, which moves into the freed place: "{ talvoy = {...}, b
            // = 1 }" becomes "{ b = 1 }".
            to = line.find_first_not_of(" \t", after + 1);
        } else {
            const auto comma = line.find_last_of(',', key_start);
            const auto brace = line.find_last_of('{', key_start);
            // For the last member the comma before it goes too. A comma left of the nearest
            // opening brace lies outside this table and must stay; a sole member has none to take.
            if (comma != std::string::npos && (brace == std::string::npos || comma > brace)) from = comma;
        }
        line.erase(from, to - from);
        return lines.join();
    }
    // Standard tables and dotted keys: drop the entry's sections and the key lines inside it.
    std::vector<std::string> section;
    std::vector<std::string> kept;
    std::size_t skip_until = 0;  // a multi-line value of a removed key
    for (std::size_t i = 0; i < lines.lines.size(); ++i) {
        const std::string& line = lines.lines[i];
        if (i + 1 <= skip_until) continue;
        const auto first = line.find_first_not_of(" \t\r\n");
        if (first != std::string::npos && line[first] == '[') {
            section = header_path(line);
            // The section stays set, so the lines below this header are dropped as well, comments
            // and blank lines included, until another header begins.
            if (starts_with_entry(section)) continue;
            kept.push_back(line);
            continue;
        }
        if (starts_with_entry(section)) continue;
        if (auto key = key_path_of_line(line)) {
            std::vector<std::string> full = section;
            // A key means something only together with its section: under [mcp_servers],
            // "talvoy.url" makes mcp_servers, talvoy, url and goes, while "keep" makes
            // mcp_servers, keep and stays.
            full.insert(full.end(), key->begin(), key->end());
            if (starts_with_entry(full)) continue;
        }
        kept.push_back(line);
    }
    lines.lines = std::move(kept);
    return lines.join();
}

}  // namespace

bool points_here(std::string_view text, std::string_view url, std::string_view authorization) {
    const auto doc = parse(text);
    if (!doc) return false;
    const auto entry = (*doc)["mcp_servers"]["talvoy"];
    // Looking up a path through something that is no table yields nothing, so odd documents give
    // false here without further checks.
    const auto at_url = entry["url"].value<std::string>();
    const auto at_auth = entry["http_headers"]["Authorization"].value<std::string>();
    return at_url && *at_url == url && at_auth && *at_auth == authorization;
}

Result<std::string> merge(std::string_view text, std::string_view url, std::string_view authorization, bool remove) {
    const auto doc = parse(text);
    if (!doc) return fail(kInvalid);
    const toml::node* servers = doc->get("mcp_servers");
    // Comes before the checks below, so removing from a file without servers gives back the input
    // untouched.
    if (!servers && remove) return std::string(text);
    if (servers && !servers->is_table()) return fail(kInvalid);
    const toml::node* talvoy = servers ? servers->as_table()->get("talvoy") : nullptr;
    // An entry that is no table, such as `talvoy = 3`, also lands here, because ownership can only
    // be read from its header value.
    if (talvoy && !owned(talvoy, authorization)) {
        if (remove) return std::string(text);
        return fail("SETUP_CONFLICT");
    }
    if (remove && !talvoy) return std::string(text);

    // The copy receives the changes while the original is passed to the edit: toml++ does not
    // carry source positions over to copies, and the edit depends on them.
    toml::table expected = *doc;
    std::string edited;
    if (remove) {
        expected["mcp_servers"].as_table()->erase("talvoy");
        edited = remove_entry(text, *doc);
    } else {
        if (!expected.contains("mcp_servers")) expected.insert("mcp_servers", toml::table{});
        auto* servers_table = expected["mcp_servers"].as_table();
        if (!servers_table->contains("talvoy")) servers_table->insert("talvoy", toml::table{});
        auto* entry = (*servers_table)["talvoy"].as_table();
        // Sets this one key and leaves others in the entry alone, so additional settings there are
        // part of what the edited text must still hold.
        entry->insert_or_assign("url", std::string(url));
        if (!entry->contains("http_headers")) entry->insert("http_headers", toml::table{});
        (*entry)["http_headers"].as_table()->insert_or_assign("Authorization", std::string(authorization));
        edited = add(text, *doc, url, authorization);
    }
    // The edit must hold exactly the data wanted, or it is not written.
    const auto check = parse(edited);
    // Compares data, not layout. An edit that lost a key, hit the wrong table or defined a table
    // twice ends here instead of reaching the caller.
    if (!check || *check != expected) return fail(kInvalid);
    return edited;
}

}  // namespace talvoy::mcp::toml_entry
