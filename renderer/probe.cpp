/*
 * Reads a media file's duration, sound and first real video stream, and writes them as JSON.
 * probe_media() passes the coded size through displayed_size(), so a rotated video reports the
 * size it is shown at. clockwise_quarter_turns() reads the same kind of matrix for its rotation
 * only.
 */
#include "probe.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "av.h"

namespace clipwright {

void displayed_size(const int32_t* m, double width, double height, double& out_width, double& out_height) {
    if (!m) {
        out_width = width;
        out_height = height;
        return;
    }
    // The matrix maps (x, y) to (a x + c y, b x + d y): a = m[0], b = m[1], c = m[3], d = m[4].
    double a = m[0] / 65536.0, b = m[1] / 65536.0, c = m[3] / 65536.0, d = m[4] / 65536.0;
    // For a quarter turn with a = d = 0, b = 1 and c = -1, 1920x1080 becomes 1080x1920; fabs()
    // drops the sign.
    out_width = std::fabs(a * width + c * height);
    out_height = std::fabs(b * width + d * height);
}

int clockwise_quarter_turns(const int32_t* matrix) {
    if (!matrix) return 0;
    double counterclockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterclockwise)) return 0;
    // FFmpeg's angle is counterclockwise, hence the minus: -90 gives 1 turn, and 90 gives -1,
    // which wraps to 3.
    long turns = std::lround(-counterclockwise / 90.0);
    return static_cast<int>(((turns % 4) + 4) % 4);
}

Result<ProbeResult> probe_media(const std::string& path) {
    auto input = av::open_input(path);
    if (!input) return fail("Cannot read media");
    ProbeResult result;
    result.duration = av::duration_seconds(input->get());
    const AVStream* video = nullptr;
    for (unsigned i = 0; i < (*input)->nb_streams; ++i) {
        const AVStream* s = (*input)->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) result.audio = true;
        // Cover art is stored as a video stream too, but must not supply the picture size.
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !video &&
            !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
            video = s;
    }
    if (video) {
        double w = 0, h = 0;
        displayed_size(av::display_matrix(video), video->codecpar->width, video->codecpar->height, w, h);
        result.width = std::llround(w);
        result.height = std::llround(h);
    }
    return result;
}

Result<std::string> probe_json(const ProbeResult& r) {
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(r.duration)) return fail("Cannot read media");
    nlohmann::ordered_json out;
    out["duration"] = r.duration;
    out["audio"] = r.audio;
    if (r.width) out["width"] = *r.width;
    if (r.height) out["height"] = *r.height;
    return out.dump();
}

}  // namespace clipwright
