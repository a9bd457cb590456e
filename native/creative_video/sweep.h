// Clean-up of video work left behind by an earlier run.
#pragma once

#include <chrono>
#include <filesystem>

#include "base/result.h"

namespace talvoy::creative_video {

// In the work folder: removes "video-exports" and "video-probe" with their contents, then
// every file in "video-results" last modified more than 3600 whole seconds before `now`.
// Every error is ignored.
void sweep_leftovers(const std::filesystem::path& work_dir,
                     std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

// Removes every file in `results` last modified more than `lifetime` whole seconds before `now`.
// Every error is ignored.
void remove_old_results(const std::filesystem::path& results, std::chrono::seconds lifetime,
                        std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

// Runs sweep_leftovers on a thread of its own and returns at once. Until it has ended,
// wait_for_sweep blocks, so no job folder is made only to be swept away.
Result<void> start_sweep(const std::filesystem::path& work_dir);

// Returns once no sweep started by start_sweep is running (at once when none is). A wait on an
// executor worker hands the worker's place to another thread.
void wait_for_sweep();

}  // namespace talvoy::creative_video
