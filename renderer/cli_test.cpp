// The program as its parent sees it: arguments, the failure line, exit status and the probe.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support.h"

namespace clipwright {
namespace {

using nlohmann::json;
using testing::ProcessResult;
using testing::TempDir;

// Builds a scene that passes validation on its own, so a case fails only through the field it
// changes. Its picture path names a file these tests never create, which a card tolerates because
// only other kinds need their picture.
json scene(double duration = 1) {
    return {{"path", "missing.png"}, {"kind", "card"}, {"duration", duration}, {"trimStart", 0},
            {"motion", "none"},      {"transition", "cut"}, {"volume", 0}};
}

// Reuses one file name in the directory, so a later film replaces the earlier one and two runs
// must not overlap in the same directory.
ProcessResult run_film(const TempDir& dir, const json& film) {
    std::string path = dir.file("film.json");
    testing::write_text(path, film.dump());
    return testing::run({testing::clipwright_path(), path});
}

TEST(Command, ValidationFailuresPrintOneLineAndExit1) {
    TempDir dir;
    json base = {{"width", 180},  {"height", 320},  {"fps", 30}, {"scenes", json::array({scene()})},
                 {"output", dir.file("out.mp4")}, {"cancel", dir.file("cancel")}};
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        const char* line;
    };
    // The cases pin both the wording and the order of the checks. The expected text includes the
    // line break, because the error output is compared as a whole.
    std::vector<Case> cases = {
        {"size", [](json& f) { f["height"] = 321; }, "Invalid video size\n"},
        {"fps", [](json& f) { f["fps"] = 60; }, "Invalid video size\n"},
        {"scene", [](json& f) { f["scenes"][0]["duration"] = 0.49; }, "Invalid scene\n"},
        {"scene before music",
         [](json& f) {
             // Two faults at once: the capital letter makes the kind unknown, and volume 2 is
             // refused in the next case. Expecting the scene line proves that scenes are checked
             // before music.
             f["scenes"][0]["kind"] = "Video";
             f["music"] = {{"path", "m"}, {"volume", 2}, {"fadeIn", 0}, {"fadeOut", 0}};
         },
         "Invalid scene\n"},
        {"music", [](json& f) { f["music"] = {{"path", "m"}, {"volume", 2}, {"fadeIn", 0}, {"fadeOut", 0}}; },
         "Invalid audio settings\n"},
        {"duration",
         [](json& f) {
             // Four scenes of 8 s add up to 32 s. The expected line is about the total, so a
             // single scene of 8 s has to pass the scene check.
             f["scenes"] = json::array();
             for (int i = 0; i < 4; ++i) f["scenes"].push_back(scene(8));
         },
         "Invalid video duration\n"},
    };
    for (const Case& c : cases) {
        // Each case edits its own copy, otherwise the 321 height of the first would make all later
        // ones fail on size.
        json film = base;
        c.change(film);
        ProcessResult r = run_film(dir, film);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, c.line) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        // The intermediate file appears once encoding starts, so its absence shows that the film
        // was refused before that.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.mp4.silent.mp4"))) << c.name;
    }
}

TEST(Command, ArgumentsPickTheMode) {
    TempDir dir;
    ProcessResult none = testing::run({testing::clipwright_path()});
    EXPECT_EQ(none.status, 1);
    // Only the number of line breaks is fixed here, not the wording: the parent can read exactly
    // one line.
    EXPECT_EQ(std::count(none.err.begin(), none.err.end(), '\n'), 1);

    // A lone "--probe" is a film path that cannot be read.
    ProcessResult lone = testing::run({testing::clipwright_path(), "--probe"});
    EXPECT_EQ(lone.status, 1);
    EXPECT_NE(lone.err.find("--probe"), std::string::npos);
    EXPECT_EQ(std::count(lone.err.begin(), lone.err.end(), '\n'), 1);

    // A message that repeated this path unchanged would contain a second line break, so the count
    // below fails unless the break is replaced or left out.
    ProcessResult broken_path = testing::run({testing::clipwright_path(), dir.file("two\nlines.json")});
    EXPECT_EQ(broken_path.status, 1);
    EXPECT_EQ(std::count(broken_path.err.begin(), broken_path.err.end(), '\n'), 1);

    testing::write_text(dir.file("bad.json"), "{\"width\": 180,");
    ProcessResult bad = testing::run({testing::clipwright_path(), dir.file("bad.json"), "extra"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1);

    // Well-formed JSON with a value of the wrong type. The message has to name the field, not just
    // report a failure.
    testing::write_text(dir.file("typed.json"), R"({"width":"180"})");
    ProcessResult typed = testing::run({testing::clipwright_path(), dir.file("typed.json")});
    EXPECT_EQ(typed.status, 1);
    EXPECT_NE(typed.err.find("width"), std::string::npos);
}

TEST(Probe, ReportsDurationSoundAndDisplayedSize) {
    TempDir dir;
    std::string av = dir.file("av.mp4"), sound = dir.file("sound.m4a"), rotated = dir.file("rotated.mp4");
    testing::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30:duration=1", "-f", "lavfi", "-i",
                     "sine=frequency=440:duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                     "-shortest", av});
    testing::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1.5", "-c:a", "aac", sound});
    // A portrait recording stored as landscape: the display matrix turns it by 90 degrees.
    std::string landscape = dir.file("landscape.mp4");
    testing::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=30:duration=0.5", "-c:v", "libx264",
                     "-preset", "ultrafast", "-pix_fmt", "yuv420p", landscape});
    // Stream copy leaves the stored pixels at 1920x1080 and adds only the rotation, so the probe
    // must swap the sides itself to report 1080x1920.
    testing::ffmpeg({"-i", landscape, "-c", "copy", "-metadata:s:v:0", "rotate=90", rotated});

    struct Case {
        std::string file;
        bool audio;
        // An empty optional means that the key must be absent from the output, not zero or null.
        std::optional<int> width, height;
        double duration;
    };
    for (const Case& c : std::vector<Case>{{av, true, 320, 240, 1.0},
                                           {sound, true, std::nullopt, std::nullopt, 1.5},
                                           {rotated, false, 1080, 1920, 0.5}}) {
        ProcessResult r = testing::run({testing::clipwright_path(), "--probe", c.file});
        // These two checks stop the test, because back() on an empty string is undefined and
        // parsing a failed probe's output would only hide the real error.
        ASSERT_EQ(r.status, 0) << c.file << r.err;
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ(r.out.back(), '\n');
        EXPECT_EQ(r.out.find(' '), std::string::npos);
        json j = json::parse(r.out);
        EXPECT_EQ(j["audio"].get<bool>(), c.audio) << c.file;
        // AAC is stored in packets of 1024 samples, about 23 ms at 44.1 kHz, so durations cannot
        // be expected to match exactly.
        EXPECT_NEAR(j["duration"].get<double>(), c.duration, 0.05) << c.file;
        EXPECT_EQ(j.contains("width"), c.width.has_value()) << c.file;
        if (c.width) {
            EXPECT_EQ(j["width"].get<int>(), *c.width) << c.file;
            EXPECT_EQ(j["height"].get<int>(), *c.height) << c.file;
        }
    }

    ProcessResult missing = testing::run({testing::clipwright_path(), "--probe", dir.file("nothing.mp4")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Cannot read media\n");
}

}  // namespace
}  // namespace clipwright
