/*
 * Reconciles one placement group with a wanted list of images using list, delete, create and order
 * requests. The group is first checked in full against what the journal entry explains, so an
 * unexplained placement ends the call before any write. Existing screenshots are then matched to
 * wanted positions, leftovers deleted, gaps filled, and the order set and read back. No state is
 * kept between calls: the remote list and the LibraryGroup passed in decide everything.
 */
#include "asc_publish/library_group.h"

#include <algorithm>
#include <optional>

#include "asc/guards.h"
#include "asc_library/catalog.h"

namespace talvoy::asc {
namespace {

using json::Json;

const Json* member(const Json& value, std::initializer_list<const char*> path) { return member_at(value, path); }

std::string attribute(const Json& placement, const char* key) { return text_at(placement, {"attributes", key}); }

bool is_screenshot(const Json& placement) { return attribute(placement, "placementType") == "APP_SCREENSHOT"; }

std::string image_of(const Json& placement) { return text_at(placement, {"relationships", "image", "data", "id"}); }

std::string id_of(const Json& placement) { return text_at(placement, {"id"}); }

Json copy_or_null(const Json* value) { return value ? *value : Json(); }

// The listing covers the whole localization, so the other groups are dropped here; the deletes and
// the order below then touch this group alone.
Result<std::vector<Json>> group_placements(const AscClient& client, const LibraryGroup& group) {
    TALVOY_TRY(auto all, asc_library::placements(client, group.localization));
    std::erase_if(all, [&](const Json& p) { return attribute(p, "placementGroup") != group.group; });
    return all;
}

std::vector<std::string> original_images(const LibraryGroup& group) {
    std::vector<std::string> out;
    for (const Json& placement : group.original)
        if (is_screenshot(placement)) out.push_back(image_of(placement));
    return out;
}

// Compares id, type and relationships only, so a difference in another attribute is not a change.
// A member absent on both sides compares as null with null and counts as equal.
bool unchanged_original(const LibraryGroup& group, const Json& placement) {
    return std::any_of(group.original.begin(), group.original.end(), [&](const Json& o) {
        return same_json(copy_or_null(member(o, {"id"})), copy_or_null(member(placement, {"id"}))) &&
               same_json(copy_or_null(member(o, {"attributes", "placementType"})),
                         copy_or_null(member(placement, {"attributes", "placementType"}))) &&
               same_json(copy_or_null(member(o, {"relationships"})), copy_or_null(member(placement, {"relationships"})));
    });
}

// A restore also accepts the images held before: it recreates deleted originals under new ids, and
// a repeated restore must recognise those as its own work.
bool accepted(const LibraryGroup& group, const Json& placement, bool restore, const std::vector<std::string>& before) {
    if (unchanged_original(group, placement)) return true;
    const std::string image = image_of(placement);
    if (is_screenshot(placement) && std::find(group.images.begin(), group.images.end(), image) != group.images.end())
        return true;
    return restore && std::find(before.begin(), before.end(), image) != before.end();
}

Result<std::string> create_placement(const AscClient& client, const LibraryGroup& group, const std::string& image) {
    Json data = Json::object();
    data["type"] = "appAssetLibraryPlacements";
    data["attributes"] = {{"placementType", "APP_SCREENSHOT"}, {"placementGroup", group.group}};
    data["relationships"] = {
        {"image", {{"data", {{"type", "appAssetLibraryImages"}, {"id", image}}}}},
        {"appStoreVersionLocalization",
         {{"data", {{"type", "appStoreVersionLocalizations"}, {"id", group.localization}}}}}};
    TALVOY_TRY(const Json answer, client.json("POST", "/v1/appAssetLibraryPlacements", Json{{"data", data}}));
    const Json* id = member(answer, {"data", "id"});
    // Without an id the placement cannot be ordered. It may still exist remotely, in which case
    // the next call finds it by its image instead of making another.
    if (id == nullptr || !id->is_string()) return fail("Apple did not confirm the placement. Refresh before retrying.");
    return id->get<std::string>();
}

}  // namespace

bool same_json(const Json& a, const Json& b) {
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size()) return false;
        for (const auto& [key, value] : a.items()) {
            const auto other = b.find(key);
            if (other == b.end() || !same_json(value, *other)) return false;
        }
        return true;
    }
    // Position counts in arrays, unlike in objects: [1,2] and [2,1] differ.
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!same_json(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

// Missing members become null, so each entry has the same four keys and two snapshots can be
// compared directly.
Json placement_snapshot(const std::vector<Json>& placements) {
    Json out = Json::array();
    for (const Json& placement : placements) {
        Json entry = Json::object();
        entry["id"] = copy_or_null(member(placement, {"id"}));
        entry["type"] = copy_or_null(member(placement, {"attributes", "placementType"}));
        entry["image"] = copy_or_null(member(placement, {"relationships", "image", "data"}));
        entry["video"] = copy_or_null(member(placement, {"relationships", "video", "data"}));
        out.push_back(std::move(entry));
    }
    return out;
}

Result<void> apply_library_group(const AscClient& client, const LibraryGroup& group, bool restore) {
    TALVOY_TRY(const auto current, group_placements(client, group));
    const std::vector<std::string> before = original_images(group);
    for (const Json& placement : current)
        if (!accepted(group, placement, restore, before))
            return fail("REMOTE_CHANGED: A placement changed during publishing. Refresh App Store Connect before "
                        "continuing.");

    const std::vector<std::string>& wanted = restore ? before : group.images;
    // These pointers refer into `current`, which must stay unchanged while they are used.
    std::vector<const Json*> candidates;
    for (const Json& placement : current)
        if (is_screenshot(placement)) candidates.push_back(&placement);
    // Slot i takes the id of the placement that shows wanted[i]; an empty slot means one has to be
    // created.
    std::vector<std::optional<std::string>> slots(wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const auto found = std::find_if(candidates.begin(), candidates.end(),
                                        [&](const Json* c) { return image_of(*c) == wanted[i]; });
        if (found == candidates.end()) continue;
        slots[i] = id_of(**found);
        // A placement can fill one position only. With a, a wanted and p0:a, p1:b present, slot 0
        // takes p0, slot 1 stays empty and p1 is left to be deleted.
        candidates.erase(found);
    }
    // Deleting before creating keeps the group from growing past the larger of its current and its
    // wanted count.
    for (const Json* left : candidates) {
        TALVOY_TRY(const auto path, id_path("/v1/appAssetLibraryPlacements/", id_of(*left)));
        TALVOY_CHECK(client.json("DELETE", path));
    }
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (slots[i]) continue;
        TALVOY_TRY(slots[i], create_placement(client, group, wanted[i]));
    }

    std::vector<std::string> ordered;
    // Each slot is filled by now, because a failed create has already returned.
    for (const auto& slot : slots) ordered.push_back(*slot);
    if (!ordered.empty()) TALVOY_CHECK(asc_library::order(client, group.localization, group.group, ordered));

    TALVOY_TRY(const auto after, group_placements(client, group));
    std::vector<std::string> shown;
    for (const Json& placement : after)
        if (is_screenshot(placement)) shown.push_back(id_of(placement));
    // Checks ids and order together. Videos are skipped, so their position among the screenshots
    // does not matter.
    if (shown != ordered) return fail("Apple placement order could not be verified. Retry to reconcile it.");
    return {};
}

}  // namespace talvoy::asc
