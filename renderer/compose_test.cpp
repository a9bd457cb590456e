// Composed mode end to end: frames sampled from the rendered film are compared with the
// colours that the composition formulas give at chosen positions.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "support.h"

namespace clipwright {
namespace {

using nlohmann::json;
using testing::ProcessResult;
using testing::Rgba;
using testing::TempDir;
namespace fs = std::filesystem;

using Colour = std::array<double, 3>;
constexpr Colour kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0}, kYellow{255, 255, 0}, kMagenta{255, 0, 255},
    kBlack{0, 0, 0}, kGrey{128, 128, 128}, kWhite{255, 255, 255};
constexpr int W = 180, H = 320;

Colour mixed(const Colour& a, const Colour& b, double weight_b) {
    return {a[0] * (1 - weight_b) + b[0] * weight_b, a[1] * (1 - weight_b) + b[1] * weight_b,
            a[2] * (1 - weight_b) + b[2] * weight_b};
}

std::vector<Rgba> picture(int w, int h, const std::function<Rgba(int x, int y)>& at) {
    std::vector<Rgba> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px.push_back(at(x, y));
    return px;
}

json scene(const std::string& kind, const std::string& path, double duration, const std::string& motion,
           const std::string& transition) {
    return {{"path", path},     {"kind", kind},           {"duration", duration}, {"trimStart", 0},
            {"motion", motion}, {"transition", transition}, {"volume", 0}};
}

class Composed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        // Ten red columns on the left of a blue picture.
        testing::write_png(file("stripes.png"), 90, 160,
                           picture(90, 160, [](int x, int) { return x < 10 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255}; }));
        testing::write_png(file("halves.png"), 90, 160,
                           picture(90, 160, [](int x, int) { return x < 45 ? Rgba{255, 255, 0, 255} : Rgba{255, 0, 255, 255}; }));
        testing::write_png(file("green.png"), 90, 160, picture(90, 160, [](int, int) { return Rgba{0, 255, 0, 255}; }));
        testing::write_png(file("square.png"), 80, 80, picture(80, 80, [](int, int) { return Rgba{0, 255, 0, 255}; }));
        testing::write_png(file("bg.png"), W, H, picture(W, H, [](int, int) { return Rgba{128, 128, 128, 255}; }));
        testing::write_png(file("fg.png"), 60, 40, picture(60, 40, [](int, int) { return Rgba{255, 255, 255, 255}; }));
        // Overlay: opaque yellow in its lower-right quarter, transparent elsewhere.
        testing::write_png(file("overlay.png"), 90, 160, picture(90, 160, [](int x, int y) {
                               return x >= 45 && y >= 80 ? Rgba{255, 255, 0, 255} : Rgba{0, 0, 0, 0};
                           }));
        // A recording: one second of green, then 1.5 s of yellow and magenta halves, with a tone.
        testing::ffmpeg({"-loop", "1", "-framerate", "30", "-t", "1", "-i", file("green.png"), "-loop", "1",
                         "-framerate", "30", "-t", "1.5", "-i", file("halves.png"), "-f", "lavfi", "-t", "2.5", "-i",
                         "sine=frequency=440:sample_rate=44100", "-filter_complex", "[0:v][1:v]concat=n=2:v=1[v]",
                         "-map", "[v]", "-map", "2:a", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                         "yuv420p", "-c:a", "aac", "-shortest", file("recording.mp4")});
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    static std::string file(const std::string& name) { return dir_->file(name); }

    ProcessResult render(json film) {
        film["width"] = W;
        film["height"] = H;
        film["fps"] = 30;
        film["output"] = file("out.mp4");
        film["cancel"] = file("cancel");
        testing::write_text(file("film.json"), film.dump());
        return testing::run({testing::clipwright_path(), file("film.json")});
    }

    static TempDir* dir_;
};
TempDir* Composed::dir_ = nullptr;

struct Sampled {
    testing::Frames frames;
    Colour at(int n, int x, int y) const {
        const auto& f = frames.rgb.at(std::size_t(n));
        std::size_t i = (std::size_t(y) * W + x) * 3;
        return {double(f[i]), double(f[i + 1]), double(f[i + 2])};
    }
};

#define EXPECT_COLOUR(sampled, n, x, y, want)                                                           \
    do {                                                                                                \
        Colour got_ = (sampled).at(n, x, y);                                                            \
        for (int c_ = 0; c_ < 3; ++c_)                                                                  \
            EXPECT_NEAR(got_[c_], (want)[c_], 14) << "frame " << (n) << " at (" << (x) << ", " << (y) \
                                                  << ") channel " << c_;                               \
    } while (false)

