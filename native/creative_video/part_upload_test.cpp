/*
 * Uploads parts of a random result file to a fake object storage and compares what arrives with
 * what was written. Further cases cover refused part numbers, URLs, jobs and server answers, and a
 * cancel marker that appears while the server holds its answer back. The fixture writes the result
 * file before each test, so the uploads need no render.
 */
#include "creative_video/part_upload.h"

#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "base/encoding.h"
#include "base/testing.h"
#include "creative_video/job_paths.h"
#include "creative_video/results.h"
#include "creative_video/test_support.h"
#include "creative_video/transfer.h"
#include "fakes/fake_object_storage.h"

namespace talvoy::creative_video {
namespace {
namespace fs = std::filesystem;
using fakes::Answer;
using fakes::FakeObjectStorage;
using namespace std::chrono_literals;

constexpr const char* kId = "67e55044-10b1-426f-9247-bb680e5fe0c8";

class PartUploadTest : public testing::StorageTest {
protected:

    void SetUp() override {
        // An ofstream does not create missing folders, so this has to come before the file is
        // written.
        fs::create_directories(base / "video-results");
        // Two full parts and a shorter third, 18,011,783 bytes in all, so both the full and the
        // cut-off slice are tested.
        content = base::random_bytes(2 * kResultPartBytes + 1'234'567);
        std::ofstream(result_path(base, kId).value(), std::ios::binary) << content;
    }
    Result<void> upload(std::uint64_t number, const std::string& url) {
        return upload_result_part(*client, base, kId, number, url);
    }

    base::testing::TempFolder dir{"talvoy-parts"};
    fs::path base = dir.path();
    std::string content;
};

TEST_F(PartUploadTest, PartsJoinedAreTheResultByteForByte) {
    for (std::uint64_t n = 1; n <= 3; ++n) {
        ASSERT_TRUE(upload(n, FakeObjectStorage::url("/v/part-" + std::to_string(n) + "?X-Amz-Signature=ab")).ok());
    }
    std::string joined;
    // Objects are looked up by path alone, without the query that carries the signature.
    for (int n = 1; n <= 3; ++n) joined += storage.object("/v/part-" + std::to_string(n)).value();
    EXPECT_EQ(joined.size(), content.size());
    // A plain comparison in EXPECT_TRUE keeps a failure from printing both strings of 18 million
    // bytes.
    EXPECT_TRUE(joined == content);
    EXPECT_EQ(storage.server().requests().front().query, "X-Amz-Signature=ab");
}

TEST_F(PartUploadTest, RefusedPartsAndAnswers) {
    storage.server().script("PUT", "/forbidden", Answer::empty(403));
    storage.server().script("PUT", "/moved", Answer::redirect(307, "/elsewhere"));
    // The uploads run while this table is being built, in the order written. Part 4 is within the
    // allowed 1 to 63 but would start at byte 25,165,824, past the end of the content, and so is
    // refused as empty.
    const std::pair<Result<void>, const char*> cases[] = {
        {upload(0, FakeObjectStorage::url("/p")), "Invalid upload part"},
        {upload(64, FakeObjectStorage::url("/p")), "Invalid upload part"},
        {upload(4, FakeObjectStorage::url("/p")), "Invalid upload part"},
        {upload(1, "http://" + std::string(fakes::kObjectStorageHost) + "/p"), "Untrusted asset URL"},
        {upload(1, FakeObjectStorage::url("/forbidden")), "Video upload failed"},
        {upload(1, FakeObjectStorage::url("/moved")), "Video upload failed"},
        {upload_result_part(*client, base, "no", 1, FakeObjectStorage::url("/p")), "Invalid video result"},
        {upload_result_part(*client, base, "11111111-2222-3333-4444-555555555555", 1, FakeObjectStorage::url("/p")),
         "Video result is unavailable"},
    };
    for (const auto& [outcome, message] : cases) {
        ASSERT_FALSE(outcome.ok()) << message;
        EXPECT_EQ(outcome.error(), message);
    }
    EXPECT_EQ(storage.server().request_count(), 2u);  // only the 403 and the redirect were sent
    // The redirect counts as a failure and its target receives nothing, so the signed request is
    // not repeated elsewhere.
    EXPECT_FALSE(storage.object("/elsewhere"));
}

TEST_F(PartUploadTest, ACancelMarkerEndsAStalledUpload) {
    Answer stalled = Answer::empty(200);
    stalled.delay = Answer::never;
    storage.server().script("PUT", "/stalled", stalled);
    // The upload blocks until it is answered or cancelled, so it needs a thread of its own while
    // this one writes the marker.
    auto sending = std::async(std::launch::async, [&] { return upload(1, FakeObjectStorage::url("/stalled")); });
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // The marker may only be written once the request has reached the server; otherwise the test
    // would not show that a running transfer is broken off. The deadline keeps a failure from
    // hanging the test.
    while (storage.server().request_count() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(storage.server().request_count(), 1u);
    const int port = storage.server().port();
    EXPECT_EQ(testing::established_connections(port), 1);
    ASSERT_TRUE(write_cancel_marker(base, kId).ok());
    EXPECT_EQ(sending.get().error(), "Export cancelled");
    // The fake still holds its answer back; the client has dropped the connection.
    const auto dropped_by = std::chrono::steady_clock::now() + 60s;
    // The closing may show up in the connection count a little after the upload returns, so it is
    // polled.
    while (testing::established_connections(port) != 0 && std::chrono::steady_clock::now() < dropped_by) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(testing::established_connections(port), 0);
    // Cancelling removes the job folder but leaves the finished video, which is kept outside it.
    EXPECT_FALSE(fs::exists(folder(base, kId).value()));
    EXPECT_TRUE(fs::exists(result_path(base, kId).value()));
}

}  // namespace
}  // namespace talvoy::creative_video
