// libFuzzer target: an Android bundle's compiled manifest (the protocol-buffer XML node) as the
// build inspection reads it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "build_files/inspect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)talvoy::build_files::read_manifest_info(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
