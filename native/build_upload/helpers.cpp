/*
 * Supplies the file reading, hashing and checks that the upload code builds on. BackgroundMd5
 * passes pieces through a short queue to one worker: add() fills it, the worker hashes in order,
 * and finish_hex() closes it and waits for the digest. The remaining functions turn failures of
 * the file system, the client or the job store into short messages that callers pass on.
 */
#include "build_upload/helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "base/blocking.h"
#include "base/executor.h"
#include "base/hash.h"
#include "jobs/native_jobs.h"

namespace talvoy::build_upload {
namespace {

constexpr std::string_view kUnreadable = "Could not read the build file";

}  // namespace

// Owned jointly by the BackgroundMd5 object and its worker; `mutex` guards all the changing
// fields. One condition variable serves the worker waiting for pieces, add() waiting for room and
// finish_hex() waiting for the digest, so wake-ups use notify_all: notify_one could wake the wrong
// waiter.
struct BackgroundMd5::State {
    static constexpr std::size_t kMostWaiting = 4;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<const std::string>> waiting;
    bool closed = false;
    bool done = false;
    std::string digest;
};

BackgroundMd5::BackgroundMd5() : state_(std::make_shared<State>()) {
    base::Executor::shared().spawn_blocking([state = state_] {
        base::Md5 md5;
        std::unique_lock lock(state->mutex);
        for (;;) {
            state->changed.wait(lock, [&] { return state->closed || !state->waiting.empty(); });
            // Closing does not discard queued pieces. The wait ends with an empty queue only once
            // `closed` is set, so the loop stops after the last piece.
            if (state->waiting.empty()) break;
            const auto piece = std::move(state->waiting.front());
            state->waiting.pop_front();
            // Hashing runs without the lock, so add() can queue more pieces meanwhile.
            lock.unlock();
            state->changed.notify_all();
            md5.update(*piece);
            lock.lock();
        }
        state->digest = md5.finish_hex();
        state->done = true;
        state->changed.notify_all();
    });
}

BackgroundMd5::~BackgroundMd5() {
    // Without this the worker would wait for `closed` forever and keep its pool thread.
    if (!finished_) (void)finish_hex();
}

void BackgroundMd5::add(std::shared_ptr<const std::string> piece) {
    std::unique_lock lock(state_->mutex);
    // With four pieces waiting, a fifth add() blocks until the worker takes one, which bounds the
    // memory held when sending outruns hashing.
    if (state_->waiting.size() >= State::kMostWaiting) {
        lock.unlock();
        base::BlockingScope waiting;
        lock.lock();
        // The queue may have changed while the lock was released, so the limit is tested again
        // under the lock.
        state_->changed.wait(lock, [&] { return state_->waiting.size() < State::kMostWaiting; });
    }
    state_->waiting.push_back(std::move(piece));
    lock.unlock();
    state_->changed.notify_all();
}

std::string BackgroundMd5::finish_hex() {
    finished_ = true;
    std::unique_lock lock(state_->mutex);
    state_->closed = true;
    state_->changed.notify_all();
    lock.unlock();
    base::BlockingScope waiting;
    lock.lock();
    state_->changed.wait(lock, [&] { return state_->done; });
    return state_->digest;
}

Result<std::string> file_sha256(const std::filesystem::path& path) {
    auto digest = base::file_sha256(path);
    if (!digest) return fail("Could not read approved build");
    return digest;
}

Result<std::string> file_md5(const std::filesystem::path& path) {
    auto digest = base::file_md5(path);
    if (!digest) return fail(std::string(kUnreadable));
    return digest;
}

Result<std::string> read_range(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t length) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(std::string(kUnreadable));
    struct stat info {};
    // An offset equal to the size is accepted, and with length 0 gives an empty string.
    if (::fstat(fd, &info) != 0 || offset > static_cast<std::uint64_t>(info.st_size)) {
        ::close(fd);
        return fail(std::string(kUnreadable));
    }
    std::string bytes(static_cast<std::size_t>(length), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // Of a 10-byte file, offset 8 and length 4 read 2 bytes and then 0, so `done` stays at 2
        // and the call fails instead of returning a short piece.
        if (n <= 0) break;  // an error, or the end before `length` bytes
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done < bytes.size()) return fail(std::string(kUnreadable));
    return bytes;
}

Result<std::shared_ptr<const http::Client>> upload_client(const http::Network& network) {
    http::Settings settings;
    settings.total_timeout = kPartTimeout;
    settings.max_body_bytes = kMaxPartAnswerBytes;
    settings.network = network;
    settings.only_given_headers = true;
    try {
        return std::shared_ptr<const http::Client>(std::make_shared<http::Client>(std::move(settings)));
    } catch (const std::exception&) {
        return fail("Could not start the upload");
    }
}

Result<void> stop_if_cancelled(const std::filesystem::path& jobs_db, const std::string& job_id) {
    if (jobs::is_cancelled(jobs_db, job_id)) return fail("Cancelled");
    return {};
}

Result<void> check_identity(const build_files::LocalBuild& build, const std::optional<std::string>& expected) {
    const auto& actual = build.info.app_id;
    if (actual && expected && *actual != *expected) return fail("This build is for " + *actual + ", not " + *expected);
    return {};
}

Result<void> check_digest(const std::filesystem::path& path, const std::optional<std::string>& expected) {
    // Without an expected digest the file is not read at all, which spares hashing a large build.
    if (!expected) return {};
    TALVOY_TRY(const auto digest, file_sha256(path));
    if (digest != *expected) return fail("BUILD_CHANGED:Prepare the upload again");
    return {};
}

}  // namespace talvoy::build_upload
