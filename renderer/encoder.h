// The video encoder: pictures at 30 frames per second into a video-only MPEG-4 file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "av.h"
#include "canvas.h"
#include "result.h"

namespace clipwright {

struct EncoderSettings {
    bool hevc = false;
    std::int64_t bit_rate = 0;
    std::int64_t macroblocks = 0;
};

// H.264 High up to 36,864 macroblocks of 16 by 16 pixels, HEVC above.
EncoderSettings encoder_settings(std::int64_t width, std::int64_t height);

class VideoEncoder {
public:
    static Result<std::unique_ptr<VideoEncoder>> create(const std::string& path, int width, int height);
    ~VideoEncoder();

    // Appends frame n (presentation time n / 30) from a composed canvas.
    Status append(const Canvas& canvas, std::int64_t n);
    // Appends frame n from a decoded picture of exactly the encoder's size and without alpha.
    Status append(const AVFrame& picture, std::int64_t n);
    // Flushes the encoder and completes the file.
    Status finish();

private:
    VideoEncoder() = default;
    Status writable_frame();
    Status send(const AVFrame* frame);

    av::Output output_;
    av::Codec codec_;
    AVStream* stream_ = nullptr;
    av::Frame frame_;
    av::Packet packet_;
    av::Sws sws_;
    Workers workers_{8};
    int sws_format_ = -1;
    int sws_width_ = 0, sws_height_ = 0;
    bool header_written_ = false;
    bool finished_ = false;
};

// Converts a premultiplied canvas into a BT.709 limited-range YUV 4:2:0 frame of the same size.
void canvas_to_yuv420(Workers& workers, const Canvas& canvas, AVFrame& frame);

}  // namespace clipwright
