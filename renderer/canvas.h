// The drawing surface of the compositor and its drawing operations.
//
// Pixels are premultiplied RGBA floats from 0 to 1 (sRGB-encoded values, blended as they
// are), stored in rows from the top. Geometry is given the way the film's formulas use it:
// canvas pixels with the origin at the bottom-left corner and y growing upwards.
#pragma once

#include <vector>

#include "image.h"
#include "parallel.h"

namespace clipwright {

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
};

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<float> px;  // width * height * 4

    // Sets the size; the pixels are left as they are when the size does not change.
    void ensure(int w, int h);
    void clear(Workers& workers, float r, float g, float b, float a);
    float* pixel(int x, int y) { return &px[(std::size_t(y) * width + x) * 4]; }
    const float* pixel(int x, int y) const { return &px[(std::size_t(y) * width + x) * 4]; }
};

// Placement of a picture on the canvas: scaled about the origin by (sx, sy), then moved by (tx, ty).
struct Placement {
    double sx = 1, sy = 1, tx = 0, ty = 0;
};

// Draws `src` placed on the canvas, cropped to `clip`, with its alpha multiplied by `opacity`,
// composited over what is there. Sampling is bilinear inside the picture's placed extent.
void draw_over(Workers& workers, Canvas& dst, const Image& src, const Placement& at, const Rect& clip, float opacity = 1);
void draw_over(Workers& workers, Canvas& dst, const Canvas& src, const Placement& at, const Rect& clip, float opacity = 1);

// Replaces the canvas inside `clip` with the placed picture where a rounded-rectangle mask over
// `clip` (corner `radius`) is opaque, and keeps the canvas where it is transparent.
void blend_with_rounded_mask(Workers& workers, Canvas& dst, const Image& src, const Placement& at, const Rect& clip, double radius);

// Copies a picture at its own pixel coordinates (lower-left corner at the origin) onto a
// transparent canvas, or composites it over the canvas.
void copy_at_origin(Workers& workers, Canvas& dst, const Image& src);
void over_at_origin(Workers& workers, Canvas& dst, const Image& src);

// dst = dst * (1 - weight) + src * weight.
void dissolve(Workers& workers, Canvas& dst, const Canvas& src, float weight);

}  // namespace clipwright
