/*
 * Checks the translation between placement groups and display types in both directions, on small
 * handwritten catalogs and without a client. The first test runs slot_for over a table of groups
 * and sizes, including those that fall back to the group id. The second runs group_for and
 * display_class over one shared catalog, then damages copies of it to reach each structural error.
 * The catalog entries are tuned to one another, so changing a size or class can alter the match
 * count of several cases.
 */
#include "asc_library/catalog.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace talvoy::asc_library {
namespace {

using json::Json;

TEST(Catalog, SlotForReadsTheDisplayClass) {
    // G1 appears twice with different classes to show which entry is used. IOS has the DEFAULT
    // class with a platform outside the table, NEW has an unknown class and NONE has no class, so
    // each reaches the fallback by another route.
    const Json catalog = {{"placementProfileGroups",
                           Json::array({{{"placementProfileGroupId", "G1"}, {"displayClassId", "IPHONE_FACE_ID_LARGE_DISPLAY"}},
                                        {{"placementProfileGroupId", "G1"}, {"displayClassId", "WATCH_ULTRA"}},
                                        {{"placementProfileGroupId", "DUO"}, {"displayClassId", "IPHONE_DUO"}},
                                        {{"placementProfileGroupId", "TV"}, {"displayClassId", "DEFAULT"}, {"platform", "TV_APP_STORE"}},
                                        {{"placementProfileGroupId", "MAC"}, {"displayClassId", "DEFAULT"}, {"platform", "MAC_APP_STORE"}},
                                        {{"placementProfileGroupId", "IOS"}, {"displayClassId", "DEFAULT"}, {"platform", "IOS"}},
                                        {{"placementProfileGroupId", "NEW"}, {"displayClassId", "FOLDABLE"}},
                                        {{"placementProfileGroupId", "NONE"}},
                                        {{"placementProfileGroupId", ""}, {"displayClassId", "IPAD_129_DISPLAY"}}})}};
    struct Case {
        const char* group;
        std::uint64_t width, height;
        const char* slot;
    };
    // For DUO the sizes cover both branches of each choice: 2400 x 1398 has a shorter side of 1398
    // and is wider than high, while 1000 x 1000 misses 1398 and, being square, is not landscape.
    const Case cases[] = {
        {"G1", 1242, 2688, "APP_IPHONE_65"},  // the first entry of a group wins
        {"DUO", 1398, 2000, "IPHONE_DUO_OUTER_PORTRAIT"},
        {"DUO", 2400, 1398, "IPHONE_DUO_OUTER_LANDSCAPE"},
        {"DUO", 1000, 1000, "IPHONE_DUO_INNER_PORTRAIT"},
        {"TV", 1920, 1080, "APP_APPLE_TV"},
        {"MAC", 2880, 1800, "APP_DESKTOP"},
        {"IOS", 1, 1, "IOS"},
        {"NEW", 1, 1, "NEW"},
        {"NONE", 1, 1, "NONE"},
        {"UNKNOWN", 1, 1, "UNKNOWN"},
        {"", 2048, 2732, "APP_IPAD_PRO_3GEN_129"},
    };
    for (const auto& c : cases) EXPECT_EQ(slot_for(catalog, c.group, c.width, c.height), c.slot) << c.group;
    // Without any group list the id comes back unchanged rather than as an error.
    EXPECT_EQ(slot_for(Json::object(), "G1", 1, 1), "G1");
}

TEST(Catalog, GroupForAndDisplayClass) {
    // Passing nullopt leaves the platform key out altogether, which group_for treats differently
    // from a platform that does not match.
    auto group = [](const char* id, const char* display_class, std::optional<const char*> platform) {
        Json g = {{"placementProfileGroupId", id}, {"displayClassId", display_class}};
        if (platform) g["platform"] = *platform;
        return g;
    };
    // The id is a Json value so that one spec can use an object as its id.
    auto spec = [](Json id, Json dimensions) { return Json{{"specId", id}, {"dimensions", dimensions}}; };
    // Equal minimum and maximum admit a single size, so one pixel more is already refused.
    auto exact = [](int w, int h) { return Json{{"minWidth", w}, {"maxWidth", w}, {"minHeight", h}, {"maxHeight", h}}; };
    // Shared by two specs on purpose: 1440 x 900 lies inside both ranges, so MAC1 and MAC2 both
    // match and the answer is ambiguous.
    const Json mac_range = {{"minWidth", 1280}, {"maxWidth", 2880}, {"minHeight", 800}, {"maxHeight", 1800}};
    // APP_PREVIEW comes first, so group_for has to search for the screenshot type. ODD has a
    // string where a list belongs and no group entry; the APP_DESKTOP case carries it as far as
    // mapping_fits, which rejects it, and the count stays at 2.
    const Json catalog = {
        {"placementTypes",
         Json::array({{{"placementTypeId", "APP_PREVIEW"}, {"specMappings", Json::array()}},
                      {{"placementTypeId", "APP_SCREENSHOT"},
                       {"specMappings", Json::array({{{"placementGroupId", "P67"}, {"specs", {"s1"}}},
                                                     {{"placementGroupId", "PAD129"}, {"specs", {"s2"}}},
                                                     {{"placementGroupId", "PAD13"}, {"specs", {"s2"}}},
                                                     {{"placementGroupId", "MAC1"}, {"specs", {"s3"}}},
                                                     {{"placementGroupId", "MAC2"}, {"specs", {{{"id", 3}}}}},
                                                     {{"placementGroupId", "W"}, {"specs", {"s4"}}},
                                                     {{"placementGroupId", "ODD"}, {"specs", "s1"}}})}}})},
        {"placementProfileGroups",
         Json::array({group("P67", "IPHONE_DYNAMIC_ISLAND_LARGE_DISPLAY", "IPHONE_APP_STORE"),
                      group("PAD129", "IPAD_129_DISPLAY", "IPAD_APP_STORE"),
                      group("PAD13", "IPAD_13_DISPLAY", std::nullopt), group("MAC1", "DEFAULT", "MAC_APP_STORE"),
                      group("MAC2", "DEFAULT", "MAC_APP_STORE"), group("W", "WATCH_ULTRA", "WATCH_APP_STORE")})},
        {"imageSpecs", Json::array({spec("s1", exact(1290, 2796)), spec("s2", exact(2064, 2752)), spec("s3", mac_range),
                                    spec({{"id", 3}}, mac_range),
                                    spec("s4", {{"minWidth", 1}, {"maxWidth", 9999}, {"minHeight", 1}})})}};
    // The answer column holds either the expected group id or the full error text, whichever the
    // call should give.
    const struct {
        const char* slot;
        std::uint64_t width, height;
        const char* answer;
        const char* display_class;
    } cases[] = {
        {"APP_IPHONE_67", 1290, 2796, "P67", "IPHONE_DYNAMIC_ISLAND_LARGE_DISPLAY"},
        {"APP_IPHONE_67", 1290, 2797,
         "Apple returned 0 matching device groups for APP_IPHONE_67 (1290 x 2797). Select this material in Asset "
         "Library.",
         "IPHONE_DYNAMIC_ISLAND_LARGE_DISPLAY"},
        // A group without a platform passes the platform test; the 12.9-inch class is not taken.
        {"APP_IPAD_PRO_3GEN_129", 2064, 2752, "PAD13", "IPAD_13_DISPLAY"},
        {"APP_DESKTOP", 1440, 900,
         "Apple returned 2 matching device groups for APP_DESKTOP (1440 x 900). Select this material in Asset "
         "Library.",
         ""},
        // A specification without maxHeight fits no image of positive height.
        {"APP_WATCH_ULTRA", 100, 100,
         "Apple returned 0 matching device groups for APP_WATCH_ULTRA (100 x 100). Select this material in Asset "
         "Library.",
         "WATCH_ULTRA"},
        {"IPHONE_DUO_OUTER_PORTRAIT", 1398, 2000,
         "Apple returned 0 matching device groups for IPHONE_DUO_OUTER_PORTRAIT (1398 x 2000). Select this "
         "material in Asset Library.",
         "IPHONE_DUO"},
    };
    for (const auto& c : cases) {
        const auto found = group_for(catalog, c.slot, c.width, c.height);
        // Folds value and error into one string, so a wrong outcome prints the group or message
        // that came back.
        EXPECT_EQ(found.ok() ? *found : found.error(), c.answer) << c.slot;
        EXPECT_EQ(display_class(c.slot), c.display_class) << c.slot;
    }
    // A type that is neither in the table nor a Duo type has no class.
    EXPECT_EQ(display_class("APP_IPHONE_55"), "");

    // Each change breaks one part of the catalog. The query is the one that finds P67 in the
    // intact catalog, so the error can only come from the change. A null imageSpecs is rejected
    // just as a missing one would be.
    const struct {
        const char* what;
        std::function<void(Json&)> change;
        const char* error;
    } broken[] = {
        {"no screenshot type", [](Json& c) { c["placementTypes"].erase(1); }, "Apple does not offer screenshots"},
        {"mappings not a list", [](Json& c) { c["placementTypes"][1]["specMappings"] = Json::object(); },
         "Missing screenshot specifications"},
        {"no groups", [](Json& c) { c.erase("placementProfileGroups"); }, "Missing device groups"},
        {"no specs", [](Json& c) { c["imageSpecs"] = nullptr; }, "Missing image specifications"},
    };
    for (const auto& b : broken) {
        // A fresh copy for each case keeps the damage from adding up; otherwise an earlier error
        // would hide the later ones.
        Json changed = catalog;
        b.change(changed);
        EXPECT_EQ(group_for(changed, "APP_IPHONE_67", 1290, 2796).error(), b.error) << b.what;
    }
}

}  // namespace
}  // namespace talvoy::asc_library
