/*
 * Exports short clips generated by ffmpeg to check cancelling, a complete run and the refusal of
 * input without a video track.
 */
#include "exporter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support.h"

namespace clipwright {
namespace {

TEST(Export, StopsWhenCancelledAndRefusesAVideoWithoutPictures) {
    testing::TempDir dir;
    std::string video = dir.file("v.mp4"), sound_only = dir.file("a.m4a");
    testing::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x64:rate=30:duration=1", "-c:v", "libx264", "-preset",
                     "ultrafast", "-pix_fmt", "yuv420p", video});
    testing::ffmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac", sound_only});

    ExportControl control;
    // Set before the call, so the export stops at its first check, ahead of any packet.
    control.cancel = true;
    Pcm silence;
    // One second of stereo, hence two floats per sample position.
    silence.samples.assign(kSampleRate * 2, 0.f);
    Status cancelled = export_film(video, dir.file("out.mp4"), silence, control);
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().message, "Export cancelled");

    ExportControl go;
    // Writes to the path the cancelled run used, so leftovers there must not get in the way.
    ASSERT_TRUE(export_film(video, dir.file("out.mp4"), silence, go));
    EXPECT_DOUBLE_EQ(go.progress.load(), 1.0);
    // One second at 30 frames per second: each picture is copied exactly once.
    EXPECT_EQ(testing::ffprobe_value(dir.file("out.mp4"), "v:0", "nb_frames"), "30");

    Status empty = check_encoded_video(sound_only);
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().message, "Encoded video is empty");
    EXPECT_FALSE(check_encoded_video(dir.file("missing.mp4")));
}

}  // namespace
}  // namespace clipwright
