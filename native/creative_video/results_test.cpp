/*
 * Runs the functions that keep, cancel, prepare, release and copy a video result against real
 * files in a temporary folder. The fixture lays out the same folders that keep_result works on: a
 * job folder under "video-exports" and the result path under "video-results". SetUp makes only the
 * job folder, so a test that places a result by hand first creates its parent. Expected errors are
 * compared as whole strings, so changing the wording of a message breaks these tests.
 */
#include "creative_video/results.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "base/hash.h"
#include "base/testing.h"
#include "creative_video/job_paths.h"
#include "creative_video/test_support.h"

namespace talvoy::creative_video {
namespace {
namespace fs = std::filesystem;

constexpr const char* kId = "67e55044-10b1-426f-9247-bb680e5fe0c8";
// These are raw wait statuses, not exit codes: the exit code sits in the second byte, so exit 1 is
// 1 << 8 = 256. A bare signal number such as SIGKILL, used below, is the status of a process
// killed by that signal.
constexpr int kExitedOk = 0;
constexpr int kExitedOne = 1 << 8;

class ResultsTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(job); }
    void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    // A file of `size` bytes that takes no room on disk.
    void sparse(const fs::path& path, std::uint64_t size) {
        // ftruncate sets the length without writing data, which keeps files of 500 MiB cheap. A
        // failed ASSERT here leaves only this helper, and the test goes on after the call.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        ::close(fd);
    }

    // The order matters: each path below is built from the member declared before it.
    base::testing::TempFolder dir{"talvoy-results"};
    fs::path base = dir.path();
    fs::path job = base / "video-exports" / kId;
    fs::path result = base / "video-results" / (std::string(kId) + ".mp4");
};

TEST_F(ResultsTest, KeepsTheOutputAsTheResultWithItsRecord) {
    write(job / "creative.mp4", "not really a film");
    const auto record = keep_result(job, base, kId, kExitedOk, true);
    ASSERT_TRUE(record.ok()) << record.error();
    // The record is compared as compact text, which also fixes the order of its keys. The size 17
    // is the byte count of "not really a film".
    EXPECT_EQ(json::compact(*record), std::string(R"({"id":")") + kId + R"(","size":17,"checksum":")" +
                                          base::sha256_hex("not really a film") + R"(","mimeType":"video/mp4"})");
    EXPECT_EQ(testing::read_text(result), "not really a film");
    EXPECT_FALSE(fs::exists(job / "creative.mp4"));
}

TEST_F(ResultsTest, AFailedRendererAnswersItsLogAndKeepsNothing) {
    write(job / "error.log", "Invalid video duration\n");
    write(job / "creative.mp4", "partial");
    // The log's trailing newline is expected too, since the text is passed on without trimming. An
    // exit code and a death by signal are treated alike, and the partial film in the job folder is
    // not kept in either case.
    EXPECT_EQ(keep_result(job, base, kId, kExitedOne, true).error(), "Invalid video duration\n");
    EXPECT_EQ(keep_result(job, base, kId, SIGKILL, true).error(), "Invalid video duration\n");
    fs::remove(job / "error.log");
    EXPECT_EQ(keep_result(job, base, kId, kExitedOne, true).error(), "Video export failed");
    EXPECT_FALSE(fs::exists(result));

    // With a good exit status but no film in the folder, the status alone does not make a result.
    fs::remove(job / "creative.mp4");
    EXPECT_EQ(keep_result(job, base, kId, kExitedOk, true).error(), "Cannot read exported video");
}

