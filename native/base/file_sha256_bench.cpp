// File hashing throughput next to the plain read speed of the same file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/bench_support.h"
#include "base/files.h"
#include "base/hash.h"

namespace talvoy::base {
namespace {

// The byte count both benchmarks report for one pass over the sample file, so their rates can be
// set side by side.
constexpr std::size_t kFileSize = base::kBenchFileSize;

const std::filesystem::path& sample_file() { return base::bench_sample_file(); }

void BM_FileSha256(benchmark::State& state) {
    const auto& path = sample_file();
    for (auto _ : state) {
        auto digest = file_sha256(path);
        // Ends the run with the error text, so failed hashes are not reported as a rate.
        if (!digest) state.SkipWithError(digest.error().c_str());
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFileSize));
}
// Wall-clock time is the basis because time spent blocked on the disk is missing from CPU time.
BENCHMARK(BM_FileSha256)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawRead(benchmark::State& state) {
    const auto& path = sample_file();
    // 1 MiB, the block size file_digest reads with; allocated outside the timed loop.
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        // Opened anew in each iteration, so that reading starts at offset 0 again.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t total = 0;
        ssize_t n;
        while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) total += static_cast<std::size_t>(n);
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFileSize));
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace talvoy::base
