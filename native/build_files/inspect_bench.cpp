// The inspection of hostile build files: time per call and the process's peak memory during it
// ("peak_MB", the high-water mark reset before each benchmark). Run alone, one filter at a time,
// for clean peaks: build_files_bench --benchmark_filter=Smuggled
#include <benchmark/benchmark.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/encoding.h"
#include "build_files/inspect.h"
#include "build_files/test_plists.h"
#include "zip_guard/test_archives.h"

namespace talvoy::build_files {
namespace {

namespace fs = std::filesystem;
using zip_guard::testing::archive;
using zip_guard::testing::entries;

// The process's peak resident size in MB since the last reset.
double peak_mb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void write_deflated(const fs::path& path, const std::string& name, const std::string& bytes) {
    int error = 0;
    zip_t* out = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    zip_file_add(out, name.c_str(), zip_source_buffer(out, bytes.data(), bytes.size(), 0), 0);
    zip_close(out);
}

// The hostile files, written once into a folder removed at exit.
struct Samples {
    fs::path folder = fs::temp_directory_path() / ("talvoy-inspect-bench-" + base::uuid_v4());
    Samples() {
        fs::create_directories(folder);
        std::ofstream(folder / "Smuggled.ipa", std::ios::binary)
            << archive(entries(1'000'000).with_zip64().with_classic_entries(1));
        std::ofstream(folder / "Crowded.ipa", std::ios::binary)
            << archive(entries(1'000'000).with_zip64().with_classic_entries(0xFFFF));
        // A manifest naming its package, then 4 million two-byte varint fields.
        const std::string attribute = std::string("\x12\x07package\x1a\x12" "com.example.fields", 29);
        const std::string element = "\x22" + std::string(1, static_cast<char>(attribute.size())) + attribute;
        std::string fields;
        fields.reserve(8'000'000);
        for (int i = 0; i < 4'000'000; ++i) fields.append("\x78\x00", 2);
        write_deflated(folder / "Fields.aab", "base/manifest/AndroidManifest.xml",
                       "\x0a" + std::string(1, static_cast<char>(element.size())) + element + fields);
        // One 1,000-byte string referenced 150,000 times (150 MB once copied at each), and 1,500
        // times (1.5 MB, within the budget, so read).
        write_deflated(folder / "Shared.ipa", "Payload/App.app/Info.plist", testing::shared_binary_plist(150'000, 1'000));
        write_deflated(folder / "Expanded.ipa", "Payload/App.app/Info.plist", testing::shared_binary_plist(1'500, 1'000));
    }
    ~Samples() { fs::remove_all(folder); }
};

const Samples& samples() {
    static const Samples made;
    return made;
}

void inspect_one(benchmark::State& state, const char* name) {
    const fs::path path = samples().folder / name;
    reset_peak();
    for (auto _ : state) benchmark::DoNotOptimize(inspect(path));
    state.counters["peak_MB"] = peak_mb();
}

void BM_InspectSmuggledCount(benchmark::State& state) { inspect_one(state, "Smuggled.ipa"); }
void BM_InspectCrowdedArchive(benchmark::State& state) { inspect_one(state, "Crowded.ipa"); }
void BM_InspectManyFieldManifest(benchmark::State& state) { inspect_one(state, "Fields.aab"); }
void BM_InspectSharedStrings(benchmark::State& state) { inspect_one(state, "Shared.ipa"); }
void BM_InspectExpandedStrings(benchmark::State& state) { inspect_one(state, "Expanded.ipa"); }
BENCHMARK(BM_InspectSmuggledCount)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InspectSharedStrings)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InspectExpandedStrings)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InspectCrowdedArchive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InspectManyFieldManifest)->Unit(benchmark::kMillisecond)->UseRealTime();

// Four scans at once, each inspecting the many-field manifest: the peak stays that of one.
void BM_InspectFourAtOnce(benchmark::State& state) {
    const fs::path path = samples().folder / "Fields.aab";
    reset_peak();
    for (auto _ : state) {
        std::vector<std::thread> scans;
        for (int i = 0; i < 4; ++i) scans.emplace_back([&] { benchmark::DoNotOptimize(inspect(path)); });
        for (auto& scan : scans) scan.join();
    }
    state.counters["peak_MB"] = peak_mb();
}
BENCHMARK(BM_InspectFourAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace talvoy::build_files
