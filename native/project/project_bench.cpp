// The project walk and the WebP encoder beside the standard tools doing the same work, in the
// same run: `find` with the same pruning reading the same files, and `cwebp -q 92`. Each
// benchmark reports the ratio ours / theirs (time, and size for WebP).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <vips/vips8>

#include "base/encoding.h"
#include "project/app_manifests.h"
#include "project/folders.h"
#include "project/images.h"
#include "system/raster.h"

extern char** environ;

namespace talvoy::project {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs a program with its output thrown away; answers the seconds it took.
double run_tool(std::vector<std::string> argv) {
    // Only output and errors are redirected; the child shares this process's standard input.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    // The clock starts before the spawn, so the figure includes starting the process as well as
    // its work.
    const auto start = Clock::now();
    pid_t child = 0;
    if (::posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ) == 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times one call of `work` on the same steady clock as `run_tool`, so the two sums can be divided.
template <class F>
double seconds(F&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// 100,000 small files of every category, with dependency, build and hidden folders, down to
// depth 7; made once and removed at exit.
const fs::path& project_tree() {
    // Built on the first call through the static below and deleted by its destructor at normal
    // exit. Benchmarks fetch the tree before their loop, which keeps building it out of the
    // measured times.
    struct Tree {
        fs::path root;
        Tree() {
            root = fs::temp_directory_path() / ("talvoy-bench-tree-" + base::uuid_v4());
            const char* names[] = {"README.md", "package.json", "app.json", "main.ts", "Info.plist", "en.strings",
                                   "guide.md", "config.yaml", "notes.txt", "logo.png", "pubspec.yaml", "build.gradle"};
            const char* folders[] = {"src", "node_modules", "build", ".git", "docs", "ios", "android", "lib"};
            const std::string text(200, 'x');
            int made = 0;
            // Each round makes a chain of six folders, at depths 2 to 7, with 20 files in each, or
            // 120 files. 833 rounds give 99,960 files, and the 834th stops after the last 40.
            for (int top = 0; made < 100'000; ++top) {
                // The number keeps folders apart when the eight parent names repeat: round 0 uses
                // "src/m0" and round 8 "src/m8".
                fs::path folder = root / folders[top % 8] / ("m" + std::to_string(top));
                for (int depth = 2; depth <= 7 && made < 100'000; ++depth) {
                    fs::create_directories(folder);
                    // The number in front keeps the 20 files of a folder distinct, since there are
                    // just 12 base names to choose from.
                    for (int i = 0; i < 20 && made < 100'000; ++i, ++made)
                        std::ofstream(folder / (std::to_string(i) + "-" + names[(made + top) % 12])) << text;
                    folder /= "d" + std::to_string(depth);
                }
            }
        }
        ~Tree() { fs::remove_all(root); }
    };
    static Tree tree;
    return tree.root;
}

// Builds the arguments for find: skip the listed folders, otherwise take regular files, limited to
// `names` when that is not empty. No shell is involved, so the parentheses and patterns need no
// quoting.
std::vector<std::string> find_pruned(const fs::path& root, std::vector<std::string> names) {
    // -mindepth 1 exempts the root from the tests, so its own name cannot cause the whole tree to
    // be pruned.
    std::vector<std::string> argv{"find", root.native(), "-mindepth", "1", "-maxdepth", "7", "-type", "d", "("};
    for (const char* skipped : {"node_modules", "Pods", "Carthage", "DerivedData", "Library", "Generated", "build",
                                "dist", "out", "coverage", "fastlane", "target", "vendor", ".*"}) {
        // Names are joined by -o, with none directly after the opening parenthesis, where find
        // would reject it.
        if (argv.back() != "(") argv.push_back("-o");
        argv.insert(argv.end(), {"-name", skipped});
    }
    // The implied "and" binds tighter than -o, so the name filter and -exec apply to the files on
    // the right side and not to pruned folders.
    argv.insert(argv.end(), {")", "-prune", "-o", "-type", "f"});
    if (!names.empty()) {
        argv.push_back("(");
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) argv.push_back("-o");
            argv.insert(argv.end(), {"-name", names[i]});
        }
        argv.push_back(")");
    }
    // The "+" passes many files to each cat, so the time covers reading contents without one
    // process per file.
    argv.insert(argv.end(), {"-exec", "cat", "{}", "+"});
    return argv;
}

void BM_FolderScanBesideFind(benchmark::State& state) {
    const auto& root = project_tree();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from dropping a scan whose result is otherwise unused.
        ours += seconds([&] { benchmark::DoNotOptimize(folders::scan(root, std::nullopt)); });
        theirs += run_tool(find_pruned(root, {}));
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_s"] = ours / runs;
    state.counters["find_s"] = theirs / runs;
    // Dividing the sums equals dividing the averages, as both sides ran the same number of times.
    state.counters["ours_over_find"] = ours / theirs;
}
// A fixed count stops the library from choosing its own number of these slow passes.
BENCHMARK(BM_FolderScanBesideFind)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadAppManifestsBesideFind(benchmark::State& state) {
    const auto& root = project_tree();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours += seconds([&] { benchmark::DoNotOptimize(app_manifests::read(root)); });
        // The names narrow find to the listed manifest files, while the pruning stays the same as
        // in the full scan.
        theirs += run_tool(find_pruned(root, {"package.json", "app.json", "Info.plist", "pubspec.yaml", "build.gradle"}));
    }
    state.counters["ours_over_find"] = ours / theirs;
}
BENCHMARK(BM_ReadAppManifestsBesideFind)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 4000 × 3000 picture: a smooth photo-like scene with grain, or a flat screenshot with text-like
// rows of marks.
fs::path picture(bool photo) {
    system::raster::start();
    const fs::path file = fs::temp_directory_path() / ("talvoy-bench-" + base::uuid_v4() + (photo ? ".jpg" : ".png"));
    // Each pixel holds its own coordinates, band 0 being x and band 1 being y; both scenes are
    // computed from them.
    vips::VImage xy = vips::VImage::xyz(4000, 3000);
    vips::VImage image;
    if (photo) {
        vips::VImage grain = vips::VImage::gaussnoise(4000, 3000, vips::VImage::option()->set("sigma", 6.0));
        // Each ramp alone ends just below 250: 3999/16, 2999/12 and 6998/28. One grain image is
        // added to all three bands, and the later cast clips what leaves the 8-bit range.
        image = (xy[0] / 16 + grain).bandjoin(xy[1] / 12 + grain).bandjoin((xy[0] + xy[1]) / 28 + grain);
    } else {
        // A pixel is dark (40) only when all three tests hold, otherwise light (245): x=3, y=5 is
        // dark, x=6 falls in the gap between marks, and x=600 lies past the end of the row.
        vips::VImage marks = ((xy[0] % 9 < 5) & (xy[1] % 24 < 12) & (xy[0] % 700 < 520)).ifthenelse(40, 245);
        // The third band is 90 throughout the top 180 rows, which gives a flat strip of another
        // colour.
        image = marks.bandjoin(marks).bandjoin((xy[1] < 180).ifthenelse(90, marks));
    }
    // The bracketed suffix is a save option that libvips reads from the file name; the returned
    // path leaves it out.
    image.cast(VIPS_FORMAT_UCHAR).write_to_file((file.native() + (photo ? "[Q=98]" : "")).c_str());
    return file;
}

void BM_ToWebpBesideCwebp(benchmark::State& state) {
    const fs::path input = picture(state.range(0) == 1);
    std::ifstream in(input, std::ios::binary);
    // Read once before the loop, so our time covers work in memory, while the cwebp time includes
    // starting it and its file access.
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const fs::path output = input.native() + ".webp";
    double ours = 0, theirs = 0;
    std::size_t our_size = 0;
    for (auto _ : state) {
        ours += seconds([&] { our_size = images::optimize_image(bytes).size(); });
        // Each pass overwrites the same output, so the size compared afterwards is that of the
        // last run.
        theirs += run_tool({"cwebp", "-q", "92", input.native(), "-o", output.native()});
    }
    std::error_code ec;
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_s"] = ours / runs;
    state.counters["cwebp_s"] = theirs / runs;
    state.counters["time_ours_over_cwebp"] = ours / theirs;
    // zero: the WebP was not smaller than the input, so the input is kept
    state.counters["size_ours_over_cwebp"] = static_cast<double>(our_size) / static_cast<double>(fs::file_size(output, ec));
    fs::remove(input, ec);
    fs::remove(output, ec);
}
// Runs twice with four passes each, first on the photo (1) and then on the screenshot (0).
BENCHMARK(BM_ToWebpBesideCwebp)->Arg(1)->Arg(0)->ArgName("photo")->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
}  // namespace talvoy::project
