/*
 * Downloads a creative into a part file and turns it into the staged copy once its checksum fits,
 * and reads byte ranges back for the upload. stage_creative passes the body piece by piece through
 * a PartWriter, which counts, hashes and writes it. The staged name comes into being through the
 * final rename alone, so its presence means that the content was checked.
 */
#include "asc_creatives/staging.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include "asc/guards.h"
#include "asc_creatives/upload.h"
#include "base/files.h"
#include "base/hash.h"

namespace talvoy::asc_creatives {
namespace fs = std::filesystem;

namespace {

// Takes the body into the open part file, hashing it and watching the size cap.
struct PartWriter {
    // The client learns from take just that the transfer should end, so the reason is kept here;
    // stage_creative looks at too_large and stopped before it looks at the transport error.
    int fd;
    std::uint64_t max_bytes;
    std::uint64_t total = 0;
    base::Sha256 hash;
    std::optional<std::string> stopped;  // why the writer ended the transfer
    bool too_large = false;

    bool take(std::string_view piece) {
        total += piece.size();
        // Counted before the write, so the file does not grow past max_bytes; a body of exactly
        // max_bytes passes.
        if (total > max_bytes) {
            too_large = true;
            return stop("Creative exceeds 500 MB");
        }
        hash.update(piece);
        if (base::write_all(fd, piece) != 0) return stop("Not enough space to stage creative");
        return true;
    }
    bool stop(std::string why) {
        stopped = std::move(why);
        return false;
    }
};

void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

}  // namespace

StagingFiles staging_files(const fs::path& folder, std::string_view key) {
    const std::string name(key);
    return StagingFiles{folder / (name + ".part"), folder / (name + ".media"), folder / (name + ".json")};
}

Result<void> stage_creative(const http::Client& client, const std::string& url, const StagingFiles& files,
                            std::string_view checksum, std::uint64_t max_bytes) {
    // O_TRUNC discards what an earlier attempt left behind, and O_NOFOLLOW refuses a symbolic link
    // in place of the part file.
    const int fd = ::open(files.part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return fail("Cannot stage creative");
    PartWriter writer{fd, max_bytes, 0, base::Sha256(), std::nullopt, false};
    http::Watch watch;
    watch.body_sink = [&writer](std::string_view piece) { return writer.take(piece); };
    const auto outcome = client.send(http::Request{"GET", url, {}, {}}, watch);
    // Closed before the checks, so that no return below leaks the descriptor. The result is kept
    // because close can report a write error that came late.
    const bool closed = ::close(fd) == 0;

    const auto too_large = [&]() -> Result<void> {
        remove_quietly(files.part);
        return fail("Creative exceeds 500 MB");
    };
    if (writer.too_large) return too_large();
    if (writer.stopped) return fail(*writer.stopped);
    if (!outcome.ok()) {
        switch (outcome.error().kind) {
            case http::TransportError::Kind::body_too_large: return too_large();
            case http::TransportError::Kind::body_unreadable: return fail("Creative download interrupted");
            default: return fail("Cannot download creative");
        }
    }
    if (outcome.response().status >= 400) return fail("Creative download failed");
    // Checks the URL the response names, not the one that was asked for.
    TALVOY_CHECK(asc::safe_https_url(outcome.response().url));
    if (!closed) return fail("Not enough space to stage creative");
    // A copy with the wrong content is deleted, whereas after an interrupted download the part
    // file stays until the next attempt truncates it.
    if (writer.hash.finish_hex() != checksum) {
        remove_quietly(files.part);
        return fail("Creative checksum changed. Export it again.");
    }
    std::error_code error;
    fs::rename(files.part, files.staged, error);
    if (error) return fail("Cannot finish staging creative");
    return {};
}

// Moves the file offset of fd, so calls on the same descriptor must not overlap.
Result<std::string> read_part(int fd, std::uint64_t offset, std::uint64_t length) {
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) return fail("Cannot seek creative");
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < length) {
        // read may give fewer bytes than asked, hence the loop. A signal leads to another try; 0
        // means the file ended before length bytes were there, which is a failure.
        const ssize_t got = ::read(fd, bytes.data() + done, length - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return fail("Cannot read creative");
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

}  // namespace talvoy::asc_creatives
