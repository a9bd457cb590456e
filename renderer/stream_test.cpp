// Stream mode end to end: frame records on standard input, progress, cancel and the finished file.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "support.h"

namespace clipwright {
namespace {

using nlohmann::json;
using testing::ProcessResult;
using testing::TempDir;
namespace fs = std::filesystem;

class StreamMode : public ::testing::Test {
protected:
    void SetUp() override {
        red_ = make_jpeg("red", "180x320");
        blue_ = make_jpeg("blue", "180x320");
        small_green_ = make_jpeg("green", "90x160");
        // One scene of 1.0 s at 30 fps makes 30 frames. The tests below rely on that count: they
        // feed 30 records for a complete film and 29 for a short one.
        json film = {{"width", 180}, {"height", 320}, {"fps", 30}, {"stream", true},
                     {"scenes", json::array({{{"path", "unused"}, {"kind", "card"}, {"duration", 1.0},
                                              {"trimStart", 0}, {"motion", "none"}, {"transition", "cut"},
                                              {"volume", 1}}})},
                     {"output", output()}, {"cancel", cancel()}};
        testing::write_text(film_path(), film.dump());
    }

    std::vector<std::uint8_t> make_jpeg(const std::string& colour, const std::string& size) {
        std::string path = dir_.file(colour + ".jpg");
        testing::ffmpeg({"-f", "lavfi", "-i", "color=c=" + colour + ":s=" + size, "-frames:v", "1", path});
        return testing::read_bytes(path);
    }

    // Sends one frame record: the byte count as four bytes, highest first, then the picture
    // itself. 300 bytes give the header 0, 0, 1, 44. A false result means that the renderer no
    // longer reads, and feeds use it to stop.
    static bool send(int fd, const std::vector<std::uint8_t>& bytes) {
        auto n = static_cast<std::uint32_t>(bytes.size());
        std::uint8_t header[4] = {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)};
        return testing::write_all(fd, header, 4) && testing::write_all(fd, bytes.data(), bytes.size());
    }

    // The feed runs on a second thread while this call collects the output. It may capture locals
    // by reference, because run() joins that thread before it returns.
    ProcessResult render(const std::function<void(int)>& feed) {
        return testing::run({testing::clipwright_path(), film_path()}, feed);
    }

    std::string film_path() const { return dir_.file("film.json"); }
    std::string output() const { return dir_.file("out.mp4"); }
    std::string cancel() const { return dir_.file("cancel"); }

    TempDir dir_;
    std::vector<std::uint8_t> red_, blue_, small_green_;
};

// Splits at line feeds without adding an empty entry for the final one: "a\nb\n" gives a and b. An
// empty line in the middle is kept, and so is a last line without a line feed.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        // Without a closing line feed, end is text.size(), so start moves past the text and the
        // loop ends.
        start = end + 1;
    }
    return out;
}

TEST_F(StreamMode, EncodesTheStreamedFramesIntoTheFinishedFile) {
    ProcessResult r = render([&](int fd) {
        for (int n = 0; n < 30; ++n) {
            // Frames 0 to 14 are red and 15 to 29 blue, except for frame 20, which is green and
            // half the size in both directions.
            const auto& frame = n == 20 ? small_green_ : n < 15 ? red_ : blue_;
            if (!send(fd, frame)) return;
        }
        // The result is ignored because the renderer may already have closed its input.
        send(fd, red_);  // records after the last needed frame are never read
    });
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    auto progress = lines(r.out);
    // Three lines at least, so that the two fixed opening lines and the closing one are different
    // entries.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress[0], R"({"progress":0.0})");
    EXPECT_EQ(progress[1], R"({"progress":0.425})");
    EXPECT_EQ(progress.back(), R"({"progress":1})");
    // Skips the two opening lines and stops before the last, which are compared exactly above.
    for (std::size_t i = 2; i + 1 < progress.size(); ++i) {
        double v = json::parse(progress[i])["progress"].get<double>();
        EXPECT_GE(v, 0.85);
        EXPECT_LE(v, 1.0);
    }

    EXPECT_FALSE(fs::exists(output() + ".silent.mp4"));
    EXPECT_TRUE(fs::exists(output() + ".silence.wav"));
    EXPECT_EQ(testing::ffprobe_value(output(), "v:0", "codec_name"), "h264");
    EXPECT_EQ(testing::ffprobe_value(output(), "v:0", "profile"), "High");
    EXPECT_EQ(testing::ffprobe_value(output(), "v:0", "r_frame_rate"), "30/1");
    EXPECT_EQ(testing::ffprobe_value(output(), "v:0", "nb_frames"), "30");
    EXPECT_EQ(testing::ffprobe_value(output(), "v:0", "width"), "180");
    EXPECT_EQ(testing::ffprobe_value(output(), "a:0", "codec_name"), "aac");
    EXPECT_EQ(testing::ffprobe_value(output(), "a:0", "sample_rate"), "44100");
    EXPECT_EQ(testing::ffprobe_value(output(), "a:0", "channels"), "2");

    // The index comes first so playback can start early.
    auto bytes = testing::read_bytes(output());
    std::string text(bytes.begin(), bytes.end());
    ASSERT_NE(text.find("moov"), std::string::npos);
    EXPECT_LT(text.find("moov"), text.find("mdat"));

    auto frames = testing::read_frames(output(), 180, 320);
    // An ASSERT, since centre() indexes the list without a check.
    ASSERT_EQ(frames.rgb.size(), 30u);
    auto centre = [&](int n) {
        const auto& f = frames.rgb[std::size_t(n)];
        // The middle pixel of the 180x320 canvas: row 160, column 90, three bytes a pixel, so
        // offset (160 * 180 + 90) * 3 = 86670.
        std::size_t at = (std::size_t(160) * 180 + 90) * 3;
        return std::array<int, 3>{f[at], f[at + 1], f[at + 2]};
    };
    // Lossy encoding and the conversion to YUV and back shift colours slightly, so each channel
    // may be off by up to 12.
    auto near = [](std::array<int, 3> got, std::array<int, 3> want) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(got[c] - want[c]) > 12) return false;
        return true;
    };
    EXPECT_TRUE(near(centre(5), {255, 0, 0}));
    EXPECT_TRUE(near(centre(25), {0, 0, 255}));
    EXPECT_TRUE(near(centre(20), {0, 128, 0}));  // a smaller frame is stretched over the canvas
}

