/*
 * Resolves, compares, opens and replaces files relative to a root folder, working on open
 * descriptors where a path could change between check and use. Reads open the file first and then
 * ask the kernel for the real path of that descriptor. Writes walk from the root one folder at a
 * time, put the bytes in a temporary file in the last folder and rename it over the target. Roots
 * must be canonical, since containment is a plain comparison of path components.
 */
#include "project/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "base/encoding.h"
#include "base/files.h"
#include "base/utf8.h"

namespace talvoy::project::paths {
namespace {

// Owns one descriptor and closes it on destruction. Moving leaves -1 behind, so a descriptor is
// closed once.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    // Gives up ownership without closing, for handing the descriptor on to an `OpenFile`.
    int release() { return std::exchange(fd_, -1); }

private:
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_;
};

// The real path of an open descriptor.
std::optional<fs::path> real_path(int fd) {
    // This link names the file the descriptor refers to at this moment, whatever path was used to
    // open it.
    std::error_code ec;
    auto target = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    if (ec) return std::nullopt;
    return target;
}

// Components of a relative path, without "." and empty ones.
std::vector<std::string> components(const fs::path& relative) {
    std::vector<std::string> out;
    for (const auto& part : relative) {
        const std::string name = part.native();
        if (name.empty() || name == "." || name == "/") continue;
        out.push_back(name);
    }
    return out;
}

// Opens the folder `relative` below an open folder, following no link on the way.
Fd open_chain(int from, const fs::path& relative) {
    // Opening "." yields a separate descriptor for the same folder, so the result can be closed
    // while `from` stays open.
    Fd dir(::openat(from, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const auto& name : components(relative)) {
        // A failed step leaves an empty `Fd`, which ends the walk and is returned with errno still
        // describing the failure.
        if (!dir.ok()) break;
        dir = Fd(::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return dir;
}

std::optional<WriteError> write_error(WriteError::Stage stage, int error) { return WriteError{stage, error}; }

}  // namespace

std::optional<fs::path> canonical(const fs::path& path) {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    auto found = fs::canonical(path, ec);
    if (ec) return std::nullopt;
    return found;
}

bool is_inside(const fs::path& root, const fs::path& path) {
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator
        // Whole components are compared: "/a/app" does not contain "/a/app-old/x", because "app"
        // differs from "app-old". A path shorter than the root is outside too.
        if (p == path.end() || *r != *p) return false;
    }
    return true;
}

std::string text(const fs::path& path) { return base::utf8_lossy(path.native()); }

bool climbs(const fs::path& path) {
    // A component has to equal "..", so a name like "a..b" does not count.
    return std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; });
}

