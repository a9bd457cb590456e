// The sound mix: volume envelopes, placement, and the sound of finished films.
#include "audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "support.h"

namespace clipwright {
namespace {

using nlohmann::json;
using testing::ProcessResult;
using testing::TempDir;
namespace fs = std::filesystem;

// Rounds to whole frames before doubling for the two channels, so the samples make up complete
// stereo frames: 1 s gives 44,100 frames, or 88,200 floats.
Pcm constant(double seconds, float value) {
    Pcm p;
    p.samples.assign(std::size_t(std::llround(seconds * kSampleRate)) * kChannels, value);
    return p;
}

// Even indices hold the left channel, so 1.5 s is frame 66,150 and index 132,300. Nothing checks
// the range: the time must lie before the end of the samples.
float left_at(const Pcm& p, double seconds) { return p.samples[std::size_t(std::llround(seconds * kSampleRate)) * 2]; }

TEST(MusicEnvelope, FadesAreCappedAtHalfTheMusicLength) {
    Music m{"m", 0.8f, 10, 0};
    auto ramps = music_ramps(m, 4);  // fade-in 10 s on 4 s of music: 2 s
    ASSERT_EQ(ramps.size(), 1u);
    EXPECT_DOUBLE_EQ(ramps[0].length, 2);
    MixTrack t{constant(4, 1), 0, m.volume, ramps};
    EXPECT_FLOAT_EQ(t.gain(0), 0);
    // Half-way through the 2 s ramp the gain is half of the track's 0.8. From the ramp's end on it
    // stays at 0.8, as the check at 3 s shows.
    EXPECT_FLOAT_EQ(t.gain(1), 0.4f);
    EXPECT_FLOAT_EQ(t.gain(3), 0.8f);

    Music out{"m", 1, 0, 2};
    // The 2 s fade-out is below the cap of 2.5 s, so it runs from 3 s to 5 s: full volume at 2.9
    // s, half at 4 s. A ramp's range excludes its end, so the gain at 5 s must come from the value
    // the ramp leaves behind.
    t = MixTrack{constant(5, 1), 0, 1, music_ramps(out, 5)};  // music 5 s long in a longer film
    EXPECT_FLOAT_EQ(t.gain(2.9), 1);
    EXPECT_NEAR(t.gain(4), 0.5, 1e-6);
    EXPECT_FLOAT_EQ(t.gain(5), 0);
    EXPECT_TRUE(music_ramps(Music{"m", 1, 0, 0}, 5).empty());
}

TEST(Mix, PlacesTracksAtTheirStartWithTheirVolume) {
    std::vector<MixTrack> tracks;
    // This block sounds from 1 s to 2 s and adds 0.5 * 0.5 = 0.25 to the 0.2 of the next track,
    // hence 0.45 at 1.5 s.
    tracks.push_back(MixTrack{constant(1, 0.5f), 1.0, 0.5f, {}});
    tracks.push_back(MixTrack{constant(3, 0.2f), 0, 1.0f, {}});
    tracks.push_back(MixTrack{constant(1, 0.9f), 2.5, 1.0f, {}});  // runs past the end: cut
    tracks.push_back(MixTrack{constant(1, 0.9f), 2.5, 1.0f, {}});
    Pcm out = mix(tracks, std::size_t(3 * kSampleRate));
    EXPECT_EQ(out.frames(), std::size_t(3 * kSampleRate));
    EXPECT_FLOAT_EQ(left_at(out, 0.5), 0.2f);
    EXPECT_FLOAT_EQ(left_at(out, 1.5), 0.45f);
    // The sum here is 0.2 + 0.9 + 0.9 = 2.0 before limiting. One 0.9 track would already pass 1,
    // and two make the excess plain.
    EXPECT_FLOAT_EQ(left_at(out, 2.7), 1.0f);  // limited to full scale
}

TEST(Silence, WritesAStereoFloatWaveOfTheFilmLength) {
    TempDir dir;
    std::string path = dir.file("s.wav");
    ASSERT_TRUE(write_silence(path, 1.25));
    // A frame takes 8 bytes, two channels of 4-byte floats. 1.25 s is 55,125 frames, so the file
    // has 441,000 bytes of samples and 58 bytes besides them.
    EXPECT_EQ(fs::file_size(path), 58u + std::size_t(std::llround(1.25 * kSampleRate)) * 8);
    EXPECT_EQ(testing::ffprobe_value(path, "a:0", "codec_name"), "pcm_f32le");
    EXPECT_EQ(testing::ffprobe_value(path, "a:0", "channels"), "2");
    auto pcm = decode_audio(path, 0, 1.25);
    ASSERT_TRUE(pcm) << pcm.error().message;
    EXPECT_EQ(pcm->frames(), std::size_t(std::llround(1.25 * kSampleRate)));
}

// Root mean square of the output's sound between two times.
double rms(const std::vector<float>& pcm, double from, double to) {
    // Doubling after the cast keeps both bounds on a left sample: 0.5 s becomes index 44,100. The
    // end is clamped to the sound's length, and an empty range yields 0, the same figure as
    // silence, so tests that expect quiet check the length separately where it matters.
    auto a = std::size_t(from * kSampleRate) * 2, b = std::min(pcm.size(), std::size_t(to * kSampleRate) * 2);
    double sum = 0;
    for (std::size_t i = a; i < b; ++i) sum += double(pcm[i]) * pcm[i];
    return b > a ? std::sqrt(sum / double(b - a)) : 0;
}

// Has ffmpeg convert the first audio stream to raw stereo floats on its standard output, which
// arrive here as bytes. The mapping makes ffmpeg fail on a file without sound, so each use also
// checks that a sound track exists.
std::vector<float> sound_of(const std::string& file) {
    ProcessResult r = testing::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", file, "-map", "0:a:0", "-f",
                                    "f32le", "-ac", "2", "-ar", "44100", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The division drops an incomplete last sample, and the copy's size is taken from the result,
    // so it cannot read beyond the captured bytes.
    std::vector<float> out(r.out.size() / sizeof(float));
    std::memcpy(out.data(), r.out.data(), out.size() * sizeof(float));
    return out;
}

// Runs the real program on small films and measures the sound of the finished file. Every test has
// its own temporary directory and freshly made recordings, so a leftover output or silent file
// cannot affect another test.
class FilmSound : public ::testing::Test {
protected:
    void SetUp() override {
        // A 2.5 s recording with a tone of amplitude 1/8 (root mean square 0.0884).
        testing::ffmpeg({"-f", "lavfi", "-i", "color=c=blue:s=90x160:r=30:d=2.5", "-f", "lavfi", "-i",
                         "sine=frequency=440:sample_rate=44100:duration=2.5", "-c:v", "libx264", "-preset",
                         "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k", dir_.file("rec.mp4")});
        // At 1 s the music is shorter than the 2 s film that uses it, which lets that test hear
        // where it stops.
        testing::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=1", "-c:a", "aac",
                         "-b:a", "192k", dir_.file("music.m4a")});
    }

