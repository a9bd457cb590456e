// The entry of talvoy-images.so: the table of the picture work the domains' *_vips.cpp sources do.
#include "asc/screenshot_files.h"
#include "google_play/normalize.h"
#include "image_library/image_calls.h"
#include "project/images.h"
#include "project/splash.h"
#include "system/folder_icon.h"
#include "system/raster.h"

namespace {

// Designated initializers must follow the member order of ImageCalls, and a function whose
// signature differs from its member fails to compile here. A member left out would stay null.
const talvoy::image_library::ImageCalls kCalls{
    .version = talvoy::image_library::kVersion,
    .header_size = &talvoy::system::raster::header_size,
    .icon_data_url = &talvoy::system::icon_data_url,
    .folder_icon_data_url = &talvoy::system::folder_icon_data_url,
    .logo_data_url = &talvoy::project::splash::logo_data_url,
    .to_webp = &talvoy::project::images::to_webp,
    .normalize_png = &talvoy::asc::normalize_png,
    .normalize_play_image = &talvoy::google_play::normalize_play_image,
};

}  // namespace

// C linkage keeps the symbol's name equal to kEntryName, which dlsym() looks up unmangled. The
// table has static storage, so the pointer outlives the call.
extern "C" __attribute__((visibility("default"))) const talvoy::image_library::ImageCalls* talvoy_image_calls() {
    return &kCalls;
}
