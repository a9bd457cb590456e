/*
 * Checks the film description from JSON text to frame count, and with it the progress lines and
 * the encoder's choice of codec and bit rate. The validation and refusal tests are tables: each
 * case takes a valid film, changes it through a small function and states or implies the outcome.
 * Documents are dumped to text and parsed again, so the real decoder is exercised.
 */
#include "film.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "encoder.h"
#include "progress.h"

namespace clipwright {
namespace {

using nlohmann::json;

// Holds just the keys a scene requires, so erasing any of them must make decoding fail.
json scene(double duration = 2) {
    return {{"path", "a.png"}, {"kind", "image"},  {"duration", duration}, {"trimStart", 0},
            {"motion", "none"}, {"transition", "cut"}, {"volume", 1}};
}

// The smallest valid film: one scene of 2 seconds, with music, store and stream left out.
json film_json() {
    return {{"width", 180}, {"height", 320}, {"fps", 30}, {"scenes", json::array({scene()})},
            {"output", "/tmp/out.mp4"}, {"cancel", "/tmp/cancel"}};
}

// Gives an empty string for a valid film. The "decode: " prefix keeps a decoding failure from
// passing for the validation message a case expects.
std::string validation_message(const json& doc) {
    auto film = decode_film(doc.dump());
    if (!film) return "decode: " + film.error().message;
    auto status = validate_film(*film);
    return status ? "" : status.error().message;
}

TEST(FilmValidation, ChecksInOrderWithFixedMessages) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        std::string message;
    };
    // Builds count scenes of equal length, to reach the limits on scene count and total duration.
    auto scenes = [](int count, double each) {
        json list = json::array();
        for (int i = 0; i < count; ++i) list.push_back(scene(each));
        return list;
    };
    // Limits are tried on both sides, such as 30 and 31 scenes. The 31 scenes last 0.5 s each,
    // 15.5 s together, so the count alone is at fault and not the duration.
    std::vector<Case> cases = {
        {"plain film", [](json&) {}, ""},
        {"6000 square", [](json& f) { f["width"] = 6000; f["height"] = 6000; }, ""},
        {"width 6001", [](json& f) { f["width"] = 6001; }, "Invalid video size"},
        {"width 6002", [](json& f) { f["width"] = 6002; }, "Invalid video size"},
        {"width 0", [](json& f) { f["width"] = 0; }, "Invalid video size"},
        {"negative height", [](json& f) { f["height"] = -2; }, "Invalid video size"},
        {"odd height", [](json& f) { f["width"] = 1080; f["height"] = 1921; }, "Invalid video size"},
        {"fps 60", [](json& f) { f["fps"] = 60; }, "Invalid video size"},
        {"30 scenes", [&](json& f) { f["scenes"] = scenes(30, 1); }, ""},
        {"31 scenes", [&](json& f) { f["scenes"] = scenes(31, 0.5); }, "Invalid video size"},
        {"no scenes", [](json& f) { f["scenes"] = json::array(); }, "Invalid video size"},
        {"duration 0.5", [](json& f) { f["scenes"][0]["duration"] = 0.5; }, ""},
        {"duration 0.49", [](json& f) { f["scenes"][0]["duration"] = 0.49; }, "Invalid scene"},
        {"trim -0.0", [](json& f) { f["scenes"][0]["trimStart"] = -0.0; }, ""},
        {"trim -0.001", [](json& f) { f["scenes"][0]["trimStart"] = -0.001; }, "Invalid scene"},
        {"volume 1", [](json& f) { f["scenes"][0]["volume"] = 1.0; }, ""},
        {"volume 1.0001", [](json& f) { f["scenes"][0]["volume"] = 1.0001; }, "Invalid scene"},
        {"volume beyond float", [](json& f) { f["scenes"][0]["volume"] = 1e300; }, "Invalid scene"},
        {"kind Video", [](json& f) { f["scenes"][0]["kind"] = "Video"; }, "Invalid scene"},
        {"motion spin", [](json& f) { f["scenes"][0]["motion"] = "spin"; }, "Invalid scene"},
        {"transition wipe", [](json& f) { f["scenes"][0]["transition"] = "wipe"; }, "Invalid scene"},
        {"size before scene", [](json& f) { f["fps"] = 25; f["scenes"][0]["kind"] = "x"; }, "Invalid video size"},
        {"scene before music",
         [](json& f) {
             // The scene and the music are both invalid; the expected message shows that scenes
             // are checked first.
             f["scenes"][0]["kind"] = "x";
             f["music"] = {{"path", "m.m4a"}, {"volume", 2}, {"fadeIn", 0}, {"fadeOut", 0}};
         },
         "Invalid scene"},
        {"music null", [](json& f) { f["music"] = nullptr; }, ""},
        {"music without fades",
         [](json& f) { f["music"] = {{"path", "m.m4a"}, {"volume", 1}, {"fadeIn", 0}, {"fadeOut", 0}}; }, ""},
        {"music volume",
         [](json& f) { f["music"] = {{"path", "m"}, {"volume", 1.5}, {"fadeIn", 0}, {"fadeOut", 0}}; },
         "Invalid audio settings"},
        {"music fade in",
         [](json& f) { f["music"] = {{"path", "m"}, {"volume", 1}, {"fadeIn", -1}, {"fadeOut", 0}}; },
         "Invalid audio settings"},
        {"music fade out",
         [](json& f) { f["music"] = {{"path", "m"}, {"volume", 1}, {"fadeIn", 0}, {"fadeOut", -0.1}}; },
         "Invalid audio settings"},
        {"music before duration",
         [&](json& f) {
             // 20 scenes of 2 s make 40 s, over the limit of 30, and the music volume is negative
             // too. The audio message has to win.
             f["scenes"] = scenes(20, 2);
             f["music"] = {{"path", "m"}, {"volume", -1}, {"fadeIn", 0}, {"fadeOut", 0}};
         },
         "Invalid audio settings"},
        {"exactly 30 s", [&](json& f) { f["scenes"] = scenes(10, 3); }, ""},
        {"30.01 s", [&](json& f) { f["scenes"] = scenes(10, 3); f["scenes"][9]["duration"] = 3.01; },
         "Invalid video duration"},
        {"ads 60 s", [&](json& f) { f["scenes"] = scenes(20, 3); f["store"] = "ads"; }, ""},
        {"ads 60.5 s", [&](json& f) { f["scenes"] = scenes(20, 3); f["scenes"][0]["duration"] = 3.5; f["store"] = "ads"; },
         "Invalid video duration"},
        {"Ads keeps 30 s", [&](json& f) { f["scenes"] = scenes(20, 3); f["store"] = "Ads"; }, "Invalid video duration"},
        {"stream null", [](json& f) { f["stream"] = nullptr; }, ""},
        {"integral double width", [](json& f) { f["width"] = 180.0; }, ""},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh document, so no change carries over into the next.
        json doc = film_json();
        c.change(doc);
        EXPECT_EQ(validation_message(doc), c.message) << c.name;
    }
}

