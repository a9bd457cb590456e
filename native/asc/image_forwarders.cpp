// The program's side of the screenshot conversion: the call goes to the image module, loaded on
// first use. Test programs link the *_vips.cpp sources themselves and never this file.
#include "asc/screenshot_files.h"
#include "image_library/image_calls.h"

namespace talvoy::asc {

Result<std::string> normalize_png(std::string_view bytes, std::uint32_t width, std::uint32_t height) {
    TALVOY_TRY(const auto* calls, image_library::image_calls());
    return calls->normalize_png(bytes, width, height);
}

}  // namespace talvoy::asc
