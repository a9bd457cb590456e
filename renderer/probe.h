// The media probe: duration, sound and displayed picture size of a media file.
#pragma once

#include <optional>
#include <string>

#include "result.h"

namespace clipwright {

struct ProbeResult {
    double duration = 0;
    bool audio = false;
    std::optional<long long> width;
    std::optional<long long> height;
};

Result<ProbeResult> probe_media(const std::string& path);
// One compact JSON object, without the line feed.
Result<std::string> probe_json(const ProbeResult& result);

// Size of a picture after a display matrix (FFmpeg layout, 16.16 fixed point), as absolute values.
void displayed_size(const int32_t* matrix, double width, double height, double& out_width, double& out_height);
// Quarter turns clockwise that a display matrix asks for (0 to 3).
int clockwise_quarter_turns(const int32_t* matrix);

}  // namespace clipwright
