/*
 * Draws any output frame of a film by stacking the layers of the scene shown at that time and
 * blending in the previous scene during a transition. open_sources comes first and fills parallel
 * lists, indexed by scene, that the Compositor borrows and reads. frame_at turns a frame number
 * into a scene and local time, lets scene_frame draw it, and for a transition draws the previous
 * scene's last frame into a second canvas. A bad recording fails on opening, while a missing main
 * picture fails only when its scene is drawn.
 */
#include "compositor.h"

#include <algorithm>
#include <cmath>

#include "av.h"

namespace clipwright {
namespace {

std::optional<Image> optional_picture(const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    auto image = load_image(*path);
    if (!image || image->empty()) return std::nullopt;
    return std::move(*image);
}

double recording_duration(const std::string& path) {
    auto input = av::open_input(path);
    if (!input) return 0;  // an unreadable recording has no length
    double d = av::duration_seconds(input->get());
    // Comparisons with NaN are false, so an unknown length would pass the check in open_sources;
    // as 0 it is refused.
    return std::isnan(d) ? 0 : d;
}

}  // namespace

Result<Sources> open_sources(const Film& film) {
    Sources s;
    for (const Scene& scene : film.scenes) {
        std::unique_ptr<VideoFrames> reader;
        std::optional<Image> picture;
        if (scene.kind == "video") {
            // For a 2.5 s recording the limit is 2.55: a start of 1.5 with 1.06 s gives 2.56 and
            // fails, with 1.04 s it gives 2.54 and passes.
            if (scene.trimStart + scene.duration > recording_duration(scene.path) + kSourceEndTolerance)
                return fail("A scene extends beyond the source recording");
            CW_ASSIGN(reader, VideoFrames::open(scene.path, scene.trimStart));
        } else {
            picture = optional_picture(scene.path);
        }
        // Every list gets one entry per scene, even an empty one, since the Compositor uses the
        // scene index on all of them.
        s.readers.push_back(std::move(reader));
        s.pictures.push_back(std::move(picture));
        s.backgrounds.push_back(optional_picture(scene.background));
        s.foregrounds.push_back(optional_picture(scene.foreground));
        s.overlays.push_back(optional_picture(scene.overlay));
    }
    return s;
}

ScenePosition scene_at(const Film& film, double t) {
    double start = 0;
    for (std::size_t i = 0; i < film.scenes.size(); ++i) {
        double end = start + film.scenes[i].duration;
        // A scene's end belongs to the next scene: after a first scene of 1 s, t = 1.0 gives index
        // 1, local 0.
        if (t < end) return {i, std::max(0.0, t - start)};
        start = end;
    }
    // Times past the end stay in the last scene, with local at or above its duration. The film
    // must have at least one scene.
    std::size_t last = film.scenes.size() - 1;
    return {last, std::max(0.0, t - (start - film.scenes[last].duration))};
}

Compositor::Compositor(const Film& film, Sources& sources)
    : film_(film), sources_(sources), width_(int(film.width)), height_(int(film.height)) {}

Status Compositor::scene_picture(std::size_t index, double local, const Image*& picture) {
    const Scene& s = film_.scenes[index];
    if (s.kind == "video") {
        double time = s.trimStart + std::min(s.duration - kFrameSeconds, local);
        CW_ASSIGN(picture, sources_.readers[index]->image(time));
        return {};
    }
    if (!sources_.pictures[index]) return fail("An image could not be decoded");
    picture = &*sources_.pictures[index];
    return {};
}

Status Compositor::scene_frame(std::size_t index, double local, Canvas& out) {
    const Scene& s = film_.scenes[index];
    const double W = width_, H = height_;
    double p = std::clamp(local / s.duration, 0.0, 1.0);
    // 0 / 0 gives NaN, which clamp lets through, so this test has to follow it.
    if (std::isnan(p)) p = 0;

    out.ensure(width_, height_);
    if (const auto& bg = sources_.backgrounds[index]) {
        // The rest of the canvas stays transparent.
        if (bg->width < width_ || bg->height < height_) out.clear(workers_, 0, 0, 0, 0);
        copy_at_origin(workers_, out, *bg);
    } else {
        out.clear(workers_, 0, 0, 0, 1);
    }

    if (s.kind != "card") {
        const Image* picture = nullptr;
        CW_TRY(scene_picture(index, local, picture));
        double iw = picture->width, ih = picture->height;
        Rect R{0, 0, W, H};
        // The box measures y from the top, the canvas from the bottom: on 320 rows, y = 0 with
        // height 160 becomes 160, the upper half.
        if (s.box) R = Rect{s.box->x, H - s.box->y - s.box->height, s.box->width, s.box->height};
        double m = s.motion == "zoom" ? 1 + kZoomGrowth * p : s.motion == "pan" ? kPanScale : 1.0;
        double a = s.motion == "pan" ? p : 0.5;
        double fx = R.width / iw, fy = R.height / ih;
        double f = s.style && s.style->fit == "contain" ? std::min(fx, fy) : std::max(fx, fy);
        double k = s.style ? s.style->scale : 1.0;
        double scale = k * (m * f);
        double sw = iw * scale, sh = ih * scale;
        double ox = s.style ? s.style->x : 0, oy = s.style ? s.style->y : 0;
        // The share a of the spare width goes to the left. A 90 wide picture panned across 180 at
        // scale 2.16 is 194.4 wide, so x moves from 0 to -14.4. The y offset is subtracted because
        // it points down.
        Placement at{scale, scale, R.x + (R.width - sw) * a + ox * R.width, R.y + (R.height - sh) * 0.5 - oy * R.height};
        if (s.box && s.box->radius > 0) {
            blend_with_rounded_mask(workers_, out, *picture, at, R, s.box->radius);
        } else {
            draw_over(workers_, out, *picture, at, R);
        }
    }

    if (const auto& fg = sources_.foregrounds[index]) over_at_origin(workers_, out, *fg);

    if (const auto& overlay = sources_.overlays[index]; overlay && !overlay->empty()) {
        double v = std::clamp(local / kTransitionSeconds, 0.0, 1.0);
        Placement at{W / overlay->width, H / overlay->height, 0, 0};
        float opacity = 1;
        if (s.style && s.style->textAnimation != "none") {
            opacity = static_cast<float>(v);
            if (s.style->textAnimation == "rise") at.ty = -(1 - v) * kRiseDistance * H;
        }
        draw_over(workers_, out, *overlay, at, Rect{0, 0, W, H}, opacity);
    }
    return {};
}

Status Compositor::frame_at(std::int64_t n, Canvas& out) {
    double t = double(n) / kFramesPerSecond;
    ScenePosition at = scene_at(film_, t);
    CW_TRY(scene_frame(at.index, at.local, out));
    const Scene& s = film_.scenes[at.index];
    if (at.index == 0 || at.local >= kTransitionSeconds || s.transition == "cut") return {};

    const Scene& previous = film_.scenes[at.index - 1];
    // One frame before its end is the last picture the previous scene showed, so it stands still
    // throughout the transition.
    CW_TRY(scene_frame(at.index - 1, previous.duration - kFrameSeconds, outgoing_));
    double q = at.local / kTransitionSeconds;
    if (s.transition == "slide") {
        // The incoming picture slides in from the right edge over the frozen outgoing one.
        draw_over(workers_, outgoing_, out, Placement{1, 1, (1 - q) * width_, 0}, Rect{0, 0, double(width_), double(height_)});
        // The blend was drawn into outgoing_, so swapping hands it to the caller and keeps both
        // buffers for reuse.
        std::swap(out, outgoing_);
    } else {
        dissolve(workers_, outgoing_, out, static_cast<float>(q));
        std::swap(out, outgoing_);
    }
    return {};
}

}  // namespace clipwright
