/*
 * Feeds video frames to a child renderer process and collects its result. An export is launched by
 * start, receives frames through push, and leaves the table through finish, which waits for the
 * renderer, or cancel, which kills it. The table of streams is shared between these calls; its
 * lock covers lookups and handovers, while pipe writes and process waits happen outside it.
 * Meanwhile a reader thread for each renderer turns its output lines into progress events.
 */
#include "creative_video/exports.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/files.h"
#include "creative_video/job_paths.h"
#include "creative_video/renderer_process.h"
#include "creative_video/results.h"
#include "creative_video/sweep.h"

namespace talvoy::creative_video {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStateUnavailable = "Video state unavailable";
constexpr auto kIdleLimit = std::chrono::seconds(60);
// The length prefix has four bytes, so a frame must stay below this size; 4294967295 bytes is the
// largest that fits.
constexpr std::uint64_t kMaxFrameBytes = std::uint64_t{1} << 32;

// Resetting to -1 makes a second call harmless; closing the same number twice could hit a
// descriptor opened in between.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

// One launched renderer with its pipe and reader thread. Dropping the last shared pointer kills
// the renderer, and a push in progress holds its own pointer, so the stream outlives its removal
// from the table.
struct Stream {
    Stream(fs::path folder, RendererProcess child) : folder(std::move(folder)), child(std::move(child)) {}
    ~Stream() { stop(); }

    // Kills the renderer and waits for it and its progress reader.
    void stop() {
        // The reader runs until the renderer's output ends, so the kill has to come before the
        // join. The destructor calls this again after finish or cancel, so each step must bear
        // repetition.
        close_fd(input);
        child.kill();
        (void)child.wait();
        if (reader.joinable()) reader.join();
    }

    const fs::path folder;
    RendererProcess child;
    int input = -1;  // absent (-1) while a frame is written, or once closed
    std::thread reader;
    // Once the stream is in the table, this is read and written under the table's lock.
    base::SteadyTime last_active;
};

// Runs on the stream's reader thread, so emit is called from there, and closes fd itself at the
// end. Lines that are not JSON are skipped; JSON without a "progress" member is reported with
// null.
void read_progress(int fd, const std::string& id, const Exports::Emit& emit) {
    std::array<char, 8192> buffer;
    std::string pending;
    const auto line_done = [&](std::string_view line) {
        auto value = json::parse(line);
        if (!value) return;
        json::Json payload = json::Json::object();
        payload["id"] = id;
        payload["progress"] = nullptr;
        if (value->is_object()) {
            if (const auto progress = value->find("progress"); progress != value->end()) payload["progress"] = *progress;
        }
        emit(payload);
    };
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buffer.data(), static_cast<std::size_t>(n));
        std::size_t start = 0;
        // A read may end inside a line: after {"progress":1}, a newline and {"pro, the first line
        // is emitted and {"pro waits for the next read.
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
            line_done(std::string_view(pending).substr(start, end - start));
        }
        pending.erase(0, start);
    }
    if (!pending.empty()) line_done(pending);
    ::close(fd);
}

Exports::Exports(fs::path base, base::Clock& clock, Emit emit, FindRenderer find_renderer)
    : base_(std::move(base)),
      clock_(clock),
      emit_(std::move(emit)),
      find_renderer_(find_renderer ? std::move(find_renderer) : FindRenderer(&renderer)) {}

Exports::~Exports() = default;

Result<void> Exports::start(std::string_view id, json::Json input, const Download& download) {
    std::vector<std::shared_ptr<Stream>> idle;
    TALVOY_CHECK(streams_.with(std::string(kStateUnavailable), [&](Table& table) -> Result<void> {
        const auto now = clock_.steady();
        for (auto it = table.begin(); it != table.end();) {
            // Exactly 60 seconds without a frame still counts as active; only a longer pause gives
            // up the place.
            if (now - it->second->last_active > kIdleLimit) {
                idle.push_back(std::move(it->second));
                it = table.erase(it);
            } else {
                ++it;
            }
        }
        if (!table.empty()) return fail("Another video is exporting. Try again when it is done");
        return {};
    }));
    // This must precede the creation of the new job folder: if the idle export had the same id,
    // removing its folder later would delete the new files.
    for (auto& stream : idle) {
        stream->stop();
        std::error_code ignored;
        fs::remove_all(stream->folder, ignored);
    }
    idle.clear();

    TALVOY_TRY(const fs::path job, folder(base_, id));
    wait_for_sweep();
    std::error_code error;
    fs::create_directories(job, error);
    if (error) return fail("Cannot create video job");
    TALVOY_TRY(const json::Json film, stream_film(std::move(input), job, download));
    TALVOY_TRY(const fs::path film_path, write_film(film, job));

    auto stream = launch(id, job, film_path);
    if (!stream) return stream.failure();
    std::shared_ptr<Stream> replaced;  // ended after the lock is given back
    return streams_.with(std::string(kStateUnavailable), [&](Table& table) -> Result<void> {
        // A new id gets a null entry here, so there is usually nothing to replace. The lock was
        // released since the first check, so another start with this id may have added a stream.
        auto& entry = table[std::string(id)];
        replaced = std::exchange(entry, std::move(*stream));
        return {};
    });
}

