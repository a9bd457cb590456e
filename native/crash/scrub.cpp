#include "crash/scrub.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

#include "base/utf8.h"

namespace talvoy::crash {
namespace {

constexpr std::string_view kBackslashForm = ":\\Users\\";

struct Match {
    std::size_t start = std::string_view::npos;  // where the replaced text begins
    std::size_t prefix_end = 0;                  // just after "/Users/", "X:\Users\", or the home path
    char separator = '/';
    bool whole_home = false;  // the running user's home folder: replaced without reading a name
};

// The code point starting at `at` and its length in bytes; a byte that does not start valid
// UTF-8 counts as itself.
std::pair<char32_t, std::size_t> code_point(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length <= 1 || at + length > text.size()) return {lead, 1};
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {lead, 1};
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    return {value, length};
}

bool ends_name(char32_t c) {
    return c == '"' || c == '\'' || c == '/' || c == '\\' || c == '`' || base::is_white_space(c);
}

// Length in bytes of the name that starts at `at`.
std::size_t name_length(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size()) {
        const auto [c, length] = code_point(text, end);
        if (ends_name(c)) break;
        end += length;
    }
    return end - at;
}

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool path_character(char c) {
    return ascii_letter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

std::optional<Match> find_slash(std::string_view text, std::size_t from, std::string_view prefix) {
    const auto at = text.find(prefix, from);
    if (at == std::string_view::npos) return std::nullopt;
    return Match{at, at + prefix.size(), '/', false};
}

// Every occurrence with a drive letter counts; one without (such as "9:\Users\") is skipped so
// a later one in the same text is still found.
std::optional<Match> find_backslash(std::string_view text, std::size_t from) {
    for (auto at = text.find(kBackslashForm, from + 1); at != std::string_view::npos;
         at = text.find(kBackslashForm, at + 1)) {
        if (ascii_letter(text[at - 1])) return Match{at - 1, at + kBackslashForm.size(), '\\', false};
    }
    return std::nullopt;
}

// The home folder as a whole path: not inside a longer folder name on either side.
std::optional<Match> find_home(std::string_view text, std::size_t from, std::string_view home) {
    if (home.empty()) return std::nullopt;
    for (auto at = text.find(home, from); at != std::string_view::npos; at = text.find(home, at + 1)) {
        const std::size_t end = at + home.size();
        const bool starts_clean = at == 0 || !path_character(text[at - 1]);
        const bool ends_clean = end == text.size() || ends_name(code_point(text, end).first);
        if (starts_clean && ends_clean) return Match{at, end, '/', true};
    }
    return std::nullopt;
}

std::optional<Match> first_match(std::string_view text, std::size_t from, std::string_view home) {
    // On a tie the home folder wins, so "/home/<user>" at the end of a text is still replaced.
    const std::array candidates{find_home(text, from, home), find_slash(text, from, "/Users/"),
                                find_slash(text, from, "/home/"), find_backslash(text, from)};
    std::optional<Match> best;
    for (const auto& candidate : candidates)
        if (candidate && (!best || candidate->start < best->start)) best = candidate;
    return best;
}

void scrub_in_place(json::Json& value, std::string_view home) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        std::string scrubbed = scrub_text(text, home);
        if (scrubbed != text) value = std::move(scrubbed);
    } else if (value.is_array() || value.is_object()) {
        for (auto& member : value) scrub_in_place(member, home);
    }
}

}  // namespace

std::string scrub_text(std::string_view text, std::string_view home) {
    std::string out;
    out.reserve(text.size());
    std::size_t position = 0;
    while (auto match = first_match(text, position, home)) {
        if (match->whole_home) {
            out.append(text.substr(position, match->start - position)).append("~");
            position = match->prefix_end;
            continue;
        }
        const std::size_t name = name_length(text, match->prefix_end);
        const std::size_t after = match->prefix_end + name;
        if (name > 0 && after < text.size() && text[after] == match->separator) {
            out.append(text.substr(position, match->start - position)).append("~").push_back(match->separator);
            position = after + 1;
        } else {
            out.append(text.substr(position, match->prefix_end - position));
            position = match->prefix_end;
        }
    }
    out.append(text.substr(position));
    return out;
}

void scrub_value(json::Json& value, std::string_view home) { scrub_in_place(value, home); }

void scrub_value(json::Json& value) {
    static const std::string home = current_home();
    scrub_in_place(value, home);
}

std::string current_home() {
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable && *variable) {
        home = variable;
    } else {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
            home = found->pw_dir;
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home == "/" ? std::string() : home;
}

}  // namespace talvoy::crash