TEST_F(Composed, ScenesMotionsAndTransitionsFollowTheFormulas) {
    json s0 = scene("image", file("stripes.png"), 1.0, "zoom", "slide");  // the first transition has no effect
    json s1 = scene("video", file("recording.mp4"), 1.0, "pan", "fade");
    s1["trimStart"] = 1.0;
    s1["box"] = {{"x", 0}, {"y", 0}, {"width", W}, {"height", H / 2}, {"radius", 20}};
    json s2 = scene("card", file("missing-picture.png"), 1.0, "none", "slide");
    s2["background"] = file("bg.png");
    s2["foreground"] = file("fg.png");
    s2["overlay"] = file("missing-overlay.png");
    json s3 = scene("image", file("square.png"), 1.0, "none", "cut");
    s3["style"] = {{"fit", "contain"}, {"x", 0.1}, {"y", 0.1}, {"scale", 1}, {"textAnimation", "rise"}};
    s3["overlay"] = file("overlay.png");
    ProcessResult r = render({{"scenes", json::array({s0, s1, s2, s3})}});
    ASSERT_EQ(r.status, 0) << r.err;
    Sampled v{testing::read_frames(file("out.mp4"), W, H)};
    ASSERT_EQ(v.frames.rgb.size(), 120u);

    // Scene 0, zoom with cover fit: the red edge sits at x = 90 - 70 (1 + 0.08 p).
    for (int n : {0, 15, 29}) {
        double edge = 90 - 70 * (1 + 0.08 * (n / 30.0));
        EXPECT_COLOUR(v, n, int(edge) - 3, 100, kRed);
        EXPECT_COLOUR(v, n, int(edge) + 3, 100, kBlue);
    }
    EXPECT_COLOUR(v, 0, 17, 100, kRed);
    EXPECT_COLOUR(v, 29, 17, 200, kBlue);

    // Scene 1 after its fade: pan in the upper half (scale 2.16, the yellow half ends at
    // 97.2 - 14.4 p), black below, rounded corners show the black base.
    for (int n : {41, 50, 59}) {
        double p = (n - 30) / 30.0;
        double edge = 97.2 - 14.4 * p;
        EXPECT_COLOUR(v, n, int(edge) - 6, 80, kYellow);
        EXPECT_COLOUR(v, n, int(edge) + 6, 80, kMagenta);
        EXPECT_COLOUR(v, n, 90, 240, kBlack);
        EXPECT_COLOUR(v, n, 1, 1, kBlack);
        EXPECT_COLOUR(v, n, 30, 2, kYellow);
    }
    // The fade: the frozen last frame of scene 0 at q = 0, mixed at q = local / 0.35.
    EXPECT_COLOUR(v, 30, 100, 240, kBlue);
    EXPECT_COLOUR(v, 35, 100, 240, mixed(kBlue, kBlack, (5 / 30.0) / 0.35));
    EXPECT_COLOUR(v, 35, 150, 80, mixed(kBlue, kMagenta, (5 / 30.0) / 0.35));

    // Scene 2 slides in from the right over scene 1's last frame: shift (1 - q) W.
    for (int n : {60, 63, 66}) {
        double shift = (1 - ((n - 60) / 30.0) / 0.35) * W;
        if (shift > 4) EXPECT_COLOUR(v, n, int(shift) - 4, 240, kBlack);
        if (shift + 4 < W) EXPECT_COLOUR(v, n, int(shift) + 4, 240, kGrey);
    }
    // A card: background, foreground at the lower-left, no picture, missing overlay left out.
    EXPECT_COLOUR(v, 75, 90, 100, kGrey);
    EXPECT_COLOUR(v, 75, 30, 300, kWhite);
    EXPECT_COLOUR(v, 75, 90, 300, kGrey);

    // Scene 3, contain fit with offsets: a 180 square whose rows run from 102 to 282, from x = 18.
    EXPECT_COLOUR(v, 110, 10, 200, kBlack);
    EXPECT_COLOUR(v, 110, 30, 200, kGreen);
    EXPECT_COLOUR(v, 110, 60, 95, kBlack);
    EXPECT_COLOUR(v, 110, 60, 290, kBlack);
    // The overlay rises into place while it fades in: at local 0.1 it is 5.7 px low at 2/7 opacity.
    EXPECT_COLOUR(v, 90, 150, 200, kGreen);
    double v93 = 0.1 / 0.35;
    EXPECT_COLOUR(v, 93, 150, 162, kGreen);
    EXPECT_COLOUR(v, 93, 150, 170, mixed(kGreen, kYellow, v93));
    EXPECT_COLOUR(v, 105, 150, 162, kYellow);
    EXPECT_COLOUR(v, 105, 60, 200, kGreen);
}

