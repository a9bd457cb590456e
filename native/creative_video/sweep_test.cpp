#include "creative_video/sweep.h"

#include <fstream>

#include <gtest/gtest.h>

namespace talvoy::creative_video {
namespace {
namespace fs = std::filesystem;

class SweepTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("sweep-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void touch(const fs::path& path, fs::file_time_type modified) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        fs::last_write_time(path, modified);
    }
    fs::path dir;
};

TEST_F(SweepTest, RemovesWorkFoldersAndOnlyResultsOlderThanAnHour) {
    const auto now = fs::file_time_type::clock::now();
    touch(dir / "video-exports" / "a" / "frame.png", now);
    touch(dir / "video-probe" / "p.mp4", now);
    touch(dir / "video-results" / "old.mp4", now - std::chrono::seconds(3601));
    touch(dir / "video-results" / "edge.mp4", now - std::chrono::milliseconds(3600'999));
    touch(dir / "video-results" / "new.mp4", now - std::chrono::seconds(10));
    touch(dir / "keep.json", now - std::chrono::hours(48));

    sweep_leftovers(dir, now);

    EXPECT_FALSE(fs::exists(dir / "video-exports"));
    EXPECT_FALSE(fs::exists(dir / "video-probe"));
    EXPECT_FALSE(fs::exists(dir / "video-results" / "old.mp4"));
    EXPECT_TRUE(fs::exists(dir / "video-results" / "edge.mp4"));  // 3600 whole seconds
    EXPECT_TRUE(fs::exists(dir / "video-results" / "new.mp4"));
    EXPECT_TRUE(fs::exists(dir / "keep.json"));
}

TEST_F(SweepTest, MissingFoldersAreFine) {
    sweep_leftovers(dir / "nothing-here");
    sweep_leftovers(dir);
    SUCCEED();
}

}  // namespace
}  // namespace talvoy::creative_video
