// The program's side of the Play image conversion: the call goes to the image module, loaded on
// first use. Test programs link the *_vips.cpp sources themselves and never this file.
#include "google_play/normalize.h"
#include "image_library/image_calls.h"

namespace talvoy::google_play {

Result<std::string> normalize_play_image(std::string_view bytes, std::string_view image_type) {
    TALVOY_TRY(const auto* calls, image_library::image_calls());
    return calls->normalize_play_image(bytes, image_type);
}

}  // namespace talvoy::google_play
