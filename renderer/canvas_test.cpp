#include "canvas.h"

#include <gtest/gtest.h>

namespace clipwright {
namespace {

// A picture whose row j (from the top) has red j * 10 and full alpha.
Image striped(int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(std::size_t(width) * height * 4);
    for (int j = 0; j < height; ++j)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &image.rgba[(std::size_t(j) * width + x) * 4];
            p[0] = std::uint8_t(j * 10);
            p[1] = 0;
            p[2] = 0;
            p[3] = 255;
        }
    return image;
}

// Pictures sit with their lower-left corner on the canvas's: a shorter one fills the bottom rows,
// a taller one shows its bottom rows and loses its top.
TEST(AtOrigin, LowerLeftCornersMeetForShorterAndTallerPictures) {
    Workers workers(1);
    for (int height : {2, 4, 10}) {
        for (bool over : {false, true}) {
            Canvas canvas;
            canvas.ensure(3, 4);
            canvas.clear(workers, 0, 0, 1, 1);
            Image picture = striped(2, height);
            if (over) {
                over_at_origin(workers, canvas, picture);
            } else {
                copy_at_origin(workers, canvas, picture);
            }
            for (int y = 0; y < canvas.height; ++y) {
                int source_row = y - (canvas.height - height);  // row of the picture on canvas row y
                bool covered = source_row >= 0;
                EXPECT_FLOAT_EQ(canvas.pixel(0, y)[0], covered ? source_row * 10 / 255.f : 0.f)
                    << "height " << height << " row " << y;
                EXPECT_FLOAT_EQ(canvas.pixel(0, y)[2], covered ? 0.f : 1.f) << "height " << height << " row " << y;
                EXPECT_FLOAT_EQ(canvas.pixel(2, y)[2], 1.f) << "column beyond the picture, row " << y;
            }
        }
    }
}

}  // namespace
}  // namespace clipwright
