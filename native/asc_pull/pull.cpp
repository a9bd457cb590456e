/*
 * Reads the store listing of one app version from App Store Connect: the texts per locale, the
 * screenshots and a fingerprint over both. The shared routine joins version localizations with app
 * info localizations by locale, asks a reader function for the screenshots of each, then sorts and
 * fingerprints the result. The public pulls differ in that reader: one goes through the asset
 * library's catalog, the other through the classic screenshot sets. A failed request ends the pull
 * with its error, so a caller never gets half a listing.
 */
#include "asc_pull/pull.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "asc/guards.h"
#include "asc/screenshot_files.h"
#include "asc_library/catalog.h"

namespace talvoy::asc {

namespace {

using json::Json;
using models::AscPullResult;
using models::PulledLocalization;
using models::RemoteScreenshot;

// Name and subtitle belong to the app info, not to the version, so they are read separately and
// joined by locale later. The id is kept so that they can be changed.
struct AppInfoLocalization {
    std::string id, name, subtitle;
};
using AppInfoTable = std::map<std::string, AppInfoLocalization>;

// The resource's "attributes" object; anything else counts as an empty one.
Json attributes_of(const Json& resource) {
    if (!resource.is_object()) return Json::object();
    const auto found = resource.find("attributes");
    // Callers use value() on the result, which throws on anything but an object; a null or missing
    // entry therefore becomes an empty object.
    return found != resource.end() && found->is_object() ? *found : Json::object();
}

// Locale to the app info localization holding its name; for a locale in several app infos the
// one read last wins.
Result<AppInfoTable> app_info_table(const AscClient& client, std::string_view app_id) {
    AppInfoTable table;
    TALVOY_TRY(const auto infos_path, id_path("/v1/apps/", app_id, "/appInfos?limit=200"));
    TALVOY_TRY(auto infos, client.all(infos_path));
    for (const Json& info : infos) {
        // One request per app info, since each has its own list of localizations.
        TALVOY_TRY(const auto path, id_path("/v1/appInfos/", text(info, "id"), "/appInfoLocalizations?limit=200"));
        TALVOY_TRY(auto localizations, client.all(path));
        for (const Json& localization : localizations) {
            const Json attributes = attributes_of(localization);
            table[text(attributes, "locale")] = {text(localization, "id"), text(attributes, "name"),
                                                 text(attributes, "subtitle")};
        }
    }
    return table;
}

PulledLocalization pulled_localization(const Json& resource, const AppInfoTable& table) {
    const Json attributes = attributes_of(resource);
    PulledLocalization out;
    out.listing.locale = text(attributes, "locale");
    out.listing.description = text(attributes, "description");
    out.listing.promotional_text = text(attributes, "promotionalText");
    out.listing.keywords = text(attributes, "keywords");
    out.listing.support_url = text(attributes, "supportUrl");
    out.listing.marketing_url = text(attributes, "marketingUrl");
    out.listing.whats_new = text(attributes, "whatsNew");
    out.version_localization_id = text(resource, "id");
    // A locale without an app info localization is still pulled, with name, subtitle and its id
    // left at their defaults.
    if (const auto found = table.find(out.listing.locale); found != table.end()) {
        out.listing.name = found->second.name;
        out.listing.subtitle = found->second.subtitle;
        out.app_info_localization_id = found->second.id;
    }
    return out;
}

// Reads the screenshots of one version localization.
using ScreenshotReader =
    std::function<Result<std::vector<RemoteScreenshot>>(const std::string& locale, const std::string& id)>;

Result<AscPullResult> pull_listing(const AscClient& client, std::string_view app_id, std::string_view version_id,
                                   const ScreenshotReader& read_screenshots) {
    TALVOY_TRY(auto table, app_info_table(client, app_id));
    TALVOY_TRY(const auto path,
               id_path("/v1/appStoreVersions/", version_id, "/appStoreVersionLocalizations?limit=200"));
    TALVOY_TRY(auto resources, client.all(path));
    AscPullResult out;
    for (const Json& resource : resources) {
        out.localizations.push_back(pulled_localization(resource, table));
        // This reference stays valid through the loop body, because the vector grows again only in
        // the next round.
        const auto& added = out.localizations.back();
        TALVOY_TRY(auto shots, read_screenshots(added.listing.locale, added.version_localization_id));
        for (auto& shot : shots) out.screenshots.push_back(std::move(shot));
    }
    // Sorting comes before the fingerprint, so the order in which the server lists things does not
    // reach it. The pull time stays out as well, as only these two lists are passed in.
    sort_pull(out.localizations, out.screenshots);
    TALVOY_TRY(out.fingerprint, remote_fingerprint(out.localizations, out.screenshots));
    // Integer division cuts the time to whole seconds: 1700000000123 becomes 1700000000000.
    out.pulled_at = client.clock().now_ms() / 1000 * 1000;
    out.app_id = std::string(app_id);
    out.version_id = std::string(version_id);
    return out;
}

std::optional<std::uint64_t> asset_size(const Json& attributes, const char* key) {
    const Json asset = attributes.value("imageAsset", Json::object());
    // The key is checked first because operator[] on a const JSON object must not be given a
    // missing key. An empty result leaves the fallback to the caller.
    if (!asset.is_object() || !asset.contains(key)) return std::nullopt;
    return unsigned_value(asset[key]);
}

Result<std::vector<RemoteScreenshot>> legacy_screenshots(const AscClient& client, const std::string& locale,
                                                         const std::string& localization_id) {
    std::vector<RemoteScreenshot> out;
    TALVOY_TRY(const auto sets_path,
               id_path("/v1/appStoreVersionLocalizations/", localization_id, "/appScreenshotSets?limit=200"));
    TALVOY_TRY(auto sets, client.all(sets_path));
    for (const Json& set : sets) {
        if (!set.is_object() || !set.contains("attributes")) continue;
        // The null default lets one check cover a missing type and one that is not a string. Such
        // a set is skipped before its screenshots are requested.
        const Json display_type = attributes_of(set).value("screenshotDisplayType", Json());
        if (!display_type.is_string()) continue;
        const std::string set_id = text(set, "id");
        TALVOY_TRY(const auto items_path, id_path("/v1/appScreenshotSets/", set_id, "/appScreenshots?limit=200"));
        TALVOY_TRY(auto items, client.all(items_path));
        // The position counts skipped items too: if the second of three has no image URL, the
        // others keep orders 0 and 2.
        for (std::size_t position = 0; position < items.size(); ++position) {
            const Json attributes = attributes_of(items[position]);
            const Json asset = attributes.value("imageAsset", Json::object());
            if (!asset.is_object() || !asset.contains("templateUrl") || !asset["templateUrl"].is_string()) continue;
            RemoteScreenshot shot;
            shot.id = text(items[position], "id");
            shot.set_id = set_id;
            shot.locale = locale;
            shot.display_type = display_type.get<std::string>();
            // The fallback name counts from 1, so the third item in en-US becomes en-US-3.png. It
            // leaves out the display type, so two sets of a locale can yield the same name.
            shot.file_name = attributes.contains("fileName") && attributes["fileName"].is_string()
                                 ? attributes["fileName"].get<std::string>()
                                 : locale + "-" + std::to_string(position + 1) + ".png";
            // Width and height fall back separately, so one missing side does not discard the
            // other.
            shot.width = asset_size(attributes, "width").value_or(1290);
            shot.height = asset_size(attributes, "height").value_or(2796);
            if (attributes.contains("sourceFileChecksum") && attributes["sourceFileChecksum"].is_string())
                shot.checksum = attributes["sourceFileChecksum"].get<std::string>();
            // Has to follow the two sizes, which are filled into the URL template.
            shot.download_url = resolve_image_url(asset["templateUrl"].get<std::string>(), shot.width, shot.height);
            shot.order = position;
            out.push_back(std::move(shot));
        }
    }
    return out;
}

}  // namespace

// The catalog is read once and shared by all locales. The lambda holds it by reference, which is
// sound because pull_listing calls the reader only before it returns.
Result<AscPullResult> pull_with_client(const AscClient& client, std::string_view app_id, std::string_view version_id) {
    TALVOY_TRY(auto catalog, asc_library::catalog(client));
    return pull_listing(client, app_id, version_id, [&](const std::string& locale, const std::string& id) {
        return asc_library::screenshots(client, catalog, locale, id);
    });
}

Result<AscPullResult> pull_legacy_with_client(const AscClient& client, std::string_view app_id,
                                              std::string_view version_id) {
    return pull_listing(client, app_id, version_id, [&](const std::string& locale, const std::string& id) {
        return legacy_screenshots(client, locale, id);
    });
}

// Both ids are checked before the credential is loaded, so bad input costs no request. This entry
// takes the asset library road, not the classic one.
Result<AscPullResult> pull_project(const Environment& env, const PullAscProjectInput& input) {
    TALVOY_CHECK(require_id(input.app_id));
    TALVOY_CHECK(require_id(input.version_id));
    TALVOY_TRY(auto client, AscClient::load(env, input.credential_id));
    return pull_with_client(client, input.app_id, input.version_id);
}

}  // namespace talvoy::asc
