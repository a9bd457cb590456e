// Throughput of sending one 64 MiB operation in 8 MiB parts to a loopback HTTPS sink, beside
// `curl --upload-file` of the same parts to the same sink: compare BM_UploadParts with
// BM_CurlUploadParts (goal: at least 0.9 of curl's throughput).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "base/files.h"
#include "base/testing.h"
#include "build_upload/helpers.h"
#include "fakes/fake_server.h"

// Passed to posix_spawnp, so curl runs with the benchmark's own environment.
extern char** environ;

namespace talvoy::build_upload {
namespace {

// 8u << 20 is 8,388,608 bytes; eight such parts make the 67,108,864 bytes (64 MiB) that one
// iteration sends.
constexpr std::size_t kPart = 8u << 20;
constexpr std::size_t kParts = 8;
constexpr const char* kHost = "uploads.bench-sink.net";

// The member order matters: the server is built from the authority and the file path from the
// folder. The constructor writes the same random bytes twice, as one whole file for range reads
// and as separate part files for curl.
struct Sink {
    fakes::TestAuthority authority;
    fakes::FakeServer server{authority, {kHost}};
    base::testing::TempFolder folder{"talvoy-upload-bench"};
    std::filesystem::path file = folder.path() / "build.ipa";
    std::vector<std::filesystem::path> parts;

    Sink() {
        server.route("PUT", "/sink/*", [](const fakes::RecordedRequest&) { return fakes::Answer::empty(200); });
        std::string bytes;
        for (std::size_t i = 0; i < kParts; ++i) {
            const std::string part = base::random_bytes(kPart);
            bytes += part;
            parts.push_back(folder.path() / ("part-" + std::to_string(i)));
            (void)base::atomic_write(parts.back(), part);
        }
        (void)base::atomic_write(file, bytes);
    }
    std::string url(std::size_t index) const { return std::string("https://") + kHost + "/sink/" + std::to_string(index); }
};

// Built on first use and shared by both benchmarks. Each calls it before its timed loop, so
// creating the files and the server is not measured.
Sink& sink() {
    static Sink instance;
    return instance;
}

void BM_UploadParts(benchmark::State& state) {
    auto& s = sink();
    const auto client = upload_client(s.server.network());
    for (auto _ : state) {
        for (std::size_t i = 0; i < kParts; ++i) {
            http::Request request;
            request.method = "PUT";
            request.url = s.url(i);
            request.headers = {{"Content-Type", "application/octet-stream"}};
            // The read belongs to the measured work, as curl also reads its part from disk. Part 3
            // starts at byte 25,165,824.
            request.body = *read_range(s.file, i * kPart, kPart);
            const auto outcome = (*client)->send(request);
            if (!outcome.ok() || outcome.response().status != 200) state.SkipWithError("a part failed");
        }
        s.server.clear_log();  // the sink keeps no bodies between runs
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kParts * kPart));
}
// Wall-clock time is used because much of the work is waiting for the network, which CPU time
// would leave out.
BENCHMARK(BM_UploadParts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlUploadParts(benchmark::State& state) {
    auto& s = sink();
    const auto network = s.server.network();
    // curl's form is host:port:target-host:target-port. The URL keeps the name kHost, so the
    // certificate check sees that name while the bytes go to the loopback port.
    const std::string connect_to =
        std::string(kHost) + ":443:127.0.0.1:" + std::to_string(network.connect_to.front().to_port);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kParts; ++i) {
            // Each part gets its own curl process, so process start and a new TLS handshake count
            // towards curl's time, while BM_UploadParts keeps one client throughout.
            std::vector<std::string> args = {"curl", "-sS", "-o", "/dev/null", "--fail",
                                             "--connect-to", connect_to, "--cacert", network.extra_ca_file,
                                             "-H", "Content-Type: application/octet-stream",
                                             "--upload-file", s.parts[i].string(), s.url(i)};
            std::vector<char*> argv;
            // The pointers lead into the strings of args, which must stay unchanged until the
            // spawn; the closing null marks the end of the list.
            for (auto& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            pid_t child = 0;
            int status = 0;
            // A status of 0 means a normal exit with code 0. The --fail option turns HTTP errors
            // into a non-zero exit, so they are caught here too.
            if (posix_spawnp(&child, "curl", nullptr, nullptr, argv.data(), environ) != 0 ||
                ::waitpid(child, &status, 0) < 0 || status != 0)
                state.SkipWithError("curl failed");
        }
        s.server.clear_log();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kParts * kPart));
}
BENCHMARK(BM_CurlUploadParts)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace talvoy::build_upload
