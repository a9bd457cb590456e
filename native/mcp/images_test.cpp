// Image inspection against fixtures that Pillow makes (and one 16-bit PNG written by hand, which
// Pillow cannot write), so the decoders meet files that none of our code produced.
#include "mcp/images.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/testing.h"
#include "mcp/test_support.h"

namespace talvoy::mcp::images {
namespace {
namespace fs = std::filesystem;

// The script gets its output folder as argv[1], and the fixed seed gives the same noise on every
// run. Three files probe the limits. most.png has 8000 x 4000 = 32,000,000 pixels, exactly
// kMaxArea, while too-many.png has one row more, 32,008,000. deep.png is 6000 x 5000, so its sides
// and its 30,000,000 pixels are within bounds, but 16-bit RGBA takes 8 bytes a pixel: 240,000,000
// bytes against a kMaxDecodedBytes of 134,217,728. Its rows are all zeros, so the file itself
// compresses to little.
constexpr const char* kMakeFixtures = R"(
import io, os, random, struct, sys, zlib
from PIL import Image
out = sys.argv[1]
def save(name, image, **options):
    image.save(os.path.join(out, name), **options)
random.seed(7)
noise = Image.frombytes('RGB', (64, 48), bytes(random.randrange(256) for _ in range(64 * 48 * 3)))
save('small.png', noise.crop((0, 0, 3, 2)))
save('photo.jpg', noise, quality=90)
save('photo.webp', noise, quality=80)
save('clear.webp', noise.convert('RGBA'), lossless=True)
save('noise.png', noise)
save('anim.gif', noise)
save('bitmap.bmp', noise)
save('wide.png', Image.new('1', (9000, 10)))
save('too-many.png', Image.new('1', (8000, 4001)))
save('most.png', Image.new('1', (8000, 4000)))
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
width, height = 6000, 5000
packer = zlib.compressobj(9)
row = b'\0' + b'\0' * (width * 8)
idat = b''.join(packer.compress(row) for _ in range(height)) + packer.flush()
with open(os.path.join(out, 'deep.png'), 'wb') as f:
    f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 16, 6, 0, 0, 0))
            + chunk(b'IDAT', idat) + chunk(b'IEND', b''))
)";

class ImagesTest : public ::testing::Test {
protected:
    // Runs once for the suite, so Python starts once and the tests share the files read-only. The
    // outcome is only stored here; SetUp turns a failure into a fatal one for each test, before
    // its body reads a fixture.
    static void SetUpTestSuite() {
        folder_ = new base::testing::TempFolder("talvoy-mcp-images");
        made_ = mcp::testing::run_python(kMakeFixtures, {folder_->path().native()});
    }
    static void TearDownTestSuite() { delete folder_; }
    void SetUp() override { ASSERT_TRUE(made_) << "Pillow (python3-pil for /usr/bin/python3) made no fixtures"; }

    static std::string fixture(const std::string& name) { return base::read_file(folder_->path() / name).value(); }

    static base::testing::TempFolder* folder_;
    static bool made_;
};

base::testing::TempFolder* ImagesTest::folder_ = nullptr;
bool ImagesTest::made_ = false;

TEST_F(ImagesTest, SoundImagesAnswerTheirRealTypeAndSize) {
    // most.png shows that the area limit is inclusive, and the two WebP files cover the lossy and
    // the lossless form.
    const std::tuple<const char*, std::uint32_t, std::uint32_t, const char*> cases[] = {
        {"small.png", 3, 2, "image/png"},
        {"photo.jpg", 64, 48, "image/jpeg"},
        {"photo.webp", 64, 48, "image/webp"},
        {"clear.webp", 64, 48, "image/webp"},
        {"most.png", 8000, 4000, "image/png"},
    };
    for (const auto& [name, width, height, mime] : cases) {
        const auto details = inspect(fixture(name));
        // Fatal, because the next line dereferences the details, which a failure does not hold.
        ASSERT_TRUE(details) << name << ": " << details.error();
        EXPECT_EQ(*details, (ImageDetails{width, height, mime})) << name;
    }
    // Compared as text, so the order of the keys counts as well as their values.
    EXPECT_EQ(json::compact(to_json({3, 2, "image/png"})), R"({"width":3,"height":2,"mimeType":"image/png"})");
}

TEST_F(ImagesTest, EachRefusalHasItsOwnMessage) {
    const std::string png = fixture("noise.png");
    const std::string jpeg = fixture("photo.jpg");
    const std::string webp = fixture("photo.webp");
    // Twenty bytes of a PNG are the 8-byte signature, the chunk's length and type, and the width,
    // so the height is cut off. The halved files still have their headers and fail only when
    // decoded. wide.png, 9000 pixels across, is refused while its dimensions are read, so it gets
    // a different message from too-many.png, whose sides fit and whose area does not.
    const std::pair<std::string, const char*> cases[] = {
        {"", "INVALID_IMAGE:Images must be between 1 byte and 10 MiB"},
        {std::string(kMaxBytes + 1, 'x'), "INVALID_IMAGE:Images must be between 1 byte and 10 MiB"},
        {"hello", "INVALID_IMAGE:Unknown image format"},
        {fixture("anim.gif"), "INVALID_IMAGE:Only PNG, JPEG and WebP are supported"},
        {fixture("bitmap.bmp"), "INVALID_IMAGE:Only PNG, JPEG and WebP are supported"},
        {"BM", "INVALID_IMAGE:Only PNG, JPEG and WebP are supported"},
        {"P6 1 1 255", "INVALID_IMAGE:Only PNG, JPEG and WebP are supported"},
        {fixture("wide.png"), "INVALID_IMAGE:Cannot read image dimensions"},
        {png.substr(0, 20), "INVALID_IMAGE:Cannot read image dimensions"},
        {fixture("too-many.png"), "INVALID_IMAGE:Maximum 8192 pixels per side and 32 megapixels"},
        {png.substr(0, png.size() / 2), "INVALID_IMAGE:Image data is damaged or too large"},
        {jpeg.substr(0, jpeg.size() / 2), "INVALID_IMAGE:Image data is damaged or too large"},
        {webp.substr(0, webp.size() / 2), "INVALID_IMAGE:Image data is damaged or too large"},
        {fixture("deep.png"), "INVALID_IMAGE:Image data is damaged or too large"},
    };
    for (const auto& [bytes, message] : cases) {
        // Only the first 12 bytes are printed, since one case is longer than 10 MiB.
        EXPECT_EQ(inspect(bytes).error(), message) << bytes.substr(0, 12) << " (" << bytes.size() << " bytes)";
    }
    // Exactly 10 MiB passes the size check and meets the format check.
    EXPECT_EQ(inspect(std::string(kMaxBytes, 'x')).error(), "INVALID_IMAGE:Unknown image format");
}

}  // namespace
}  // namespace talvoy::mcp::images
