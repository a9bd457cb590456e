/*
 * Checks icon lookup and the cached folder icon against real files that libvips draws and reads
 * back. The fixture gives a test its own temporary folder, where the helpers write theme index
 * files, PNGs with an opaque middle and files that cannot be decoded. The expected sizes follow
 * from the drawn rectangle, so a change to the 256 pixel limit or to the cropping shows up as
 * different numbers.
 */
#include "system/folder_icon.h"

#include <vips/vips8>

#include <fstream>

#include <gtest/gtest.h>

#include "base/encoding.h"
#include "base/files.h"
#include "system/picture_size.h"

namespace talvoy::system {
namespace {

namespace fs = std::filesystem;

class FolderIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        // libvips has to be running before write_icon draws anything; a failed start ends the test
        // here.
        ASSERT_EQ(VIPS_INIT("folder_icon_test"), 0);
        root_ = fs::temp_directory_path() / ("talvoy-icons-" + base::uuid_v4());
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // A transparent square with an opaque red rectangle of `w` by `h` in its middle.
    static void write_icon(const fs::path& file, int side, int w, int h) {
        fs::create_directories(file.parent_path());
        vips::VImage image = vips::VImage::black(side, side, vips::VImage::option()->set("bands", 4));
        // The copy changes only the label: as sRGB the four bands read as red, green, blue and
        // alpha, and black's zeros leave the square transparent.
        image = image.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        image.draw_rect({255, 0, 0, 255}, (side - w) / 2, (side - h) / 2, w, h,
                        vips::VImage::option()->set("fill", true));
        image.write_to_file(file.c_str());
    }
    static void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // Width and height of the PNG inside a data URL.
    static std::pair<int, int> size_of(const std::string& data_url) {
        const std::string prefix = "data:image/png;base64,";
        EXPECT_EQ(data_url.substr(0, prefix.size()), prefix);
        const auto png = base::base64_decode(data_url.substr(prefix.size()));
        EXPECT_TRUE(png);
        // libvips reads the caller's bytes without copying them, so png has to outlive the image.
        vips::VImage image = vips::VImage::new_from_buffer(png->data(), png->size(), "");
        return {image.width(), image.height()};
    }

    fs::path root_;
};

TEST_F(FolderIconTest, FindsTheBestSizeInTheThemeItsParentsOrHicolor) {
    const fs::path icons = root_ / "icons";
    // Mine holds no icon itself, so the lookup has to follow Inherits; Other does not exist.
    write(icons / "Mine" / "index.theme", "[Icon Theme]\nName=Mine\nInherits=Parent, Other\n");
    write_icon(icons / "Parent" / "48x48" / "places" / "folder.png", 48, 40, 40);
    write_icon(icons / "Parent" / "512x512" / "places" / "folder.png", 512, 400, 400);
    // A 64 pixel picture in a folder named 1024x1024: by its pixels it is too small, by its folder
    // it is larger than needed, and 512x512 wins either way.
    write_icon(icons / "Parent" / "places" / "1024x1024" / "folder.png", 64, 40, 40);
    EXPECT_EQ(find_theme_icon({root_ / "none", icons}, "Mine", "folder"),
              icons / "Parent" / "512x512" / "places" / "folder.png");

    write_icon(icons / "hicolor" / "32x32" / "places" / "folder.png", 32, 30, 30);
    write_icon(icons / "hicolor" / "64x64@2" / "places" / "folder.png", 64, 30, 30);
    // Neither 32 nor 64 reaches 256, so the larger one is expected.
    EXPECT_EQ(find_theme_icon({icons}, "Unknown", "folder"), icons / "hicolor" / "64x64@2" / "places" / "folder.png");

    write(icons / "Vector" / "scalable" / "places" / "folder.svg", "<svg/>");
    // The theme's own SVG comes before the PNGs that hicolor holds by now.
    EXPECT_EQ(find_theme_icon({icons}, "Vector", "folder"), icons / "Vector" / "scalable" / "places" / "folder.svg");
    EXPECT_EQ(find_theme_icon({icons}, "Vector", "no-such-icon"), std::nullopt);
}

TEST_F(FolderIconTest, MakesTheCacheOnceAndCropsToTheOpaquePixels) {
    const fs::path source = root_ / "theme" / "folder.png";
    // Reducing 512 to 256 halves the rectangle to 128 by 64; the crop leaves just that, and
    // fitting it to 256 doubles it to 256 by 128.
    write_icon(source, 512, 256, 128);
    const fs::path cache = root_ / "cache" / std::string(kFolderIconCacheName);
    int lookups = 0;
    const auto find = [&]() -> std::optional<fs::path> {
        ++lookups;
        return source;
    };

    const auto first = folder_icon_data_url(cache, find);
    ASSERT_TRUE(first);
    ASSERT_TRUE(fs::is_regular_file(cache));
    vips::VImage cached = vips::VImage::new_from_file(cache.c_str());
    EXPECT_EQ(cached.width(), 256);  // at most 256 a side
    // The opaque 128 by 64 rectangle of the cached icon, scaled to fit 256 by 256.
    EXPECT_EQ(size_of(*first), std::make_pair(256, 128));

    EXPECT_EQ(folder_icon_data_url(cache, find), first);
    EXPECT_EQ(lookups, 1);
}

TEST_F(FolderIconTest, NoIconOrAnUnreadableCacheGivesNothing) {
    const fs::path cache = root_ / "cache" / std::string(kFolderIconCacheName);
    EXPECT_EQ(folder_icon_data_url(cache, [] { return std::optional<fs::path>(); }), std::nullopt);
    EXPECT_FALSE(fs::exists(cache));
    write(root_ / "broken.png", "not an image");
    EXPECT_EQ(folder_icon_data_url(cache, [&] { return std::optional<fs::path>(root_ / "broken.png"); }),
              std::nullopt);
    EXPECT_FALSE(fs::exists(cache));
    // 8193 by 16 is 131,088 pixels, far below the pixel limit, so the side limit alone refuses it.
    const fs::path wide = root_ / "wide.png";
    (vips::VImage::black(kLongestSide + 1, 16) + 0).cast(VIPS_FORMAT_UCHAR).write_to_file(wide.c_str());
    EXPECT_EQ(folder_icon_data_url(cache, [&] { return std::optional<fs::path>(wide); }), std::nullopt);
    EXPECT_FALSE(fs::exists(cache));

    write(cache, "junk");
    // The second round shows that a failed read neither removes nor replaces the file.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(folder_icon_data_url(cache, [] { return std::optional<fs::path>(); }), std::nullopt);
    EXPECT_EQ(*base::read_file(cache), "junk");
}

}  // namespace
}  // namespace talvoy::system
