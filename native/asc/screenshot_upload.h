// Screenshot sets and the screenshot upload protocol of the classic model: reserve, send the
// parts to the URLs Apple hands out (without the App Store Connect token), commit with the
// file's MD5, then follow the delivery on the client's clock until Apple has processed it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "asc/client.h"
#include "base/result.h"

namespace talvoy::asc {

inline constexpr int kDeliveryReads = 60;
inline constexpr std::chrono::seconds kDeliveryWait{2};

// The new set's id; "App Store Connect did not return the new screenshot set ID" without one.
Result<std::string> create_screenshot_set(const AscClient& client, std::string_view version_localization_id,
                                          std::string_view display_type);

// The new screenshot's id once Apple reports it complete.
Result<std::string> upload_screenshot(const AscClient& client, std::string_view set_id,
                                      const std::filesystem::path& staged_file, std::string_view file_name);

// Replaces the order of the set's screenshots.
Result<void> reorder_set(const AscClient& client, std::string_view set_id, const std::vector<std::string>& screenshot_ids);

}  // namespace talvoy::asc
