/*
 * Uploads parts of one approved file to a fake object storage and checks the stored bytes, the
 * refusals and the error texts. The setup approves a 2,500,000-byte file once, and the tests use
 * its handle.
 */
#include "media_import/part_upload.h"

#include <fstream>

#include <gtest/gtest.h>

#include "base/encoding.h"
#include "base/testing.h"
#include "creative_video/transfer.h"
#include "creative_video/test_support.h"
#include "fakes/fake_object_storage.h"

namespace talvoy::media_import {
namespace {
namespace fs = std::filesystem;
using fakes::Answer;
using fakes::FakeObjectStorage;

class MediaPartTest : public creative_video::testing::StorageTest {
protected:

    void SetUp() override {
        fs::create_directories(home);
        content = base::random_bytes(2'500'000);
        content[2] = 'I';  // an MP3 with an ID3 tag as far as the approval looks
        content.replace(0, 3, "ID3");
        std::ofstream(home / "song.mp3", std::ios::binary) << content;
        // The content is random after its tag, so a stub probe stands in for one that would have
        // to read real sound.
        const auto record = approvals.approve((home / "song.mp3").string(), home, [](const fs::path&) {
            return Result<json::Json>(json::Json{{"duration", 2.0}});
        });
        ASSERT_TRUE(record.ok()) << record.error();
        handle = (*record)["handle"].get<std::string>();
    }
    Result<void> upload(std::uint64_t number, std::uint64_t size, const std::string& path = "/m/part") {
        return upload_media_part(*client, approvals, handle, number, size, FakeObjectStorage::url(path));
    }

    base::testing::TempFolder dir{"talvoy-media-parts"};
    fs::path home = dir.path() / "home";
    Approvals approvals;
    std::string handle;
    std::string content;
};

TEST_F(MediaPartTest, APartCarriesItsStretchOfTheFile) {
    ASSERT_TRUE(upload(3, 1'000'000, "/m/3").ok());
    // Part 3 starts at 2,000,000 and holds only the 500,000 bytes that are left.
    EXPECT_TRUE(storage.object("/m/3").value() == content.substr(2'000'000));
    ASSERT_TRUE(upload(1, 1'000'000, "/m/1").ok());
    EXPECT_TRUE(storage.object("/m/1").value() == content.substr(0, 1'000'000));
}

TEST_F(MediaPartTest, RefusedPartsAndAnswers) {
    storage.server().script("PUT", "/forbidden", Answer::empty(403));
    storage.server().script("PUT", "/moved", Answer::redirect(302, "/elsewhere"));
    // The uploads run while this array is built, so the file must still exist here. Part 4 would
    // start at 3,000,000, past the end.
    const std::pair<Result<void>, const char*> cases[] = {
        {upload(4, 1'000'000), "Invalid upload part"},
        {upload(0, 1'000'000), "Invalid upload part"},
        {upload(1, 0), "Invalid upload part"},
        {upload(std::uint64_t{1} << 62, 8), "Invalid upload part"},  // the start overflows 64 bits
        {upload(3, 1'000'000, "/forbidden"), "Upload failed"},
        {upload(3, 1'000'000, "/moved"), "Upload failed"},
        {upload_media_part(*client, approvals, "unknown", 1, 10, FakeObjectStorage::url("/m")), "Import the file again"},
        {upload_media_part(*client, approvals, handle, 1, 10, "http://127.0.0.1/m"), "Untrusted asset URL"},
    };
    for (const auto& [outcome, message] : cases) {
        ASSERT_FALSE(outcome.ok()) << message;
        EXPECT_EQ(outcome.error(), message);
    }
    // Only "/forbidden" and "/moved" reached the server. A third request would mean that the
    // redirect was followed or that a refused part was sent.
    EXPECT_EQ(storage.server().request_count(), 2u);

    // Deleting the file leaves its approval in the table, so the handle is still found and the
    // failure comes from reading.
    fs::remove(home / "song.mp3");
    EXPECT_EQ(upload(1, 10).error(), "The file is gone");
}

TEST_F(MediaPartTest, NoAnswerIsAnInterruptedUpload) {
    http::Network nowhere = storage.network();
    // Only the port changes, so the URL still passes its check and the upload fails at the
    // connection, which gives a different message from a refusal by the server.
    for (auto& rule : nowhere.connect_to) rule.to_port = 1;  // nothing listens there
    const auto offline = creative_video::Transfers(nowhere).client().value();
    EXPECT_EQ(upload_media_part(*offline, approvals, handle, 1, 10, FakeObjectStorage::url("/m")).error(),
              "Upload interrupted");
}

}  // namespace
}  // namespace talvoy::media_import