Result<std::shared_ptr<Stream>> Exports::launch(std::string_view id, const fs::path& job, const fs::path& film) {
    const fs::path log = job / "error.log";
    // Empties the log of an earlier run, and O_NOFOLLOW refuses a symbolic link in its place, so
    // no file elsewhere is truncated.
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return fail("Cannot create render log");
    ::close(fd);
    TALVOY_TRY(const fs::path program, find_renderer_());
    TALVOY_TRY(RendererProcess child, RendererProcess::start(program, {film.string()}, log));

    // From here the stream owns the child, so an early return kills the renderer and waits for it.
    auto stream = std::make_shared<Stream>(job, std::move(child));
    stream->input = stream->child.take_input();
    try {
        stream->reader = std::thread(read_progress, stream->child.take_output(), std::string(id), emit_);
    } catch (const std::system_error&) {
        return fail("Cannot start video renderer");
    }
    stream->last_active = clock_.steady();
    return stream;
}

Result<void> Exports::push(std::string_view id, std::string_view frame) {
    std::shared_ptr<Stream> stream;
    int input = -1;
    TALVOY_CHECK(streams_.with(std::string(kStateUnavailable), [&](Table& table) -> Result<void> {
        const auto it = table.find(id);
        if (it == table.end()) return fail("This export is not running");
        if (it->second->input < 0) return fail("This export is busy");
        stream = it->second;
        // Taking the descriptor out marks the stream busy, which keeps two frames from mixing in
        // the pipe and lets the write block without holding the lock.
        input = std::exchange(stream->input, -1);
        return {};
    }));
    if (frame.size() >= kMaxFrameBytes) {
        close_fd(input);
        return fail("Video frame is too large");
    }

    const auto length = static_cast<std::uint32_t>(frame.size());
    // The length goes first, highest byte first: 70000 bytes gives 00 01 11 70.
    const char header[4] = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                            static_cast<char>(length >> 8), static_cast<char>(length)};
    bool written = base::write_all(input, std::string_view(header, 4)) == 0 && base::write_all(input, frame) == 0;

    auto handed_back = streams_.with(std::string(kStateUnavailable), [&](Table& table) -> Result<void> {
        const auto it = table.find(id);
        // The pointers are compared because the same id may by now belong to a newer stream, which
        // must not receive this descriptor.
        if (it != table.end() && it->second == stream) {
            stream->input = std::exchange(input, -1);
            stream->last_active = clock_.steady();
        }
        return {};
    });
    close_fd(input);  // still ours when the stream was finished or cancelled meanwhile
    // Checked only after the close, so the descriptor is released even when the table could not be
    // reached.
    TALVOY_CHECK(handed_back);
    if (!written) return fail("The video encoder stopped");
    return {};
}

Result<json::Json> Exports::finish(std::string_view id) {
    std::shared_ptr<Stream> stream;
    TALVOY_CHECK(streams_.with(std::string(kStateUnavailable), [&](Table& table) -> Result<void> {
        const auto it = table.find(id);
        if (it == table.end()) return fail("This export is not running");
        stream = std::move(it->second);
        table.erase(it);
        return {};
    }));
    RenderFiles files(stream->folder);
    // End of input tells the renderer that no more frames come. If a push is still writing, this
    // is already -1, and that push closes the descriptor when it finds the entry gone.
    close_fd(stream->input);
    auto status = stream->child.wait();
    // Joining before the status is checked means the last progress is emitted before finish
    // returns, on failure too.
    if (stream->reader.joinable()) stream->reader.join();
    if (!status) return status.failure();
    return keep_result(stream->folder, base_, id, *status, /*create_results=*/true);
}

Result<void> Exports::cancel(std::string_view id) {
    std::shared_ptr<Stream> stream;
    (void)streams_.with(std::string(kStateUnavailable), [&](Table& table) -> Result<void> {
        if (const auto it = table.find(id); it != table.end()) {
            stream = std::move(it->second);
            table.erase(it);
        }
        return {};
    });
    if (stream) {
        // The renderer must have ended before its folder is removed, or it could still write
        // there.
        stream->stop();
        std::error_code ignored;
        fs::remove_all(stream->folder, ignored);
        stream.reset();
    }
    // An id with no running export also gets here, so its cancel marker is written as well.
    TALVOY_CHECK(folder(base_, id));
    wait_for_sweep();
    return write_cancel_marker(base_, id);
}

}  // namespace talvoy::creative_video
