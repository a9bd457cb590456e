// The App Store asset library: Apple's asset specifications, the placements of a version
// localization, the translation between placement groups and display types (both ways), the
// screenshots of one localization read from its placements and images, and the ordering request.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "asc/client.h"
#include "base/json.h"
#include "base/result.h"
#include "models/listing.h"

namespace talvoy::asc_library {

// The "attributes" of the first reference data resource; "Apple asset specifications are
// unavailable" when there is none.
Result<json::Json> catalog(const asc::AscClient& client);

// Every placement of the version localization, sorted by Apple by placement group position.
Result<std::vector<json::Json>> placements(const asc::AscClient& client, std::string_view version_localization_id);

// The display type of a placement group by its display class; the group itself when the
// catalog does not say.
std::string slot_for(const json::Json& catalog, std::string_view placement_group, std::uint64_t width,
                     std::uint64_t height);

// The display class a display type stands for, or "" when it names none.
std::string display_class(std::string_view slot);

// The one placement group whose screenshot specification takes an image of this display type and
// size; "Apple returned <n> matching device groups for ..." when none or several fit.
Result<std::string> group_for(const json::Json& catalog, std::string_view slot, std::uint64_t width,
                              std::uint64_t height);

// Asks Apple to show the group's placements of the localization in this order.
Result<void> order(const asc::AscClient& client, std::string_view localization_id, std::string_view group,
                   const std::vector<std::string>& placement_ids);

// The "APP_SCREENSHOT" placements of one localization, one image read each, in placement order.
Result<std::vector<models::RemoteScreenshot>> screenshots(const asc::AscClient& client, const json::Json& catalog,
                                                          std::string_view locale,
                                                          std::string_view version_localization_id);

}  // namespace talvoy::asc_library
