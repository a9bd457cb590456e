// libFuzzer target: an .ipa's Info.plist as the build inspection reads it (the bounded look at
// its structure, then libplist). Built twice: TALVOY_FUZZ_BINARY 1 feeds every input as a
// binary list, 0 only inputs that are not one (the XML reader).
#include <cstddef>
#include <cstdint>
#include <string>

#include "build_files/inspect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kMagic = "bplist00";
    if (TALVOY_FUZZ_BINARY && !bytes.starts_with(kMagic)) bytes.insert(0, kMagic);
    if (!TALVOY_FUZZ_BINARY && bytes.starts_with(kMagic)) return 0;
    (void)talvoy::build_files::read_info_plist(bytes);
    return 0;
}
