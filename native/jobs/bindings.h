// Which stored credential a project uses for each store and each ad provider.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace talvoy::jobs {

inline constexpr std::string_view kAppleAds = "apple_ads";
inline constexpr std::string_view kGoogleAds = "google_ads";

// Binds (or rebinds) the App Store Connect credential of a project; the id is stored unchanged.
Result<void> bind_project(const std::filesystem::path& db, const std::string& project_id,
                          const std::string& credential_id);
// Binds the Google Play credential of a project; the id must begin with "google_play:".
Result<void> bind_play_project(const std::filesystem::path& db, const std::string& project_id,
                               const std::string& credential_id);
// Binds the credential of a project for one ad provider; the id must begin with "<provider>:".
Result<void> bind_ad_project(const std::filesystem::path& db, std::string_view provider,
                             const std::string& project_id, const std::string& credential_id);

Result<std::optional<std::string>> project_credential(const std::filesystem::path& db, const std::string& project_id);
Result<std::optional<std::string>> play_project_credential(const std::filesystem::path& db,
                                                           const std::string& project_id);
Result<std::optional<std::string>> ad_project_credential(const std::filesystem::path& db, std::string_view provider,
                                                         const std::string& project_id);

// Removes a project's binding for one ad provider together with that provider's journal of
// the project, in one transaction: both go or both stay.
Result<void> unbind_ad_project(const std::filesystem::path& db, std::string_view provider,
                               const std::string& project_id);
// Removes every ad binding that names this credential; journals stay.
Result<void> unbind_ad_credential(const std::filesystem::path& db, const std::string& credential_id);

}  // namespace talvoy::jobs
