#include "crash/scrub.h"

#include <errno.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/utf8.h"

namespace talvoy::crash {
namespace {

constexpr std::string_view kBackslashForm = ":\\Users\\";

struct Match {
    std::size_t start = std::string_view::npos;  // where the replaced text begins
    std::size_t prefix_end = 0;                  // just after "/Users/", "X:\Users\", or the folder
    std::string_view separator = "/";
    bool whole_folder = false;  // one of the user's folders: replaced without reading a name
};

// The text with ASCII letters in lower case, byte for byte, to find percent-encoded forms.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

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

// Ends a path: quotes, backticks, slashes, backslashes and white space.
bool ends_path(char32_t c) {
    return c == '"' || c == '\'' || c == '/' || c == '\\' || c == '`' || base::is_white_space(c);
}

// Ends a name: as a path, except that a name may hold spaces ("/home/John Smith/").
bool ends_name(char32_t c) { return c != ' ' && ends_path(c); }

// Length in bytes of the name that starts at `at`, up to `separator` or a character that ends
// names; `lowered` is the text in lower case, where a percent-encoded separator is looked for.
std::size_t name_length(std::string_view text, std::string_view lowered, std::size_t at, std::string_view separator) {
    std::size_t end = at;
    while (end < text.size()) {
        if (separator.size() > 1 && lowered.substr(end).starts_with(separator)) break;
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

std::optional<Match> find_prefix(std::string_view haystack, std::size_t from, std::string_view prefix,
                                 std::string_view separator) {
    const auto at = haystack.find(prefix, from);
    if (at == std::string_view::npos) return std::nullopt;
    return Match{at, at + prefix.size(), separator, false};
}

// Every occurrence with a drive letter counts; one without (such as "9:\Users\") is skipped so
// a later one in the same text is still found.
std::optional<Match> find_backslash(std::string_view text, std::size_t from) {
    for (auto at = text.find(kBackslashForm, from + 1); at != std::string_view::npos;
         at = text.find(kBackslashForm, at + 1)) {
        if (ascii_letter(text[at - 1])) return Match{at - 1, at + kBackslashForm.size(), "\\", false};
    }
    return std::nullopt;
}

// A folder as a whole path: not inside a longer folder name on either side. `encoded` folders
// are looked for in the lowered text, where "%2f" also counts as a clean edge.
std::optional<Match> find_folder(std::string_view text, std::string_view lowered, std::size_t from,
                                 std::string_view folder, bool encoded) {
    const std::string_view haystack = encoded ? lowered : text;
    for (auto at = haystack.find(folder, from); at != std::string_view::npos; at = haystack.find(folder, at + 1)) {
        const std::size_t end = at + folder.size();
        const bool starts_clean = at == 0 || !path_character(text[at - 1]) ||
                                  (encoded && at >= 3 && lowered.substr(at - 3, 3) == "%2f");
        const bool ends_clean = end == text.size() || ends_path(code_point(text, end).first) ||
                                (encoded && lowered.substr(end).starts_with("%2f"));
        if (starts_clean && ends_clean) return Match{at, end, "/", true};
    }
    return std::nullopt;
}

// "/" as "%2f" and " " as "%20", in lower case to match the lowered text.
std::string percent_encoded(std::string_view folder) {
    std::string out;
    for (const char c : folder) out += c == '/' ? std::string("%2f") : c == ' ' ? std::string("%20") : std::string(1, c);
    return ascii_lower(out);
}

struct Folder {
    std::string text;
    bool encoded = false;
};

std::vector<Folder> folder_forms(const std::vector<std::string>& folders) {
    std::vector<Folder> forms;
    for (const auto& folder : folders) {
        if (folder.empty()) continue;
        forms.push_back({folder, false});
        forms.push_back({percent_encoded(folder), true});
    }
    return forms;
}

std::optional<Match> first_match(std::string_view text, std::string_view lowered, std::size_t from,
                                 const std::vector<Folder>& folders) {
    // On a tie a whole folder wins, the longest first, so "/home/<user>" at the end of a text is
    // still replaced.
    std::optional<Match> best;
    const auto consider = [&](const std::optional<Match>& candidate) {
        if (!candidate) return;
        const bool better = !best || candidate->start < best->start ||
                            (candidate->start == best->start && candidate->whole_folder &&
                             (!best->whole_folder || candidate->prefix_end > best->prefix_end));
        if (better) best = candidate;
    };
    for (const auto& folder : folders) consider(find_folder(text, lowered, from, folder.text, folder.encoded));
    consider(find_prefix(text, from, "/Users/", "/"));
    consider(find_prefix(text, from, "/home/", "/"));
    consider(find_prefix(lowered, from, "%2fusers%2f", "%2f"));
    consider(find_prefix(lowered, from, "%2fhome%2f", "%2f"));
    consider(find_backslash(text, from));
    return best;
}

std::string scrub_with(std::string_view text, const std::vector<Folder>& folders) {
    const std::string lowered = ascii_lower(text);
    std::string out;
    out.reserve(text.size());
    std::size_t position = 0;
    while (auto match = first_match(text, lowered, position, folders)) {
        if (match->whole_folder) {
            out.append(text.substr(position, match->start - position)).append("~");
            position = match->prefix_end;
            continue;
        }
        const auto separator = match->separator;
        const std::size_t name = name_length(text, lowered, match->prefix_end, separator);
        const std::size_t after = match->prefix_end + name;
        const bool named = name > 0 && text[match->prefix_end] != ' ' && text[after - 1] != ' ';
        if (named && std::string_view(lowered).substr(after).starts_with(separator)) {
            out.append(text.substr(position, match->start - position)).append("~");
            out.append(text.substr(after, separator.size()));
            position = after + separator.size();
        } else {
            out.append(text.substr(position, match->prefix_end - position));
            position = match->prefix_end;
        }
    }
    out.append(text.substr(position));
    return out;
}

void scrub_in_place(json::Json& value, const std::vector<Folder>& folders) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        std::string scrubbed = scrub_with(text, folders);
        if (scrubbed != text) value = std::move(scrubbed);
    } else if (value.is_array() || value.is_object()) {
        for (auto& member : value) scrub_in_place(member, folders);
    }
}

std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path == "/" ? std::string() : path;
}

// The home folder the user database names, which $HOME may spell otherwise.
std::string password_home() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir) return {};
    return without_trailing_slashes(found->pw_dir);
}