TEST_F(Composed, ACancelMarkerStopsTheRenderBeforeTheNextFrame) {
    // Thirty seconds of full-size frames; the marker appears as the first frame is reported.
    json film = {{"width", 1080}, {"height", 1920}, {"fps", 30}, {"output", file("cancelled.mp4")},
                 {"cancel", file("cancel-now")},
                 {"scenes", json::array({scene("image", file("stripes.png"), 15.0, "zoom", "cut"),
                                         scene("image", file("halves.png"), 15.0, "pan", "fade")})}};
    testing::write_text(file("cancelled.json"), film.dump());
    ProcessResult r = testing::run({testing::clipwright_path(), file("cancelled.json")}, nullptr,
                                   [&](const std::string& out) {
                                       if (out.find('\n') != std::string::npos && !fs::exists(file("cancel-now")))
                                           testing::write_text(file("cancel-now"), "");
                                   });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Export cancelled\n");
    // The frame being composed may finish, no later one starts: of 900 frames, far fewer than a
    // quarter were reported before the render stopped.
    double reached = 0;
    for (std::size_t at = r.out.find(':'); at != std::string::npos; at = r.out.find(':', at + 1))
        reached = std::max(reached, std::stod(r.out.substr(at + 1)));
    EXPECT_LT(reached, 0.2) << r.out;
    EXPECT_FALSE(fs::exists(file("cancelled.mp4")));
}

TEST_F(Composed, SourceProblemsEndTheRenderWithTheirMessage) {
    testing::write_text(file("not-a-picture.png"), "plain text");
    json card = scene("card", "", 1.0, "none", "cut");
    json broken = scene("image", file("not-a-picture.png"), 1.0, "none", "fade");
    ProcessResult r = render({{"scenes", json::array({card, broken})}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "An image could not be decoded\n");
    EXPECT_NE(r.out.find(R"({"progress":0.2125})"), std::string::npos);  // earlier frames were encoded
    EXPECT_TRUE(fs::exists(file("out.mp4.silent.mp4")));

    json too_long = scene("video", file("recording.mp4"), 1.06, "none", "cut");
    too_long["trimStart"] = 1.5;
    fs::remove(file("out.mp4.silent.mp4"));
    r = render({{"scenes", json::array({too_long})}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "A scene extends beyond the source recording\n");
    EXPECT_FALSE(fs::exists(file("out.mp4.silent.mp4")));

    // 0.04 s past the end is accepted; the last frames repeat the recording's last picture.
    too_long["duration"] = 1.04;
    r = render({{"scenes", json::array({too_long})}});
    ASSERT_EQ(r.status, 0) << r.err;
    Sampled v{testing::read_frames(file("out.mp4"), W, H)};
    ASSERT_EQ(v.frames.rgb.size(), 31u);
    EXPECT_COLOUR(v, 30, 40, 160, kYellow);
    EXPECT_COLOUR(v, 30, 140, 160, kMagenta);
}

// A recording stored sideways with a display matrix is shown the way players show it.
TEST_F(Composed, TurnedRecordingsStandUpright) {
    testing::write_png(file("wide.png"), 160, 96,
                       picture(160, 96, [](int x, int) { return x < 80 ? Rgba{255, 255, 0, 255} : Rgba{255, 0, 255, 255}; }));
    testing::ffmpeg({"-loop", "1", "-framerate", "30", "-t", "1", "-i", file("wide.png"), "-c:v", "libx264", "-preset",
                     "ultrafast", "-pix_fmt", "yuv420p", file("wide.mp4")});
    testing::ffmpeg({"-i", file("wide.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=90", file("turned.mp4")});
    // ffmpeg turns the picture upright on decoding: that is the reference orientation.
    testing::Frames upright = testing::read_frames(file("turned.mp4"), 96, 160);
    ASSERT_FALSE(upright.rgb.empty());
    auto top = [&](const std::vector<std::uint8_t>& f, int width) {
        std::size_t i = (std::size_t(20) * width + width / 2) * 3;
        return Colour{double(f[i]), double(f[i + 1]), double(f[i + 2])};
    };
    bool yellow_on_top = top(upright.rgb[0], 96)[1] > 128;  // yellow has green, magenta has none

    json s = scene("video", file("turned.mp4"), 0.5, "none", "cut");
    s["box"] = {{"x", 0}, {"y", 0}, {"width", W}, {"height", H}, {"radius", 0}};
    ProcessResult r = render({{"scenes", json::array({s})}});
    ASSERT_EQ(r.status, 0) << r.err;
    Sampled v{testing::read_frames(file("out.mp4"), W, H)};
    ASSERT_FALSE(v.frames.rgb.empty());
    EXPECT_COLOUR(v, 0, W / 2, 40, (yellow_on_top ? kYellow : kMagenta));
    EXPECT_COLOUR(v, 0, W / 2, H - 40, (yellow_on_top ? kMagenta : kYellow));
}

}  // namespace
}  // namespace clipwright
