// Frames per second of a 1080 × 1920 frame stream through start -> push -> finish, beside the
// renderer fed the same length-prefixed JPEG frames from a file: what the native side adds.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>

#include "base/clock.h"
#include "base/encoding.h"
#include "base/testing.h"
#include "creative_video/exports.h"
#include "creative_video/job_paths.h"
#include "creative_video/test_support.h"

namespace talvoy::creative_video {
namespace {
namespace fs = std::filesystem;

// At 30 frames a second this makes a film of 5 seconds: 150 / 30.0 is the duration given to the
// input.
constexpr int kFrames = 150;

// What both benchmarks render. It is built before either timed loop, so making the JPEGs is not
// measured; `dir` comes first because `frames` is written into it.
struct Fixture {
    base::testing::TempFolder dir{"talvoy-export-bench"};
    std::vector<std::string> frames = testing::jpeg_frames(dir / "frames", kFrames, "1080x1920");
    json::Json input = json::parse(testing::card_input(kFrames / 30.0, 1080, 1920)).value();
};

Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

// A card scene has no source to fetch, so a call here would mean a wrong input and makes the start
// fail.
Result<void> no_download(const std::string&, const fs::path&, const fs::path&) { return fail("no sources"); }

void BM_FrameStreamThroughExports(benchmark::State& state) {
    auto& f = fixture();
    Exports exports(f.dir / "work", base::SystemClock::instance(), [](const json::Json&) {});
    for (auto _ : state) {
        // A new id for each round, so that no round meets the job folder or result of the one
        // before.
        const std::string id = base::uuid_v4();
        if (!exports.start(id, f.input, no_download)) state.SkipWithError("start failed");
        for (const auto& frame : f.frames) {
            if (!exports.push(id, frame)) state.SkipWithError("push failed");
        }
        auto record = exports.finish(id);
        if (!record) state.SkipWithError(record.error().c_str());
        fs::remove(result_path(f.dir / "work", id).value());
    }
    // The count is multiplied by the iterations and divided by the time: 3 rounds of 150 frames in
    // 9 s give 50.
    state.counters["frames_per_second"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RendererFromAFile(benchmark::State& state) {
    auto& f = fixture();
    const fs::path job = f.dir / "direct";
    fs::create_directories(job);
    {
        // The enclosing block closes the file, and so flushes it, before a renderer opens it.
        std::ofstream records(job / "frames.bin", std::ios::binary);
        for (const auto& frame : f.frames) {
            const auto n = static_cast<std::uint32_t>(frame.size());
            // The frame's length, highest byte first: 70000 is 0x00011170 and gives the bytes 00
            // 01 11 70.
            const char header[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
            records.write(header, 4);
            records << frame;
        }
    }
    json::Json film = f.input;
    // Sets by hand the keys that stream_film sets on the other path, so both renderers get the
    // same kind of film.
    film["scenes"][0]["path"] = (job / "source-0").string();
    film["output"] = (job / "creative.mp4").string();
    film["cancel"] = (job / "cancel").string();
    film["stream"] = true;
    std::ofstream(job / "film.json") << json::compact(film);
    const std::string program = renderer().value().string();
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child opens the file anew in each round, so reading starts at the first frame again.
        posix_spawn_file_actions_addopen(&actions, 0, (job / "frames.bin").c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::string film_arg = (job / "film.json").string();
        std::string program_arg = program;
        char* argv[] = {program_arg.data(), film_arg.data(), nullptr};
        pid_t pid = -1;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) state.SkipWithError("spawn");
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("renderer failed");
    }
    state.counters["frames_per_second"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
}

// Real time, because the renderer works in a process of its own, whose CPU time this thread's
// clock would miss.
BENCHMARK(BM_FrameStreamThroughExports)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RendererFromAFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace talvoy::creative_video
