/*
 * Tests validate_campaign_input from both sides of its limits. Each case starts from settings that
 * pass and changes them, so the expected message can be traced to that change. One test pins the
 * messages and the order of the rules; the other puts values exactly on the limits and then steps
 * one byte over the image size.
 */
#include "google_ads/validation.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/encoding.h"

namespace talvoy::google_ads {
namespace {

using models::GoogleAdsCampaignSettings;
using models::GoogleAdsImageInput;

// Must satisfy all the rules by itself, or the cases would fail for a reason other than their own
// change. It has no images, which is allowed.
GoogleAdsCampaignSettings valid() {
    GoogleAdsCampaignSettings c;
    c.app_id = "6446000001";
    c.name = "Tide";
    c.budget_micros = 5'000'000;
    c.target_cpa_micros = 1'500'000;
    c.location_ids = {"2276"};
    c.language_ids = {"1000"};
    c.headlines = {"Sleep better", "Track tides"};
    c.descriptions = {"Tide times for every beach", "Offline charts"};
    return c;
}

// The default data is valid, padded base64, so a case that passes only a width and height reaches
// the aspect ratio rule.
GoogleAdsImageInput image(std::uint32_t width, std::uint32_t height, std::string data = "iVBORw==") {
    return {"a1", "Image", "image/png", std::move(data), width, height};
}

// Repeats whole strings, so a character of several bytes such as "é" can be repeated too, which
// std::string's fill constructor cannot do.
std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(CampaignValidation, FirstFailedRuleWins) {
    using Change = std::function<void(GoogleAdsCampaignSettings&)>;
    // Several cases break two rules to fix their order: an empty name beats a zero budget, 21
    // images beat their own bad base64, and a 1280x720 image beats a location of "x". Others show
    // that " x " trims to one character, that base64 without padding, with a line break or with a
    // data URL prefix is refused, and that digits outside ASCII are not numeric.
    const std::vector<std::pair<Change, std::string>> cases = {
        {[](auto& c) { c.name = " x "; }, "Campaign name must contain 2–200 characters"},
        {[](auto& c) { c.name = repeat("é", 201); }, "Campaign name must contain 2–200 characters"},
        {[](auto& c) { c.budget_micros = 0; c.name = ""; }, "Campaign name must contain 2–200 characters"},
        {[](auto& c) { c.budget_micros = 0; c.location_ids.clear(); }, "Budget and target CPI must be positive"},
        {[](auto& c) { c.target_cpa_micros = -1; }, "Budget and target CPI must be positive"},
        {[](auto& c) { c.location_ids.assign(21, "1"); }, "Choose target locations and languages"},
        {[](auto& c) { c.language_ids.clear(); }, "Choose target locations and languages"},
        {[](auto& c) { c.language_ids.assign(11, "1"); }, "Choose target locations and languages"},
        {[](auto& c) { c.headlines[0] = " " + repeat("a", 30); }, "Add 2–5 headlines with at most 30 characters"},
        {[](auto& c) { c.headlines[1] = "   "; }, "Add 2–5 headlines with at most 30 characters"},
        {[](auto& c) { c.headlines.assign(6, "a"); }, "Add 2–5 headlines with at most 30 characters"},
        {[](auto& c) { c.descriptions[0] = repeat("d", 91); }, "Add 2–5 descriptions with at most 90 characters"},
        {[](auto& c) { c.images.assign(21, image(1, 1, "not base64")); }, "A campaign can use at most 20 images"},
        {[](auto& c) { c.images = {image(1, 1)}; c.images[0].mime_type = "image/jpg"; },
         "Google Ads images must be JPEG or PNG"},
        {[](auto& c) { c.images = {image(1, 1)}; c.images[0].mime_type = "IMAGE/PNG"; },
         "Google Ads images must be JPEG or PNG"},
        {[](auto& c) { c.images = {image(1, 1, "iVBORw")}; }, "Invalid campaign image"},
        {[](auto& c) { c.images = {image(1, 1, "iVBO\nRw==")}; }, "Invalid campaign image"},
        {[](auto& c) { c.images = {image(1, 1, "data:image/png;base64,iVBORw==")}; }, "Invalid campaign image"},
        {[](auto& c) { c.images = {image(1280, 720)}; c.location_ids = {"x"}; },
         "Campaign image has an unsupported aspect ratio"},
        {[](auto& c) { c.location_ids = {" 2703"}; }, "Google Ads targeting IDs must be numeric"},
        {[](auto& c) { c.language_ids = {""}; }, "Google Ads targeting IDs must be numeric"},
        {[](auto& c) { c.language_ids = {"١٠٠٠"}; }, "Google Ads targeting IDs must be numeric"},
    };
    for (const auto& [change, message] : cases) {
        GoogleAdsCampaignSettings c = valid();
        change(c);
        const auto verdict = validate_campaign_input(c);
        // Fatal, because reading the error below makes sense only for a failed verdict.
        ASSERT_FALSE(verdict.ok()) << message;
        EXPECT_EQ(verdict.error(), message);
    }
}

TEST(CampaignValidation, LimitsThemselvesPass) {
    GoogleAdsCampaignSettings c = valid();
    // 198 + 2 = 200 characters but 398 bytes, so this passes only if code points are counted.
    c.name = repeat("ü", 198) + "ab";
    c.headlines = {repeat("h", 30), "b", "c", "d", "e"};
    c.descriptions = {repeat("d", 90), "b"};
    c.location_ids.assign(20, "2276");
    c.language_ids.assign(10, "1000");
    // The ratios are 1.91, 1, 0.8 and 0.8; the last image, with height 0, is measured as 1/1.
    c.images = {image(1200, 628), image(1200, 1200), image(1200, 1500), image(1080, 1350), image(1, 0, "")};
    // Exactly the limit passes, since only a larger size is refused.
    c.images.push_back(image(1, 1, base::base64_encode(std::string(kMaxImageBytes, '\0'))));
    EXPECT_TRUE(validate_campaign_input(c).ok());
    // Replaces just the last image, so the one extra byte is the sole cause of the failure.
    c.images.back() = image(1, 1, base::base64_encode(std::string(kMaxImageBytes + 1, '\0')));
    EXPECT_EQ(validate_campaign_input(c).error(), "Google Ads images must be no larger than 5 MB");
}

}  // namespace
}  // namespace talvoy::google_ads
