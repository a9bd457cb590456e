/*
 * Takes a program call from its arguments to an exit code. run_program() chooses between probe()
 * and render() and turns a failure into one line on the error stream. render() writes a silent
 * intermediate video, either from composed sources or from an incoming frame stream, checks it,
 * mixes the sound and exports both to the output. Frames account for the first 0.85 of the
 * progress and the export for the rest. Cancelling is signalled by the existence of a file, which
 * is tested before each frame and while the export runs.
 */
#include "render.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>

#include "audio.h"
#include "canvas.h"
#include "compositor.h"
#include "encoder.h"
#include "exporter.h"
#include "frame_stream.h"
#include "image.h"
#include "probe.h"
#include "progress.h"
#include "av.h"

namespace clipwright {
namespace {

namespace fs = std::filesystem;

// An empty path turns cancelling off, and an error while testing the path counts as not cancelled.
bool cancelled(const Film& film) {
    std::error_code ec;
    return !film.cancel.empty() && fs::exists(film.cancel, ec);
}

void remove_quietly(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// An unknown pixel format counts as having alpha, which sends the frame through the canvas instead
// of straight to the encoder.
bool has_alpha(const AVFrame& frame) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    return !desc || (desc->flags & AV_PIX_FMT_FLAG_ALPHA);
}

// Reads, decodes and encodes one frame of the frame stream.
Status stream_frame(FrameStream& stream, VideoEncoder& encoder, Workers& workers, Canvas& canvas, const Film& film,
                    std::int64_t n) {
    CW_ASSIGN(auto bytes, stream.next());
    if (!bytes) return fail("The video ended early");
    auto decoded = decode_image_frame(*bytes);
    if (!decoded) return fail("A video frame could not be decoded");
    const AVFrame& frame = **decoded;
    // A frame of the film's exact size without alpha needs no scaling or blending, so it skips the
    // conversion to RGBA.
    if (frame.width == film.width && frame.height == film.height && !has_alpha(frame))
        return encoder.append(frame, n);
    auto picture = image_from_frame(frame);
    if (!picture) return fail("A video frame could not be decoded");
    canvas.ensure(int(film.width), int(film.height));
    // The canvas is reused between frames, so the previous picture must be wiped before a
    // translucent one is drawn.
    canvas.clear(workers, 0, 0, 0, 0);
    double W = double(film.width), H = double(film.height);
    // The two scales are independent: a 960x1080 picture in a 1920x1080 film gets 2 and 1,
    // stretching it to fill the frame.
    draw_over(workers, canvas, *picture, Placement{W / picture->width, H / picture->height, 0, 0}, Rect{0, 0, W, H});
    return encoder.append(canvas, n);
}

Status stream_frames(const Film& film, VideoEncoder& encoder, Progress& progress, const Streams& streams) {
    const std::int64_t N = frame_count(film);
    FrameStream stream(streams.input_fd);
    Workers workers;
    Canvas canvas;
    for (std::int64_t n = 0; n < N; ++n) {
        if (cancelled(film)) return fail("Export cancelled");
        CW_TRY(stream_frame(stream, encoder, workers, canvas, film, n));
        // Frame 150 of 300 reports 150 / 300 * 0.85 = 0.425.
        if (n % 15 == 0) progress.report(double(n) / double(N) * 0.85);
    }
    return {};
}

// Composes frame n + 1 on a second thread while frame n is encoded; frames are still composed
// strictly in order, one at a time, and the cancel marker is tested before each one.
Status compose_frames(const Film& film, Sources& sources, VideoEncoder& encoder, Progress& progress) {
    const std::int64_t N = frame_count(film);
    Compositor compositor(film, sources);
    // Even frames use canvas 0 and odd ones canvas 1, so the frame being encoded and the one being
    // composed never share a canvas.
    Canvas canvases[2];
    auto compose = [&](std::int64_t n) {
        return std::async(std::launch::async, [&compositor, &canvases, n] {
            return compositor.frame_at(n, canvases[n % 2]);
        });
    };
    if (N <= 0) return {};
    if (cancelled(film)) return fail("Export cancelled");
    // The future from std::async waits in its destructor. Being declared after the compositor and
    // canvases, it ends the running task before they are destroyed, even on an early return.
    std::future<Status> pending = compose(0);
    for (std::int64_t n = 0; n < N; ++n) {
        // Waiting for frame n before starting n + 1 keeps the compositor to one frame at a time.
        CW_TRY(pending.get());
        if (n + 1 < N) {
            if (cancelled(film)) return fail("Export cancelled");
            pending = compose(n + 1);
        }
        CW_TRY(encoder.append(canvases[n % 2], n));
        if (n % 15 == 0) progress.report(double(n) / double(N) * 0.85);
    }
    return {};
}

Status export_with_progress(const Film& film, const std::string& intermediate, const std::optional<Pcm>& sound,
                            Progress& progress) {
    // Clearing the old output first means that a cancelled export does not leave an earlier result
    // looking like a new one.
    remove_quietly(film.output);
    // Shared with the export thread by reference, so it must be declared before the future that
    // waits for that thread.
    ExportControl control;
    auto done = std::async(std::launch::async,
                           [&] { return export_film(intermediate, film.output, sound, control); });
    while (done.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
        if (cancelled(film)) {
            // The flag only asks the export to stop; get() then waits until the thread has really
            // ended.
            control.cancel.store(true);
            (void)done.get();
            return fail("Export cancelled");
        }
        // An export half done reports 0.85 + 0.5 * 0.15 = 0.925.
        progress.report(0.85 + control.progress.load() * 0.15);
    }
    return done.get();
}

}  // namespace

Status render(const std::string& film_path, const Streams& streams) {
    CW_ASSIGN(Film film, read_film(film_path));
    CW_TRY(validate_film(film));

    // Stays empty in stream mode, and this alone decides below which way the frames are made.
    std::optional<Sources> sources;
    if (!film.stream) {
        CW_ASSIGN(sources, open_sources(film));
    }

    const std::string intermediate = film.output + ".silent.mp4";
    remove_quietly(intermediate);
    Progress progress(streams.out);
    {
        CW_ASSIGN(auto encoder, VideoEncoder::create(intermediate, int(film.width), int(film.height)));
        if (sources) {
            CW_TRY(compose_frames(film, *sources, *encoder, progress));
        } else {
            CW_TRY(stream_frames(film, *encoder, progress, streams));
        }
        // The encoder must finish, and be destroyed at the end of this block, before the
        // intermediate file is checked and read.
        CW_TRY(encoder->finish());
    }
    // The sources are no longer needed once the frames are encoded, so they are released before
    // the sound and export stages.
    sources.reset();

    CW_TRY(check_encoded_video(intermediate));
    CW_ASSIGN(std::optional<Pcm> sound, build_mix(film));
    CW_TRY(export_with_progress(film, intermediate, sound, progress));
    remove_quietly(intermediate);
    // Reached only after every stage succeeded, so the final line also signals success.
    progress.finish();
    return {};
}

Status probe(const std::string& path, const Streams& streams) {
    CW_ASSIGN(ProbeResult result, probe_media(path));
    CW_ASSIGN(std::string text, probe_json(result));
    std::fputs((text + "\n").c_str(), streams.out);
    return {};
}

int run_program(const std::vector<std::string>& args, const Streams& streams) {
    av::silence_library_logs();
    Status status;
    if (args.size() == 2 && args[0] == "--probe") {
        status = probe(args[1], streams);
    } else if (!args.empty()) {
        status = render(args[0], streams);
    } else {
        status = fail("Usage: clipwright <film description> | clipwright --probe <media file>");
    }
    // Progress::finish() and probe() do not flush, so their last line is pushed out here, before
    // any error text.
    std::fflush(streams.out);
    if (status) return 0;
    // Exactly one line, even when a message quotes a path with line breaks in it.
    std::string line = status.error().message;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fputs((line + "\n").c_str(), streams.err);
    std::fflush(streams.err);
    return 1;
}

}  // namespace clipwright
