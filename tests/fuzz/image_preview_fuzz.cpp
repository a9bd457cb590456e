// libFuzzer target: a picture in a user's project as the icon and splash logo previews decode it
// (system::icon_data_url, project::splash::logo_data_url, on libvips). Each input is written to a
// file whose extension its leading bytes announce (PNG when they announce none), since the
// previews choose the loader by extension. Run with a memory limit, a picture whose header names
// far more pixels than it holds is a fault unless it is refused before it is decoded.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <vips/vips8>

#include "project/splash.h"
#include "system/folder_icon.h"
#include "system/raster.h"

namespace {

namespace fs = std::filesystem;

std::string_view extension_for(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xD8\xFF")) return ".jpg";
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return ".webp";
    return ".png";
}

const fs::path& scratch() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "talvoy-image-fuzz-XXXXXX").native();
        const char* made = ::mkdtemp(pattern.data());
        if (made == nullptr) std::abort();
        return fs::path(made);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    talvoy::system::raster::start();
    // Every input lands in a file of the same name: nothing may come from an earlier one.
    vips_cache_set_max(0);
    vips_concurrency_set(1);  // the decoding itself is what is fuzzed, not its thread pool
    std::atexit([] { fs::remove_all(scratch()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const fs::path file = scratch() / ("picture" + std::string(extension_for(bytes)));
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(size));
    (void)talvoy::system::icon_data_url(file);
    (void)talvoy::project::splash::logo_data_url(file);
    fs::remove(file);
    vips_error_clear();
    return 0;
}
