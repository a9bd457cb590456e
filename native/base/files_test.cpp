/*
 * Exercises the file functions against a real folder that is made for each test and removed after
 * it. Besides return values, the tests look at what is left on disk: content, mode bits and the
 * folder's list of names, which would reveal a forgotten temporary file.
 */
#include "base/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/encoding.h"

namespace talvoy::base {
namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        // The UUID keeps tests that run at the same time out of each other's folders.
        dir_ = fs::path(::testing::TempDir()) / ("talvoy-files-" + uuid_v4());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir_)) out.push_back(entry.path().filename().string());
        // Directory iteration has no set order, so the names are sorted before they are compared.
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir_;
};

TEST_F(Files, AtomicWriteReplacesContentAndLeavesNoTemporaryFile) {
    const fs::path target = dir_ / "state.json";
    ASSERT_TRUE(atomic_write(target, "first"));
    // The length is given because construction from a plain literal would stop at the zero byte: 6
    // + 1 + 5 = 12.
    ASSERT_TRUE(atomic_write(target, std::string("second\0bytes", 12)));
    EXPECT_EQ(read_file(target).value(), std::string("second\0bytes", 12));
    EXPECT_EQ(names(), std::vector<std::string>{"state.json"});
}

TEST_F(Files, AtomicWriteOwnerOnlyGivesMode0600) {
    const fs::path target = dir_ / "secret.json";
    ASSERT_TRUE(atomic_write(target, "x", true));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(Files, FailedRenameKeepsTheOldContentAndRemovesTheTemporaryFile) {
    // A non-empty folder where the file should go: the rename fails.
    const fs::path target = dir_ / "occupied";
    fs::create_directories(target / "inside");
    auto written = atomic_write(target, "new content");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "Could not write occupied.");
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_EQ(names(), std::vector<std::string>{"occupied"});
}

TEST_F(Files, AtomicWriteIntoAMissingFolderFails) {
    // Here it is opening the temporary file that fails, yet the message names the target.
    EXPECT_EQ(atomic_write(dir_ / "missing" / "a.json", "x").error(), "Could not write a.json.");
}

TEST_F(Files, ReadFileReportsMissingFiles) {
    EXPECT_EQ(read_file(dir_ / "absent.json").error(), "Could not read absent.json.");
    // The call itself succeeds, so value() may be taken; the optional in it is empty.
    EXPECT_FALSE(read_file_if_exists(dir_ / "absent.json").value());
    ASSERT_TRUE(atomic_write(dir_ / "here.json", "{}"));
    EXPECT_EQ(read_file_if_exists(dir_ / "here.json").value(), "{}");
    // Opening a folder read-only works on Linux; it is the first read() that fails.
    EXPECT_FALSE(read_file_if_exists(dir_));  // a folder cannot be read as a file
}

TEST_F(Files, CreateExclusiveNeverOverwritesOrFollowsLinks) {
    const fs::path path = dir_ / "export.png";
    auto fd = create_exclusive(path, true);
    ASSERT_TRUE(fd) << fd.error();
    ASSERT_EQ(::write(*fd, "abc", 3), 3);
    ::close(*fd);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(create_exclusive(path, false).error(), "export.png already exists.");
    EXPECT_EQ(read_file(path).value(), "abc");

    fs::create_symlink(dir_ / "elsewhere", dir_ / "link");
    // The link's target does not exist, so an open that followed the link would create
    // "elsewhere".
    EXPECT_FALSE(create_exclusive(dir_ / "link", false));
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
    // A missing parent folder is not EEXIST, so the general message appears.
    EXPECT_EQ(create_exclusive(dir_ / "no" / "x", false).error(), "Could not create x.");
}

}  // namespace
}  // namespace talvoy::base
