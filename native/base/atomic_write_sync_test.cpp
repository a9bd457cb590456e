// What atomic_write asks the disk to keep, seen through the test program's own fsync: it stands
// in for the C library's, notes what each call flushed and hands the call on.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "base/files.h"

namespace {

struct Flush {
    std::string path;   // what the descriptor named when it was flushed
    long long size;     // its size then
    bool folder;
};

std::mutex flushes_lock;
std::vector<Flush> flushes;

}  // namespace

extern "C" int fsync(int fd) {
    using Real = int (*)(int);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::error_code error;
    const std::string path = std::filesystem::read_symlink(link, error).string();
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    {
        std::lock_guard lock(flushes_lock);
        flushes.push_back({path, known ? static_cast<long long>(info.st_size) : -1, known && S_ISDIR(info.st_mode)});
    }
    return real(fd);
}

namespace talvoy::base {
namespace {

namespace fs = std::filesystem;

TEST(AtomicWriteSync, FlushesTheWholeFileBeforeItsRenameAndThenItsFolder) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("talvoy-sync-" + uuid_v4());
    fs::create_directories(dir);
    const fs::path target = dir / "state.json";
    const std::string bytes(70'000, 'x');
    {
        std::lock_guard lock(flushes_lock);
        flushes.clear();
    }
    ASSERT_TRUE(atomic_write(target, bytes));
    std::vector<Flush> seen;
    {
        std::lock_guard lock(flushes_lock);
        seen = flushes;
    }
    const std::string folder = fs::canonical(dir).string();
    ASSERT_EQ(seen.size(), 2u) << "atomic_write should flush the new file and its folder, nothing else";
    // The file is flushed whole under its temporary name, so a crash leaves the old content or the new.
    EXPECT_FALSE(seen[0].folder);
    EXPECT_EQ(fs::path(seen[0].path).parent_path().string(), folder);
    EXPECT_TRUE(fs::path(seen[0].path).filename().string().starts_with(".Talvoy")) << seen[0].path;
    EXPECT_EQ(seen[0].size, static_cast<long long>(bytes.size()));
    // Then the folder, which keeps the rename.
    EXPECT_TRUE(seen[1].folder);
    EXPECT_EQ(seen[1].path, folder);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace talvoy::base
