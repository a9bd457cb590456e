/*
 * Finds the file for a named icon in the desktop's icon themes. desktop_icon_theme and
 * icon_theme_folders supply the theme's name and the places to look, which find_theme_icon takes
 * as arguments. It lists the theme and those it inherits from, then lets collect gather one
 * theme's matches into a Candidates, whose best picks the file. The first theme with a match wins,
 * whatever sizes a later one holds. Nothing is cached, so each search reads the disk again.
 */
#include "system/folder_icon.h"

#include <gio/gio.h>

#include <algorithm>
#include <charconv>
#include <mutex>
#include <set>

#include "base/files.h"
#include "system/user_dirs.h"

namespace talvoy::system {
namespace fs = std::filesystem;

namespace {

// The names in an index.theme's "Inherits=" line.
std::vector<std::string> inherited_themes(const fs::path& theme_folder) {
    auto text = base::read_file_if_exists(theme_folder / "index.theme");
    std::vector<std::string> names;
    // An index.theme that is missing or cannot be read simply means no parents; the search goes
    // on.
    if (!text || !*text) return names;
    std::string_view rest = **text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.starts_with("Inherits=")) continue;
        line.remove_prefix(9);
        while (!line.empty()) {
            const std::size_t comma = line.find(',');
            std::string_view name = line.substr(0, comma);
            while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.remove_suffix(1);
            while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
            // The name is later joined to a theme folder as a path, so one with a slash, or "..",
            // is dropped because it would lead elsewhere.
            if (!name.empty() && name.find('/') == std::string_view::npos && name != "..") names.emplace_back(name);
            if (comma == std::string_view::npos) break;
            line.remove_prefix(comma + 1);
        }
        // Only the first "Inherits=" line counts.
        break;
    }
    return names;
}

// The pixel size a theme sub-folder stands for: "256x256" and "256x256@2" give 256.
std::optional<int> folder_size(const std::string& name) {
    int size = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), size);
    // Reading *end is valid even when the digits fill the whole name, because a std::string ends
    // in NUL. So "48" is refused for lacking the "x", and "scalable" for having no digits.
    if (error != std::errc() || end == name.data() || *end != 'x') return std::nullopt;
    return size;
}

struct Candidates {
    std::optional<std::pair<int, fs::path>> smallest_large;  // smallest PNG of at least 256
    std::optional<std::pair<int, fs::path>> largest;         // largest PNG
    std::optional<fs::path> scalable;

    // With PNGs of 48, 256 and 512 the answer is 256; with only 48 and 128 it is 128. An SVG is
    // used only when no sized PNG was found.
    std::optional<fs::path> best() const {
        if (smallest_large) return smallest_large->second;
        if (largest) return largest->second;
        return scalable;
    }
    void add(const fs::path& file, const std::string& size_folder) {
        if (file.extension() == ".svg") {
            if (size_folder == "scalable" && !scalable) scalable = file;
            return;
        }
        const auto size = folder_size(size_folder);
        if (!size) return;
        // The strict comparisons keep the first file of a given size, so for equal sizes an
        // earlier theme folder beats a later one.
        if (*size >= kIconSide && (!smallest_large || *size < smallest_large->first)) smallest_large = {*size, file};
        if (!largest || *size > largest->first) largest = {*size, file};
    }
};

// Looks at <theme>/<size>/<context>/<icon>.{png,svg} and <theme>/<context>/<size>/<icon>.{png,svg}.
void collect(const fs::path& theme_folder, std::string_view icon, Candidates& found) {
    std::error_code ec;
    // With an error code, a folder that cannot be opened gives an empty loop, which is the usual
    // case for a theme installed in only one of the places.
    for (const auto& outer : fs::directory_iterator(theme_folder, ec)) {
        if (!outer.is_directory(ec)) continue;
        for (const auto& inner : fs::directory_iterator(outer.path(), ec)) {
            if (!inner.is_directory(ec)) continue;
            for (const char* extension : {".png", ".svg"}) {
                const fs::path file = inner.path() / (std::string(icon) + extension);
                if (!fs::is_regular_file(file, ec)) continue;
                const std::string a = outer.path().filename().string();
                const std::string b = inner.path().filename().string();
                // Either level may hold the size: "256x256/places" takes the outer name, while in
                // "places/256x256" the outer one is no size and the inner one is used.
                found.add(file, folder_size(a) || a == "scalable" ? a : b);
            }
        }
    }
}
}  // namespace

std::vector<fs::path> icon_theme_folders() {
    const Environment env = process_environment();
    std::vector<fs::path> folders;
    const auto home = env("HOME");
    // The order of the list is the order of preference, with the user's own folders first. A
    // relative XDG_DATA_HOME is ignored and HOME is used in its place.
    if (auto data = env("XDG_DATA_HOME"); data && data->starts_with("/")) {
        folders.push_back(fs::path(*data) / "icons");
    } else if (home && home->starts_with("/")) {
        folders.push_back(fs::path(*home) / ".local/share/icons");
    }
    if (home && home->starts_with("/")) folders.push_back(fs::path(*home) / ".icons");
    std::string dirs = env("XDG_DATA_DIRS").value_or("");
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    std::string_view rest = dirs;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        if (dir.starts_with("/")) folders.push_back(fs::path(dir) / "icons");
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return folders;
}

std::string desktop_icon_theme() {
    constexpr const char* kSchema = "org.gnome.desktop.interface";
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    // The schema and the key are looked up first because GSettings aborts the program when asked
    // for one that is not installed.
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kSchema, TRUE) : nullptr;
    std::string theme;
    if (schema != nullptr) {
        if (g_settings_schema_has_key(schema, "icon-theme")) {
            GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
            gchar* value = g_settings_get_string(settings, "icon-theme");
            theme = value;
            // The getter returns a new string that the caller owns, so it is freed once copied.
            // The settings object and the schema each need their own release.
            g_free(value);
            g_object_unref(settings);
        }
        g_settings_schema_unref(schema);
    }
    return theme.empty() ? "Adwaita" : theme;
}

std::optional<fs::path> find_theme_icon(const std::vector<fs::path>& theme_folders, std::string_view theme,
                                        std::string_view icon) {
    std::vector<std::string> order{std::string(theme)};
    std::set<std::string> seen{std::string(theme)};
    // The list grows while it is walked, so it is indexed: push_back may move the elements. The
    // seen set ends cycles; if A inherits B and B inherits A, each is listed once.
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (const auto& folder : theme_folders) {
            for (auto& parent : inherited_themes(folder / order[i]))
                if (seen.insert(parent).second) order.push_back(parent);
        }
    }
    // hicolor comes last as the common fallback, unless the chain already named it, in which case
    // it keeps its earlier place.
    if (seen.insert("hicolor").second) order.push_back("hicolor");

    for (const auto& name : order) {
        // Starting afresh for each theme puts theme order before size: a 48 pixel PNG in the
        // chosen theme beats a 512 pixel one in its parent.
        Candidates found;
        for (const auto& folder : theme_folders) collect(folder / name, icon, found);
        if (auto best = found.best()) return best;
    }
    return std::nullopt;
}

}  // namespace talvoy::system