std::optional<fs::path> relative_inside(std::string_view relative) {
    while (relative.starts_with('/')) relative.remove_prefix(1);
    // "/lib/a.txt" becomes "lib/a.txt", while "" and "/" give an empty path rather than nothing.
    fs::path rest{std::string(relative)};
    if (rest.is_absolute() || climbs(rest)) return std::nullopt;
    return rest;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::optional<std::string> lower_extension(const fs::path& path) {
    const std::string name = path.filename().native();
    const auto dot = name.rfind('.');
    // ".gitignore" has no extension, "a.tar.gz" gives "gz", and "name." gives an empty string,
    // which differs from having none.
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    if (!base::is_utf8(extension)) return std::nullopt;
    return lower(extension);
}

OpenFile::~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> OpenFile::read(std::uint64_t limit) const {
    // The size measured at opening rejects a large file before anything is read or reserved.
    if (size_ > limit) return std::nullopt;
    std::string out;
    out.reserve(static_cast<std::size_t>(size_));
    char buffer[65536];
    off_t offset = 0;
    while (true) {
        // Reads at an explicit offset and leaves the descriptor's own position alone, so the
        // content can be read again from the start.
        const ssize_t n = ::pread(fd_, buffer, sizeof buffer, offset);
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the call before it read anything, so the same offset is tried
            // again.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        out.append(buffer, static_cast<std::size_t>(n));
        offset += n;
        if (out.size() > limit) return std::nullopt;  // grew since it was measured
    }
    return out;
}

Opened open_inside(const fs::path& root, const fs::path& path) {
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one; the type can be checked only once the file is
    // open.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.ok()) return {std::nullopt, OpenError::Missing};
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {std::nullopt, OpenError::NotRegular};
    const auto real = real_path(fd.get());
    if (!real || !is_inside(root, *real)) return {std::nullopt, OpenError::Outside};
    // The error value means nothing when a file is present, so callers have to test `file` first.
    return {OpenFile(fd.release(), static_cast<std::uint64_t>(info.st_size)), OpenError::Missing};
}

bool reachable_inside(const fs::path& root, const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return false;
    if (!S_ISLNK(info.st_mode)) return true;
    // A dangling link has no canonical form and therefore counts as not reachable.
    const auto target = paths::canonical(path);
    return target && is_inside(root, *target);
}

// Checks neither the type nor a root, so a folder opens here as well.
std::optional<OpenFile> open_any(const fs::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    if (!fd.ok() || ::fstat(fd.get(), &info) != 0) return std::nullopt;
    return OpenFile(fd.release(), static_cast<std::uint64_t>(info.st_size));
}

std::optional<std::string> read_text_inside(const fs::path& root, const fs::path& path, std::uint64_t limit) {
    auto opened = open_inside(root, path);
    if (!opened.file) return std::nullopt;
    auto bytes = opened.file->read(limit);
    if (!bytes || !base::is_utf8(*bytes)) return std::nullopt;
    return bytes;
}

std::optional<WriteError> replace_file(const fs::path& root, const fs::path& relative, std::string_view bytes) {
    using Stage = WriteError::Stage;
    const Fd root_fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root_fd.ok()) return write_error(Stage::Folder, errno);
    const std::string name = relative.filename().native();
    // The target must name a file: an empty path, or one ending in "/", has no last component to
    // write to.
    if (name.empty() || name == "." || name == "..") return write_error(Stage::Write, EISDIR);

    // A second descriptor for the root that the walk may replace, while `root_fd` stays open for
    // restarting after a link.
    Fd dir = open_chain(root_fd.get(), ".");
    fs::path walked;  // the folders passed so far, as given
    for (const auto& part : components(relative.parent_path())) {
        walked /= part;
        Fd next(::openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.ok() && errno == ENOENT) {
            // EEXIST means someone else made the folder in between; the open that follows decides
            // whether it is usable.
            if (::mkdirat(dir.get(), part.c_str(), 0777) != 0 && errno != EEXIST) return write_error(Stage::Folder, errno);
            next = Fd(::openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        }
        if (!next.ok()) {
            // Saved now because the fstatat call below may overwrite errno.
            const int error = errno;
            struct stat info {};
            if (::fstatat(dir.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode))
                return write_error(Stage::Folder, error);
            // A link to a folder: usable only when its real target stays inside the root, and
            // then reached again from the root through real folders only.
            const auto target = paths::canonical(root / walked);
            if (!target || !is_inside(root, *target)) return write_error(Stage::Outside, ELOOP);
            // With root "/p" and target "/p/real/lib" this walks "real" and then "lib". A link
            // back to the root gives ".", which has no components and yields the root itself.
            next = open_chain(root_fd.get(), target->lexically_relative(root));
            if (!next.ok()) return write_error(Stage::Outside, errno);
        }
        dir = std::move(next);
    }

    struct stat old {};
    std::optional<mode_t> mode;
    if (::fstatat(dir.get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(old.st_mode)) return write_error(Stage::Outside, ELOOP);
        // Only a regular file passes on its permission bits; a new file keeps 0666 reduced by the
        // mask.
        if (S_ISREG(old.st_mode)) mode = old.st_mode & 07777;
    }
    const std::string temporary = ".Talvoy" + base::hex_lower(base::random_bytes(8)) + ".tmp";
    // O_EXCL makes the open fail if the name already exists, so nobody else's file is written to.
    const int fd = ::openat(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return write_error(Stage::Write, errno);
    int error = base::write_all(fd, bytes);
    // The mask applies when a file is created but not to fchmod, so the old bits are restored
    // exactly.
    if (error == 0 && mode && ::fchmod(fd, *mode) != 0) error = errno;
    // The data must reach the disk before the rename, or a crash could leave the target name on
    // incomplete content.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    // Closes even after an earlier failure, but keeps the first error as the one reported.
    if (::close(fd) != 0 && error == 0) error = errno;
    // Both names are resolved in the open folder, so renaming or swapping that folder's path
    // meanwhile does not redirect the write.
    if (error == 0 && ::renameat(dir.get(), temporary.c_str(), dir.get(), name.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlinkat(dir.get(), temporary.c_str(), 0);
        return write_error(Stage::Write, error);
    }
    ::fsync(dir.get());
    return std::nullopt;
}

std::string error_text(int error) { return std::system_category().message(error); }

}  // namespace talvoy::project::paths
