// Jobs created and updated per second on a real file, one connection per operation as at run
// time; with several threads the figures include waiting for the file's write lock.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <mutex>

#include "base/encoding.h"
#include "jobs/native_jobs.h"
#include "jobs/plans.h"
#include "jobs/schema.h"

namespace talvoy::jobs {
namespace {

// Owns a private temporary folder with an initialized database that holds one saved plan, "plan",
// the id the benchmarks pass to create.
class StoreFile {
public:
    StoreFile() {
        folder_ = std::filesystem::temp_directory_path() / ("talvoy-jobs-bench-" + base::uuid_v4());
        std::filesystem::create_directories(folder_);
        path_ = folder_ / "native-jobs.sqlite3";
        if (!initialize(path_)) std::abort();
        StoredPublishPlan stored;
        // INT64_MAX is the largest expiry the type can hold, so no clock reading is later.
        stored.plan = {{"id", "plan"}, {"operations", json::Json::array()}, {"expiresAt", INT64_MAX}};
        stored.input = json::Json::object();
        stored.remote = json::Json::object();
        if (!save_plan(path_, stored)) std::abort();
    }
    ~StoreFile() {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, since an exception leaving a
        // destructor would end the process.
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

StoreFile& shared_file() {
    // Initialized once even when benchmark threads arrive together, then kept until exit, so jobs
    // from earlier benchmarks stay in the file.
    static StoreFile file;
    return file;
}

void BM_CreateJob(benchmark::State& state) {
    const auto& db = shared_file().path();
    for (auto _ : state) {
        auto job = create(db, "plan");
        if (!job) state.SkipWithError(job.error().c_str());
    }
    state.SetItemsProcessed(state.iterations());
}
// Runs with 1, 2, 4 and 8 threads. Rates use wall time because CPU time would leave out threads
// asleep on a lock.
BENCHMARK(BM_CreateJob)->ThreadRange(1, 8)->UseRealTime();

void BM_UpdateJob(benchmark::State& state) {
    const auto& db = shared_file().path();
    // Each thread creates its own job before the timed loop, so the insert is not measured.
    auto job = create(db, "plan");
    if (!job) {
        state.SkipWithError(job.error().c_str());
        return;
    }
    double progress = 0;
    for (auto _ : state) {
        // Steps by 0.01 and returns to 0 once 1 is reached, so consecutive updates carry different
        // values.
        progress = progress >= 1 ? 0 : progress + 0.01;
        auto done = update(db, job->id, "running", "uploading", progress, true, std::nullopt, false);
        if (!done) state.SkipWithError(done.error().c_str());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdateJob)->ThreadRange(1, 8)->UseRealTime();

void BM_GetJob(benchmark::State& state) {
    const auto& db = shared_file().path();
    auto job = create(db, "plan");
    if (!job) {
        state.SkipWithError(job.error().c_str());
        return;
    }
    for (auto _ : state) {
        auto read = get(db, job->id);
        if (!read) state.SkipWithError(read.error().c_str());
        // Keeps the compiler from discarding a read whose value is otherwise unused.
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetJob)->ThreadRange(1, 8)->UseRealTime();

}  // namespace
}  // namespace talvoy::jobs
