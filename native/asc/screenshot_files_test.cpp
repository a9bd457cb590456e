/*
 * Checks the screenshot helpers against fixed expectations: sort order, fingerprint, URL
 * templates, byte ranges, reorder linkage and PNG normalisation. The image test encodes its inputs
 * with libvips, passes them through normalize_png and has the external pngcheck program judge the
 * result, so that program must be on the search path. The other tests need neither files nor
 * processes.
 */
#include "asc/screenshot_files.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vips/vips8>

#include "base/files.h"

namespace talvoy::asc {
namespace {

using json::Json;
using models::PulledLocalization;
using models::RemoteScreenshot;

// Without an app info id the localization still gets a version localization id, built from its
// locale: "de-DE" gives "vl-de-DE".
PulledLocalization localization(std::string locale, std::optional<std::string> app_info) {
    return {{locale, "Tide", "", "d", "", "k", "https://s.example", "", ""}, std::move(app_info), "vl-" + locale};
}

// File name, image id and download URL derive from the id, so each shot differs in them as well,
// while its set depends on the type alone.
RemoteScreenshot shot(std::string id, std::string locale, std::string type, std::uint64_t order) {
    return {id, "set-" + type, locale, type, id + ".png", 1290, 2796, std::nullopt, "i-" + id, "https://cdn/" + id, order};
}

TEST(ScreenshotFiles, PullOrderAndFingerprint) {
    std::vector<PulledLocalization> localizations = {localization("en-US", "ai-1"), localization("de-DE", std::nullopt),
                                                     localization("en-GB", "ai-2"), localization("zh-Hant", std::nullopt),
                                                     localization("zh-Hans", std::nullopt)};
    // The input is out of order on purpose: en-US comes before de-DE, c2 before c0, and sets A and
    // B share the orders 0 and 1, which makes ties.
    std::vector<RemoteScreenshot> screenshots = {shot("a0", "en-US", "A", 0), shot("a1", "en-US", "A", 1),
                                                 shot("b0", "en-US", "B", 0), shot("b1", "en-US", "B", 1),
                                                 shot("c2", "de-DE", "A", 2), shot("c0", "de-DE", "A", 0)};
    sort_pull(localizations, screenshots);
    std::vector<std::string> locales, ids;
    for (const auto& l : localizations) locales.push_back(l.listing.locale);
    for (const auto& s : screenshots) ids.push_back(s.id);
    EXPECT_EQ(locales, (std::vector<std::string>{"de-DE", "en-GB", "en-US", "zh-Hans", "zh-Hant"}));
    // The de-DE shots come first with orders 0 and 2. In en-US the orders are 0, 1, 0, 1, so a0
    // and b0 tie, then a1 and b1; the set plays no part in the comparison, and the stable sort
    // keeps A before B as in the input.
    EXPECT_EQ(ids, (std::vector<std::string>{"c0", "c2", "a0", "b0", "a1", "b1"}));

    const std::string fingerprint = *remote_fingerprint(localizations, screenshots);
    EXPECT_EQ(fingerprint.size(), 64u);
    // Checksum, image and download URL stay outside the fingerprint; everything else is inside.
    auto changed = screenshots;
    changed[0].checksum = "x";
    changed[0].image_id = "other";
    changed[0].download_url = "https://elsewhere";
    EXPECT_EQ(*remote_fingerprint(localizations, changed), fingerprint);
    // One hashed field is enough to change the digest, which shows that the equality above does
    // not come from ignoring the screenshots.
    changed[0].file_name = "renamed.png";
    EXPECT_NE(*remote_fingerprint(localizations, changed), fingerprint);

    // The empty document's digest, as Node computes it:
    // createHash("sha256").update(JSON.stringify({localizations: [], screenshots: []})).digest("hex")
    EXPECT_EQ(*remote_fingerprint({}, {}), "bb6f2588b533685c7b8c74c686b4fa5e24793129b2265d9139df209713beb7e9");
}

TEST(ScreenshotFiles, ImageUrlsRangesAndLinkage) {
    // "{w}" occurs twice to show that each occurrence is replaced, including the one in the query.
    EXPECT_EQ(resolve_image_url("https://cdn/{w}x{h}bb.{f}?{w}", 1290, 2796), "https://cdn/1290x2796bb.png?1290");
    EXPECT_EQ(resolve_image_url("https://cdn/plain.png", 1, 2), "https://cdn/plain.png");
    EXPECT_EQ(md5_hex("abc"), "900150983cd24fb0d6963f7d28e17f72");

    // An empty error marks a case that must succeed; start and end count only then.
    struct Case {
        Json operation;
        std::uint64_t start, end;
        const char* error;
    };
    // The file size is 100 throughout. Offset 90 with length 10 ends exactly at 100 and passes, 91
    // would end at 101 and fails. An empty range at the very end is valid. A negative offset falls
    // back to 0, but a negative or fractional length counts as missing. The largest offset plus 2
    // would wrap, so it guards the overflow check.
    const Case cases[] = {
        {{{"length", 10}}, 0, 10, ""},
        {{{"offset", -5}, {"length", 10}}, 0, 10, ""},
        {{{"offset", 90}, {"length", 10}}, 90, 100, ""},
        {{{"offset", 91}, {"length", 10}}, 0, 0, "Upload operation exceeds the file size"},
        {{{"offset", 100}, {"length", 0}}, 100, 100, ""},
        {{{"offset", 1}}, 0, 0, "Upload operation has no length"},
        {{{"length", 1.5}}, 0, 0, "Upload operation has no length"},
        {{{"length", -1}}, 0, 0, "Upload operation has no length"},
        {{{"offset", std::numeric_limits<std::uint64_t>::max()}, {"length", 2}}, 0, 0,
         "Upload operation exceeds the file size"},
    };
    for (const auto& c : cases) {
        const auto range = upload_operation_range(c.operation, 100);
        if (*c.error) {
            // The ok() test turns an unexpected success into a plain mismatch instead of asking a
            // successful result for its error.
            EXPECT_EQ(range.ok() ? "" : range.error(), c.error) << c.operation.dump();
        } else {
            ASSERT_TRUE(range.ok()) << c.operation.dump() << range.error();
            EXPECT_EQ(range->start, c.start);
            EXPECT_EQ(range->end, c.end);
        }
    }
    EXPECT_EQ(json::compact(reorder_items({"b", "a"})),
              R"([{"type":"appScreenshots","id":"b"},{"type":"appScreenshots","id":"a"}])");
    EXPECT_EQ(json::compact(reorder_items({})), "[]");
}

// libvips allocates the buffer and the caller owns it, so the bytes are copied into the string
// before g_free.
std::string encode(const vips::VImage& image, const char* suffix) {
    void* data = nullptr;
    std::size_t size = 0;
    image.write_to_buffer(suffix, &data, &size);
    std::string out(static_cast<const char*>(data), size);
    g_free(data);
    return out;
}

// Debian's pngcheck's verdict on the bytes, e.g. "OK: <file> (12x20, 24-bit RGB, non-interlaced, ...)".
std::string pngcheck(const std::string& png) {
    // The process id keeps test processes that run at the same time from overwriting each other's
    // file.
    const auto path = std::filesystem::temp_directory_path() / ("talvoy-pngcheck-" + std::to_string(::getpid()) + ".png");
    EXPECT_TRUE(base::atomic_write(path, png).ok());
    std::string file = path.string();
    // The spawn call takes mutable char pointers, hence the local array and file.data() instead of
    // literals; both outlive the call.
    char program[] = "pngcheck";
    char* argv[] = {program, file.data(), nullptr};
    gchar* out = nullptr;
    gint status = 0;
    const bool ran = g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, nullptr,
                                  &status, nullptr);
    // The spawn is synchronous, so pngcheck has finished with the file by now.
    std::filesystem::remove(path);
    // A failed start yields a text without "OK:", so the caller's expectation fails with a
    // readable reason. The output is copied before it is freed.
    std::string text = ran && out ? out : "pngcheck did not run";
    g_free(out);
    return text;
}

TEST(ScreenshotFiles, NormalizeGivesExactRgbPngs) {
    ASSERT_TRUE(normalize_png("x", 1, 1).ok() == false);  // starts libvips
    // A 12 × 20 RGBA image whose transparent pixels carry red: dropping alpha keeps the red.
    vips::VImage rgba = vips::VImage::black(12, 20, vips::VImage::option()->set("bands", 4)).new_from_image({255, 0, 0, 0});
    rgba = rgba.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)).cast(VIPS_FORMAT_UCHAR);
    const vips::VImage grey = vips::VImage::black(12, 20).new_from_image({128}).cast(VIPS_FORMAT_UCHAR);
    // 255 * 257 = 65535, so full 8-bit red becomes full 16-bit red, while 0 stays 0.
    const vips::VImage deep = (rgba.cast(VIPS_FORMAT_USHORT) * 257)
                                  .cast(VIPS_FORMAT_USHORT)
                                  .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16));
    const struct {
        const char* what;
        std::string bytes;
    } inputs[] = {{"rgba png", encode(rgba, ".png")}, {"jpeg", encode(rgba.extract_band(0, vips::VImage::option()->set("n", 3)), ".jpg")},
                  {"webp", encode(rgba, ".webp")}, {"grey png", encode(grey, ".png")},
                  {"16-bit rgba png", encode(deep, ".png")}};
    // The grey input has one band and the deep one has 16-bit samples, yet each must come out as
    // 24-bit RGB.
    for (const auto& input : inputs) {
        const auto png = normalize_png(input.bytes, 12, 20);
        ASSERT_TRUE(png.ok()) << input.what << ": " << png.error();
        const std::string verdict = pngcheck(*png);
        EXPECT_NE(verdict.find("OK:"), std::string::npos) << input.what << ": " << verdict;
        EXPECT_NE(verdict.find("(12x20, 24-bit RGB"), std::string::npos) << input.what << ": " << verdict;
    }
    const std::string red_png = *normalize_png(inputs[0].bytes, 12, 20);  // libvips reads the buffer lazily
    const auto red = vips::VImage::new_from_buffer(red_png.data(), red_png.size(), "");
    EXPECT_EQ(red.getpoint(3, 3), (std::vector<double>{255, 0, 0}));
    // The 65535 red of the deep input must scale back to 255, not merely be clipped or cut to its
    // low byte.
    const std::string deep_png = *normalize_png(inputs[4].bytes, 12, 20);
    EXPECT_EQ(vips::VImage::new_from_buffer(deep_png.data(), deep_png.size(), "").getpoint(3, 3),
              (std::vector<double>{255, 0, 0}));

    // Each size check is off by one in a single dimension, so width and height are both shown to
    // count.
    EXPECT_EQ(normalize_png(inputs[0].bytes, 13, 20).error(), "Publish screenshots must be exactly 13 × 20");
    EXPECT_EQ(normalize_png(inputs[0].bytes, 12, 19).error(), "Publish screenshots must be exactly 12 × 19");
    // The 40-byte prefix still has the PNG signature and must fail on its body. The TIFF is a
    // complete image, refused because its format is not among the accepted ones.
    const std::string not_an_image[] = {"", "GIF89a", inputs[0].bytes.substr(0, 40), encode(rgba, ".tif")};
    for (const auto& bytes : not_an_image)
        EXPECT_EQ(normalize_png(bytes, 12, 20).error(), "Publish artifact is not a readable PNG or JPEG image");
}

}  // namespace
}  // namespace talvoy::asc
