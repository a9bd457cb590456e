/*
 * Serves remote sources from a folder of downloaded files, fetching a URL only when its entry is
 * absent. A body is streamed into a uniquely named part file and renamed to its final name once
 * complete, so a file under a hashed name is never half written by a download. The caller then
 * gets a copy of its own, and the folder is trimmed by age. PartWriter can end a transfer midway,
 * and its reason takes precedence over what the client reports.
 */
#include "creative_video/source_cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

#include "asc/guards.h"
#include "base/encoding.h"
#include "base/files.h"
#include "base/hash.h"

namespace talvoy::creative_video {
namespace fs = std::filesystem;

namespace {

// Receives the body into an open part file, watching the cancel marker and the size limit.
struct PartWriter {
    int fd;
    const fs::path& cancel_marker;
    std::uint64_t total = 0;
    std::optional<std::string> stopped;  // why the writer ended the transfer

    bool take(std::string_view piece) {
        std::error_code ignored;
        if (fs::exists(cancel_marker, ignored)) return stop("Export cancelled");
        // The piece is counted before it is written, so the part file never grows past the limit.
        // With 524,287,990 bytes taken, a piece of 10 is written and a piece of 11 ends the
        // transfer.
        total += piece.size();
        if (total > kMaxSourceBytes) return stop("Video source exceeds 500 MB");
        if (base::write_all(fd, piece) != 0) return stop("Not enough disk space");
        return true;
    }
    // Always answers false, so that take can record the reason and refuse the piece in one
    // statement.
    bool stop(std::string why) {
        stopped = std::move(why);
        return false;
    }
};

Result<void> download(const http::Client& client, const std::string& url, const fs::path& cache,
                      const fs::path& entry, const fs::path& cancel_marker) {
    TALVOY_CHECK(asc::safe_https_url(url));
    // The random name keeps two downloads of one URL from writing into the same file. Placing it
    // in the cache folder lets the final rename stay within one folder.
    const fs::path part = cache / (base::uuid_v4() + ".part");
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return fail("Cannot stage video source");
    PartWriter writer{fd, cancel_marker, 0, std::nullopt};
    http::Watch watch;
    watch.body_sink = [&writer](std::string_view piece) { return writer.take(piece); };
    const auto outcome = client.send(http::Request{"GET", url, {}, {}}, watch);
    // Closed before any result is looked at, so every path below releases the descriptor. The
    // outcome is kept because a write error may show up only at close.
    const bool closed = ::close(fd) == 0;
    const auto failure = [&](std::string message) -> Result<void> {
        std::error_code ignored;
        fs::remove(part, ignored);
        return fail(std::move(message));
    };
    // This comes before the client's outcome, which would otherwise hide a cancel or a full disk
    // behind a general transfer error.
    if (writer.stopped) return failure(*writer.stopped);
    if (!outcome.ok()) {
        switch (outcome.error().kind) {
            case http::TransportError::Kind::body_too_large: return failure("Video source exceeds 500 MB");
            case http::TransportError::Kind::body_unreadable: return failure("Video source download interrupted");
            default: return failure("Cannot load video source");
        }
    }
    // Only a 2xx body is the source: an error page or a redirect that is not followed stores nothing.
    if (outcome.response().status < 200 || outcome.response().status > 299) {
        return failure("Video source is unavailable");
    }
    if (!closed) return failure("Not enough disk space");
    // rename replaces an existing entry in one step, so if two downloads of a URL finish together,
    // the later one wins and readers see a whole file.
    if (::rename(part.c_str(), entry.c_str()) != 0) return failure("Cannot cache media");
    return {};
}

}  // namespace

Result<void> cached_download(const http::Client& client, const std::string& url, const fs::path& base,
                             const fs::path& target, const fs::path& cancel_marker) {
    TALVOY_CHECK(asc::safe_https_url(url));
    const fs::path cache = base / kSourceCacheFolder;
    std::error_code error;
    fs::create_directories(cache, error);
    if (error) return fail("Cannot cache media");
    const fs::path entry = cache / base::sha256_hex(url);
    // Presence alone decides. Nothing checks whether the content behind the URL has changed, so an
    // entry is used until it is trimmed away.
    if (!fs::exists(fs::symlink_status(entry, error))) TALVOY_CHECK(download(client, url, cache, entry, cancel_marker));
    // The target is a copy, so trimming the entry later does not take the file from the job.
    fs::copy_file(entry, target, fs::copy_options::overwrite_existing, error);
    if (error) return fail("Not enough disk space");
    return trim_cache(cache);
}

Result<void> trim_cache(const fs::path& cache, std::uint64_t limit) {
    struct Entry {
        fs::path path;
        std::uint64_t size;
        std::optional<fs::file_time_type> modified;
    };
    std::error_code error;
    fs::directory_iterator it(cache, error);
    if (error) return fail("Cannot read media cache");
    std::vector<Entry> entries;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        std::error_code entry_error;
        const auto size = it->file_size(entry_error);
        if (entry_error) continue;
        const auto modified = it->last_write_time(entry_error);
        entries.push_back({it->path(), size, entry_error ? std::nullopt : std::optional(modified)});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Entries without a readable time sort first and count as equal among themselves, which
        // keeps this a valid strict ordering for the sort.
        if (!a.modified || !b.modified) return !a.modified && b.modified;
        return *a.modified < *b.modified;
    });
    std::uint64_t total = 0;
    for (const auto& entry : entries) total += entry.size;
    for (const auto& entry : entries) {
        if (total <= limit) break;
        // Only a removal that worked lowers the total; when one fails, the loop makes up for it
        // with the next oldest entry.
        if (fs::remove(entry.path, error)) total -= entry.size;
    }
    return {};
}

}  // namespace talvoy::creative_video