TEST_F(StreamMode, CancelMarkerStopsTheRender) {
    ProcessResult r = render([&](int fd) {
        for (int n = 0; n < 30; ++n) {
            // An empty file at the cancel path is the whole signal. It is written before record 10
            // goes out, so the film is still incomplete at that point.
            if (n == 10) testing::write_text(cancel(), "");
            if (!send(fd, red_)) return;
            // Spreads the last 20 records over at least 400 ms. Without the pause the renderer
            // could have them all before it notices the marker.
            if (n >= 10) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Export cancelled\n");
    // A cancelled render leaves this intermediate file behind, while a finished one removes it.
    EXPECT_TRUE(fs::exists(output() + ".silent.mp4"));
    EXPECT_FALSE(fs::exists(output()));
}

TEST_F(StreamMode, BrokenStreamsEndWithTheirMessage) {
    struct Case {
        const char* name;
        std::function<void(int)> feed;
        const char* line;
    };
    std::vector<Case> cases = {
        {"one frame short", [&](int fd) { for (int n = 0; n < 29; ++n) send(fd, red_); }, "The video ended early\n"},
        {"closed inside a frame",
         [&](int fd) {
             for (int n = 0; n < 29; ++n) send(fd, red_);
             // Announces 256 bytes, of which only 10 follow before the pipe closes.
             std::uint8_t header[4] = {0, 0, 1, 0};
             testing::write_all(fd, header, 4);
             testing::write_all(fd, red_.data(), 10);
         },
         "The video ended early\n"},
        {"length 0",
         [&](int fd) {
             // A good record comes first, so the bad length is met in the middle of a stream.
             send(fd, red_);
             std::uint8_t header[4] = {0, 0, 0, 0};
             testing::write_all(fd, header, 4);
         },
         "Invalid video frame\n"},
        {"length 2^26 + 1",
         [&](int fd) {
             // 4 * 2^24 + 1 is one more than 2^26. No body follows, so the length alone has to
             // bring the failure.
             std::uint8_t header[4] = {4, 0, 0, 1};
             testing::write_all(fd, header, 4);
         },
         "Invalid video frame\n"},
        {"length 2^26 is read, then fails to decode",
         [&](int fd) { send(fd, std::vector<std::uint8_t>(std::size_t(1) << 26, 0x5a)); },
         "A video frame could not be decoded\n"},
        {"not a picture", [&](int fd) { send(fd, std::vector<std::uint8_t>(100, 7)); },
         "A video frame could not be decoded\n"},
    };
    for (const Case& c : cases) {
        ProcessResult r = render(c.feed);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, c.line) << c.name;
        EXPECT_FALSE(fs::exists(output())) << c.name;
    }
}

// Above 36,864 macroblocks the film is encoded as HEVC (tagged for Apple players).
TEST(LargeFilm, IsEncodedAsHevc) {
    TempDir dir;
    // 4112 / 16 = 257 by 2304 / 16 = 144 gives 37,008 macroblocks, just above the limit. Half a
    // second at 30 fps gives the 15 frames checked below. No "stream" key is set, so no frames are
    // fed.
    json film = {{"width", 4112}, {"height", 2304}, {"fps", 30},
                 {"scenes", json::array({{{"path", ""}, {"kind", "card"}, {"duration", 0.5}, {"trimStart", 0},
                                          {"motion", "none"}, {"transition", "cut"}, {"volume", 0}}})},
                 {"output", dir.file("big.mp4")}, {"cancel", dir.file("cancel")}};
    testing::write_text(dir.file("film.json"), film.dump());
    // Has to come before run(), which hands the current environment to the child.
    testing::ignore_library_leaks();
    ProcessResult r = testing::run({testing::clipwright_path(), dir.file("film.json")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(testing::ffprobe_value(dir.file("big.mp4"), "v:0", "codec_name"), "hevc");
    EXPECT_EQ(testing::ffprobe_value(dir.file("big.mp4"), "v:0", "codec_tag_string"), "hvc1");
    EXPECT_EQ(testing::ffprobe_value(dir.file("big.mp4"), "v:0", "nb_frames"), "15");
}

}  // namespace
}  // namespace clipwright
