/*
 * Drives frame streams from start through push to finish or cancel and checks the error texts, the
 * files left behind and the progress sent. Tests that need a finished film run the real renderer;
 * those about refusal, cancelling and idle time use a script that never reads, which keeps a
 * stream running as long as needed. Time moves by a fake clock, so the idle limit is tested to the
 * second. The last test feeds read_progress straight from a pipe, without a stream.
 */
#include "creative_video/exports.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "base/testing.h"
#include "creative_video/job_paths.h"
#include "creative_video/sweep.h"
#include "creative_video/test_support.h"

namespace talvoy::creative_video {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kId = "67e55044-10b1-426f-9247-bb680e5fe0c8";
constexpr const char* kOther = "0d6f7a7e-5c4b-4a39-8f2e-1b3c5d7e9f00";

// Waits in real time (up to a generous deadline) until `done` holds.
using base::testing::eventually;

// Each test makes its Exports as a local, which is therefore destroyed before the clock, mutex and
// event list it refers to. `base` is built from `dir`, so `dir` has to be declared first.
class ExportsTest : public ::testing::Test {
protected:
    // Exports cannot be copied; the returned expression builds the caller's object in place.
    // Events are added under the mutex because progress may be sent from another thread than the
    // test's.
    Exports make(Exports::FindRenderer find = {}) {
        return Exports(base, clock, [this](const json::Json& payload) {
            std::lock_guard lock(mutex);
            events.push_back(json::compact(payload));
        }, std::move(find));
    }
    // A renderer that never reads its input, so a large frame blocks its writer.
    Exports::FindRenderer stalled_renderer() {
        // With exec the shell becomes the sleep itself, so ending the process leaves no sleeping
        // child behind.
        const fs::path path = testing::script(dir / "stalled", "exec sleep 600");
        return [path]() -> Result<fs::path> { return path; };
    }
    // Card films need no source, so a test that reaches this download sees its text as the error.
    static Download no_downloads() {
        return [](const std::string&, const fs::path&, const fs::path&) -> Result<void> {
            return fail("no downloads here");
        };
    }
    static json::Json input(double seconds = 1) { return json::parse(testing::card_input(seconds)).value(); }
    std::vector<std::string> taken_events() {
        std::lock_guard lock(mutex);
        return events;
    }

    base::testing::TempFolder dir{"talvoy-exports"};
    fs::path base = dir.path() / "asc-recovery";
    base::FakeClock clock;
    std::mutex mutex;
    std::vector<std::string> events;
};

// One second of film takes 30 frames. The events are read right after finish without waiting,
// which holds finish to having sent the last progress before it returns. The second finish shows
// that the stream has left the table.
TEST_F(ExportsTest, StreamsFramesIntoTheRendererAndKeepsItsFilm) {
    const auto frames = testing::jpeg_frames(dir / "frames", 30);
    auto exports = make();
    ASSERT_TRUE(exports.start(kId, input(1), no_downloads()).ok());
    for (const auto& frame : frames) ASSERT_TRUE(exports.push(kId, frame).ok());
    const auto record = exports.finish(kId);
    ASSERT_TRUE(record.ok()) << record.error();
    EXPECT_EQ((*record)["id"], kId);
    EXPECT_TRUE(fs::exists(result_path(base, kId).value()));
    EXPECT_FALSE(fs::exists(folder(base, kId).value()));
    const auto seen = taken_events();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), std::string(R"({"id":")") + kId + R"(","progress":1})");
    EXPECT_EQ(exports.finish(kId).error(), "This export is not running");
}

// The upper-case id is the same UUID, but streams are looked up by the text as written, so it
// finds none.
TEST_F(ExportsTest, TheHeaderIdMustMatchExactly) {
    auto exports = make(stalled_renderer());
    ASSERT_TRUE(exports.start(kId, input(), no_downloads()).ok());
    std::string upper = kId;
    // toupper is undefined for negative values, hence the step through unsigned char.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(exports.push(upper, "frame").error(), "This export is not running");
    EXPECT_EQ(exports.push(kOther, "frame").error(), "This export is not running");
    EXPECT_TRUE(exports.cancel(kId).ok());
}

TEST_F(ExportsTest, AnEmptyFrameEndsTheRendererWithItsOwnLine) {
    auto exports = make();
    ASSERT_TRUE(exports.start(kId, input(1), no_downloads()).ok());
    // The push succeeds because the record is merely written to the pipe; the renderer refuses it
    // later, when it reads it.
    ASSERT_TRUE(exports.push(kId, "").ok());
    // Once the renderer has gone, a frame finds no reader.
    EXPECT_TRUE(eventually([&] { return !exports.push(kId, std::string(70000, 'x')).ok(); }));
    EXPECT_EQ(exports.push(kId, "x").error(), "The video encoder stopped");
    // The error is the renderer's own text, its line end included, and a failed finish removes the
    // job folder too.
    EXPECT_EQ(exports.finish(kId).error(), "Invalid video frame\n");
    EXPECT_FALSE(fs::exists(folder(base, kId).value()));
    EXPECT_FALSE(fs::exists(result_path(base, kId).value()));
}

