/*
 * Holds the configuration compiled into the application and turns it into the context the shell
 * starts from. app_config fills the record from literals without checking them; build_context then
 * checks the window labels and the development URL, parses the version and only afterwards moves
 * the record into the context. deep_link_schemes reads its list back out of the plug-in JSON.
 */
#include "config/app_config.h"

#include <charconv>
#include <regex>

#include "config/updater_settings.h"

namespace talvoy::config {
namespace {

WindowConfig main_window() {
    WindowConfig w;
    w.label = "main";
    w.url = "index.html";
    w.title = "Talvoy";
    w.title_hidden = true;
    w.width = 1480;
    w.height = 960;
    w.min_width = 1100;
    w.min_height = 720;
    w.title_bar_overlay = true;
    w.decorations = true;
    w.background = Colour{248, 250, 252, 255};
    return w;
}

Result<std::uint64_t> parse_number(std::string_view part) {
    // A lone "0" is valid, but "04" is refused, so each number has exactly one spelling.
    if (part.empty() || (part.size() > 1 && part[0] == '0'))
        return fail("invalid version number \"" + std::string(part) + "\"");
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // Both checks are needed: ec reports text without leading digits and values beyond 64 bits,
    // while the end pointer catches trailing characters, as in "4a".
    if (ec != std::errc() || end != part.data() + part.size())
        return fail("invalid version number \"" + std::string(part) + "\"");
    return value;
}

Result<void> check_url(std::string_view url) {
    static const std::regex pattern(R"(^(https?)://[A-Za-z0-9.-]+(:[0-9]{1,5})?(/[^\s]*)?$)");
    if (!std::regex_match(url.begin(), url.end(), pattern))
        return fail("invalid development server URL \"" + std::string(url) + "\"");
    return {};
}

Result<void> check_label(std::string_view label) {
    // The + refuses an empty label, and a space is not in the set, so "main window" fails.
    static const std::regex pattern(R"(^[a-zA-Z0-9\-/:_]+$)");
    if (!std::regex_match(label.begin(), label.end(), pattern))
        return fail("invalid window label \"" + std::string(label) + "\"");
    return {};
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
    SemVer version;
    std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const auto dot = text.find('.', start);
        const bool last = i == 2;
        if (last != (dot == std::string_view::npos))
            return fail("invalid version \"" + std::string(text) + "\"");
        const auto part = text.substr(start, last ? std::string_view::npos : dot - start);
        auto number = parse_number(part);
        // parse_number's message names just the part; this one quotes the whole version text.
        if (!number) return fail("invalid version \"" + std::string(text) + "\"");
        *fields[i] = *number;
        // After the last part dot is npos and the sum wraps to 0, but the loop ends before start
        // is read again.
        start = dot + 1;
    }
    return version;
}

std::string to_string(const SemVer& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

AppConfig app_config() {
    AppConfig c;
    c.product_name = "Talvoy";
    c.version = "0.4.0";
    c.identifier = "com.brenvaltiko.talvoy";
    c.windows = {main_window()};
    c.frontend_dist = "../dist";
    c.dev_url = "http://localhost:1420/";
    c.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
               "icons/icon.ico"};
    c.external_bin = {"binaries/clipwright"};
    c.plugins = json::Json::object();
    c.plugins["deep-link"] = {{"desktop", {{"schemes", json::Json::array({"talvoy"})}}}};
    json::Json updater = json::Json::object();
    updater["endpoints"] = json::Json::array({kUpdaterEndpoint});
    updater["pubkey"] = kUpdaterPubkey;
    c.plugins["updater"] = std::move(updater);
    return c;
}

Result<AppContext> build_context() { return build_context(app_config()); }

Result<AppContext> build_context(AppConfig config) {
    for (const auto& window : config.windows) TALVOY_CHECK(check_label(window.label));
    TALVOY_CHECK(check_url(config.dev_url));
    TALVOY_TRY(auto version, parse_semver(config.version));
    // The product name is copied here while config is still intact; the return statement moves
    // config away, so the two must stay in this order.
    PackageInfo package{config.product_name, version, "Talvoy", "Talvoy desktop application",
                        "talvoy"};
    return AppContext{std::move(config), std::move(package)};
}

std::vector<std::string> deep_link_schemes(const AppConfig& config) {
    std::vector<std::string> schemes;
    const auto it = config.plugins.find("deep-link");
    if (it == config.plugins.end()) return schemes;
    // A missing "desktop" or "schemes" falls back to an empty value and gives an empty list;
    // entries that are not strings are skipped.
    const auto& desktop = it->value("desktop", json::Json::object());
    for (const auto& scheme : desktop.value("schemes", json::Json::array()))
        if (scheme.is_string()) schemes.push_back(scheme.get<std::string>());
    return schemes;
}

}  // namespace talvoy::config
