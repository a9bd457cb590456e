// The program's side of the project domain's picture work: each call goes to the image module,
// loaded on first use. Test programs link the *_vips.cpp sources themselves and never this file.
#include "image_library/image_calls.h"
#include "project/images.h"
#include "project/splash.h"

namespace talvoy::project {

std::optional<std::string> images::to_webp(std::string_view bytes) {
    const auto* calls = image_library::image_calls_or_report();
    return calls ? calls->to_webp(bytes) : std::nullopt;
}

std::string images::optimize_image(std::string_view bytes) { return to_webp(bytes).value_or(std::string()); }

std::optional<std::string> splash::logo_data_url(const std::filesystem::path& file) {
    const auto* calls = image_library::image_calls_or_report();
    return calls ? calls->logo_data_url(file) : std::nullopt;
}

}  // namespace talvoy::project
