// Where the files of a video job live: the renderer program, the job folder and the result file
// inside the work folder ("asc-recovery"), and the extension a staged source gets.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace talvoy::creative_video {

inline constexpr std::string_view kExportsFolder = "video-exports";
inline constexpr std::string_view kResultsFolder = "video-results";

// The renderer beside the running executable, else in its parent folder (a link to a regular
// file counts). Fails with "Cannot find video renderer".
Result<std::filesystem::path> renderer();
// The same lookup from a given program folder.
Result<std::filesystem::path> renderer_beside(const std::filesystem::path& folder);

// <base>/video-exports/<id>, not created. The id must read as a UUID and is used as written.
// Fails with "Invalid video job ID".
Result<std::filesystem::path> folder(const std::filesystem::path& base, std::string_view id);

// <base>/video-results/<id>.mp4. Fails with "Invalid video result".
Result<std::filesystem::path> result_path(const std::filesystem::path& base, std::string_view id);

// The extension of the last path segment of a URL (query and fragment cut off) when it has 1 to
// 5 ASCII letters or digits, case kept; otherwise "bin".
std::string media_extension(std::string_view url);

}  // namespace talvoy::creative_video
