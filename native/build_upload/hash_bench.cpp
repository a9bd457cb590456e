// Build hashing throughput beside the coreutils tools on the same file: run with
// --benchmark_filter=. and compare BM_FileSha256 with BM_Sha256sum, BM_FileMd5 with BM_Md5sum.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/bench_support.h"
#include "build_upload/helpers.h"

// Measures how fast the build hashing functions read and hash one sample file, and how fast the
// command-line tools do the same. hash_with calls a function in this process, while tool starts a
// new process for each iteration, so its time includes process start-up. Both report bytes
// processed from the same file size, which makes their rates directly comparable.
extern char** environ;

namespace talvoy::build_upload {
namespace {

constexpr std::size_t kFileSize = base::kBenchFileSize;

const std::filesystem::path& sample_file() { return base::bench_sample_file(); }

template <class Hash>
void hash_with(benchmark::State& state, Hash hash) {
    const auto& path = sample_file();
    for (auto _ : state) {
        auto digest = hash(path);
        if (!digest) state.SkipWithError(digest.error().c_str());
        // Keeps the compiler from dropping a result that nothing else reads.
        benchmark::DoNotOptimize(digest);
    }
    // Turns the time into a rate, and holds just as long as kFileSize is the real size of the
    // sample file.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFileSize));
}

// Runs a coreutils hashing tool on the file, its output discarded.
void tool(benchmark::State& state, const char* program) {
    const auto& path = sample_file();
    // Set up once and used by each spawn in the loop, so it may be destroyed only after the last
    // one.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        std::string name = program;
        std::string file = path.string();
        // posix_spawnp takes pointers to non-const characters, hence the local copies of the name
        // and the path.
        char* argv[] = {name.data(), file.data(), nullptr};
        pid_t child = 0;
        int status = 0;
        if (posix_spawnp(&child, program, &actions, nullptr, argv, environ) != 0 || ::waitpid(child, &status, 0) < 0 ||
            status != 0)
            state.SkipWithError("the tool did not run");
    }
    posix_spawn_file_actions_destroy(&actions);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFileSize));
}

void BM_FileSha256(benchmark::State& state) { hash_with(state, file_sha256); }
void BM_Sha256sum(benchmark::State& state) { tool(state, "sha256sum"); }
void BM_FileMd5(benchmark::State& state) { hash_with(state, file_md5); }
void BM_Md5sum(benchmark::State& state) { tool(state, "md5sum"); }

BENCHMARK(BM_FileSha256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FileMd5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Md5sum)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace talvoy::build_upload
