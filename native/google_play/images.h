// Google Play's listing image types and addresses.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace talvoy::google_play {

// The image types in the order they are read, planned and uploaded.
inline constexpr std::array<std::string_view, 6> kImageTypes = {
    "phoneScreenshots", "sevenInchScreenshots", "tenInchScreenshots", "wearScreenshots", "tvScreenshots",
    "featureGraphic"};
inline constexpr std::string_view kFeatureGraphic = "featureGraphic";

// The domain of Google's user-content image host, from which Play serves listing images.
inline constexpr std::string_view kImageHostDomain = "googleusercontent.com";

// True for the five screenshot types (exact names).
bool is_screenshot_type(std::string_view type);

// A listing image's address in full size: "=s0" appended to an image-host address without "=".
std::string full_resolution_url(std::string_view url);

}  // namespace talvoy::google_play
