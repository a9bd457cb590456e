// Applying one journal group: make a version localization's placement group show exactly the
// wanted images in order (or, restoring, the screenshots it held before), reusing what is there.
// Every step compares with what App Store Connect holds now, so a call that stopped half-way can
// be repeated and finishes the work.
#pragma once

#include <vector>

#include "asc/client.h"
#include "asc_publish/library_journal.h"
#include "base/json.h"
#include "base/result.h"

namespace talvoy::asc {

// The comparable form of placements: [{"id", "type", "image", "video"}] in the given order.
json::Json placement_snapshot(const std::vector<json::Json>& placements);

// JSON equality with object members compared regardless of their order.
bool same_json(const json::Json& a, const json::Json& b);

Result<void> apply_library_group(const AscClient& client, const LibraryGroup& group, bool restore);

}  // namespace talvoy::asc