// The limit is inclusive: 524,288,001 bytes are refused and 524,288,000 are kept. The second call
// to sparse truncates or creates the file, so it works whether or not the refused one is still
// there.
TEST_F(ResultsTest, KeepsAtMostFiveHundredMebibytes) {
    sparse(job / "creative.mp4", kMaxResultBytes + 1);
    EXPECT_EQ(keep_result(job, base, kId, kExitedOk, true).error(), "Export exceeds 500 MB");
    EXPECT_FALSE(fs::exists(result));

    sparse(job / "creative.mp4", kMaxResultBytes);
    const auto record = keep_result(job, base, kId, kExitedOk, true);
    ASSERT_TRUE(record.ok()) << record.error();
    EXPECT_EQ((*record)["size"], kMaxResultBytes);
    EXPECT_EQ(fs::file_size(result), kMaxResultBytes);
}

TEST_F(ResultsTest, CancelPrepareAndReleaseTouchOnlyTheirFiles) {
    const std::string other = "11111111-2222-3333-4444-555555555555";
    ASSERT_TRUE(write_cancel_marker(base, other).ok());
    // SetUp never made this job's folder, so finding the marker in it shows that
    // write_cancel_marker creates the folder.
    EXPECT_EQ(fs::directory_iterator(base / "video-exports" / other)->path().filename(), "cancel");
    ASSERT_TRUE(prepare(base, other).ok());
    EXPECT_TRUE(fs::is_empty(base / "video-exports" / other));
    // A second prepare finds no marker and still succeeds, so callers need not know whether a
    // cancel came before.
    EXPECT_TRUE(prepare(base, other).ok());

    EXPECT_EQ(write_cancel_marker(base, "nope").error(), "Invalid video job ID");
    EXPECT_EQ(prepare(base, "nope").error(), "Invalid video job ID");
    EXPECT_EQ(release(base, "nope").error(), "Invalid video result");

    EXPECT_TRUE(release(base, kId).ok());  // never made
    fs::create_directories(result.parent_path());
    write(result, "film");
    EXPECT_TRUE(release(base, kId).ok());
    EXPECT_FALSE(fs::exists(result));
}

TEST_F(ResultsTest, SavedCopiesNeverReplaceAFile) {
    fs::create_directories(result.parent_path());
    write(result, "film");
    const fs::path exports = base / "exports";
    fs::create_directories(exports);

    EXPECT_EQ(save_copy(result, exports, "Promo.mp4").value(), exports / "Promo.mp4");
    EXPECT_EQ(save_copy(result, exports, "Promo.mp4").value(), exports / "Promo (2).mp4");
    EXPECT_EQ(testing::read_text(exports / "Promo (2).mp4"), "film");
    EXPECT_TRUE(fs::exists(result));

    // Numbers 1 (the plain name) and 2 are taken above, so filling 3 to 999 uses up the names
    // tried. The call must then fail instead of going on to 1000 or overwriting a file.
    for (int n = 3; n <= 999; ++n) write(exports / ("Promo (" + std::to_string(n) + ").mp4"), "mine");
    EXPECT_EQ(save_copy(result, exports, "Promo.mp4").error(), "Cannot save video: File exists");
    EXPECT_EQ(testing::read_text(exports / "Promo.mp4"), "film");

    // The link points to nothing, so a check that follows links would call the name free. It must
    // count as taken, and no file may appear at the link's target.
    fs::create_symlink(base / "elsewhere", exports / "Link.mp4");
    EXPECT_EQ(save_copy(result, exports, "Link.mp4").value(), exports / "Link (2).mp4");
    EXPECT_FALSE(fs::exists(base / "elsewhere"));
}

TEST(ExportName, RefusesNamesThatAreNoPlainFileName) {
    // The explicit length 3 keeps the NUL inside the string; without it the string would end at
    // "a", a valid name.
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "a/b", "a\\b", std::string("a\0b", 3)}) {
        EXPECT_FALSE(valid_export_name(name)) << name;
    }
    // Only one or two dots have a special meaning to the file system, so "..." is an ordinary
    // name.
    for (const char* name : {"Promo.mp4", "...", ".hidden", "Ünïcode clip"}) EXPECT_TRUE(valid_export_name(name)) << name;
}

}  // namespace
}  // namespace talvoy::creative_video
