// Peak memory of downloading, verifying and installing an update package of 256 MiB and of
// 1000 MiB (just under the 1 GiB cap), served in 64 MiB pieces or whole by a loopback HTTPS host
// in a child process. Counters: the package's size, the peak resident memory the download adds
// to this process, and that peak over the package size (goal: near 1, not 2).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/testing.h"
#include "fakes/fake_server.h"
#include "plugins/test_support.h"
#include "plugins/update_manifest.h"
#include "plugins/updater.h"

namespace talvoy::plugins {
namespace {

constexpr const char* kHost = "download.bench-updates.net";
constexpr std::uint64_t kMiB = 1 << 20;

// A stored (uncompressed) archive of one executable `talvoy` of random bytes.
std::string stored_package(std::uint64_t size) {
    std::string program(size, '\0');
    randombytes_buf(program.data(), program.size());
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_source_t* data = zip_source_buffer(archive, program.data(), program.size(), 0);
    const zip_int64_t index = zip_file_add(archive, "talvoy", data, ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                     (S_IFREG | 0755u) << 16);
    zip_close(archive);
    program = {};
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    std::string bytes(static_cast<std::size_t>(zip_source_tell(buffer)), '\0');
    zip_source_seek(buffer, 0, SEEK_SET);
    zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

// "VmHWM" or "VmRSS" of this process, in bytes.
std::uint64_t status_bytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":")) return std::stoull(line.substr(field.size() + 1)) * 1024;
    return 0;
}

// The download host, in a child process so that its copy of the package is not counted here.
class Host {
public:
    Host(const std::string& package, const std::string& manifest, bool ranges) {
        (void)authority();  // made before the fork, so that both sides know the same authority
        int ports[2];
        if (::pipe(ports) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ == 0) serve(package, manifest, ranges, ports[1]);
        ::close(ports[1]);
        if (::read(ports[0], &port_, sizeof port_) != sizeof port_) std::abort();
        ::close(ports[0]);
    }
    ~Host() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    http::Network network() const {
        http::Network network;
        network.connect_to.push_back({kHost, 443, "127.0.0.1", port_});
        network.extra_ca_file = authority().ca_file().string();
        return network;
    }
    static fakes::TestAuthority& authority() {
        static fakes::TestAuthority instance;
        return instance;
    }

private:
    [[noreturn]] static void serve(const std::string& package, const std::string& manifest, bool ranges, int port_pipe) {
        fakes::FakeServer server(authority(), {kHost});
        server.route("GET", "/latest.json", [&](const fakes::RecordedRequest&) {
            fakes::Answer answer;
            answer.body = manifest;
            return answer;
        });
        server.route("GET", "/talvoy.zip", [&](const fakes::RecordedRequest& request) {
            fakes::Answer answer;
            answer.content_type = "application/zip";
            answer.body = package;  // the host's library answers the range from it
            if (ranges && !request.header("Range").empty()) answer.status = 206;
            if (!ranges) answer.framing = fakes::Answer::Framing::chunked;
            return answer;
        });
        const int port = server.port();
        if (::write(port_pipe, &port, sizeof port) != sizeof port) std::_Exit(1);  // the parent sees no port
        // The fake's log keeps a copy of every answer's body: dropped as the pieces go out.
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            server.clear_log();
        }
    }

    pid_t pid_ = -1;
    int port_ = 0;
};

void BM_UpdatePeakMemory(benchmark::State& state) {
    const std::uint64_t size = static_cast<std::uint64_t>(state.range(0)) * kMiB;
    const bool ranges = state.range(1) != 0;
    base::testing::TempFolder folder("talvoy-updater-bench");
    const auto key = testing::TestKey::make();
    std::optional<Host> host;
    std::uint64_t package_size = 0;
    {
        const std::string package = stored_package(size);
        package_size = package.size();
        const std::string signature =
            key.sign(package, true, "version:0.5.0 platform:" + current_platform() + " file:talvoy.zip");
        const json::Json manifest = {
            {"version", "0.5.0"},
            {"platforms", {{current_platform(), {{"signature", base::base64_encode(signature)},
                                                 {"url", std::string("https://") + kHost + "/talvoy.zip"}}}}}};
        host.emplace(package, json::compact(manifest), ranges);
    }
    UpdaterSettings settings;
    settings.endpoints = {std::string("https://") + kHost + "/latest.json"};
    settings.pubkey = key.public_base64();
    settings.current_version = "0.4.0";
    settings.install_folder = folder.path();
    settings.network = host->network();
    settings.piece_size = 64 * kMiB;
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        const std::uint64_t before = status_bytes("VmRSS");
        Updater updater(settings);
        const auto offer = updater.check(std::chrono::seconds(30));
        if (!offer || !*offer) {
            state.SkipWithError("no offer");
            break;
        }
        const auto done = updater.download_and_install((*offer)->rid, [](const DownloadEvent&) {});
        if (!done) {
            state.SkipWithError(done.error().c_str());
            break;
        }
        const double added = static_cast<double>(status_bytes("VmHWM") - before);
        state.counters["package_MiB"] = static_cast<double>(package_size) / kMiB;
        state.counters["peak_MiB"] = added / kMiB;
        state.counters["peak_per_package"] = added / static_cast<double>(package_size);
    }
}
BENCHMARK(BM_UpdatePeakMemory)
    ->ArgNames({"MiB", "ranges"})
    ->Args({256, 1})
    ->Args({256, 0})
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace talvoy::plugins
