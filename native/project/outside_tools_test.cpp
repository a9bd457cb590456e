// Our WebP files and data URLs read back by tools that share none of our code: libwebp's own
// dwebp and webpinfo, and Pillow.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <vips/vips8>

#include "project/images.h"
#include "project/project_icon.h"
#include "project/splash.h"
#include "project/test_support.h"

extern char** environ;

namespace talvoy::project {
namespace {
using testing::TempTree;
namespace fs = std::filesystem;

class OutsideToolsTest : public TempTree {
protected:
    // Runs a program (looked up on PATH) and answers its exit status and what it printed.
    std::pair<int, std::string> run(std::vector<std::string> argv) {
        // A fresh name for each run keeps the output of one tool from overwriting another's within
        // a test.
        const fs::path out = base_ / ("out-" + base::uuid_v4());
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in the child in the order added: descriptor 1 must be the file before 2
        // is made a copy of it. Errors then land in the same text as normal output.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> args;
        // These pointers refer into `argv`, which is taken by value and must stay unchanged until
        // the spawn; the list has to end with a null pointer.
        for (auto& arg : argv) args.push_back(arg.data());
        args.push_back(nullptr);
        pid_t child = 0;
        const int started = ::posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawnp returns the error number itself, with zero for success, so there is no
        // child to wait for here.
        if (started != 0) return {-1, argv[0] + " could not be started"};
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child ended by a signal has no exit status and is reported as -1, so it cannot pass
        // for success.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out)};
    }
    static std::string encode(const vips::VImage& image, const char* format) { return testing::encoded(image, format); }
    static vips::VImage noise(int width, int height) {
        return (vips::VImage::gaussnoise(width, height, vips::VImage::option()->set("sigma", 40.0)) + 128)
            .cast(VIPS_FORMAT_UCHAR);
    }
};

TEST_F(OutsideToolsTest, WebpAnswersDecodeAndShowAlphaOnlyWhenUsed) {
    system::raster::start();
    const vips::VImage rgb = noise(640, 480).bandjoin(noise(640, 480)).bandjoin(noise(640, 480));
    // draw_rect changes pixels in place, so the image gets its own memory first and `rgb` stays as
    // it was for the other cases.
    vips::VImage clear = rgb.bandjoin_const({255}).copy_memory();
    // Paints the single pixel at 3,3 with alpha 100, leaving the remaining pixels at alpha 255.
    clear.draw_rect({0, 0, 0, 100}, 3, 3, 1, 1, vips::VImage::option()->set("fill", true));
    const std::tuple<const char*, std::string, bool> cases[] = {
        {"photo", encode(rgb, ".jpg[Q=98]"), false},
        {"opaque with an alpha channel", encode(rgb.bandjoin_const({255}), ".png"), false},
        {"one clear pixel", encode(clear, ".png"), true},
    };
    for (const auto& [name, input, alpha] : cases) {
        const auto webp = images::to_webp(input);
        ASSERT_TRUE(webp.has_value()) << name;
        const fs::path file = put(std::string(name) + ".webp", *webp);
        const auto [decoded, decode_text] = run({"dwebp", file.native(), "-o", (base_ / "decoded.png").native()});
        EXPECT_EQ(decoded, 0) << name << ": " << decode_text;
        const auto [listed, info] = run({"webpinfo", file.native()});
        EXPECT_EQ(listed, 0) << info;
        // Chunk names have four characters, so the trailing space belongs to the name and keeps it
        // distinct from "VP8L", the lossless form.
        EXPECT_NE(info.find("VP8 "), std::string::npos) << name << ": " << info;   // lossy
        EXPECT_EQ(info.find("VP8L"), std::string::npos) << name << ": " << info;
        // Compared in both directions: an opaque image with an alpha channel must have no ALPH
        // chunk, and one pixel below 255 must produce it.
        EXPECT_EQ(info.find("ALPH") != std::string::npos, alpha) << name << ": " << info;
    }
}

TEST_F(OutsideToolsTest, DataUrlsDecodeWithPillowAtTheirSizes) {
    const auto size_by_pillow = [&](const std::optional<std::string>& url) {
        if (!url) return std::string("<none>");
        const fs::path file = put("url-" + base::uuid_v4(), *url);
        // validate=True makes stray characters in the base64 an error, and end='' lets the text be
        // compared exactly. A warning from Python would also show up in the text.
        const auto [status, text] =
            run({"/usr/bin/python3", "-c",
                 "import base64, io, sys\nfrom PIL import Image\n"
                 "url = open(sys.argv[1]).read()\n"
                 "image = Image.open(io.BytesIO(base64.b64decode(url.split(',', 1)[1], validate=True)))\n"
                 "print(f'{image.format} {image.width}x{image.height}', end='')\n",
                 file.native()});
        return status == 0 ? text : "failed: " + text;
    };
    // Scaled by 256/300, the height 100 becomes 85.3 and is rounded to 85.
    EXPECT_EQ(size_by_pillow(project_icon::data_url(picture("wide.png", 300, 100))), "PNG 256x85");
    // Small icons are enlarged: 3 × 256/7 is 109.7, rounded to 110.
    EXPECT_EQ(size_by_pillow(project_icon::data_url(picture("tiny.jpg", 7, 3))), "PNG 256x110");
    EXPECT_EQ(size_by_pillow(project_icon::data_url(picture("tall.webp", 10, 1000))), "PNG 3x256");
    // The longer side shrinks to 1024 and 1500 × 0.512 gives 768; the next case shows that a small
    // logo is not enlarged.
    EXPECT_EQ(size_by_pillow(splash::logo_data_url(picture("big.png", 2000, 1500))), "PNG 1024x768");
    EXPECT_EQ(size_by_pillow(splash::logo_data_url(picture("small.png", 200, 150))), "PNG 200x150");
}

}  // namespace
}  // namespace talvoy::project
