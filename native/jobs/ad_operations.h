// The journal of resumable ad operations: one row per operation identifier with the provider,
// kind and fingerprint fixed by its first save, and the progress record the ad domain writes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::jobs {

// Unpadded URL-safe Base64 of the SHA-256 of the input record's compact JSON (43 characters).
Result<std::string> operation_fingerprint(const json::Json& input);

// None when the identifier has no row; the stored progress text when provider, kind and
// fingerprint all match; otherwise "The operation ID is already used by different input".
Result<std::optional<std::string>> load_ad_operation(const std::filesystem::path& db, std::string_view provider,
                                                     const std::string& operation_id, std::string_view kind,
                                                     const std::string& fingerprint);

// Inserts the row, or replaces only the progress and update time of an existing one.
Result<void> save_ad_operation(const std::filesystem::path& db, std::string_view provider,
                               const std::string& operation_id, const std::string& project_id,
                               std::string_view kind, const std::string& fingerprint, const std::string& progress);

}  // namespace talvoy::jobs