    // Gives the settings the tests share; a test adds optional keys such as "music" or "stream" to
    // the returned object before rendering.
    json film(json scenes) {
        return {{"width", 64}, {"height", 64}, {"fps", 30}, {"scenes", scenes},
                {"output", dir_.file("out.mp4")}, {"cancel", dir_.file("cancel")}};
    }
    static json scene(const std::string& kind, const std::string& path, double duration, double trim, double volume) {
        return {{"path", path},     {"kind", kind},        {"duration", duration}, {"trimStart", trim},
                {"motion", "none"}, {"transition", "cut"}, {"volume", volume}};
    }
    // The film description must be on disk before the program starts, since it gets only the
    // file's path. A feed, when given, receives a descriptor to write the stream's pictures to.
    ProcessResult render(const json& f, const std::function<void(int)>& feed = nullptr) {
        testing::write_text(dir_.file("film.json"), f.dump());
        return testing::run({testing::clipwright_path(), dir_.file("film.json")}, feed);
    }

    TempDir dir_;
};

// A sine's root mean square is its amplitude divided by the square root of 2: 0.125 / 1.4142 =
// 0.0884.
constexpr double kTone = 0.125 / 1.41421356;

TEST_F(FilmSound, SceneSoundPlaysAtItsVolumeFromItsStart) {
    // The silent card fills the first second, so the recording is heard from 1 s to 2 s at half
    // volume, about 0.0442. The measured windows stay clear of the cut at 1 s.
    json f = film({scene("card", "", 1.0, 0, 1), scene("video", dir_.file("rec.mp4"), 1.0, 0.5, 0.5)});
    ProcessResult r = render(f);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir_.file("out.mp4.silence.wav")));
    auto pcm = sound_of(dir_.file("out.mp4"));
    EXPECT_NEAR(double(pcm.size()) / 2 / kSampleRate, 2.0, 0.05);
    EXPECT_LT(rms(pcm, 0.0, 0.95), 0.002);
    EXPECT_NEAR(rms(pcm, 1.1, 1.9), kTone * 0.5, 0.006);
}

