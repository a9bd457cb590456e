/*
 * Creates a nameless file and writes to it at an offset the object tracks itself, so the
 * descriptor's own position plays no part.
 */
#include "plugins/download_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace talvoy::plugins {

Result<DownloadFile> DownloadFile::create(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a named one, removed at once.
        std::string pattern = (folder / ".talvoy-update-XXXXXX").string();
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        // The open descriptor keeps the data reachable without a name, and closing it frees the
        // space.
        if (fd >= 0) ::unlink(pattern.c_str());
    }
    if (fd < 0) return fail(std::strerror(errno));
    return DownloadFile(fd);
}

// The -1 keeps the moved-from object from closing a descriptor it no longer owns.
DownloadFile::DownloadFile(DownloadFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }

DownloadFile::~DownloadFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool DownloadFile::append(std::string_view bytes) {
    while (!bytes.empty()) {
        // A write may be partial: if 60 of 100 bytes go out, size_ grows by 60 and the loop
        // retries the other 40.
        const ssize_t written = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(size_));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        size_ += static_cast<std::uint64_t>(written);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool DownloadFile::truncate(std::uint64_t size) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return false;
    // Without this the next append would start at the old end and leave a gap of zeros.
    size_ = size;
    return true;
}

}  // namespace talvoy::plugins
