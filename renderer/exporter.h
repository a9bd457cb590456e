// The export: the encoded video with the sound mix as AAC in the finished MPEG-4 file,
// with its index at the front so playback can start before the whole file has arrived.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "audio.h"
#include "result.h"

namespace clipwright {

// Fails with "Encoded video is empty" when the intermediate file has no video track.
Status check_encoded_video(const std::string& intermediate);

struct ExportControl {
    std::atomic<bool> cancel{false};
    std::atomic<double> progress{0.0};  // 0 to 1
};

// Writes `output` from the intermediate's video and the sound (when given). Runs on any
// thread; stops early with an error when `control.cancel` is set.
Status export_film(const std::string& intermediate, const std::string& output, const std::optional<Pcm>& sound,
                   ExportControl& control);

}  // namespace clipwright
