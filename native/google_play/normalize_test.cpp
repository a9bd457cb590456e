/*
 * Checks the size rules on bare numbers and the whole conversion on real encoded images. The
 * images are computed from their coordinates, so a pixel's colour tells where it came from and a
 * shifted crop can be noticed. For the conversion, input and output files go to a temporary
 * directory, a Python script repeats the crop and scale with Pillow, and its JSON answer is
 * compared case by case. The last test covers input that must be refused.
 */
#include <gtest/gtest.h>

#include <vips/vips8>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/json.h"
#include "google_play/normalize.h"

namespace talvoy::google_play {
namespace {

// An image whose pixel (x, y) is (x mod 256, y mod 256, (x + y) mod 256), optionally with alpha.
std::string encoded(int w, int h, const char* suffix, int bands = 3) {
    vips::VImage xy = vips::VImage::xyz(w, h);
    vips::VImage x = xy[0] % 256, y = xy[1] % 256;
    vips::VImage image = x.bandjoin(y).bandjoin((x + y) % 256);
    // Alpha is 255 only where x mod 256 is 10 or less, so the leftmost pixels are opaque and most
    // others fully transparent.
    if (bands == 4) image = image.bandjoin((x > 10).ifthenelse(0, 255));
    // The computed bands carry no colour meaning until they are marked as sRGB.
    image = image.cast(VIPS_FORMAT_UCHAR).copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    void* buffer = nullptr;
    std::size_t length = 0;
    // The suffix picks the format, and the buffer is allocated by libvips, so it is copied and
    // then released with g_free.
    image.write_to_buffer(suffix, &buffer, &length);
    std::string bytes(static_cast<const char*>(buffer), length);
    g_free(buffer);
    return bytes;
}

TEST(PlayImageGeometry, SizeRulesCropsAndScales) {
    // The expected values are the crop's left, top, width and height, then the output size. In the
    // 9000 × 1000 case the crop keeps 2000 columns from (9000 - 2000) / 2 = 3500, and nothing is
    // scaled because the limit applies to the cropped size.
    struct Case {
        int w, h;
        const char* type;
        ImageGeometry expected;
        const char* refusal;
    } cases[] = {
        {1024, 500, "featureGraphic", {0, 0, 1024, 500, 1024, 500}, nullptr},
        {1024, 501, "featureGraphic", {}, "The feature graphic must be exactly 1024 \u00d7 500"},
        {2048, 1000, "featureGraphic", {}, "The feature graphic must be exactly 1024 \u00d7 500"},
        {384, 384, "wearScreenshots", {0, 0, 384, 384, 384, 384}, nullptr},
        {383, 383, "wearScreenshots", {}, "Wear OS screenshots must be square and at least 384 \u00d7 384"},
        {400, 401, "wearScreenshots", {}, "Wear OS screenshots must be square and at least 384 \u00d7 384"},
        {5000, 5000, "wearScreenshots", {0, 0, 5000, 5000, 3840, 3840}, nullptr},
        {320, 320, "phoneScreenshots", {0, 0, 320, 320, 320, 320}, nullptr},
        {319, 1000, "phoneScreenshots", {}, "Play screenshots must be at least 320 px on each side"},
        {1080, 2160, "phoneScreenshots", {0, 0, 1080, 2160, 1080, 2160}, nullptr},
        {1080, 2400, "tenInchScreenshots", {0, 120, 1080, 2160, 1080, 2160}, nullptr},
        {2400, 1000, "tvScreenshots", {200, 0, 2000, 1000, 2000, 1000}, nullptr},
        {1081, 2400, "phoneScreenshots", {0, 119, 1081, 2162, 1081, 2162}, nullptr},
        {4000, 2000, "sevenInchScreenshots", {0, 0, 4000, 2000, 3840, 1920}, nullptr},
        {3840, 3840, "phoneScreenshots", {0, 0, 3840, 3840, 3840, 3840}, nullptr},
        {9000, 1000, "phoneScreenshots", {3500, 0, 2000, 1000, 2000, 1000}, nullptr},
        {3001, 9000, "phoneScreenshots", {0, 1499, 3001, 6002, 1920, 3840}, nullptr},
    };
    for (const auto& c : cases) {
        const auto g = play_image_geometry(c.w, c.h, c.type);
        if (c.refusal) {
            EXPECT_EQ(g.ok() ? "" : g.error(), c.refusal) << c.w << "x" << c.h;
            continue;
        }
        // Stops the test on a refusal, since the geometry is dereferenced next.
        ASSERT_TRUE(g.ok()) << g.error();
        EXPECT_EQ(std::tie(g->crop_left, g->crop_top, g->crop_width, g->crop_height, g->width, g->height),
                  std::tie(c.expected.crop_left, c.expected.crop_top, c.expected.crop_width, c.expected.crop_height,
                           c.expected.width, c.expected.height))
            << c.w << "x" << c.h << " " << c.type;
    }
}

// Our output against Pillow doing the same crop and Lanczos scale: same size, same first pixel
// of the kept region, 8-bit RGB.
TEST(PlayImageNormalise, AgreesWithPillowAndWritesRgbPng) {
    // The inputs mix formats, alpha, crops and scales; those with four bands must still come out
    // as plain RGB.
    struct Case {
        int w, h;
        const char* type;
        const char* suffix;
        int bands;
    } cases[] = {
        {1024, 500, "featureGraphic", ".jpg", 3}, {1080, 2400, "phoneScreenshots", ".png", 4},
        {2400, 1000, "tvScreenshots", ".webp", 3}, {1081, 2400, "phoneScreenshots", ".png", 3},
        {4000, 2000, "sevenInchScreenshots", ".png", 3}, {5000, 5000, "wearScreenshots", ".jpg", 3},
        {400, 400, "phoneScreenshots", ".png", 4},
    };
    // The process id keeps test runs going on at the same time out of each other's files.
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("play-norm-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    json::Json list = json::Json::array();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const std::string input = encoded(c.w, c.h, c.suffix, c.bands);
        const auto output = normalize_play_image(input, c.type);
        ASSERT_TRUE(output.ok()) << output.error();
        const auto in_file = dir / ("in" + std::to_string(i) + c.suffix), out_file = dir / ("out" + std::to_string(i) + ".png");
        // The unnamed stream is closed at the end of its statement, so the files are complete
        // before Python opens them.
        std::ofstream(in_file, std::ios::binary) << input;
        std::ofstream(out_file, std::ios::binary) << *output;
        list.push_back({{"in", in_file.string()}, {"out", out_file.string()}, {"type", c.type}});
    }
    std::ofstream(dir / "cases.json") << json::compact(list);
    // Pillow's own reading of the rules: centre crop to 2:1, then fit into 3840 with LANCZOS.
    const std::string script = R"PY(
import json, sys
from PIL import Image
out = []
for case in json.load(open(sys.argv[1])):
    src = Image.open(case["in"]); src.load()
    w, h = src.size
    box = (0, 0, w, h)
    if case["type"] == "featureGraphic": pass
    elif h > 2 * w: box = (0, (h - 2 * w) // 2, w, (h - 2 * w) // 2 + 2 * w)
    elif w > 2 * h: box = ((w - 2 * h) // 2, 0, (w - 2 * h) // 2 + 2 * h, h)
    kept = src.convert("RGB").crop(box)
    cw, ch = kept.size
    if cw > 3840 or ch > 3840:
        f = min(3840 / cw, 3840 / ch)
        kept = kept.resize((max(1, round(cw * f)), max(1, round(ch * f))), Image.LANCZOS)
    ours = Image.open(case["out"])
    out.append({"pillow": list(kept.size), "ours": list(ours.size), "mode": ours.mode,
                "format": ours.format, "corner": [list(kept.getpixel((0, 0))), list(ours.getpixel((0, 0)))],
                "scaled": kept.size != (cw, ch)})
print(json.dumps(out))
)PY";
    std::ofstream(dir / "check.py") << script;
    // Needs Pillow in the system's Python: without it the script exits with an error and the test
    // fails instead of being skipped. The quotes keep a path with spaces in one piece.
    const std::string command = "/usr/bin/python3 '" + (dir / "check.py").string() + "' '" + (dir / "cases.json").string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[4096];
    // Reads until the script closes its output, so pclose waits on a script that is done writing.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    ASSERT_EQ(::pclose(pipe), 0) << text;
    const auto results = json::parse(text);
    ASSERT_TRUE(results.ok()) << text;
    // The script answers in the order of cases.json, so the same index finds the case.
    for (std::size_t i = 0; i < results->size(); ++i) {
        const auto& r = (*results)[i];
        EXPECT_EQ(r["ours"], r["pillow"]) << "case " << i;
        EXPECT_EQ(r["mode"], "RGB") << "case " << i;
        EXPECT_EQ(r["format"], "PNG") << "case " << i;
        // JPEG inputs and scaled outputs differ by rounding only; lossless crops agree exactly.
        if (!r["scaled"].get<bool>() && std::string(cases[i].suffix) == ".png") {
            // For 1081 × 2400 the crop starts at row 119, so both corners must be (0, 119, 119); a
            // crop one row off would show here.
            EXPECT_EQ(r["corner"][0], r["corner"][1]) << "case " << i;
        }
    }
    // Not reached after a failed ASSERT, which leaves the files in place.
    std::filesystem::remove_all(dir);
}

TEST(PlayImageNormalise, RefusesWhatItCannotRead) {
    const std::string unreadable = "Publish artifact is not a readable PNG or JPEG image";
    // GIF and SVG are refused by their type even where libvips could read them.
    EXPECT_EQ(normalize_play_image(encoded(400, 400, ".gif"), "phoneScreenshots").error(), unreadable);
    EXPECT_EQ(normalize_play_image("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"400\"/>",
                                   "phoneScreenshots").error(),
              unreadable);
    EXPECT_EQ(normalize_play_image("", "phoneScreenshots").error(), unreadable);
    // A readable image of the wrong size gets the size refusal, not the unreadable message.
    EXPECT_EQ(normalize_play_image(encoded(1024, 501, ".png"), "featureGraphic").error(),
              "The feature graphic must be exactly 1024 \u00d7 500");
}

}  // namespace
}  // namespace talvoy::google_play
