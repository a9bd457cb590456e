/*
 * Reads whole files, replaces them atomically and creates new ones, directly on POSIX calls. A
 * replacement goes through a temporary file: its bytes are written and flushed, it is renamed over
 * the target, and the folder is flushed last. Error messages carry the file's name without its
 * folder.
 */
#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/encoding.h"

namespace talvoy::base {
namespace {

// A path such as "/a/b/" has an empty last part; the whole path is used then, so a message still
// names something.
std::string file_name(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    return name.empty() ? path.string() : name;
}

}  // namespace

int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write() may take fewer bytes than offered; the loop goes on with the rest.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

void sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

Result<void> atomic_write(const std::filesystem::path& target, std::string_view bytes, bool owner_only) {
    const auto failure = [&] { return fail("Could not write " + file_name(target) + "."); };
    std::filesystem::path folder = target.parent_path();
    // A bare name such as "state.json" has an empty parent, which sync_folder could not open.
    if (folder.empty()) folder = ".";
    // It lies beside the target because rename() cannot cross file systems; the random part keeps
    // concurrent writers apart.
    const std::filesystem::path temporary = folder / (".Talvoy" + hex_lower(random_bytes(8)) + ".tmp");

    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          owner_only ? 0600 : 0644);
    if (fd < 0) return failure();
    // Flushing must come before the rename, or a crash could leave the target's name on data that
    // is not on disk yet.
    bool ok = write_all(fd, bytes) == 0 && ::fsync(fd) == 0;
    // The umask can take bits away from the mode given to open(); this sets exactly 0600.
    if (ok && owner_only) ok = ::fchmod(fd, 0600) == 0;
    // close() stands first in the expression so that it runs even after a failed step.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return failure();
    }
    sync_folder(folder);
    return {};
}

Result<std::string> read_file(const std::filesystem::path& path) {
    const auto failure = [&] { return fail("Could not read " + file_name(path) + "."); };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failure();
    std::string out;
    struct stat info {};
    // The size only saves reallocations; the loop reads to the end whatever it says.
    if (::fstat(fd, &info) == 0 && info.st_size > 0) out.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return failure();
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

Result<std::optional<std::string>> read_file_if_exists(const std::filesystem::path& path) {
    std::error_code error;
    // Links are not followed here, so a dangling link counts as existing and read_file then
    // reports the failure.
    const auto status = std::filesystem::symlink_status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return std::optional<std::string>();
    TALVOY_TRY(std::string content, read_file(path));
    return std::optional<std::string>(std::move(content));
}

Result<int> create_exclusive(const std::filesystem::path& path, bool owner_only) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, owner_only ? 0600 : 0644);
    if (fd >= 0) return fd;
    if (errno == EEXIST) return fail(file_name(path) + " already exists.");
    return fail("Could not create " + file_name(path) + ".");
}

std::filesystem::path program_folder() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

}  // namespace talvoy::base
