// Records of the Apple Ads commands and the readers of Apple's rows that fill them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace talvoy::apple_ads {

// One organisation the credential reaches (one access-control entry).
struct AppleAdsOrg {
    std::string org_id;
    std::string org_name;
    std::string currency;
    std::string time_zone;
    std::optional<std::string> payment_model;
    std::vector<std::string> role_names;
    std::optional<std::string> parent_org_id;

    bool operator==(const AppleAdsOrg&) const = default;
};

// The member as text: a number in decimal notation, a string unchanged, else empty.
std::string id_field(const json::Json& value, std::string_view key);

AppleAdsOrg parse_org(const json::Json& entry);

json::Json to_json(const AppleAdsOrg& org);
json::Json to_json(const std::vector<AppleAdsOrg>& orgs);

}  // namespace talvoy::apple_ads
