/*
 * Builds a work folder with files of chosen ages, sweeps it on the calling thread and checks what
 * is left. The background thread and the waiting are not exercised here.
 */
#include "creative_video/sweep.h"

#include <fstream>

#include <gtest/gtest.h>

#include "base/testing.h"

namespace talvoy::creative_video {
namespace {
namespace fs = std::filesystem;

class SweepTest : public ::testing::Test {
protected:
    void touch(const fs::path& path, fs::file_time_type modified) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        // Set after the stream has closed, since writing the file would update its time.
        fs::last_write_time(path, modified);
    }
    base::testing::TempFolder folder{"talvoy-sweep"};
    fs::path dir = folder.path();
};

TEST_F(SweepTest, RemovesWorkFoldersAndOnlyResultsOlderThanAnHour) {
    // One `now` dates the files and is passed to the sweep, so the ages are exact however slowly
    // the test runs.
    const auto now = fs::file_time_type::clock::now();
    touch(dir / "video-exports" / "a" / "frame.png", now);
    touch(dir / "video-probe" / "p.mp4", now);
    touch(dir / "video-results" / "old.mp4", now - std::chrono::seconds(3601));
    // 3600.999 s is cut to 3600 whole seconds, which is not more than the lifetime, so the file
    // stays; "old.mp4" at 3601 s goes.
    touch(dir / "video-results" / "edge.mp4", now - std::chrono::milliseconds(3600'999));
    touch(dir / "video-results" / "new.mp4", now - std::chrono::seconds(10));
    // Far older than the limit but outside the swept folders, so age alone must not remove it.
    touch(dir / "keep.json", now - std::chrono::hours(48));

    sweep_leftovers(dir, now);

    EXPECT_FALSE(fs::exists(dir / "video-exports"));
    EXPECT_FALSE(fs::exists(dir / "video-probe"));
    EXPECT_FALSE(fs::exists(dir / "video-results" / "old.mp4"));
    EXPECT_TRUE(fs::exists(dir / "video-results" / "edge.mp4"));  // 3600 whole seconds
    EXPECT_TRUE(fs::exists(dir / "video-results" / "new.mp4"));
    EXPECT_TRUE(fs::exists(dir / "keep.json"));
}

TEST_F(SweepTest, MissingFoldersAreFineAndNothingIsCreated) {
    // Neither the work folder nor its subfolders exist here, and the sweep must not create them.
    sweep_leftovers(dir / "nothing-here");
    EXPECT_FALSE(fs::exists(dir / "nothing-here"));
    touch(dir / "keep.json", fs::file_time_type::clock::now() - std::chrono::hours(48));
    sweep_leftovers(dir);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"keep.json"});
}

}  // namespace
}  // namespace talvoy::creative_video
