// Forward-only reader of a source recording's pictures, for video scenes.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "av.h"
#include "image.h"
#include "result.h"

namespace clipwright {

class VideoFrames {
public:
    // Opens the first video track, reading from `start` seconds on.
    static Result<std::unique_ptr<VideoFrames>> open(const std::string& path, double start);

    // The source picture for `time` seconds, turned to its display orientation: the latest
    // decoded frame at or before time + 0.001 s, else the earliest one after it.
    // Times must not decrease between calls.
    Result<const Image*> image(double time);

private:
    VideoFrames() = default;
    // Decodes the next frame into `next_` (empty when the track is exhausted).
    Status advance();
    double seconds(const AVFrame& frame) const;

    av::Input input_;
    av::Codec decoder_;
    av::Packet packet_;
    int stream_ = -1;
    int quarter_turns_ = 0;
    bool draining_ = false;
    bool exhausted_ = false;
    av::Frame next_;
    av::Frame last_;
    std::optional<std::int64_t> converted_pts_;
    const AVFrame* converted_from_ = nullptr;
    Image picture_;
};

}  // namespace clipwright
