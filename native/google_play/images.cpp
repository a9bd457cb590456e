#include "google_play/images.h"

#include <algorithm>

namespace talvoy::google_play {

bool is_screenshot_type(std::string_view type) {
    return type != kFeatureGraphic && std::find(kImageTypes.begin(), kImageTypes.end(), type) != kImageTypes.end();
}

std::string full_resolution_url(std::string_view url) {
    std::string out(url);
    if (url.find(kImageHostDomain) != std::string_view::npos && url.find('=') == std::string_view::npos) out += "=s0";
    return out;
}

}  // namespace talvoy::google_play
