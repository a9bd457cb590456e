/*
 * Matches screenshots to the device groups in Apple's reference data, and reads or orders the
 * placements filed under those groups. The caller passes the JSON from catalog into slot_for,
 * group_for and screenshots, so the only state kept here is constant lookup tables. slot_for turns
 * a group into a display type through its displayClassId; group_for goes back by filtering the
 * screenshot mappings on platform, class and pixel size. screenshots chains placements, one image
 * request per screenshot and slot_for. A failed lookup of a single group ends in an error, while
 * slot_for falls back to the group id.
 */
#include "asc_library/catalog.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

#include "asc/guards.h"
#include "asc/screenshot_files.h"

namespace talvoy::asc_library {

namespace {

using json::Json;

const Json* at(const Json& value, std::initializer_list<const char*> path) { return asc::member_at(value, path); }

// Empty both when the path is missing and when the value there does not convert, so callers treat
// the two alike.
std::optional<std::uint64_t> unsigned_at(const Json& value, std::initializer_list<const char*> path) {
    const Json* found = at(value, path);
    return found == nullptr ? std::nullopt : asc::unsigned_value(*found);
}

// The size alone decides: a shorter side of exactly 1398 is OUTER, anything else INNER. 2400 x
// 1398 gives IPHONE_DUO_OUTER_LANDSCAPE. Equal sides count as PORTRAIT, because the comparison is
// strict.
std::string duo_slot(std::uint64_t width, std::uint64_t height) {
    return std::string("IPHONE_DUO_") + (std::min(width, height) == 1398 ? "OUTER" : "INNER") + "_" +
           (width > height ? "LANDSCAPE" : "PORTRAIT");
}

std::optional<std::string> slot_of_class(std::string_view display_class, std::string_view platform,
                                         std::uint64_t width, std::uint64_t height) {
    // Two iPad classes share one display type, so this table cannot simply be inverted.
    // display_class picks IPAD_13_DISPLAY for the way back; keep the two tables in step when
    // adding an entry.
    static const std::map<std::string_view, std::string_view> fixed = {
        {"IPHONE_DYNAMIC_ISLAND_LARGE_DISPLAY", "APP_IPHONE_67"},
        {"IPHONE_FACE_ID_LARGE_DISPLAY", "APP_IPHONE_65"},
        {"IPHONE_DYNAMIC_ISLAND_MEDIUM_DISPLAY", "IPHONE_DYNAMIC_ISLAND_MEDIUM"},
        {"IPAD_13_DISPLAY", "APP_IPAD_PRO_3GEN_129"},
        {"IPAD_129_DISPLAY", "APP_IPAD_PRO_3GEN_129"},
        {"WATCH_ULTRA", "APP_WATCH_ULTRA"},
        {"WATCH_SERIES_10", "APP_WATCH_SERIES_10"},
    };
    // DEFAULT is used by several platforms, so these entries are keyed by platform instead of
    // class.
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

// Anything unrecognised counts as iPhone. That matters for IPHONE_DUO_ types and
// IPHONE_DYNAMIC_ISLAND_MEDIUM, which carry no APP_ prefix and reach the last line.
std::string_view platform_of(std::string_view slot) {
    if (slot == "APP_APPLE_VISION_PRO") return "VISION_PRO_APP_STORE";
    if (slot == "APP_APPLE_TV") return "TV_APP_STORE";
    if (slot == "APP_DESKTOP") return "MAC_APP_STORE";
    if (slot.starts_with("APP_IPAD")) return "IPAD_APP_STORE";
    if (slot.starts_with("APP_WATCH")) return "WATCH_APP_STORE";
    return "IPHONE_APP_STORE";
}

// The result points into groups and is valid only while that JSON lives unchanged. With duplicate
// ids the first entry wins; nullptr means no entry has the id.
const Json* group_named(const Json& groups, std::string_view id) {
    for (const Json& entry : groups) {
        const Json* found = at(entry, {"placementProfileGroupId"});
        if (found != nullptr && found->is_string() && found->get_ref<const std::string&>() == id) return &entry;
    }
    return nullptr;
}

// A missing or non-integer minimum admits nothing, a missing maximum likewise.
bool fits(const Json& spec, std::uint64_t width, std::uint64_t height) {
    // The fallbacks make the comparisons below fail: the largest integer as a minimum, 0 as a
    // maximum. For a 100 x 100 image and no maxHeight, the last test becomes 100 <= 0. Present
    // bounds are inclusive, so equal minimum and maximum demand an exact size.
    constexpr auto kNone = std::numeric_limits<std::uint64_t>::max();
    const auto bound = [&](const char* key, std::uint64_t fallback) {
        return unsigned_at(spec, {"dimensions", key}).value_or(fallback);
    };
    return bound("minWidth", kNone) <= width && width <= bound("maxWidth", 0) && bound("minHeight", kNone) <= height &&
           height <= bound("maxHeight", 0);
}

// Joins the mapping's list of spec ids to the catalog's image specs; one listed spec that takes
// the size is enough.
bool mapping_fits(const Json& mapping, const Json& specs, std::uint64_t width, std::uint64_t height) {
    const Json* allowed = at(mapping, {"specs"});
    if (allowed == nullptr || !allowed->is_array()) return false;
    for (const Json& spec : specs) {
        const Json* id = at(spec, {"specId"});
        // Ids are compared as whole JSON values, so an object such as {"id": 3} works as well as a
        // string. A spec without an id becomes null and matches only a null in the list.
        const Json key = id ? *id : Json();
        if (std::find(allowed->begin(), allowed->end(), key) == allowed->end()) continue;
        if (fits(spec, width, height)) return true;
    }
    return false;
}

}  // namespace

std::string display_class(std::string_view slot) {
    static const std::map<std::string_view, std::string_view> classes = {
        {"APP_IPHONE_67", "IPHONE_DYNAMIC_ISLAND_LARGE_DISPLAY"},
        {"APP_IPHONE_65", "IPHONE_FACE_ID_LARGE_DISPLAY"},
        {"IPHONE_DYNAMIC_ISLAND_MEDIUM", "IPHONE_DYNAMIC_ISLAND_MEDIUM_DISPLAY"},
        {"APP_IPAD_PRO_3GEN_129", "IPAD_13_DISPLAY"},
        {"APP_WATCH_ULTRA", "WATCH_ULTRA"},
        {"APP_WATCH_SERIES_10", "WATCH_SERIES_10"},
    };
    // One prefix covers the four types duo_slot can build, since size and orientation are not part
    // of the class.
    if (slot.starts_with("IPHONE_DUO_")) return "IPHONE_DUO";
    const auto found = classes.find(slot);
    return found == classes.end() ? "" : std::string(found->second);
}

// Checks the catalog's parts first, so that a missing part gets its own error and is not reported
// as zero matches. Then each mapping must pass platform, class and size in turn.
Result<std::string> group_for(const Json& catalog, std::string_view slot, std::uint64_t width,
                              std::uint64_t height) {
    const Json* types = at(catalog, {"placementTypes"});
    const Json* screenshot_type = nullptr;
    if (types != nullptr && types->is_array())
        for (const Json& type : *types)
            if (asc::text(type, "placementTypeId") == "APP_SCREENSHOT") {
                // Points into catalog, not to a copy; the first matching type is used.
                screenshot_type = &type;
                break;
            }
    if (screenshot_type == nullptr) return fail("Apple does not offer screenshots");
    const Json* mappings = at(*screenshot_type, {"specMappings"});
    if (mappings == nullptr || !mappings->is_array()) return fail("Missing screenshot specifications");
    const Json* groups = at(catalog, {"placementProfileGroups"});
    if (groups == nullptr || !groups->is_array()) return fail("Missing device groups");
    const Json* specs = at(catalog, {"imageSpecs"});
    if (specs == nullptr || !specs->is_array()) return fail("Missing image specifications");

    const std::string_view platform = platform_of(slot);
    // Empty for types such as APP_DESKTOP, which have no class of their own. The class test is
    // then skipped, and platform and size must single out the group.
    const std::string wanted_class = display_class(slot);
    std::vector<std::string> candidates;
    for (const Json& mapping : *mappings) {
        const std::string gid = asc::text(mapping, "placementGroupId");
        // A mapping may name a group the catalog does not list. It passes the platform test, but
        // its class reads as empty, so it is dropped whenever a class is wanted.
        const Json* group = group_named(*groups, gid);
        const Json* group_platform = group ? at(*group, {"platform"}) : nullptr;
        if (group_platform != nullptr && group_platform->is_string() &&
            group_platform->get_ref<const std::string&>() != platform)
            continue;
        if (!wanted_class.empty() && wanted_class != (group ? asc::text(*group, "displayClassId") : "")) continue;
        // Candidates are counted per mapping, so a group id listed in two fitting mappings counts
        // twice.
        if (mapping_fits(mapping, *specs, width, height)) candidates.push_back(gid);
    }
    // Several matches are an error just like none: picking one would file the image under a group
    // nobody chose.
    if (candidates.size() == 1) return candidates.front();
    return fail("Apple returned " + std::to_string(candidates.size()) + " matching device groups for " +
                std::string(slot) + " (" + std::to_string(width) + " x " + std::to_string(height) +
                "). Select this material in Asset Library.");
}

Result<void> order(const asc::AscClient& client, std::string_view localization_id, std::string_view group,
                   const std::vector<std::string>& placement_ids) {
    // Starting as an array matters twice: push_back appends the braces as one object, and an empty
    // id list is sent as [] rather than null. The element order is the order requested.
    Json ordered = Json::array();
    for (const auto& id : placement_ids) ordered.push_back({{"type", "appAssetLibraryPlacements"}, {"id", id}});
    Json data = Json::object();
    data["type"] = "appAssetLibraryPlacementOrderingRequests";
    data["attributes"] = {{"placementGroup", std::string(group)}};
    data["relationships"] = {
        {"appStoreVersionLocalization",
         {{"data", {{"type", "appStoreVersionLocalizations"}, {"id", std::string(localization_id)}}}}},
        {"orderedPlacements", {{"data", ordered}}}};
    TALVOY_CHECK(client.json("POST", "/v1/appAssetLibraryPlacementOrderingRequests", Json{{"data", data}}));
    return {};
}

Result<Json> catalog(const asc::AscClient& client) {
    TALVOY_TRY(Json answer, client.json("GET", "/v1/appAssetLibraryRefData"));
    const Json* data = at(answer, {"data"});
    // The order of these tests is needed: front() on an empty array is undefined, and so is
    // reading a missing key through the const operator[] below.
    if (data == nullptr || !data->is_array() || data->empty() || !data->front().is_object() ||
        !data->front().contains("attributes"))
        return fail("Apple asset specifications are unavailable");
    return data->front()["attributes"];
}

Result<std::vector<Json>> placements(const asc::AscClient& client, std::string_view version_localization_id) {
    // screenshots numbers its results in the order they arrive, so it depends on the sort
    // parameter here.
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
        // The first entry with this id decides. If it has no usable class the search stops there,
        // even when a later duplicate has one.
        if (id == nullptr || !id->is_string() || id->get_ref<const std::string&>() != placement_group) continue;
        // Hides the function of the same name for the rest of the loop body.
        const Json* display_class = at(entry, {"displayClassId"});
        if (display_class == nullptr || !display_class->is_string()) break;
        const auto slot = slot_of_class(display_class->get_ref<const std::string&>(), asc::text(entry, "platform"),
                                        width, height);
        return slot ? *slot : std::string(placement_group);
    }
    return std::string(placement_group);
}

// All or nothing: one screenshot without an image, a size or a template URL fails the whole call,
// and the shots gathered before it are dropped.
Result<std::vector<models::RemoteScreenshot>> screenshots(const asc::AscClient& client, const Json& catalog,
                                                          std::string_view locale,
                                                          std::string_view version_localization_id) {
    // Counts per display type, not per group, so two groups that resolve to the same type share
    // one numbering.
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
        // An image without a template URL cannot be downloaded yet, so it is reported as
        // unfinished rather than skipped.
        if (template_url == nullptr || !template_url->is_string()) return fail("Screenshot is still processing");

        const std::string group = asc::text(*attributes, "placementGroup");
        models::RemoteScreenshot shot;
        shot.id = asc::text(placement, "id");
        // Built from localization and group, for example library:L1:G1, so groups sharing a
        // display type still get separate sets.
        shot.set_id = "library:" + std::string(version_localization_id) + ":" + group;
        shot.locale = std::string(locale);
        shot.display_type = slot_for(catalog, group, *width, *height);
        const Json* file_name = at(answer, {"data", "attributes"});
        shot.file_name = file_name ? asc::text(*file_name, "fileName") : "";
        shot.width = *width;
        shot.height = *height;
        shot.image_id = image;
        shot.download_url = asc::resolve_image_url(template_url->get_ref<const std::string&>(), *width, *height);
        // A new key starts at 0, so two shots of one type get 0 and 1, and the first of another
        // type gets 0 again.
        shot.order = next_order[shot.display_type]++;
        out.push_back(std::move(shot));
    }
    return out;
}

}  // namespace talvoy::asc_library
