// The application's fixed configuration: identity, the one window, the web-interface source,
// packaging and plug-in settings. It is compiled in; nothing of it is read from disk at run time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::config {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    bool operator==(const SemVer&) const = default;
};

// Parses "MAJOR.MINOR.PATCH" (no pre-release, no build metadata, no leading zeros).
Result<SemVer> parse_semver(std::string_view text);
std::string to_string(const SemVer& version);

struct Colour {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};

struct WindowConfig {
    std::string label;
    std::string url;  // page of the embedded web interface
    std::string title;
    bool title_hidden = true;
    double width = 0, height = 0;
    double min_width = 0, min_height = 0;
    bool title_bar_overlay = true;
    bool decorations = true;
    Colour background;
    bool resizable = true, maximizable = true, minimizable = true, closable = true;
    bool visible = true, focus = true;
    bool file_drop = false;
    bool incognito = false;
    bool zoom_hotkeys = false;
    bool accept_first_mouse = false;
};

struct PackageInfo {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string crate_name;
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<WindowConfig> windows;
    std::string frontend_dist;
    std::string dev_url;
    std::vector<std::string> icons;
    std::vector<std::string> external_bin;
    // Plug-in name -> settings object, in registration order of the two plug-ins that have any.
    json::Json plugins;
};

// The application context: what the shell needs to build the running application.
struct AppContext {
    AppConfig config;
    PackageInfo package;
};

// The compiled-in configuration record, with its literals unchecked.
AppConfig app_config();

// Builds the context from the compiled-in record; fails only on an invalid literal
// (development server URL, version, window label).
Result<AppContext> build_context();
Result<AppContext> build_context(AppConfig config);

// Deep-link schemes from the "deep-link" plug-in settings.
std::vector<std::string> deep_link_schemes(const AppConfig& config);

}  // namespace talvoy::config
