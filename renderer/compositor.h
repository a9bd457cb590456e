// Scene composition: builds every output picture of a composed film from its scenes'
// layers, motions and transitions.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "canvas.h"
#include "film.h"
#include "image.h"
#include "result.h"
#include "video_source.h"

namespace clipwright {

inline constexpr double kTransitionSeconds = 0.35;
inline constexpr double kZoomGrowth = 0.08;
inline constexpr double kPanScale = 1.08;
inline constexpr double kRiseDistance = 0.025;
inline constexpr double kFrameSeconds = 1.0 / 30.0;
inline constexpr double kSourceEndTolerance = 0.05;

// Decoded sources, one entry per scene in scene order (each entry may be empty).
struct Sources {
    std::vector<std::unique_ptr<VideoFrames>> readers;
    std::vector<std::optional<Image>> pictures;
    std::vector<std::optional<Image>> backgrounds;
    std::vector<std::optional<Image>> foregrounds;
    std::vector<std::optional<Image>> overlays;
};

// Opens every scene's sources; fails for a video scene that runs past its recording or
// whose recording cannot be read. Undecodable stills only leave their entry empty.
Result<Sources> open_sources(const Film& film);

// Which scene is shown at time t, and how far into it.
struct ScenePosition {
    std::size_t index = 0;
    double local = 0;
};
ScenePosition scene_at(const Film& film, double t);

class Compositor {
public:
    Compositor(const Film& film, Sources& sources);

    // The picture of frame n (time n / 30), transition included, into `out`.
    Status frame_at(std::int64_t n, Canvas& out);
    // The picture of scene `index` at `local` seconds after its start, into `out`.
    Status scene_frame(std::size_t index, double local, Canvas& out);

private:
    Status scene_picture(std::size_t index, double local, const Image*& picture);

    const Film& film_;
    Sources& sources_;
    Workers workers_;
    int width_;
    int height_;
    Canvas outgoing_;
};

}  // namespace clipwright