std::string real_path(const std::string& path) {
    if (path.empty()) return {};
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return {};
    std::string out = resolved;
    std::free(resolved);
    return without_trailing_slashes(std::move(out));
}

// The folder of every name the program was started by: argv[0] as given (looked up on $PATH
// when it names no folder, as the shell did), each link on the way from it to the program, and
// the program's real place. The stack's symbols name the program by argv[0], its image by the
// real path.
std::vector<std::filesystem::path> program_folders() {
    namespace fs = std::filesystem;
    std::vector<fs::path> folders;
    std::error_code error;
    const std::string given = program_invocation_name != nullptr ? program_invocation_name : "";
    fs::path name = given;
    if (!given.empty() && given.find('/') == std::string::npos) {
        name.clear();
        const char* search = std::getenv("PATH");
        for (std::string_view rest = search != nullptr ? search : ""; !rest.empty() && name.empty();) {
            const auto colon = std::min(rest.find(':'), rest.size());
            const fs::path candidate = fs::path(rest.substr(0, colon)) / given;
            rest.remove_prefix(std::min(colon + 1, rest.size()));
            if (candidate.is_absolute() && ::access(candidate.c_str(), X_OK) == 0) name = candidate;
        }
    } else if (name.is_relative() && !name.empty()) {
        name = (fs::current_path(error) / name).lexically_normal();
    }
    for (int hop = 0; hop < 40 && name.is_absolute(); ++hop) {
        folders.push_back(name.parent_path());
        if (!fs::is_symlink(name, error)) break;
        const fs::path target = fs::read_symlink(name, error);
        if (error) break;
        name = (target.is_absolute() ? target : name.parent_path() / target).lexically_normal();
    }
    folders.push_back(fs::path(real_path("/proc/self/exe")).parent_path());
    return folders;
}

}  // namespace

std::string scrub_text(std::string_view text, const std::vector<std::string>& folders) {
    return scrub_with(text, folder_forms(folders));
}

void scrub_value(json::Json& value, const std::vector<std::string>& folders) {
    scrub_in_place(value, folder_forms(folders));
}

void scrub_value(json::Json& value) {
    static const std::vector<Folder> folders = folder_forms(private_folders());
    scrub_in_place(value, folders);
}

std::string current_home() {
    if (const char* variable = std::getenv("HOME"); variable && *variable) return without_trailing_slashes(variable);
    return password_home();
}

std::vector<std::string> private_folders() {
    std::vector<std::string> folders;
    const auto inside_known = [&](const std::string& path) {
        return std::any_of(folders.begin(), folders.end(), [&](const std::string& known) {
            return path == known || (path.starts_with(known) && path[known.size()] == '/');
        });
    };
    const auto add = [&](std::string path) {
        path = without_trailing_slashes(std::move(path));
        if (!path.empty() && path.front() == '/' && !inside_known(path)) folders.push_back(std::move(path));
    };
    // A folder as written, without "." and doubled slashes, and with its links resolved.
    const auto add_spellings = [&](const std::string& path) {
        add(path);
        add(std::filesystem::path(path).lexically_normal().string());
        add(real_path(path));
    };
    add_spellings(current_home());
    add_spellings(password_home());
    for (const char* variable :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value != '/') continue;
        add_spellings(value);
    }
    for (const auto& folder : program_folders()) add_spellings(folder.string());
    return folders;
}

}  // namespace talvoy::crash
