// The App Store publish plan: every check that needs no network, the editable version, a fresh
// pull compared with the user's baseline, the rendered screenshots fetched and hashed, and the
// operations a publish would perform, stored with the reduced request and the remote snapshot.
// Planning changes nothing in App Store Connect.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "asc/client.h"
#include "asc/inputs.h"
#include "base/result.h"
#include "models/listing.h"

namespace talvoy::asc {

inline constexpr std::int64_t kPlanLifetimeMs = 15 * 60 * 1000;
inline constexpr std::size_t kMaxScreenshotsPerSet = 10;
inline constexpr const char* kPlanWarning =
    "Apple uploads and page changes are separate steps. Interrupted changes can be resumed or restored from the "
    "saved journal.";

// (locale, displayType, order) of an artifact -> MD5 of its normalised PNG.
using RenderedChecksums = std::map<std::tuple<std::string, std::string, std::uint64_t>, std::string>;

// The checks of a request that need neither the network nor the key, in the order the user
// meets them (the binding's read failures included).
Result<void> check_plan_request(const std::filesystem::path& jobs_db, const PlanAscPublishInput& input);

struct AscPlanOutcome {
    models::AscPublishPlan plan;
    PlanAscPublishInput stored_input;  // without the artifacts of kept sets
};

// The operations, kept sets, warning and fingerprint of a plan against a pull; no id, no expiry.
AscPlanOutcome compare_with_remote(const PlanAscPublishInput& input, const models::AscPullResult& remote,
                                   const RenderedChecksums& rendered,
                                   const std::unordered_map<std::string, std::string>& sources);

// The command plan_asc_publish.
Result<models::AscPublishPlan> plan_publish(const Environment& env, const std::filesystem::path& jobs_db,
                                            const PlanAscPublishInput& input);

// The artifacts (or screenshots) of one locale and display type in a stable sort by order.
template <class Item>
std::vector<Item> set_items(const std::vector<Item>& items, const std::string& locale, const std::string& display_type) {
    std::vector<Item> out;
    for (const auto& item : items)
        if (item.locale == locale && item.display_type == display_type) out.push_back(item);
    std::stable_sort(out.begin(), out.end(), [](const Item& a, const Item& b) { return a.order < b.order; });
    return out;
}

}  // namespace talvoy::asc