TEST_F(ExportsTest, OneFrameAtATimeAndCancelEndsAWriteInProgress) {
    auto exports = make(stalled_renderer());
    ASSERT_TRUE(exports.start(kId, input(), no_downloads()).ok());
    // 1 << 20 is 1048576 bytes, far more than a pipe holds by default, so this push needs a thread
    // of its own.
    auto blocked = std::async(std::launch::async, [&] { return exports.push(kId, std::string(1 << 20, 'x')); });
    // The large frame fills the pipe and keeps the input; a second frame meanwhile is refused.
    EXPECT_TRUE(eventually([&] {
        auto other = exports.push(kId, "");
        return !other.ok() && other.error() == "This export is busy";
    }));
    // Cancel has to work while the blocked push still has the input; if it waited for that push,
    // neither would come to an end until the script does.
    ASSERT_TRUE(exports.cancel(kId).ok());
    EXPECT_EQ(blocked.get().error(), "The video encoder stopped");
    const fs::path job = folder(base, kId).value();
    EXPECT_EQ(fs::directory_iterator(job)->path().filename(), "cancel");
    // The marker is the sole entry left, so the film description and the rest of the job's files
    // are gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(job), fs::directory_iterator()), 1);
    EXPECT_EQ(exports.push(kId, "x").error(), "This export is not running");
}

// The last push sets the start of the idle time. The clock then stands at 59, 60 and 61 s, and the
// stream gives way at 61 alone. The refused starts in between must not count as activity of the
// running stream.
TEST_F(ExportsTest, AStreamIdleForMoreThanAMinuteGivesWayToTheNext) {
    auto exports = make(stalled_renderer());
    ASSERT_TRUE(exports.start(kId, input(), no_downloads()).ok());
    ASSERT_TRUE(exports.push(kId, "frame").ok());
    clock.advance(59s);
    EXPECT_EQ(exports.start(kOther, input(), no_downloads()).error(),
              "Another video is exporting. Try again when it is done");
    clock.advance(1s);
    EXPECT_FALSE(exports.start(kOther, input(), no_downloads()).ok());  // exactly 60 s is not idle
    clock.advance(1s);
    ASSERT_TRUE(exports.start(kOther, input(), no_downloads()).ok());
    // A stream ended for being idle loses its folder, while a cancelled one keeps it for the
    // marker.
    EXPECT_FALSE(fs::exists(folder(base, kId).value()));
    EXPECT_EQ(exports.push(kId, "x").error(), "This export is not running");
    EXPECT_TRUE(exports.cancel(kOther).ok());
}

TEST_F(ExportsTest, FailedStartsNameTheirStep) {
    auto missing = make([]() -> Result<fs::path> { return fail("Cannot find video renderer"); });
    EXPECT_EQ(missing.start(kId, input(), no_downloads()).error(), "Cannot find video renderer");
    // The film is written before the renderer is looked up, and this failure leaves it in the
    // folder.
    EXPECT_TRUE(fs::exists(folder(base, kId).value() / "film.json"));
    EXPECT_EQ(missing.start("not-a-uuid", input(), no_downloads()).error(), "Invalid video job ID");

    auto broken = make([this]() -> Result<fs::path> { return dir / "no-such-program"; });
    // Finding a path is not enough: a program that does not exist fails at its start, with another
    // text.
    EXPECT_EQ(broken.start(kId, input(), no_downloads()).error(), "Cannot start video renderer");
    // Sources are fetched before the program is started, so the download's error comes first. That
    // the same id gets this far again shows that the failed start left no running stream.
    EXPECT_EQ(broken.start(kId, json::parse(R"({"scenes":[{"kind":"video","url":"https://x/a.mp4"}]})").value(),
                           no_downloads())
                  .error(),
              "no downloads here");
}

TEST_F(ExportsTest, JobFoldersWaitForTheStartUpSweep) {
    // Thousands of folders keep the sweep busy long enough for the cancel to arrive while it is
    // likely still running.
    for (int i = 0; i < 3000; ++i) {
        const fs::path leftover = base / "video-exports" / ("old-" + std::to_string(i));
        fs::create_directories(leftover);
        std::ofstream(leftover / "frame") << "x";
    }
    auto exports = make();
    ASSERT_TRUE(start_sweep(base).ok());
    // No stream of this id is running, yet cancel succeeds and leaves a marker, which the sweep
    // must not take away.
    ASSERT_TRUE(exports.cancel(kId).ok());
    wait_for_sweep();
    EXPECT_TRUE(fs::exists(folder(base, kId).value() / "cancel"));
    EXPECT_FALSE(fs::exists(base / "video-exports" / "old-0"));
}

// Five lines give four events: "starting" is not JSON and is skipped, the object without progress
// and the array give null, and the last line counts although it has no line end. The write end is
// closed before reading, or the reader would wait for more.
TEST(ProgressReader, SendsOneEventPerJsonLine) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string lines = "starting\n{\"progress\":0.425}\n{\"frames\":3}\n[1]\n{\"progress\":1}";
    ASSERT_EQ(::write(fds[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    ::close(fds[1]);
    std::vector<std::string> sent;
    read_progress(fds[0], kId, [&](const json::Json& payload) { sent.push_back(json::compact(payload)); });
    const std::string id = kId;
    EXPECT_EQ(sent, (std::vector<std::string>{
                        R"({"id":")" + id + R"(","progress":0.425})",
                        R"({"id":")" + id + R"(","progress":null})",
                        R"({"id":")" + id + R"(","progress":null})",
                        R"({"id":")" + id + R"(","progress":1})",
                    }));
}

}  // namespace
}  // namespace talvoy::creative_video
