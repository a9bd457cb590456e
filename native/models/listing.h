// The App Store listing as a pull reads it: the texts of one language, the localizations that
// hold them, the screenshots, the whole snapshot, and the publish plan made against it. Writers
// keep the members in declaration order and leave out optional members that hold nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "models/publish_operation.h"

namespace talvoy::models {

// One listing localization: nine texts, empty ones accepted (the listing rules judge them).
struct ListingLocale {
    std::string locale, name, subtitle, description, promotional_text, keywords, support_url,
        marketing_url, whats_new;
    bool operator==(const ListingLocale&) const = default;
};

struct PulledLocalization {
    ListingLocale listing;
    std::optional<std::string> app_info_localization_id;
    std::string version_localization_id;
    bool operator==(const PulledLocalization&) const = default;
};

struct RemoteScreenshot {
    std::string id, set_id, locale, display_type, file_name;
    std::uint64_t width = 0, height = 0;
    std::optional<std::string> checksum, image_id;
    std::string download_url;
    std::uint64_t order = 0;
    bool operator==(const RemoteScreenshot&) const = default;
};

struct AscPullResult {
    std::string app_id, version_id, fingerprint;
    std::int64_t pulled_at = 0;
    std::vector<PulledLocalization> localizations;
    std::vector<RemoteScreenshot> screenshots;
    bool operator==(const AscPullResult&) const = default;
};

struct AscPublishPlan {
    std::string id;
    std::vector<PublishOperation> operations;
    std::vector<std::string> warnings;
    std::string remote_fingerprint;
    std::int64_t expires_at = 0;
    std::vector<std::string> kept_screenshot_sets;
    bool operator==(const AscPublishPlan&) const = default;
};

// The display type of a screenshot file that names none: "APP_IPHONE_67".
std::string default_display_type();

Result<ListingLocale> read_listing_locale(const json::Json& value);
Result<PulledLocalization> read_pulled_localization(const json::Json& value);
Result<RemoteScreenshot> read_remote_screenshot(const json::Json& value);
Result<AscPullResult> read_asc_pull_result(const json::Json& value);
Result<AscPublishPlan> read_asc_publish_plan(const json::Json& value);

json::Json to_json(const ListingLocale& listing);
json::Json to_json(const PulledLocalization& localization);
json::Json to_json(const std::vector<PulledLocalization>& localizations);
json::Json to_json(const RemoteScreenshot& screenshot);
json::Json to_json(const AscPullResult& pull);
json::Json to_json(const AscPublishPlan& plan);

// Compact text (the command answer, the stored "remote") and pretty text ("manifest.json").
std::string compact_text(const AscPullResult& pull);
std::string pretty_text(const AscPullResult& pull);
std::string compact_text(const AscPublishPlan& plan);

}  // namespace talvoy::models
