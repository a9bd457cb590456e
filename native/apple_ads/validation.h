// The rules a campaign draft, a campaign update and keyword lists must meet before anything is
// sent to Apple, and the money texts they carry. The first rule that fails gives its message.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "apple_ads/inputs.h"
#include "base/json.h"
#include "base/result.h"

namespace talvoy::apple_ads {

inline constexpr std::int64_t kMaxDailyBudgetMicros = 200'000'000;
inline constexpr std::size_t kMaxKeywords = 500;

// 1 to 10 ASCII digits, optionally "." and at most two digits, in millionths. Fails with
// "Invalid amount".
Result<std::int64_t> money_to_micros(std::string_view amount);
// {"amount": amount, "currency": currency}, both texts unchanged.
json::Json money(std::string_view amount, std::string_view currency);

Result<void> validate_common_fields(const AppleAdsCampaignDraft& fields);
Result<void> validate_keywords(const std::vector<AppleAdsKeywordInput>& keywords,
                               const std::vector<AppleAdsKeywordInput>& negative_keywords);
Result<void> validate_draft(const AppleAdsCampaignDraft& draft);
Result<void> validate_update(const AppleAdsCampaignUpdateInput& input);

}  // namespace talvoy::apple_ads
