/*
 * Checks the loader against real files, then calls through a loaded table. The first test feeds
 * load_image_calls() paths that must fail and looks at the wording of the error. The second loads
 * the module beside the test, builds a PNG with libvips itself and passes it through three of the
 * table's functions.
 */
#include "image_library/image_calls.h"

#include <gtest/gtest.h>

#include <vips/vips8>

#include <fstream>

#include "base/testing.h"

namespace talvoy::image_library {
namespace {

// A 1 × 1 RGBA PNG.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89"
                       "\0\0\0\nIDATx\x9c" "c\0\x01\0\0\x05\0\x01\r\n-\xb4\0\0\0\0IEND\xae" "B`\x82",
                       67);

// The temporary stream closes at the end of its statement, so the bytes are written out before the
// path is returned.
std::filesystem::path temp_file(const std::string& name, const std::string& bytes) {
    const auto file = std::filesystem::path(::testing::TempDir()) / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

TEST(ImageCallsTest, AModuleThatCannotBeUsedIsRefusedWithTheSentence) {
    const std::filesystem::path cases[] = {
        "/nonexistent/talvoy-images.so",                    // missing
        temp_file("not-a-module.so", "plain text"),         // not a shared object
        "libm.so.6",                                        // a library without the entry
    };
    // A name without a slash, such as libm.so.6, is searched for by the dynamic linker, so this
    // case opens a real library and fails only at the symbol lookup.
    for (const auto& file : cases) {
        auto calls = load_image_calls(file);
        ASSERT_FALSE(calls.ok()) << file;
        EXPECT_TRUE(calls.error().starts_with("The image library could not be loaded: ")) << calls.error();
    }
    EXPECT_NE(load_image_calls("libm.so.6").error().find("has no talvoy_image_calls"), std::string::npos);
}

TEST(ImageCallsTest, TheModuleDoesThePictureWork) {
    auto calls = load_image_calls(base::testing::beside_test(kModuleFile));
    ASSERT_TRUE(calls.ok()) << calls.error();
    // Noise, so that the PNG is larger than its lossy WebP.
    VIPS_INIT("image_calls_test");
    const auto noise = vips::VImage::gaussnoise(64, 64).cast(VIPS_FORMAT_UCHAR);
    void* data = nullptr;
    std::size_t size = 0;
    // One noise band joined with two more gives three, an RGB image. libvips allocates the buffer,
    // hence the copy into a string before g_free().
    noise.bandjoin({noise, noise}).write_to_buffer(".png", &data, &size);
    const std::string png(static_cast<const char*>(data), size);
    g_free(data);
    const auto webp = (*calls)->to_webp(png);
    ASSERT_TRUE(webp.has_value());
    // A WebP file starts with "RIFF" in bytes 0 to 3, a length in bytes 4 to 7 and "WEBP" in bytes
    // 8 to 11.
    EXPECT_EQ(webp->substr(0, 4), "RIFF");
    EXPECT_EQ(webp->substr(8, 4), "WEBP");
    EXPECT_EQ((*calls)->header_size(temp_file("dot.png", kPng)), std::make_pair(1, 1));
    auto refused = (*calls)->normalize_png("not a picture", 1, 1);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Publish artifact is not a readable PNG or JPEG image");
}

}  // namespace
}  // namespace talvoy::image_library
