/*
 * Sends one fixed-size slice of a finished video to a signed URL. The URL and the part number are
 * checked first, then the slice is read into memory in full, and only then does the request start.
 * During the transfer a callback looks for the job's cancel marker, and a cancelled upload takes
 * the job folder with it.
 */
#include "creative_video/part_upload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "asc/guards.h"
#include "creative_video/job_paths.h"
#include "creative_video/transfer.h"

namespace talvoy::creative_video {
namespace fs = std::filesystem;

Result<std::string> read_part(const fs::path& file, std::uint64_t start, std::uint64_t length,
                              std::string_view open_failed, std::string_view read_failed) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(std::string(open_failed));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return fail(std::string(read_failed));
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // Comparing first keeps the subtraction from wrapping when `start` lies past the end. For a
    // file of 18,011,783 bytes, part 3 starts at 16,777,216 and gets 1,234,567 bytes; part 4 gets
    // none.
    std::string bytes(start < size ? std::min(length, size - start) : 0, '\0');
    std::size_t filled = 0;
    // One pread may return less than was asked for, so reading goes on from the offset reached.
    while (filled < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(start + filled));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return fail(std::string(read_failed));
        }
        if (n == 0) break;  // the file shrank meanwhile
        filled += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Cuts off the zero bytes that were never filled if the file ended early.
    bytes.resize(filled);
    return bytes;
}

Result<void> upload_result_part(const http::Client& client, const fs::path& base, std::string_view id,
                                std::uint64_t number, const std::string& url) {
    TALVOY_CHECK(asc::safe_https_url(url));
    // Must come before the offset is computed: with number 0, the unsigned `number - 1` would wrap
    // around.
    if (number < 1 || number > kMaxResultParts) return fail("Invalid upload part");
    TALVOY_TRY(const fs::path result, result_path(base, id));
    TALVOY_TRY(std::string bytes, read_part(result, (number - 1) * kResultPartBytes, kResultPartBytes,
                                            "Video result is unavailable", "Cannot read video"));
    if (bytes.empty()) return fail("Invalid upload part");
    TALVOY_TRY(const fs::path job, folder(base, id));
    const fs::path marker = job / "cancel";

    bool cancelled = false;
    // The overload with an error code does not throw; a failed lookup counts as no marker.
    const auto sent = put_part(client, url, std::move(bytes), [&marker] {
        std::error_code ignored;
        return fs::exists(marker, ignored);
    }, {"Video upload interrupted", "Video upload failed"}, cancelled);
    if (cancelled) {
        std::error_code ignored;
        fs::remove_all(job, ignored);
        return fail("Export cancelled");
    }
    return sent;
}

}  // namespace talvoy::creative_video
