/*
 * Works out where a job's files belong and where the renderer is. The two path functions check the
 * id and then join names, without touching the disk; the renderer lookup does ask the file system.
 * media_extension works on the URL's text alone.
 */
#include "creative_video/job_paths.h"

#include <algorithm>
#include <system_error>

#include "base/encoding.h"
#include "base/files.h"

namespace talvoy::creative_video {
namespace fs = std::filesystem;

Result<fs::path> renderer_beside(const fs::path& folder) {
    // The first match wins, so a renderer beside the program hides one in the parent folder. The
    // error code overload makes a missing candidate a plain no instead of an exception.
    for (const fs::path& candidate : {folder / "clipwright", folder.parent_path() / "clipwright"}) {
        std::error_code error;
        if (fs::is_regular_file(candidate, error)) return candidate;
    }
    return fail("Cannot find video renderer");
}

Result<fs::path> renderer() {
    const fs::path folder = base::program_folder();
    // An empty folder would make the candidates relative to the working directory.
    if (folder.empty()) return fail("Cannot find video renderer");
    return renderer_beside(folder);
}

Result<fs::path> folder(const fs::path& base, std::string_view id) {
    // The id becomes a folder name, so the check must come first: it keeps out "..", which would
    // lead out of the exports folder.
    if (!base::is_uuid(id)) return fail("Invalid video job ID");
    return base / kExportsFolder / std::string(id);
}

Result<fs::path> result_path(const fs::path& base, std::string_view id) {
    if (!base::is_uuid(id)) return fail("Invalid video result");
    return base / kResultsFolder / (std::string(id) + ".mp4");
}

std::string media_extension(std::string_view url) {
    // Cutting the query first matters, as it may hold slashes and dots of its own:
    // clip.MOV?sig=a.b must give MOV.
    url = url.substr(0, url.find_first_of("?#"));
    if (const auto slash = url.rfind('/'); slash != std::string_view::npos) url.remove_prefix(slash + 1);
    const auto dot = url.rfind('.');
    if (dot == std::string_view::npos) return "bin";
    const std::string_view extension = url.substr(dot + 1);
    const bool plain = std::all_of(extension.begin(), extension.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    // all_of holds for an empty text, so "file." needs the check for empty.
    if (extension.empty() || extension.size() > 5 || !plain) return "bin";
    return std::string(extension);
}

}  // namespace talvoy::creative_video
