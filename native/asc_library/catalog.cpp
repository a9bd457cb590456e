#include "asc_library/catalog.h"

#include <map>
#include <optional>

#include "asc/guards.h"
#include "asc/screenshot_files.h"

namespace talvoy::asc_library {

namespace {

using json::Json;

// The member path, or null when any step is missing.
const Json* at(const Json& value, std::initializer_list<const char*> path) {
    const Json* current = &value;
    for (const char* key : path) {
        if (!current->is_object()) return nullptr;
        const auto found = current->find(key);
        if (found == current->end()) return nullptr;
        current = &*found;
    }
    return current;
}

std::optional<std::uint64_t> unsigned_at(const Json& value, std::initializer_list<const char*> path) {
    const Json* found = at(value, path);
    return found == nullptr ? std::nullopt : asc::unsigned_value(*found);
}

std::string duo_slot(std::uint64_t width, std::uint64_t height) {
    return std::string("IPHONE_DUO_") + (std::min(width, height) == 1398 ? "OUTER" : "INNER") + "_" +
           (width > height ? "LANDSCAPE" : "PORTRAIT");
}

std::optional<std::string> slot_of_class(std::string_view display_class, std::string_view platform,
                                         std::uint64_t width, std::uint64_t height) {
    static const std::map<std::string_view, std::string_view> fixed = {
        {"IPHONE_DYNAMIC_ISLAND_LARGE_DISPLAY", "APP_IPHONE_67"},
        {"IPHONE_FACE_ID_LARGE_DISPLAY", "APP_IPHONE_65"},
        {"IPHONE_DYNAMIC_ISLAND_MEDIUM_DISPLAY", "IPHONE_DYNAMIC_ISLAND_MEDIUM"},
        {"IPAD_13_DISPLAY", "APP_IPAD_PRO_3GEN_129"},
        {"IPAD_129_DISPLAY", "APP_IPAD_PRO_3GEN_129"},
        {"WATCH_ULTRA", "APP_WATCH_ULTRA"},
        {"WATCH_SERIES_10", "APP_WATCH_SERIES_10"},
    };
    static const std::map<std::string_view, std::string_view> defaults = {
        {"TV_APP_STORE", "APP_APPLE_TV"},
        {"VISION_PRO_APP_STORE", "APP_APPLE_VISION_PRO"},
        {"MAC_APP_STORE", "APP_DESKTOP"},
    };
    if (display_class == "IPHONE_DUO") return duo_slot(width, height);
    if (const auto found = fixed.find(display_class); found != fixed.end()) return std::string(found->second);
    if (display_class == "DEFAULT")
        if (const auto found = defaults.find(platform); found != defaults.end()) return std::string(found->second);
    return std::nullopt;
}

}  // namespace

Result<Json> catalog(const asc::AscClient& client) {
    TALVOY_TRY(Json answer, client.json("GET", "/v1/appAssetLibraryRefData"));
    const Json* data = at(answer, {"data"});
    if (data == nullptr || !data->is_array() || data->empty() || !data->front().is_object() ||
        !data->front().contains("attributes"))
        return fail("Apple asset specifications are unavailable");
    return data->front()["attributes"];
}

Result<std::vector<Json>> placements(const asc::AscClient& client, std::string_view version_localization_id) {
    TALVOY_TRY(const auto path, asc::id_path("/v1/appStoreVersionLocalizations/", version_localization_id,
                                             "/placements?sort=placementGroupPosition&include=image,video&limit=200"));
    return client.all(path);
}

std::string slot_for(const Json& catalog, std::string_view placement_group, std::uint64_t width,
                     std::uint64_t height) {
    const Json* groups = at(catalog, {"placementProfileGroups"});
    if (groups == nullptr || !groups->is_array()) return std::string(placement_group);
    for (const Json& entry : *groups) {
        const Json* id = at(entry, {"placementProfileGroupId"});
        if (id == nullptr || !id->is_string() || id->get_ref<const std::string&>() != placement_group) continue;
        const Json* display_class = at(entry, {"displayClassId"});
        if (display_class == nullptr || !display_class->is_string()) break;
        const auto slot = slot_of_class(display_class->get_ref<const std::string&>(), asc::text(entry, "platform"),
                                        width, height);
        return slot ? *slot : std::string(placement_group);
    }
    return std::string(placement_group);
}

Result<std::vector<models::RemoteScreenshot>> screenshots(const asc::AscClient& client, const Json& catalog,
                                                          std::string_view locale,
                                                          std::string_view version_localization_id) {
    std::map<std::string, std::uint64_t> next_order;
    std::vector<models::RemoteScreenshot> out;
    TALVOY_TRY(auto items, placements(client, version_localization_id));
    for (const Json& placement : items) {
        const Json* attributes = at(placement, {"attributes"});
        if (attributes == nullptr || asc::text(*attributes, "placementType") != "APP_SCREENSHOT") continue;
        const Json* image_id = at(placement, {"relationships", "image", "data", "id"});
        if (image_id == nullptr || !image_id->is_string()) return fail("Screenshot placement has no image");
        const std::string image = image_id->get<std::string>();
        TALVOY_TRY(const auto path, asc::id_path("/v1/appAssetLibraryImages/", image));
        TALVOY_TRY(Json answer, client.json("GET", path));
        const auto width = unsigned_at(answer, {"data", "attributes", "imageAsset", "width"});
        if (!width) return fail("Screenshot has no width");
        const auto height = unsigned_at(answer, {"data", "attributes", "imageAsset", "height"});
        if (!height) return fail("Screenshot has no height");
        const Json* template_url = at(answer, {"data", "attributes", "imageAsset", "templateUrl"});
        if (template_url == nullptr || !template_url->is_string()) return fail("Screenshot is still processing");

        const std::string group = asc::text(*attributes, "placementGroup");
        models::RemoteScreenshot shot;
        shot.id = asc::text(placement, "id");
        shot.set_id = "library:" + std::string(version_localization_id) + ":" + group;
        shot.locale = std::string(locale);
        shot.display_type = slot_for(catalog, group, *width, *height);
        const Json* file_name = at(answer, {"data", "attributes"});
        shot.file_name = file_name ? asc::text(*file_name, "fileName") : "";
        shot.width = *width;
        shot.height = *height;
        shot.image_id = image;
        shot.download_url = asc::resolve_image_url(template_url->get_ref<const std::string&>(), *width, *height);
        shot.order = next_order[shot.display_type]++;
        out.push_back(std::move(shot));
    }
    return out;
}

}  // namespace talvoy::asc_library
