/*
 * Creates and narrows what the app keeps on disk so that only the owner has access. Creation sets
 * the mode in the same call that makes the entry, leaving no moment with wider access; tightening
 * repairs entries that already exist and ignores errors.
 */
#include "app/data_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace talvoy::app {
namespace fs = std::filesystem;

namespace {

Failure system_error(int error) { return fail(std::error_code(error, std::generic_category()).message()); }

void tighten(const fs::path& path) {
    struct stat info {};
    // lstat describes a link itself, so the type check below skips links and chmod never follows
    // one.
    if (::lstat(path.c_str(), &info) != 0) return;
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return;
    // Keeps the owner's and special bits: 0644 becomes 0600, and 0755 becomes 0700.
    if ((info.st_mode & 077) != 0) (void)::chmod(path.c_str(), info.st_mode & 07700);
}

}  // namespace

Result<void> create_data_folder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder.parent_path(), error);
    if (error) return fail(error.message());
    // An existing entry is accepted here, so the next line must check that it is a folder.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return system_error(errno);
    if (!fs::is_directory(folder, error)) return system_error(ENOTDIR);
    return {};
}

Result<void> create_private_file(const fs::path& file) {
    // Without O_TRUNC or O_EXCL, an existing file keeps its contents and its mode.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return system_error(errno);
    ::close(fd);
    return {};
}

void tighten_data_folder(const fs::path& folder) {
    tighten(folder);
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) tighten(it->path());
}

}  // namespace talvoy::app
