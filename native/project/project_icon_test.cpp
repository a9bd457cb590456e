/*
 * Checks the icon search, the choice within an icon set and the inline image, using pictures
 * generated with libvips in a temporary tree. Search tests build small projects and compare the
 * path found relative to the project. Image tests decode the returned data URL again and compare
 * its size, and in one case its colour, so they judge the picture and not its bytes. Size limits
 * are tested on both sides of the boundary.
 */
#include "project/project_icon.h"

#include <dirent.h>

#include <gtest/gtest.h>
#include <vips/vips8>

#include "base/encoding.h"
#include "project/test_support.h"
#include "system/picture_size.h"
#include "system/raster.h"

namespace talvoy::project::project_icon {
namespace {
using testing::TempTree;

class ProjectIconTest : public TempTree {
protected:
    fs::path png(const fs::path& relative, int width, int height, int bands = 3) {
        return picture(relative, width, height, bands);
    }
    // A transparent PNG with an opaque box inside.
    fs::path padded_png(const fs::path& relative, int width, int height, int left, int top, int box_w, int box_h) {
        const fs::path path = base_ / relative;
        fs::create_directories(path.parent_path());
        // Four bands of zeros make each pixel black with alpha 0; the box drawn next has alpha
        // 255, which marks it as the visible part.
        vips::VImage image = vips::VImage::black(width, height, vips::VImage::option()->set("bands", 4));
        image.draw_rect({200, 10, 10, 255}, left, top, box_w, box_h, vips::VImage::option()->set("fill", true));
        image.cast(VIPS_FORMAT_UCHAR).pngsave(path.c_str());
        return path;
    }
    static std::pair<int, int> size_of(const std::string& url) {
        const std::string prefix = "data:image/png;base64,";
        EXPECT_EQ(url.substr(0, prefix.size()), prefix);
        const auto bytes = base::base64_decode(url.substr(prefix.size()));
        // libvips reads from this memory without copying it, so bytes must outlive the image.
        const auto image = vips::VImage::new_from_buffer(bytes->data(), bytes->size(), "");
        return {image.width(), image.height()};
    }
    std::string found(const char* root) {
        const auto icon = find(base_ / root);
        return icon ? icon->lexically_relative(base_ / root).native() : "<none>";
    }
};

TEST_F(ProjectIconTest, PrefersTheAppIconSetThenScoresThenDepth) {
    // The loose icon.png lies at the top and scores 90, yet the deeply nested set wins with 95.
    png("flutter/icon.png", 16, 16);
    png("flutter/ios/Runner/Assets.xcassets/AppIcon.appiconset/Icon-1024.png", 64, 64);
    png("flutter/ios/Runner/Assets.xcassets/AppIcon.appiconset/Icon-20.png", 20, 20);
    EXPECT_EQ(found("flutter"), "ios/Runner/Assets.xcassets/AppIcon.appiconset/Icon-1024.png");

    // Three scores compete here: logo.png 50, the xxxhdpi launcher 88 and the hdpi launcher 70.
    png("android/assets/icon/logo.png", 16, 16);
    png("android/android/app/src/main/res/mipmap-xxxhdpi/ic_launcher.png", 16, 16);
    png("android/android/app/src/main/res/mipmap-hdpi/ic_launcher.png", 16, 16);
    EXPECT_EQ(found("android"), "android/app/src/main/res/mipmap-xxxhdpi/ic_launcher.png");

    put("web/logo.svg", "<svg/>");
    // The favicon scores 60 against 50 for the logo, so it wins although it lies deeper.
    png("web/web/favicon.png", 16, 16);
    EXPECT_EQ(found("web"), "web/favicon.png");

    png("depth/a/b/icon.png", 16, 16);
    png("depth/c/icon.png", 16, 16);
    png("depth/Other.appiconset/x.png", 8, 8);  // 95 beats 90 at any depth
    EXPECT_EQ(found("depth"), "Other.appiconset/x.png");

    png("plain/a/b/icon.png", 16, 16);
    // Both files score 90 once the name is in lower case, so the smaller depth decides.
    png("plain/c/Icon.PNG", 16, 16);
    put("plain/MyIcons.appiconset/sub/icon.png");  // a set without PNGs of its own is not entered
    EXPECT_EQ(found("plain"), "c/Icon.PNG");
    EXPECT_EQ(found("missing"), "<none>");
}

TEST_F(ProjectIconTest, LargestPngSkipsDarkAndTintedAndLinksOutside) {
    const fs::path set = base_ / "app/AppIcon.appiconset";
    png("app/AppIcon.appiconset/AppIcon.png", 32, 32);
    png("app/AppIcon.appiconset/AppIcon-Dark.png", 256, 256);
    png("app/AppIcon.appiconset/tinted.png", 300, 300);
    png("outside/huge.png", 400, 400);
    link("app/AppIcon.appiconset/linked.png", base_ / "outside/huge.png");
    // The preferred picture is the smallest of the four: the dark and tinted ones lose by name,
    // and the linked one because its target lies outside the project.
    EXPECT_EQ(largest_png(set, base_ / "app"), set / "AppIcon.png");

    png("only/dark.png", 32, 32);
    png("only/tinted.png", 64, 64);
    // With no preferred name in the folder, size decides between the two.
    EXPECT_EQ(largest_png(base_ / "only", base_), base_ / "only/tinted.png");

    // equal sizes: the one listed last wins
    png("tie/a.png", 20, 20);
    png("tie/b.png", 20, 20);
    std::string last;
    // The order of a directory listing is not fixed, so the test reads the folder itself to learn
    // which name comes last.
    DIR* dir = ::opendir((base_ / "tie").c_str());
    while (const dirent* e = ::readdir(dir))
        if (std::string(e->d_name).ends_with(".png")) last = e->d_name;
    ::closedir(dir);
    EXPECT_EQ(largest_png(base_ / "tie", base_), base_ / "tie" / last);
    EXPECT_EQ(largest_png(base_ / "none", base_), std::nullopt);
}

TEST_F(ProjectIconTest, DataUrlsCropScaleOrPassThrough) {
    // The 200 by 100 box is cut out and its longer side scaled to 256, which makes the height 100
    // * 256 / 200 = 128.
    EXPECT_EQ(size_of(*data_url(padded_png("margins.png", 400, 300, 100, 50, 200, 100))), std::make_pair(256, 128));
    EXPECT_EQ(size_of(*data_url(png("small.png", 48, 48))), std::make_pair(256, 256));
    // 3 * 256 / 1000 is less than 1, and the height is held at one pixel.
    EXPECT_EQ(size_of(*data_url(png("thin.png", 1000, 3, 4))), std::make_pair(256, 1));
    // Nothing is visible, so there is no box to crop to and the whole 40 by 20 picture is scaled.
    EXPECT_EQ(size_of(*data_url(padded_png("clear.png", 40, 20, 0, 0, 0, 0))), std::make_pair(256, 128));
    // Cropping to the single pixel would give a square; 256 by 128 shows that the whole picture
    // was kept.
    EXPECT_EQ(size_of(*data_url(padded_png("dot.png", 40, 20, 5, 5, 1, 1))), std::make_pair(256, 128));

    EXPECT_EQ(*data_url(put("a.svg", "<svg/>")), "data:image/svg+xml;base64," + base::base64_encode("<svg/>"));
    EXPECT_EQ(data_url(put("b.ICO", "ico")), "data:image/x-icon;base64," + base::base64_encode("ico"));
    // The limit is inclusive: 524,288 bytes pass and one more gives nothing. The content is not a
    // real icon, so this also shows that .ico files are passed on undecoded.
    sparse("exact.ico", 524'288);
    sparse("over.ico", 524'289);
    EXPECT_TRUE(data_url(base_ / "exact.ico").has_value());
    EXPECT_EQ(data_url(base_ / "over.ico"), std::nullopt);

    // the loader is the one the extension names, never another
    fs::copy_file(png("real.png", 10, 10), base_ / "real.jpg");
    // The file holds PNG data under a JPEG name, so the JPEG loader must fail on it.
    EXPECT_EQ(data_url(base_ / "real.jpg"), std::nullopt);
    EXPECT_EQ(data_url(put("c.gif", "GIF89a")), std::nullopt);
    EXPECT_EQ(data_url(put("noext", "x")), std::nullopt);
}

// A picture beyond the decodable size is never decoded; one larger than the preview needs is
// reduced while it is read, then cropped and scaled as a small one is.
TEST_F(ProjectIconTest, LargePicturesAreReducedWhileReadAndBombsGiveNothing) {
    // Averages the red band. The transparent margin is black, so any of it left after cropping
    // would pull the value below 200.
    const auto red = [](const std::string& url) {
        const auto bytes = base::base64_decode(url.substr(std::string("data:image/png;base64,").size()));
        return vips::VImage::new_from_buffer(bytes->data(), bytes->size(), "")[0].avg();
    };
    // A refused picture becomes 0 by 0, so it shows up as a failed comparison and no empty value
    // is read.
    const auto sized = [&](const fs::path& file) {
        const auto url = data_url(file);
        return url ? size_of(*url) : std::make_pair(0, 0);
    };
    // The box is 2000 by 1000, so cropping must still find it after the reduction and give the
    // same 2:1 shape.
    const auto cropped = data_url(padded_png("wide.png", 4100, 2100, 1000, 500, 2000, 1000));
    ASSERT_TRUE(cropped);
    EXPECT_EQ(size_of(*cropped), std::make_pair(256, 128));
    EXPECT_NEAR(red(*cropped), 200, 1);  // the opaque box alone, its colour kept
    EXPECT_EQ(sized(png("photo.jpg", 4100, 2050)), std::make_pair(256, 128));
    EXPECT_EQ(sized(png("square.webp", 2100, 2100)), std::make_pair(256, 256));
    for (const char* name : {"thin.png", "thin.jpg", "thin.webp"}) {  // never shrunk below a pixel
        EXPECT_EQ(sized(png(name, system::kLongestSide, 1, 1)), std::make_pair(256, 1)) << name;
        // 3 * 256 / 4100 is about 0.19, so reducing and scaling could each round the short side to
        // nothing.
        EXPECT_EQ(sized(png(std::string("3-") + name, 4100, 3, 1)), std::make_pair(256, 1)) << name;
    }

    // One pixel beyond the longest side is enough for a refusal, in width as in height.
    EXPECT_EQ(data_url(png("wide-bomb.png", system::kLongestSide + 1, 16, 1)), std::nullopt);
    EXPECT_EQ(data_url(png("tall-bomb.jpg", 16, system::kLongestSide + 1, 1)), std::nullopt);
    // Each side is shorter than the 8000 accepted below, so it is the pixel count that refuses
    // this one.
    EXPECT_EQ(data_url(png("many-pixels.png", 6400, 6400, 1)), std::nullopt);  // 40,960,000 pixels
    // 8000 * 5000 is 40,000,000 pixels, which is still accepted.
    EXPECT_TRUE(data_url(png("most-pixels.png", 8000, 5000, 1)));
}

}  // namespace
}  // namespace talvoy::project::project_icon
