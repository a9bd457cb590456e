/*
 * Encodes one flat-coloured frame along two routes, once as the decoded picture and once composed
 * on a canvas, then reads both files back and compares their centre pixels. A larger difference
 * would point to the routes reading the same YUV values with different matrices or ranges.
 */
#include "encoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "support.h"

namespace clipwright {
namespace {

// The range is tagged but the colour space stays unspecified, so each route has to settle on a
// matrix without help from the frame.
av::Frame solid_yuv_frame(int width, int height, std::uint8_t y, std::uint8_t u, std::uint8_t v) {
    av::Frame frame = av::make_frame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    frame->color_range = AVCOL_RANGE_MPEG;
    frame->colorspace = AVCOL_SPC_UNSPECIFIED;
    EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    for (int row = 0; row < height; ++row) std::memset(frame->data[0] + row * frame->linesize[0], y, width);
    // 4:2:0 chroma has half the rows and half the columns, 640 by 360 for a 1280 by 720 frame.
    for (int row = 0; row < height / 2; ++row) {
        std::memset(frame->data[1] + row * frame->linesize[1], u, width / 2);
        std::memset(frame->data[2] + row * frame->linesize[2], v, width / 2);
    }
    return frame;
}

Status encode_one(const std::string& path, int width, int height, const std::function<Status(VideoEncoder&)>& add) {
    CW_ASSIGN(auto encoder, VideoEncoder::create(path, width, height));
    CW_TRY(add(*encoder));
    return encoder->finish();
}

// A streamed frame of the film's size goes to the encoder as it is; any other is first made a picture
// and composed. An untagged high-definition frame must come out in the same colours either way.
TEST(VideoEncoder, ReadsAFrameTheWayAPictureIsRead) {
    testing::TempDir dir;
    const int W = 1280, H = 720;
    // The chroma lies far from the neutral 128; with a grey, a wrong matrix would go unnoticed.
    av::Frame frame = solid_yuv_frame(W, H, 81, 90, 240);
    const std::string direct = dir.file("direct.mp4"), composed = dir.file("composed.mp4");

    ASSERT_TRUE(encode_one(direct, W, H, [&](VideoEncoder& e) { return e.append(*frame, 0); }));
    ASSERT_TRUE(encode_one(composed, W, H, [&](VideoEncoder& e) -> Status {
        CW_ASSIGN(Image picture, image_from_frame(*frame));
        Workers workers(0);
        Canvas canvas;
        canvas.ensure(W, H);
        copy_at_origin(workers, canvas, picture);
        return e.append(canvas, 0);
    }));

    testing::Frames a = testing::read_frames(direct, W, H), b = testing::read_frames(composed, W, H);
    ASSERT_EQ(a.rgb.size(), 1u);
    ASSERT_EQ(b.rgb.size(), 1u);
    // Three bytes per pixel: (360 * 1280 + 640) * 3 = 1384320.
    const std::size_t centre = (std::size_t(H / 2) * W + W / 2) * 3;
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(int(a.rgb[0][centre + c]) - int(b.rgb[0][centre + c])), 6) << "channel " << c;
}

}  // namespace
}  // namespace clipwright
