/*
 * Deletes leftover video work on a detached thread and lets other code wait until that is done.
 * The shared state is a process-wide gate that counts running sweeps: start_sweep raises the
 * count, the thread lowers it when finished, and wait_for_sweep blocks until it is zero. A wait
 * covers only sweeps started before it, so start_sweep has to come first.
 */
#include "creative_video/sweep.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/blocking.h"

namespace talvoy::creative_video {
namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds kResultLifetime{3600};

bool expired(fs::file_time_type modified, fs::file_time_type now, std::chrono::seconds lifetime) {
    if (modified >= now) return false;
    // The cast drops the fraction: an age of 3600.999 s becomes 3600, which is not above a
    // lifetime of 3600, while 3601 s is.
    const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - modified);
    return age > lifetime;
}

struct SweepGate {
    std::mutex mutex;
    std::condition_variable ended;
    // Guarded by `mutex`. It is a count and not a flag because sweeps may overlap.
    int running = 0;
};

SweepGate& gate() {
    static SweepGate* const instance = new SweepGate;  // lives as long as detached sweeps may
    return *instance;
}

void sweep_ended() {
    SweepGate& g = gate();
    {
        std::lock_guard lock(g.mutex);
        --g.running;
    }
    g.ended.notify_all();
}

}  // namespace

Result<void> start_sweep(const fs::path& work_dir) {
    {
        // Counted before the thread exists; otherwise a wait right after this call could see zero
        // and return too early.
        std::lock_guard lock(gate().mutex);
        ++gate().running;
    }
    try {
        // The path is captured by value because the detached thread can outlive the caller's
        // reference.
        std::thread([work_dir] {
            sweep_leftovers(work_dir);
            sweep_ended();
        }).detach();
    } catch (const std::system_error& error) {
        // No thread will lower the count now, so without this every later wait would block
        // forever.
        sweep_ended();
        return fail(std::string("failed to spawn thread: ") + error.code().message());
    }
    return {};
}

void wait_for_sweep() {
    SweepGate& g = gate();
    std::unique_lock lock(g.mutex);
    if (g.running == 0) return;
    // The mutex is released so it is not held while the blocking scope is set up. A sweep that
    // ends in between is not missed, because wait tests the count before sleeping.
    lock.unlock();
    base::BlockingScope blocking;
    lock.lock();
    g.ended.wait(lock, [&] { return g.running == 0; });
}

void sweep_leftovers(const fs::path& work_dir, fs::file_time_type now) {
    std::error_code ignored;
    fs::remove_all(work_dir / "video-exports", ignored);
    fs::remove_all(work_dir / "video-probe", ignored);
    remove_old_results(work_dir / "video-results", kResultLifetime, now);
}

void remove_old_results(const fs::path& results, std::chrono::seconds lifetime, fs::file_time_type now) {
    std::error_code ignored;
    // The link itself is examined, so a results folder that is a symbolic link is left alone.
    if (!fs::is_directory(fs::symlink_status(results, ignored))) return;
    fs::directory_iterator it(results, ignored);
    if (ignored) return;
    for (; it != fs::directory_iterator(); it.increment(ignored)) {
        if (ignored) return;
        // A separate error code for each entry lets one bad file be skipped without ending the
        // scan.
        std::error_code entry_error;
        const auto status = it->symlink_status(entry_error);
        if (entry_error || fs::is_directory(status)) continue;
        const auto modified = fs::last_write_time(it->path(), entry_error);
        if (entry_error || !expired(modified, now, lifetime)) continue;
        fs::remove(it->path(), entry_error);
    }
}

}  // namespace talvoy::creative_video
