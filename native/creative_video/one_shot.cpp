/*
 * Renders a whole film in one call, without a frame stream. render takes its turn in order of
 * arrival, prepares the job and results folders, has the sources, music and text layers staged,
 * writes the film and runs the renderer to its end. ArrivalLock keeps renders on the same object
 * from overlapping. An error at any step ends the render, and leaving render gives the turn to the
 * next caller.
 */
#include "creative_video/one_shot.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

#include "base/blocking.h"
#include "base/encoding.h"
#include "base/files.h"
#include "creative_video/job_paths.h"
#include "creative_video/renderer_process.h"
#include "creative_video/results.h"
#include "creative_video/sweep.h"

namespace talvoy::creative_video {
namespace fs = std::filesystem;

// Each caller draws a number and waits until it is served. With 4 being served, callers drawing 5
// and 6 go in that order, however the system wakes them.
void ArrivalLock::lock() {
    std::unique_lock guard(mutex_);
    const std::uint64_t ticket = next_ticket_++;
    if (serving_ == ticket) return;
    // The mutex is released before the blocking scope begins, so others can draw a number or
    // unlock meanwhile. The wait checks the number under the mutex again, so an unlock in this gap
    // is not missed.
    guard.unlock();
    base::BlockingScope waiting;
    guard.lock();
    turn_.wait(guard, [&] { return serving_ == ticket; });
}

void ArrivalLock::unlock() {
    {
        std::lock_guard guard(mutex_);
        ++serving_;
    }
    // The waiters share one condition and just one has the next number, so waking a single one
    // could wake the wrong one.
    turn_.notify_all();
}

namespace {

// One day: 24 × 3600 s.
constexpr std::chrono::seconds kOneShotResultLifetime{86'400};

Result<void> stage_text_layers(json::Json& scene, std::size_t index, const fs::path& folder) {
    for (const char* key : {"overlay", "background", "foreground"}) {
        const auto it = scene.find(key);
        if (it == scene.end() || !it->is_string()) continue;
        const std::string& text = it->get_ref<const std::string&>();
        // The limit counts base64 characters, 4 for 3 bytes, and is checked before anything is
        // decoded.
        if (text.size() > kMaxTextLayerChars) return fail("Video text layer is too large");
        auto bytes = base::base64_decode(text);
        if (!bytes) return fail("Invalid video text layer");
        // The scene's index keeps layers apart: the overlay of scene 2 becomes overlay-2.png, and
        // the film then holds that path instead of the data.
        const fs::path file = folder / (std::string(key) + "-" + std::to_string(index) + ".png");
        if (!base::atomic_write(file, *bytes)) return fail("Cannot stage text layer");
        *it = file.string();
    }
    return {};
}

}  // namespace

Result<json::Json> one_shot_film(json::Json input, const fs::path& folder, const Download& download) {
    TALVOY_TRY(json::Json* scenes, scenes_of(input));
    const fs::path marker = folder / "cancel";
    for (std::size_t i = 0; i < scenes->size(); ++i) {
        std::error_code ignored;
        // Looked at before each scene, so a cancel between two downloads stops the next one. A
        // marker that cannot be checked counts as absent.
        if (fs::exists(marker, ignored)) return fail("Export cancelled");
        json::Json& scene = (*scenes)[i];
        fs::path path = folder / ("source-" + std::to_string(i));
        const auto kind = scene.find("kind");
        // A scene without a kind, or with an unknown one, needs a source here; stream_film fetches
        // for "video" alone.
        if (kind == scene.end() || *kind != "card") {
            const auto url = scene.find("url");
            if (url == scene.end() || !url->is_string()) return fail("Missing source URL");
            TALVOY_TRY(path, stage_source(url->get<std::string>(), path, folder, download));
        }
        scene["path"] = path.string();
        TALVOY_CHECK(stage_text_layers(scene, i, folder));
    }
    TALVOY_CHECK(stage_music(input, folder, download));
    input["output"] = (folder / "creative.mp4").string();
    input["cancel"] = marker.string();
    return input;
}

OneShotRenders::OneShotRenders(fs::path base, Exports::Emit emit, Exports::FindRenderer find_renderer)
    : base_(std::move(base)),
      emit_(std::move(emit)),
      find_renderer_(find_renderer ? std::move(find_renderer) : Exports::FindRenderer(&renderer)) {}

Result<json::Json> OneShotRenders::render(std::string_view id, json::Json input, const Download& download) {
    // Declared before `files`, so `files` is destroyed while this render still has its turn.
    std::lock_guard<ArrivalLock> turn(lock_);
    TALVOY_TRY(const fs::path job, folder(base_, id));
    RenderFiles files(job);
    // Waits before the job folder is made, so that the start-up sweep cannot remove it.
    wait_for_sweep();
    std::error_code error;
    fs::create_directories(job, error);
    if (error) return fail("Cannot create video job");
    const fs::path results = base_ / kResultsFolder;
    fs::create_directories(results, error);
    if (error) return fail("Cannot create export folder");
    remove_old_results(results, kOneShotResultLifetime);

    TALVOY_TRY(const json::Json film, one_shot_film(std::move(input), job, download));
    TALVOY_TRY(const fs::path film_path, write_film(film, job));
    return run_renderer(id, job, film_path);
}

Result<json::Json> OneShotRenders::run_renderer(std::string_view id, const fs::path& job, const fs::path& film) {
    TALVOY_TRY(const fs::path program, find_renderer_());
    const fs::path log = job / "error.log";
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    // The log must be creatable before a process is started. An old one is emptied, and a link in
    // its place is refused.
    if (fd < 0) return fail("Cannot create render log");
    ::close(fd);
    TALVOY_TRY(RendererProcess child, RendererProcess::start(program, {film.string()}, log));
    ::close(child.take_input());
    // Returns when the renderer's output ends. Reading comes before waiting, since a renderer
    // blocked on a full pipe would never exit.
    read_progress(child.take_output(), std::string(id), emit_);
    TALVOY_TRY(const int status, child.wait());
    // The results folder was already made in render.
    return keep_result(job, base_, id, status, /*create_results=*/false);
}

}  // namespace talvoy::creative_video