TEST_F(FilmSound, MusicEndsWhereItEndsAndFadesOut) {
    json f = film({scene("card", "", 2.0, 0, 1)});
    f["music"] = {{"path", dir_.file("music.m4a")}, {"volume", 1}, {"fadeIn", 0}, {"fadeOut", 0.4}};
    ProcessResult r = render(f);
    ASSERT_EQ(r.status, 0) << r.err;
    auto pcm = sound_of(dir_.file("out.mp4"));
    EXPECT_NEAR(rms(pcm, 0.05, 0.55), kTone, 0.006);
    // The fade runs from 0.6 s to 1.0 s, so the gain falls from 0.75 to 0.25 in this window. Its
    // root mean square is about 0.52 of the full tone, between the two bounds.
    double fading = rms(pcm, 0.7, 0.9);
    EXPECT_LT(fading, kTone * 0.6);
    EXPECT_GT(fading, kTone * 0.05);
    EXPECT_LT(rms(pcm, 1.1, 1.9), 0.002);
}

TEST_F(FilmSound, StreamModeTakesSceneSoundOnlyWhileTheSourceLasts) {
    // A 2 s scene from 1.5 s into a 2.5 s recording: sound for its first second only.
    json f = film({scene("video", dir_.file("rec.mp4"), 2.0, 1.5, 1)});
    f["stream"] = true;
    testing::ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=64x64", "-frames:v", "1", dir_.file("f.jpg")});
    auto jpeg = testing::read_bytes(dir_.file("f.jpg"));
    ProcessResult r = render(f, [&](int fd) {
        // Each picture is preceded by its byte count in four bytes, highest first: 300 bytes are
        // announced as 0, 0, 1, 44.
        auto n = static_cast<std::uint32_t>(jpeg.size());
        std::uint8_t header[4] = {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)};
        // 60 pictures at 30 per second fill the 2 s scene. Feeding stops at the first failed
        // write, and the exit status then tells whether the render succeeded.
        for (int i = 0; i < 60; ++i)
            if (!testing::write_all(fd, header, 4) || !testing::write_all(fd, jpeg.data(), jpeg.size())) return;
    });
    ASSERT_EQ(r.status, 0) << r.err;
    auto pcm = sound_of(dir_.file("out.mp4"));
    EXPECT_NEAR(rms(pcm, 0.1, 0.9), kTone, 0.006);
    EXPECT_LT(rms(pcm, 1.1, 1.9), 0.002);
}

TEST_F(FilmSound, SilentSceneSoundGivesTheSilentTrack) {
    json f = film({scene("video", dir_.file("rec.mp4"), 1.0, 0, 0)});
    ProcessResult r = render(f);
    ASSERT_EQ(r.status, 0) << r.err;
    // With the only scene at volume 0 the film still gets a sound track, taken from the silent
    // file, which stays beside the output. Films with audible scene sound leave no such file.
    EXPECT_TRUE(fs::exists(dir_.file("out.mp4.silence.wav")));
    auto pcm = sound_of(dir_.file("out.mp4"));
    EXPECT_NEAR(double(pcm.size()) / 2 / kSampleRate, 1.0, 0.05);
    EXPECT_LT(rms(pcm, 0, 1), 0.0001);
}

}  // namespace
}  // namespace clipwright
