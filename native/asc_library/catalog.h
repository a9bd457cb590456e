// The App Store asset library as the listing pull reads it: Apple's asset specifications, the
// placements of a version localization, the display type a placement group stands for, and
// the screenshots of one localization read from its placements and images.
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

// The "APP_SCREENSHOT" placements of one localization, one image read each, in placement order.
Result<std::vector<models::RemoteScreenshot>> screenshots(const asc::AscClient& client, const json::Json& catalog,
                                                          std::string_view locale,
                                                          std::string_view version_localization_id);

}  // namespace talvoy::asc_library
