// Clean-up of video work left behind by an earlier run.
#pragma once

#include <filesystem>

namespace talvoy::creative_video {

// In the work folder: removes "video-exports" and "video-probe" with their contents, then
// every file in "video-results" last modified more than 3600 whole seconds before `now`.
// Every error is ignored.
void sweep_leftovers(const std::filesystem::path& work_dir,
                     std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

}  // namespace talvoy::creative_video
