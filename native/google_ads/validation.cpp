/*
 * Checks campaign settings against fixed limits and returns the sentence of the first rule that
 * fails. The rules run in order: name, money, number of targets, headlines, descriptions, images,
 * then the digits of the targeting IDs. Callers see one message at a time, so moving a rule
 * changes which message a doubly wrong input gets.
 */
#include "google_ads/validation.h"

#include <algorithm>
#include <cmath>

#include "base/encoding.h"
#include "base/utf8.h"

namespace talvoy::google_ads {
namespace {

// Blankness is judged after trimming but length before it, so a space followed by 30 letters
// counts 31 and misses a limit of 30.
bool texts_fit(const std::vector<std::string>& texts, std::size_t max_chars) {
    if (texts.size() < 2 || texts.size() > 5) return false;
    return std::all_of(texts.begin(), texts.end(), [max_chars](const std::string& text) {
        return !base::trim_white_space(text).empty() && base::code_point_count(text) <= max_chars;
    });
}

// Accepts 1:1, 1.91:1 and 4:5 within one percent. 1200x628 gives 1.9108 and passes; 1280x720 gives
// 1.78, about 7% off 1.91, and fails. A height of 0 divides as 1.
bool supported_ratio(std::uint32_t width, std::uint32_t height) {
    const double r = static_cast<double>(width) / static_cast<double>(height == 0 ? 1 : height);
    return std::abs(r - 1.0) <= 0.01 || std::abs((r - 1.91) / 1.91) <= 0.01 || std::abs((r - 0.8) / 0.8) <= 0.01;
}

// Strict standard base64, counted without keeping the bytes.
Result<void> check_image(const models::GoogleAdsImageInput& image) {
    if (image.mime_type != "image/png" && image.mime_type != "image/jpeg")
        return fail("Google Ads images must be JPEG or PNG");
    const auto bytes = base::base64_decode(image.data_base64);
    if (!bytes) return fail("Invalid campaign image");
    if (bytes->size() > kMaxImageBytes) return fail("Google Ads images must be no larger than 5 MB");
    if (!supported_ratio(image.width, image.height)) return fail("Campaign image has an unsupported aspect ratio");
    return {};
}

bool numeric(const std::string& id) {
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

Result<void> validate_campaign_input(const models::GoogleAdsCampaignSettings& c) {
    const std::size_t name_length = base::code_point_count(base::trim_white_space(c.name));
    if (name_length < 2 || name_length > 200) return fail("Campaign name must contain 2–200 characters");
    if (c.budget_micros <= 0 || c.target_cpa_micros <= 0) return fail("Budget and target CPI must be positive");
    if (c.location_ids.empty() || c.location_ids.size() > 20 || c.language_ids.empty() || c.language_ids.size() > 10)
        return fail("Choose target locations and languages");
    if (!texts_fit(c.headlines, 30)) return fail("Add 2–5 headlines with at most 30 characters");
    if (!texts_fit(c.descriptions, 90)) return fail("Add 2–5 descriptions with at most 90 characters");
    // Counting first refuses a long list without decoding a single image.
    if (c.images.size() > kMaxImages) return fail("A campaign can use at most 20 images");
    for (const auto& image : c.images) TALVOY_CHECK(check_image(image));
    if (!std::all_of(c.location_ids.begin(), c.location_ids.end(), numeric) ||
        !std::all_of(c.language_ids.begin(), c.language_ids.end(), numeric))
        return fail("Google Ads targeting IDs must be numeric");
    return {};
}

}  // namespace talvoy::google_ads
