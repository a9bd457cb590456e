// libFuzzer target: the renderer's film description, decoded strictly from JSON and validated,
// as clipwright reads the file the program writes for it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "film.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace clipwright;
    auto film = decode_film(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!film) return 0;
    if (validate_film(*film)) {
        (void)frame_count(*film);
        for (std::size_t i = 0; i < film->scenes.size(); ++i) (void)scene_start(*film, i);
    }
    return 0;
}
