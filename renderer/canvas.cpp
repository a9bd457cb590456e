/*
 * Draws pictures and canvases onto a float canvas by scaled placement, rounded mask, direct copy
 * or cross-fade. For placed drawing, the source positions and weights are worked out once per
 * axis, then each covered pixel is sampled and blended. Geometry counts from the bottom while
 * pixel rows are stored from the top, so the row axis is flipped along the way. Work is handed out
 * in bands of rows, and each band writes only its own rows of the destination, so the bands need
 * no locking.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

#include "parallel.h"

namespace clipwright {
namespace {

// One axis of a placement: for every destination pixel, the two source taps and the weight.
struct Taps {
    int first = 0;   // first destination index covered
    int count = 0;   // destination indices covered
    std::vector<int> i0;
    std::vector<float> w1;  // weight of tap i0 + 1 (tap i0 gets 1 - w1)
};

// Destination pixel centres c (in bottom-left coordinates along this axis) map to source
// coordinate (c - t) / s. Only centres inside the placed extent [t, t + s * size) and
// inside [lo, hi) are covered.
Taps axis_taps(int dst_size, int src_size, double s, double t, double lo, double hi, bool flip_dst,
               bool flip_src) {
    Taps taps;
    // The upper bound is exclusive, so two areas that meet at an edge never both cover the same
    // pixel centre.
    double extent_lo = std::max(lo, t), extent_hi = std::min(hi, t + s * src_size);
    std::vector<int> covered;
    for (int d = 0; d < dst_size; ++d) {
        double c = (flip_dst ? dst_size - d - 1 : d) + 0.5;
        if (c < extent_lo || c >= extent_hi) continue;
        covered.push_back(d);
    }
    if (covered.empty()) return taps;
    taps.first = covered.front();
    // Centres move by exactly one per index, flipped or not, so the covered indices form one
    // unbroken run and its two ends describe it.
    taps.count = covered.back() - covered.front() + 1;
    taps.i0.resize(taps.count);
    taps.w1.resize(taps.count);
    for (int k = 0; k < taps.count; ++k) {
        int d = taps.first + k;
        double c = (flip_dst ? dst_size - d - 1 : d) + 0.5;
        double u = (c - t) / s;                    // bottom-left source coordinate
        // Subtracting 0.5 puts pixel centres on whole indices. Enlarging 2 pixels to 4 (s = 2, t =
        // 0) gives u = 0.25, 0.75, 1.25, 1.75 and, unflipped, cu = -0.25, 0.25, 0.75, 1.25.
        double cu = (flip_src ? src_size - u : u) - 0.5;  // row/column index space of the source
        // The outer half pixel repeats the edge pixel instead of reaching outside the source; in
        // the example above the ends become 0 and 1.
        cu = std::clamp(cu, 0.0, double(src_size - 1));
        int i = static_cast<int>(std::floor(cu));
        // The last pixel is expressed as the one before it with weight 1, so tap i0 + 1 stays
        // inside the source. A source one pixel wide keeps tap 0 with weight 0.
        if (i >= src_size - 1) i = std::max(0, src_size - 2);
        taps.i0[k] = i;
        taps.w1[k] = src_size > 1 ? static_cast<float>(cu - i) : 0.f;
    }
    return taps;
}

// This reader and the canvas one offer the same calls, so sampling and drawing are written once
// for both. Bytes are only scaled to 0..1, not multiplied by alpha: the picture's colours are
// taken as already premultiplied.
struct ImageReader {
    const Image& img;
    int width() const { return img.width; }
    int height() const { return img.height; }
    void fetch(int x, int y, float out[4]) const {
        const std::uint8_t* p = img.pixel(x, y);
        constexpr float k = 1.f / 255.f;
        out[0] = p[0] * k; out[1] = p[1] * k; out[2] = p[2] * k; out[3] = p[3] * k;
    }
};

struct CanvasReader {
    const Canvas& c;
    int width() const { return c.width; }
    int height() const { return c.height; }
    void fetch(int x, int y, float out[4]) const {
        const float* p = c.pixel(x, y);
        out[0] = p[0]; out[1] = p[1]; out[2] = p[2]; out[3] = p[3];
    }
};

template <class Reader>
void sample(const Reader& r, int x0, float wx, int y0, float wy, float out[4]) {
    // At scale 1 with a whole-pixel offset the weights are 0, except in the last column and row,
    // where the weight is 1 and the full path below runs.
    if (wx == 0 && wy == 0) {  // on the source's pixel grid, as for pictures of the canvas size
        r.fetch(x0, y0, out);
        return;
    }
    // The limit matters only for a source one pixel wide or high, where both taps are the same
    // pixel.
    int x1 = std::min(x0 + 1, r.width() - 1), y1 = std::min(y0 + 1, r.height() - 1);
    float a[4], b[4], c[4], d[4];
    r.fetch(x0, y0, a); r.fetch(x1, y0, b); r.fetch(x0, y1, c); r.fetch(x1, y1, d);
    for (int k = 0; k < 4; ++k) {
        float top = a[k] + (b[k] - a[k]) * wx;
        float bottom = c[k] + (d[k] - c[k]) * wx;
        out[k] = top + (bottom - top) * wy;
    }
}

// Placement has no rotation, so columns and rows are independent and one table per axis serves the
// whole picture.
struct Grid {
    Taps cols, rows;
};

template <class Reader>
Grid grid_for(const Canvas& dst, const Reader& r, const Placement& at, const Rect& clip) {
    Grid g;
    g.cols = axis_taps(dst.width, r.width(), at.sx, at.tx, clip.x, clip.x + clip.width, false, false);
    // Both flips are set because destination and source rows are stored from the top, while the
    // placement and the clip count from the bottom.
    g.rows = axis_taps(dst.height, r.height(), at.sy, at.ty, clip.y, clip.y + clip.height, true, true);
    return g;
}

// Composites premultiplied colour, scaling colour and alpha alike by the opacity. A source of
// (0.5, 0, 0, 0.5) at opacity 0.5 over opaque blue keeps 0.75 of the canvas and gives (0.25, 0,
// 0.75, 1).
template <class Reader>
void draw_over_impl(Workers& workers, Canvas& dst, const Reader& r, const Placement& at, const Rect& clip, float opacity) {
    if (r.width() <= 0 || r.height() <= 0 || opacity <= 0 || at.sx <= 0 || at.sy <= 0) return;
    Grid g = grid_for(dst, r, at, clip);
    // The bands count entries of the row table, not canvas rows; the first covered row is added
    // inside.
    workers.for_rows(0, g.rows.count, [&](int first, int last) {
        for (int ky = first; ky < last; ++ky) {
            int y = g.rows.first + ky;
            for (int kx = 0; kx < g.cols.count; ++kx) {
                int x = g.cols.first + kx;
                float s[4];
                sample(r, g.cols.i0[kx], g.cols.w1[kx], g.rows.i0[ky], g.rows.w1[ky], s);
                // Alpha alone does not decide: premultiplied colour with zero alpha still adds
                // light, so only a wholly zero sample leaves the canvas unchanged.
                if (s[3] <= 0 && s[0] <= 0 && s[1] <= 0 && s[2] <= 0) continue;
                float* p = dst.pixel(x, y);
                float keep = 1.f - s[3] * opacity;
                for (int k = 0; k < 4; ++k) p[k] = s[k] * opacity + p[k] * keep;
            }
        }
    });
}

// Signed distance from a point to a rounded rectangle's edge (negative inside).
double rounded_rect_distance(double px, double py, const Rect& r, double radius) {
    double hw = r.width / 2, hh = r.height / 2;
    // A radius above half the shorter side would put the corner centres past the middle; clamped,
    // the short sides become half circles.
    radius = std::clamp(radius, 0.0, std::min(hw, hh));
    // Symmetry folds the point into one quarter, measured from the corner circle's centre. For a
    // 10 by 10 rectangle at the origin with radius 2, the point (5, 9.5) gives qx = -3 and qy =
    // 1.5, so the result is 1.5 - 2 = -0.5, half a pixel inside.
    double qx = std::fabs(px - (r.x + hw)) - (hw - radius);
    double qy = std::fabs(py - (r.y + hh)) - (hh - radius);
    double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    // The root counts only outside the inner rectangle, and the second term only within it, where
    // the nearest side decides.
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - radius;
}

}  // namespace

// A change of size discards the old picture and leaves transparent black. With an unchanged size
// the previous contents remain, so a caller that needs an empty surface must clear it.
void Canvas::ensure(int w, int h) {
    if (w == width && h == height && px.size() == std::size_t(w) * h * 4) return;
    width = w;
    height = h;
    px.assign(std::size_t(w) * h * 4, 0.f);
}

// The values are stored as given, so the colour must already be premultiplied: half-transparent
// white is 0.5 in all four channels.
void Canvas::clear(Workers& workers, float r, float g, float b, float a) {
    workers.for_rows(0, height, [&](int first, int last) {
        for (std::size_t i = std::size_t(first) * width * 4; i < std::size_t(last) * width * 4; i += 4) {
            px[i] = r; px[i + 1] = g; px[i + 2] = b; px[i + 3] = a;
        }
    });
}

void draw_over(Workers& workers, Canvas& dst, const Image& src, const Placement& at, const Rect& clip, float opacity) {
    draw_over_impl(workers, dst, ImageReader{src}, at, clip, opacity);
}

// The source must be a different canvas from the destination, because sampling reads neighbouring
// rows that another band may already have overwritten.
void draw_over(Workers& workers, Canvas& dst, const Canvas& src, const Placement& at, const Rect& clip, float opacity) {
    draw_over_impl(workers, dst, CanvasReader{src}, at, clip, opacity);
}

void blend_with_rounded_mask(Workers& workers, Canvas& dst, const Image& src, const Placement& at, const Rect& clip, double radius) {
    ImageReader r{src};
    Grid g = grid_for(dst, r, at, clip);
    // The mask's soft edge may reach half a pixel beyond the rectangle.
    int x_lo = std::max(0, int(std::floor(clip.x)) - 1);
    int x_hi = std::min(dst.width, int(std::ceil(clip.x + clip.width)) + 1);
    int y_lo_bl = std::max(0, int(std::floor(clip.y)) - 1);
    int y_hi_bl = std::min(dst.height, int(std::ceil(clip.y + clip.height)) + 1);
    workers.for_rows(y_lo_bl, y_hi_bl, [&](int first, int last) {
    for (int yb = first; yb < last; ++yb) {
        int y = dst.height - 1 - yb;  // row from the top
        double cy = yb + 0.5;
        // The loop counts rows from the bottom but the row table is indexed from the top, so the
        // flipped row is used to look it up.
        int ky = y - g.rows.first;
        bool row_in = ky >= 0 && ky < g.rows.count;
        for (int x = x_lo; x < x_hi; ++x) {
            double cx = x + 0.5;
            // Turns distance into coverage over one pixel: 1 from half a pixel inside, 0.5 on the
            // edge, 0 from half a pixel outside.
            float m = static_cast<float>(std::clamp(0.5 - rounded_rect_distance(cx, cy, clip, radius), 0.0, 1.0));
            if (m <= 0) continue;
            // Where the mask reaches beyond the placed picture the sample stays transparent, so
            // the canvas there is replaced by nothing rather than kept.
            float s[4] = {0, 0, 0, 0};
            int kx = x - g.cols.first;
            if (row_in && kx >= 0 && kx < g.cols.count && !src.empty())
                sample(r, g.cols.i0[kx], g.cols.w1[kx], g.rows.i0[ky], g.rows.w1[ky], s);
            float* p = dst.pixel(x, y);
            // Only the mask weighs the two sides. The picture's own alpha is written to the canvas
            // with its colours, unlike in the drawing above.
            for (int k = 0; k < 4; ++k) p[k] = s[k] * m + p[k] * (1.f - m);
        }
    }
    });
}

namespace {
// Both variants touch only the pixels the picture covers. The copying one overwrites them and
// leaves the rest of the canvas alone, hence the need for a transparent canvas beforehand.
template <bool Over>
void at_origin(Workers& workers, Canvas& dst, const Image& src) {
    int w = std::min(dst.width, src.width);
    // Of a picture taller than the canvas only its bottom rows reach it.
    int first_row = std::max(0, src.height - dst.height);
    workers.for_rows(first_row, src.height, [&](int first, int last) {
        for (int j = first; j < last; ++j) {
            // Source row j from the top sits src.height - 1 - j rows above the bottom edge.
            int yb = src.height - 1 - j;
            // On a canvas 4 high, row 0 of a picture 2 high lands on canvas row 2, and a picture
            // 10 high starts with its row 6 on canvas row 0.
            int y = dst.height - 1 - yb;
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* s = src.pixel(x, j);
                if (Over && s[3] == 0 && s[0] == 0 && s[1] == 0 && s[2] == 0) continue;
                float* p = dst.pixel(x, y);
                constexpr float k = 1.f / 255.f;
                float keep = Over ? 1.f - s[3] * k : 0.f;
                for (int c = 0; c < 4; ++c) p[c] = s[c] * k + p[c] * keep;
            }
        }
    });
}
}  // namespace

void copy_at_origin(Workers& workers, Canvas& dst, const Image& src) { at_origin<false>(workers, dst, src); }
void over_at_origin(Workers& workers, Canvas& dst, const Image& src) { at_origin<true>(workers, dst, src); }

void dissolve(Workers& workers, Canvas& dst, const Canvas& src, float weight) {
    // Canvases with different amounts of pixel data are not mixed, and the destination stays as it
    // was.
    if (dst.px.size() != src.px.size()) return;
    // Alpha is mixed like the colours, which suits premultiplied values. With weight 0.25, 0.8 and
    // 0.4 give 0.6 + 0.1 = 0.7; the weight is not clamped, so it should lie within 0..1.
    workers.for_rows(0, dst.height, [&](int first, int last) {
        for (std::size_t i = std::size_t(first) * dst.width * 4; i < std::size_t(last) * dst.width * 4; ++i)
            dst.px[i] = dst.px[i] * (1.f - weight) + src.px[i] * weight;
    });
}

}  // namespace clipwright
