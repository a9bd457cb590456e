#include "system/folder_icon.h"

#include <gio/gio.h>
#include <vips/vips8>

#include <algorithm>
#include <charconv>
#include <mutex>
#include <set>

#include "base/encoding.h"
#include "base/files.h"
#include "system/raster.h"
#include "system/user_dirs.h"

namespace talvoy::system {
namespace fs = std::filesystem;

namespace {

constexpr int kIconSide = 256;

constexpr std::uintmax_t kPassedThroughLimit = 524'288;

void start_vips() { raster::start(); }

// The names in an index.theme's "Inherits=" line.
std::vector<std::string> inherited_themes(const fs::path& theme_folder) {
    auto text = base::read_file_if_exists(theme_folder / "index.theme");
    std::vector<std::string> names;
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
            if (!name.empty() && name.find('/') == std::string_view::npos && name != "..") names.emplace_back(name);
            if (comma == std::string_view::npos) break;
            line.remove_prefix(comma + 1);
        }
        break;
    }
    return names;
}

// The pixel size a theme sub-folder stands for: "256x256" and "256x256@2" give 256.
std::optional<int> folder_size(const std::string& name) {
    int size = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), size);
    if (error != std::errc() || end == name.data() || *end != 'x') return std::nullopt;
    return size;
}

struct Candidates {
    std::optional<std::pair<int, fs::path>> smallest_large;  // smallest PNG of at least 256
    std::optional<std::pair<int, fs::path>> largest;         // largest PNG
    std::optional<fs::path> scalable;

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
        if (*size >= kIconSide && (!smallest_large || *size < smallest_large->first)) smallest_large = {*size, file};
        if (!largest || *size > largest->first) largest = {*size, file};
    }
};

// Looks at <theme>/<size>/<context>/<icon>.{png,svg} and <theme>/<context>/<size>/<icon>.{png,svg}.
void collect(const fs::path& theme_folder, std::string_view icon, Candidates& found) {
    std::error_code ec;
    for (const auto& outer : fs::directory_iterator(theme_folder, ec)) {
        if (!outer.is_directory(ec)) continue;
        for (const auto& inner : fs::directory_iterator(outer.path(), ec)) {
            if (!inner.is_directory(ec)) continue;
            for (const char* extension : {".png", ".svg"}) {
                const fs::path file = inner.path() / (std::string(icon) + extension);
                if (!fs::is_regular_file(file, ec)) continue;
                const std::string a = outer.path().filename().string();
                const std::string b = inner.path().filename().string();
                found.add(file, folder_size(a) || a == "scalable" ? a : b);
            }
        }
    }
}

// Writes the icon as a PNG of at most 256 pixels a side to `cache_file`.
struct Box {
    int left, top, width, height;
};

// The smallest box holding every pixel whose alpha is above 200, when it is at least 2 by 2.
std::optional<Box> opaque_box(const vips::VImage& image) {
    if (!image.has_alpha()) return std::nullopt;
    const vips::VImage alpha = image[image.bands() - 1];
    std::size_t size = 0;
    auto* pixels = static_cast<unsigned char*>(alpha.write_to_memory(&size));
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (pixels[static_cast<std::size_t>(y) * image.width() + x] > 200) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    g_free(pixels);
    if (right <= left || bottom <= top) return std::nullopt;
    return Box{left, top, right - left + 1, bottom - top + 1};
}

bool make_cache(const fs::path& source, const fs::path& cache_file) {
    try {
        start_vips();
        vips::VImage image = vips::VImage::thumbnail(
            source.c_str(), kIconSide,
            vips::VImage::option()->set("height", kIconSide)->set("size", VIPS_SIZE_DOWN));
        void* buffer = nullptr;
        std::size_t length = 0;
        image.write_to_buffer(".png", &buffer, &length);
        const std::string png(static_cast<const char*>(buffer), length);
        g_free(buffer);
        std::error_code ec;
        fs::create_directories(cache_file.parent_path(), ec);
        return base::atomic_write(cache_file, png).ok();
    } catch (const vips::VError&) {
        return false;
    }
}

}  // namespace

std::vector<fs::path> icon_theme_folders() {
    const Environment env = process_environment();
    std::vector<fs::path> folders;
    const auto home = env("HOME");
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
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kSchema, TRUE) : nullptr;
    std::string theme;
    if (schema != nullptr) {
        if (g_settings_schema_has_key(schema, "icon-theme")) {
            GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
            gchar* value = g_settings_get_string(settings, "icon-theme");
            theme = value;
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
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (const auto& folder : theme_folders) {
            for (auto& parent : inherited_themes(folder / order[i]))
                if (seen.insert(parent).second) order.push_back(parent);
        }
    }
    if (seen.insert("hicolor").second) order.push_back("hicolor");

    for (const auto& name : order) {
        Candidates found;
        for (const auto& folder : theme_folders) collect(folder / name, icon, found);
        if (auto best = found.best()) return best;
    }
    return std::nullopt;
}

std::optional<std::string> icon_data_url(const fs::path& file) {
    const auto extension = raster::extension_of(file);
    if (!extension) return std::nullopt;
    if (*extension == "svg" || *extension == "ico") {
        std::error_code ec;
        const auto size = fs::file_size(file, ec);
        if (ec || size > kPassedThroughLimit) return std::nullopt;
        const auto bytes = base::read_file(file);
        if (!bytes) return std::nullopt;
        const char* type = *extension == "svg" ? "image/svg+xml" : "image/x-icon";
        return std::string("data:") + type + ";base64," + base::base64_encode(*bytes);
    }
    auto loaded = raster::load(file);
    if (!loaded) return std::nullopt;
    try {
        vips::VImage image = raster::to_8bit(loaded->copy_memory());
        if (const auto box = opaque_box(image)) image = image.extract_area(box->left, box->top, box->width, box->height);
        const auto [width, height] = raster::fit(image.width(), image.height(), kIconSide);
        return raster::png_data_url(raster::area_scale(image, width, height));
    } catch (const vips::VError&) {
        return std::nullopt;
    }
}

std::optional<std::string> folder_icon_data_url(const fs::path& cache_file,
                                                const std::function<std::optional<fs::path>()>& find_source) {
    std::error_code ec;
    if (!fs::is_regular_file(cache_file, ec)) {
        const auto source = find_source();
        if (!source || !make_cache(*source, cache_file)) return std::nullopt;
    }
    return icon_data_url(cache_file);
}

}  // namespace talvoy::system
