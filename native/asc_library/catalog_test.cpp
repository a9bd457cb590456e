#include "asc_library/catalog.h"

#include <gtest/gtest.h>

namespace talvoy::asc_library {
namespace {

using json::Json;

TEST(Catalog, SlotForReadsTheDisplayClass) {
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
    EXPECT_EQ(slot_for(Json::object(), "G1", 1, 1), "G1");
}

}  // namespace
}  // namespace talvoy::asc_library
