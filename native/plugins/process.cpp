/*
 * Finds a process's program file by reading its exe link under /proc, and cuts off the mark the
 * kernel adds once that file is unlinked.
 */
#include "plugins/process.h"

#include <string>

namespace talvoy::plugins {

Result<std::filesystem::path> running_program_path(pid_t pid) {
    const std::string link = pid == 0 ? "/proc/self/exe" : "/proc/" + std::to_string(pid) + "/exe";
    std::error_code error;
    std::string path = std::filesystem::read_symlink(link, error).string();
    if (error || path.empty()) return fail("The running program's file is unknown.");
    constexpr std::string_view deleted = " (deleted)";
    // Turns "/opt/app (deleted)" into "/opt/app".
    if (path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    return std::filesystem::path(path);
}

}  // namespace talvoy::plugins
