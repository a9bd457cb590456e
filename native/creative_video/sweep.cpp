#include "creative_video/sweep.h"

#include <chrono>
#include <system_error>

namespace talvoy::creative_video {
namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds kResultLifetime{3600};

bool expired(fs::file_time_type modified, fs::file_time_type now) {
    if (modified >= now) return false;
    const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - modified);
    return age > kResultLifetime;
}

}  // namespace

void sweep_leftovers(const fs::path& work_dir, fs::file_time_type now) {
    std::error_code ignored;
    fs::remove_all(work_dir / "video-exports", ignored);
    fs::remove_all(work_dir / "video-probe", ignored);

    const fs::path results = work_dir / "video-results";
    if (!fs::is_directory(fs::symlink_status(results, ignored))) return;
    fs::directory_iterator it(results, ignored);
    if (ignored) return;
    for (; it != fs::directory_iterator(); it.increment(ignored)) {
        if (ignored) return;
        std::error_code entry_error;
        const auto status = it->symlink_status(entry_error);
        if (entry_error || fs::is_directory(status)) continue;
        const auto modified = fs::last_write_time(it->path(), entry_error);
        if (entry_error || !expired(modified, now)) continue;
        fs::remove(it->path(), entry_error);
    }
}

}  // namespace talvoy::creative_video
