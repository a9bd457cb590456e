/*
 * Manages what a render leaves behind: it moves the finished video from the job folder to the
 * results, copies it to a folder under a chosen name, and removes it again. It also sets and
 * clears the cancel marker, an empty file whose mere presence is the signal. Expected failures
 * come back as messages, and the file calls use error codes instead of exceptions.
 */
#include "creative_video/results.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "base/files.h"
#include "base/hash.h"
#include "creative_video/job_paths.h"
#include "system/export_files.h"

namespace talvoy::creative_video {
namespace fs = std::filesystem;

RenderFiles::~RenderFiles() {
    std::error_code ignored;
    // The error code overload matters here, as an exception leaving a destructor would end the
    // program.
    fs::remove_all(folder_, ignored);
}

Result<json::Json> keep_result(const fs::path& job_folder, const fs::path& base, std::string_view id,
                               int wait_status, bool create_results) {
    // A child ended by a signal has no exit status, so WIFEXITED is asked first. For a failed
    // render the whole log becomes the error message.
    if (!WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != 0) {
        auto log = base::read_file(job_folder / "error.log");
        if (!log) return fail("Video export failed");
        return fail(*log);
    }
    const fs::path output = job_folder / "creative.mp4";
    std::error_code error;
    const std::uintmax_t size = fs::file_size(output, error);
    if (error) return fail("Cannot read exported video");
    if (size > kMaxResultBytes) return fail("Export exceeds 500 MB");
    // Size and checksum are taken while the video is still in the job folder, so a failure up to
    // here leaves the result path untouched.
    TALVOY_TRY(std::string checksum, base::file_sha256(output));
    TALVOY_TRY(const fs::path result, result_path(base, id));
    if (create_results) {
        fs::create_directories(result.parent_path(), error);
        if (error) return fail("Cannot create export folder");
    }
    // Replaces an earlier result of the same id in one step. rename does not work across file
    // systems, so both paths must be on the same one.
    if (::rename(output.c_str(), result.c_str()) != 0) return fail("Cannot keep exported video");
    json::Json record = json::Json::object();
    record["id"] = std::string(id);
    record["size"] = static_cast<std::uint64_t>(size);
    record["checksum"] = std::move(checksum);
    record["mimeType"] = "video/mp4";
    return record;
}

Result<void> write_cancel_marker(const fs::path& base, std::string_view id) {
    TALVOY_TRY(const fs::path job, folder(base, id));
    std::error_code error;
    // The marker may be written before the job has a folder, so a cancel that comes early is not
    // lost.
    fs::create_directories(job, error);
    if (error) return fail("Cannot cancel video");
    const int fd = ::open((job / "cancel").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return fail("Cannot cancel video");
    ::close(fd);
    return {};
}

Result<void> prepare(const fs::path& base, std::string_view id) {
    TALVOY_TRY(const fs::path job, folder(base, id));
    // A marker left from an earlier cancel would stop the new job; having none is the normal case
    // and no error.
    if (::unlink((job / "cancel").c_str()) != 0 && errno != ENOENT) return fail("Cannot prepare video job");
    return {};
}

Result<void> release(const fs::path& base, std::string_view id) {
    TALVOY_TRY(const fs::path result, result_path(base, id));
    // A result that is already gone counts as removed, so a repeated call succeeds.
    if (::unlink(result.c_str()) != 0 && errno != ENOENT) return fail("Cannot remove temporary video");
    return {};
}

bool valid_export_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The explicit length 3 keeps the leading NUL in the set. Without it the view would end at
    // that NUL, be empty, and let every character through.
    return name.find_first_of(std::string_view("\0/\\", 3)) == std::string_view::npos;
}

namespace {

Failure cannot_save(int error_number) {
    return fail("Cannot save video: " + std::generic_category().message(error_number));
}

// Copies everything from `from` to `to`; answers 0 or the error number.
int copy_bytes(int from, int to) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        if (const int failed = base::write_all(to, std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
            return failed;
        }
    }
}

}  // namespace

Result<fs::path> save_copy(const fs::path& result, const fs::path& folder, std::string_view name) {
    fs::path target = folder / std::string(name);
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is missing also counts as a
    // name in use.
    if (fs::exists(fs::symlink_status(target, error))) {
        if (auto free = system::free_path(target)) target = *free;
    }
    const int source = ::open(result.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) return cannot_save(errno);
    // O_EXCL refuses a file that appeared since the check above, so nothing existing is
    // overwritten. If no free name was found, the open fails here too.
    const int copy = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (copy < 0) {
        // Saved first because close may change errno.
        const int failed = errno;
        ::close(source);
        return cannot_save(failed);
    }
    int failed = copy_bytes(source, copy);
    ::close(source);
    // Some write errors are reported only on closing; an earlier copy error takes precedence.
    if (::close(copy) != 0 && failed == 0) failed = errno;
    // The target was created by this call, so removing the partial copy cannot delete another file
    // that was there before.
    if (failed != 0) {
        ::unlink(target.c_str());
        return cannot_save(failed);
    }
    return target;
}

}  // namespace talvoy::creative_video
