#include "project/images.h"

#include <webp/decode.h>

#include <gtest/gtest.h>
#include <vips/vips8>

#include "base/encoding.h"
#include "project/test_support.h"
#include "system/raster.h"

namespace talvoy::project::images {
namespace {

std::string encode(const vips::VImage& image, const char* format) { return testing::encoded(image, format); }

// A picture with detail, so the lossy result is worth keeping.
vips::VImage photo(int width, int height, int bands = 3) {
    vips::VImage noise = vips::VImage::gaussnoise(width, height, vips::VImage::option()->set("sigma", 40.0)) + 128;
    vips::VImage image = noise;
    for (int i = 1; i < bands; ++i) image = image.bandjoin(noise.rot90().rot90().copy().crop(0, 0, width, height));
    return image.cast(VIPS_FORMAT_UCHAR);
}

struct Features {
    int width = 0, height = 0;
    bool alpha = false;
};
std::optional<Features> features(const std::optional<std::string>& webp) {
    if (!webp) return std::nullopt;
    WebPBitstreamFeatures f;
    if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(webp->data()), webp->size(), &f) != VP8_STATUS_OK)
        return std::nullopt;
    EXPECT_EQ(f.format, 1);  // lossy
    return Features{f.width, f.height, f.has_alpha != 0};
}

class ImagesTest : public ::testing::Test {
protected:
    void SetUp() override { system::raster::start(); }
};

TEST_F(ImagesTest, RecognisesFormatsByTheirLeadingBytesOnly) {
    EXPECT_EQ(recognise(encode(photo(8, 8), ".png")), Format::Png);
    EXPECT_EQ(recognise(encode(photo(8, 8), ".jpg")), Format::Jpeg);
    EXPECT_EQ(recognise(encode(photo(8, 8), ".webp")), Format::WebP);
    for (const std::string& other : {std::string("GIF89a\x01\x00\x01\x00"), std::string("<svg xmlns=\"x\"/>"),
                                    base::random_bytes(64), std::string("RIFF0000WAVE")}) {
        EXPECT_EQ(recognise(other), std::nullopt);
        EXPECT_EQ(optimize_image(other), "");
    }
}

TEST_F(ImagesTest, ConvertsPhotosAndKeepsAlphaOnlyWhenUsed) {
    const std::string jpeg = encode(photo(1200, 900), ".jpg[Q=98]");
    const auto webp = to_webp(jpeg);
    ASSERT_TRUE(webp.has_value());
    EXPECT_LT(webp->size(), jpeg.size());
    const auto photo_features = features(webp);
    ASSERT_TRUE(photo_features);
    EXPECT_EQ(photo_features->width, 1200);
    EXPECT_EQ(photo_features->height, 900);
    EXPECT_FALSE(photo_features->alpha);

    vips::VImage opaque = photo(300, 200).bandjoin_const({255});
    EXPECT_FALSE(features(to_webp(encode(opaque, ".png")))->alpha);
    vips::VImage one_clear = opaque.copy_memory();
    one_clear.draw_rect({10, 10, 10, 128}, 5, 5, 1, 1, vips::VImage::option()->set("fill", true));
    EXPECT_TRUE(features(to_webp(encode(one_clear, ".png")))->alpha);

    const auto grey = features(to_webp(encode(photo(300, 200, 1), ".png")));
    ASSERT_TRUE(grey);
    const auto sixteen = features(to_webp(encode(photo(300, 200).cast(VIPS_FORMAT_USHORT) * 256, ".png")));
    ASSERT_TRUE(sixteen);

    EXPECT_TRUE(to_webp(encode(photo(300, 200), ".webp[Q=100]")).has_value());  // re-encoded at 92: smaller
    EXPECT_FALSE(to_webp(encode(photo(300, 200), ".webp[Q=5]")).has_value());   // would grow
}

TEST_F(ImagesTest, TinyDamagedOrOversizedPicturesGiveNothing) {
    // one bit a pixel: the PNG is far smaller than any lossy picture of it
    const vips::VImage dots = (vips::VImage::gaussnoise(256, 256) > 128).cast(VIPS_FORMAT_UCHAR);
    EXPECT_EQ(optimize_image(encode(dots, ".png[bitdepth=1]")).size(), 0u);
    for (const char* format : {".png", ".jpg", ".webp"}) {
        const std::string whole = encode(photo(256, 256), format);
        EXPECT_FALSE(to_webp(whole.substr(0, whole.size() / 2)).has_value()) << format;
        EXPECT_FALSE(to_webp(whole.substr(0, whole.size() - 3)).has_value()) << format;
    }

    const auto blank = [](int w, int h) { return encode(vips::VImage::black(w, h).cast(VIPS_FORMAT_UCHAR) + 0, ".png[compression=1]"); };
    EXPECT_FALSE(to_webp(blank(system::kLongestSide + 1, 100)).has_value());
    EXPECT_FALSE(to_webp(blank(100, system::kLongestSide + 1)).has_value());
    EXPECT_FALSE(to_webp(blank(8000, 6000)).has_value());  // 48,000,000 pixels
}

TEST_F(ImagesTest, TheLargestAcceptedPictureIsConverted) {
    // 8192 × 4882 = 39,993,344 pixels: under the pixel cap and at the side limit
    const vips::VImage ramp = vips::VImage::xyz(system::kLongestSide, 4882)[0] / 32;
    const std::string png = encode(ramp.cast(VIPS_FORMAT_UCHAR), ".png[compression=0]");
    const auto webp = features(to_webp(png));
    ASSERT_TRUE(webp);
    EXPECT_EQ(webp->width, system::kLongestSide);
    EXPECT_EQ(webp->height, 4882);
}

}  // namespace
}  // namespace talvoy::project::images