// Each case breaks one key of an otherwise valid film. Validation is not run, so the failure has
// to come from the decoder itself.
TEST(FilmDecoding, RefusesMissingAndMistypedKeys) {
    std::vector<std::pair<const char*, std::function<void(json&)>>> cases = {
        {"missing width", [](json& f) { f.erase("width"); }},
        {"null output", [](json& f) { f["output"] = nullptr; }},
        {"fractional width", [](json& f) { f["width"] = 180.5; }},
        {"string fps", [](json& f) { f["fps"] = "30"; }},
        {"scenes object", [](json& f) { f["scenes"] = json::object(); }},
        {"scene missing volume", [](json& f) { f["scenes"][0].erase("volume"); }},
        {"style missing textAnimation",
         [](json& f) { f["scenes"][0]["style"] = {{"fit", "cover"}, {"x", 0}, {"y", 0}, {"scale", 1}}; }},
        {"box missing radius",
         [](json& f) { f["scenes"][0]["box"] = {{"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}}; }},
        {"stream as string", [](json& f) { f["stream"] = "yes"; }},
        {"music missing fadeOut", [](json& f) { f["music"] = {{"path", "m"}, {"volume", 1}, {"fadeIn", 0}}; }},
    };
    for (auto& [name, change] : cases) {
        json doc = film_json();
        change(doc);
        auto film = decode_film(doc.dump());
        EXPECT_FALSE(film) << name;
        if (!film) {
            // The message has to fit on one line, whatever key it names.
            EXPECT_EQ(film.error().message.find('\n'), std::string::npos) << name;
        }
    }
    // Two separate refusals: text that does not parse, and valid JSON whose top level is not an
    // object.
    EXPECT_FALSE(decode_film("{not json"));
    EXPECT_FALSE(decode_film("[1,2]"));
}

TEST(FilmDecoding, KeepsOptionalFieldsAndIgnoresUnknownKeys) {
    json doc = film_json();
    // A key the decoder does not know must not make it fail.
    doc["extra"] = 1;
    doc["stream"] = true;
    doc["store"] = "ads";
    doc["scenes"][0]["box"] = {{"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}, {"radius", 5}};
    doc["scenes"][0]["style"] = {{"fit", "contain"}, {"x", 0.1}, {"y", -0.2}, {"scale", 1.5}, {"textAnimation", "rise"}};
    doc["scenes"][0]["overlay"] = "o.png";
    auto film = decode_film(doc.dump());
    // Stops here on failure, because the lines below dereference the film.
    ASSERT_TRUE(film) << film.error().message;
    EXPECT_TRUE(film->stream);
    EXPECT_EQ(*film->store, "ads");
    EXPECT_EQ(film->scenes[0].box->radius, 5);
    EXPECT_EQ(film->scenes[0].style->textAnimation, "rise");
    EXPECT_EQ(*film->scenes[0].overlay, "o.png");
    // An optional key that was not given stays unset and does not turn into an empty string.
    EXPECT_FALSE(film->scenes[0].background);
}

// 0.6 + 0.6 = 1.2 s gives 36 frames. With 0.65 the total is 1.25 s, or 37.5 frames, which becomes
// 38 where truncation would give 37.
TEST(FilmTimeline, FrameCountRoundsHalfAwayFromZero) {
    Film film;
    film.scenes = {Scene{}, Scene{}};
    film.scenes[0].duration = 0.6;
    film.scenes[1].duration = 0.6;
    EXPECT_EQ(frame_count(film), 36);
    film.scenes[1].duration = 0.65;
    EXPECT_EQ(frame_count(film), 38);
    // The second scene starts where the first ends; its own duration plays no part.
    EXPECT_DOUBLE_EQ(scene_start(film, 1), 0.6);
}

// Whole values keep one digit after the point, as in 0.0. Others get as many digits as are needed
// to read back the same double: 0.425 needs three, a third needs sixteen.
TEST(Progress, NumbersAreShortestWithAFractionDigit) {
    EXPECT_EQ(progress_line(0.0), "{\"progress\":0.0}");
    EXPECT_EQ(progress_line(15.0 / 30.0 * 0.85), "{\"progress\":0.425}");
    EXPECT_EQ(progress_number(1.0 / 3.0), "0.3333333333333333");
    EXPECT_EQ(progress_number(15.0 / 1800.0 * 0.85), "0.007083333333333333");
}

// Sides count in blocks of 16 pixels, rounded up: 1080 by 1920 is 68 * 120 = 8160. The expected
// rates come to 5 bits per pixel for H.264 and 3 for HEVC, so 1080 * 1920 * 5 = 10368000. The 320
// by 240 case would get only 384000 that way and expects 2000000 instead.
TEST(EncoderSettings, CodecAndBitRateFollowTheMacroblockCount) {
    struct Case {
        int w, h;
        std::int64_t mb;
        bool hevc;
        std::int64_t rate;
    };
    // 4096 by 2304 is 256 * 144 = 36864 blocks, the last size for H.264. One more column of blocks
    // makes 257 * 144 = 37008 and switches to HEVC, where the expected rate drops although the
    // picture grows.
    for (const Case& c : std::vector<Case>{{1080, 1920, 8160, false, 10368000},
                                           {320, 240, 300, false, 2000000},
                                           {3840, 2160, 32400, false, 41472000},
                                           {4096, 2304, 36864, false, 47185920},
                                           {4112, 2304, 37008, true, 28422144},
                                           {6000, 6000, 140625, true, 108000000}}) {
        EncoderSettings s = encoder_settings(c.w, c.h);
        EXPECT_EQ(s.macroblocks, c.mb) << c.w << "x" << c.h;
        EXPECT_EQ(s.hevc, c.hevc) << c.w << "x" << c.h;
        EXPECT_EQ(s.bit_rate, c.rate) << c.w << "x" << c.h;
    }
}

}  // namespace
}  // namespace clipwright
