// What becomes of a job's output: the result file and its record, copies saved into an export
// folder, the cancel marker, and the removal of job folders and results.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::creative_video {

inline constexpr std::uint64_t kMaxResultBytes = 524'288'000;

// Removes a job folder with everything in it when it goes, whatever the way out; errors ignored.
class RenderFiles {
public:
    explicit RenderFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}
    RenderFiles(const RenderFiles&) = delete;
    RenderFiles& operator=(const RenderFiles&) = delete;
    ~RenderFiles();

private:
    std::filesystem::path folder_;
};

// After the renderer ended with `wait_status`: moves the job folder's "creative.mp4" to the
// result file of `id` and answers {"id", "size", "checksum", "mimeType"}. A failed renderer
// answers the text of the folder's "error.log" as it stands ("Video export failed" when it
// cannot be read). With `create_results` the results folder is made first.
Result<json::Json> keep_result(const std::filesystem::path& job_folder, const std::filesystem::path& base,
                               std::string_view id, int wait_status, bool create_results);

// Writes the cancel marker into the job folder, creating the folder ("Cannot cancel video").
Result<void> write_cancel_marker(const std::filesystem::path& base, std::string_view id);

// Removes a cancel marker left by an earlier cancel ("Cannot prepare video job").
Result<void> prepare(const std::filesystem::path& base, std::string_view id);

// Removes the result file when there is one ("Cannot remove temporary video").
Result<void> release(const std::filesystem::path& base, std::string_view id);

// Whether `name` may name a saved copy: not empty, ".", "..", and without NUL, "/" or "\".
bool valid_export_name(std::string_view name);

// Copies the result file of `id` into `folder` as `name`, or under the next free numbered name
// when that is taken. The copy is created exclusively, so no existing file is ever replaced.
// Fails with "Cannot save video: <system text>".
Result<std::filesystem::path> save_copy(const std::filesystem::path& result, const std::filesystem::path& folder,
                                        std::string_view name);

}  // namespace talvoy::creative_video
