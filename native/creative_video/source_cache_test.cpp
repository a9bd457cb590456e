/*
 * Drives the source cache through a fake object storage server and inspects the files left on
 * disk. SourceCacheTest covers whole fetches: reuse of an entry, failures, the size limit and the
 * time limits. TrimTest calls trim_cache directly on files with chosen sizes and ages, without any
 * network. Most failure cases also check that the cache folder is empty, which covers leftover
 * part files as well as finished entries.
 */
#include "creative_video/source_cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "base/hash.h"
#include "base/testing.h"
#include "creative_video/test_support.h"
#include "creative_video/transfer.h"
#include "fakes/fake_object_storage.h"

namespace talvoy::creative_video {
namespace {
namespace fs = std::filesystem;
using fakes::Answer;
using fakes::FakeObjectStorage;
using namespace std::chrono_literals;

class SourceCacheTest : public testing::StorageTest {
protected:
    void SetUp() override { fs::create_directories(job); }

    // The target is a file name inside the job folder, and the cancel marker is looked for in that
    // same folder. A null `with` means the fixture's own client.
    Result<void> fetch(const std::string& path, const std::string& target, const http::Client* with = nullptr) {
        return cached_download(with ? *with : *client, FakeObjectStorage::url(path), base, job / target, job / "cancel");
    }
    std::vector<std::string> cache_entries() const {
        std::vector<std::string> names;
        std::error_code ignored;
        // Before the first download the folder may not exist; the error is then ignored and the
        // list stays empty. Names are sorted because a directory is listed in no fixed order.
        for (const auto& entry : fs::directory_iterator(base / "video-source-cache", ignored))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::shared_ptr<const http::Client> client_with(TransferTimes times) {
        return Transfers(storage.network(), times).client().value();
    }

    base::testing::TempFolder dir{"talvoy-cache"};
    fs::path base = dir.path();
    fs::path job = base / "video-exports" / "job";
};

TEST_F(SourceCacheTest, OneUrlIsFetchedOnceAndCopiedToEachTarget) {
    storage.put_object("/clip.mp4", "recording");
    ASSERT_TRUE(fetch("/clip.mp4", "source-0.mp4").ok());
    ASSERT_TRUE(fetch("/clip.mp4", "source-1.mp4").ok());
    // Two fetches but one request: the second was served from disk.
    EXPECT_EQ(storage.server().request_count(), 1u);
    EXPECT_EQ(testing::read_text(job / "source-0.mp4"), "recording");
    EXPECT_EQ(testing::read_text(job / "source-1.mp4"), "recording");
    // Comparing the whole listing also proves that no part file was left beside the entry.
    EXPECT_EQ(cache_entries(), std::vector<std::string>{base::sha256_hex(FakeObjectStorage::url("/clip.mp4"))});

    // A marker does not stop a copy from the cache.
    std::ofstream(job / "cancel").close();
    EXPECT_TRUE(fetch("/clip.mp4", "source-2.mp4").ok());
}

TEST_F(SourceCacheTest, FailedDownloadsLeaveNothingInTheCache) {
    // The redirect points to a clip that exists, so following it would succeed. The expected error
    // shows that it is not followed.
    storage.server().script("GET", "/moved", Answer::redirect(302, "/clip.mp4"));
    Answer broken = Answer::empty(200);
    // The status is 200 but the body breaks off, so a good status alone must not put a file in the
    // cache.
    broken.body = std::string(100'000, 'b');
    broken.framing = Answer::Framing::truncated;
    storage.server().script("GET", "/broken", broken);
    storage.put_object("/clip.mp4", "recording");
    const std::pair<std::string, const char*> cases[] = {
        {"/missing", "Video source is unavailable"},
        {"/moved", "Video source is unavailable"},
        {"/broken", "Video source download interrupted"},
    };
    for (const auto& [path, message] : cases) EXPECT_EQ(fetch(path, "source-0.mp4").error(), message) << path;
    EXPECT_EQ(cached_download(*client, "http://" + std::string(fakes::kObjectStorageHost) + "/clip.mp4", base,
                              job / "source-0.mp4", job / "cancel")
                  .error(),
              "Untrusted asset URL");
    EXPECT_TRUE(cache_entries().empty());
    EXPECT_FALSE(fs::exists(job / "source-0.mp4"));
    // One request each for the missing, moved and broken paths. The plain http URL is refused
    // before anything is sent, and a followed redirect would have made a fourth.
    EXPECT_EQ(storage.server().request_count(), 3u);

    std::ofstream(job / "cancel").close();
    // The marker is seen when the first piece of the body arrives, after the part file was opened,
    // so the empty cache also shows that this file is removed.
    EXPECT_EQ(fetch("/clip.mp4", "source-0.mp4").error(), "Export cancelled");
    EXPECT_TRUE(cache_entries().empty());
}

TEST_F(SourceCacheTest, TakesSourcesUpToFiveHundredMebibytes) {
    storage.generate("/exact", kMaxSourceBytes);
    Answer over = Answer::empty(200);
    over.framing = Answer::Framing::streamed_undeclared;
    // One byte over the limit. The message is the same whether PartWriter's count or the client's
    // own limit ends the transfer.
    over.streamed_length = kMaxSourceBytes + 1;
    storage.server().script("GET", "/over", over);
    EXPECT_EQ(fetch("/over", "source-0.mp4").error(), "Video source exceeds 500 MB");
    EXPECT_TRUE(cache_entries().empty());
    // Exactly 524,288,000 bytes are accepted, and one such entry is well below the cache's total
    // of 1,073,741,824, so trimming leaves it.
    ASSERT_TRUE(fetch("/exact", "source-1.mp4").ok());
    EXPECT_EQ(fs::file_size(job / "source-1.mp4"), kMaxSourceBytes);
    EXPECT_EQ(cache_entries().size(), 1u);
}

TEST_F(SourceCacheTest, TimeLimitsOfTheRequest) {
    Answer late = Answer::empty(200);
    late.delay = 2s;
    storage.server().script("GET", "/late", late);
    // 400,000,000 bytes are under the size limit, so this download must fail because of time and
    // not size.
    storage.generate("/long", 400'000'000);
    const auto hasty = client_with({1s, 150ms});
    // The two messages tell the stages apart: an answer that comes too late cannot be loaded,
    // while a body that is cut off was interrupted.
    EXPECT_EQ(fetch("/late", "a.mp4", hasty.get()).error(), "Cannot load video source");
    EXPECT_EQ(fetch("/long", "b.mp4", hasty.get()).error(), "Video source download interrupted");
    EXPECT_TRUE(cache_entries().empty());
}

class TrimTest : public ::testing::Test {
protected:
    void entry(const std::string& name, std::uint64_t size, int age_seconds) {
        const fs::path path = cache / name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        ::close(fd);
        // The time is set last, since creating and resizing the file would change it again. Ages
        // count back from one shared `now`, so the order does not depend on how fast the test
        // runs.
        fs::last_write_time(path, now - std::chrono::seconds(age_seconds));
    }
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(cache)) out.insert(e.path().filename().string());
        return out;
    }
    base::testing::TempFolder dir{"talvoy-trim"};
    fs::path cache = dir.path();
    fs::file_time_type now = fs::file_time_type::clock::now();
};

// The five files hold 1,300,000,000 bytes against a limit of 1,073,741,824. Removing "a", the
// oldest, leaves 1,000,000,000, which fits, so nothing more goes. "b" is created before "a", so
// the order of creation cannot pass for the order of age.
TEST_F(TrimTest, DropsTheOldestUntilTheCacheFits) {
    entry("b", 300'000'000, 300);
    entry("a", 300'000'000, 400);
    entry("c", 300'000'000, 200);
    entry("d", 300'000'000, 100);
    entry("new", 100'000'000, 0);
    ASSERT_TRUE(trim_cache(cache).ok());
    EXPECT_EQ(names(), (std::set<std::string>{"b", "c", "d", "new"}));
}

TEST_F(TrimTest, ACacheOfExactlyOneGibibyteStays) {
    // The sizes add up to exactly 1,073,741,824. The limit is inclusive, so the loop stops before
    // its first removal.
    entry("a", kSourceCacheBytes - 1000, 100);
    entry("b", 1000, 0);
    ASSERT_TRUE(trim_cache(cache).ok());
    EXPECT_EQ(names().size(), 2u);
    EXPECT_EQ(trim_cache(dir.path() / "missing").error(), "Cannot read media cache");
}

}  // namespace
}  // namespace talvoy::creative_video
