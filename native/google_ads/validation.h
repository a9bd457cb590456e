// The one check of a campaign's name, money, targeting, texts and images that creation and
// update both run before anything is sent.
#pragma once

#include "base/result.h"
#include "models/google_ads_campaign.h"

namespace talvoy::google_ads {

inline constexpr std::size_t kMaxImageBytes = 5 * 1024 * 1024;
inline constexpr std::size_t kMaxImages = 20;

// The first failed rule's sentence, or success.
Result<void> validate_campaign_input(const models::GoogleAdsCampaignSettings& campaign);

}  // namespace talvoy::google_ads
