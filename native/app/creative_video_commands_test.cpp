/*
 * Drives the creative video and media commands through a running app with a fake shell, and checks
 * the replies, the files on disk and the emitted events. One fixture streams raw frames into an
 * export; a second, built on it, adds fake object storage for uploads and for fetching sources. A
 * single job id ties each test together, naming both the working folder and the finished file.
 * Real ffmpeg, ffprobe and sha256sum runs supply media and independent checks, so those tools must
 * be installed.
 */
#include <gtest/gtest.h>

#include "app/test_support.h"
#include "base/encoding.h"
#include "base/hash.h"
#include "base/testing.h"
#include "creative_video/test_support.h"
#include "fakes/fake_object_storage.h"

namespace talvoy::app {
namespace {

namespace fs = std::filesystem;
using json::Json;
namespace video = creative_video::testing;

// Has the form the commands accept as a job id, unlike "nope" below, which is refused.
constexpr const char* kId = "5b0f6f0e-4d7c-4a0e-9a55-2f1c3e8b7d10";

class CreativeVideoCommandsTest : public testing::AppTest {
protected:
    // Sends the frame as a raw body, with the job id in a header because there are no JSON
    // arguments to hold it. A failure is returned as "failure: " plus its message, so tests can
    // compare it as text in the same way as the result of call.
    std::string push(const std::string& frame, platform::Headers headers = {{"x-video-id", kId}}) {
        auto answer = send("push_creative_frame", platform::Bytes(frame.begin(), frame.end()), std::move(headers));
        if (const auto* failure = std::get_if<Failure>(&answer.value)) return "failure: " + failure->message;
        return json::compact(std::get<Json>(answer.value));
    }
    fs::path work() const { return data_dir_ / "asc-recovery"; }
    // The first video stream's codec, frame rate and frame count as ffprobe reads them.
    static std::string probe(const fs::path& file, const fs::path& out) {
        // -count_frames makes ffprobe decode the stream and count what it reads, so the number
        // does not rest on the container's own metadata. The csv form without a section name gives
        // one line, such as "h264,30/1,90".
        EXPECT_EQ(video::run_tool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                   "stream=codec_name,r_frame_rate,nb_read_frames", "-of", "csv=p=0",
                                   file.string()},
                                  out),
                  0);
        return video::read_text(out);
    }
};

TEST_F(CreativeVideoCommandsTest, AFrameStreamBecomesAnMp4AndItsRecord) {
    // The 90 frames pushed here must come back as 90 in the probe below, which at 30 per second is
    // three seconds of video with none lost or repeated.
    const auto frames = video::jpeg_frames(root_ / "frames", 90);
    run_app([&](platform::FakeShell& shell) {
        EXPECT_EQ(call("prepare_creative_video", Json{{"id", kId}}), "null");
        EXPECT_EQ(call("start_creative_stream", Json{{"id", kId}, {"input", Json::parse(video::card_input(3))}}),
                  "null");
        // ASSERT_EQ leaves only this lambda, so a refused frame skips the remaining checks while
        // run_app still finishes.
        for (const auto& frame : frames) ASSERT_EQ(push(frame), "null");
        const std::string record = call("finish_creative_stream", Json{{"id", kId}});

        const fs::path result = work() / "video-results" / (std::string(kId) + ".mp4");
        ASSERT_TRUE(fs::exists(result)) << record;
        ASSERT_EQ(video::run_tool({"sha256sum", result.string()}, root_ / "sum.txt"), 0);
        // sha256sum prints 64 hex digits and then the file name, so the first 64 characters are
        // the digest.
        const std::string checksum = video::read_text(root_ / "sum.txt").substr(0, 64);
        // The whole text is compared, so the order of the keys and the compact form are part of
        // what is tested.
        EXPECT_EQ(record, std::string(R"({"id":")") + kId + R"(","size":)" + std::to_string(fs::file_size(result)) +
                              R"(,"checksum":")" + checksum + R"(","mimeType":"video/mp4"})");
        EXPECT_EQ(probe(result, root_ / "probe.txt"), "h264,30/1,90\n");
        // Finishing removes the working folder but keeps the result, which lasts until
        // release_creative_video.
        EXPECT_FALSE(fs::exists(work() / "video-exports" / kId));

        std::vector<Json> progress;
        for (const auto& event : shell.emitted()) {
            if (event.event == "creative-video-progress") progress.push_back(event.payload);
        }
        ASSERT_FALSE(progress.empty());
        for (const auto& payload : progress) {
            EXPECT_EQ(payload.size(), 2u);
            EXPECT_EQ(payload.begin().key(), "id");
            EXPECT_EQ(payload["id"], kId);
        }
        // The last event must report completion; earlier values are left unchecked.
        EXPECT_EQ(progress.back()["progress"], 1);

        // No export folder is chosen in this test, so getting the name error here shows that the
        // name is checked first. The valid name in the next call gets as far as the folder error.
        EXPECT_EQ(call("save_creative_video", Json{{"id", kId}, {"name", "../x.mp4"}}), "failure: Invalid export name");
        EXPECT_EQ(call("save_creative_video", Json{{"id", kId}, {"name", "x.mp4"}}),
                  "failure: No export folder has been chosen");
        EXPECT_EQ(call("release_creative_video", Json{{"id", kId}}), "null");
        EXPECT_FALSE(fs::exists(result));
        // Releasing a second time, with the file already gone, still succeeds.
        EXPECT_EQ(call("release_creative_video", Json{{"id", kId}}), "null");
    });
}

TEST_F(CreativeVideoCommandsTest, FramesNeedARawBodyAndAReadableJobHeader) {
    run_app([&](platform::FakeShell&) {
        // The id is valid, but it arrives as JSON arguments and not as a raw body, so the body is
        // what gets refused.
        EXPECT_EQ(call("push_creative_frame", Json{{"id", kId}}), "failure: A video frame is expected");
        EXPECT_EQ(push("frame", {}), "failure: The frame is missing its export");
        // A header holding non-ASCII bytes gives the same answer as no header at all.
        EXPECT_EQ(push("frame", {{"x-video-id", "caf\xc3\xa9"}}), "failure: The frame is missing its export");
        EXPECT_EQ(push("frame", {{"x-video-id", kId}}), "failure: This export is not running");
        EXPECT_EQ(call("finish_creative_stream", Json{{"id", kId}}), "failure: This export is not running");
        EXPECT_EQ(call("start_creative_stream", Json{{"id", kId}, {"input", Json::array()}}), "failure: Missing scenes");
        EXPECT_EQ(call("cancel_creative_video", Json{{"id", "nope"}}), "failure: Invalid video job ID");
        // Cancelling an export that never started succeeds and still leaves a cancel marker on
        // disk. The prepare call that follows must clear it, so that the same id can be used
        // again.
        EXPECT_EQ(call("cancel_creative_video", Json{{"id", kId}}), "null");
        EXPECT_TRUE(fs::exists(work() / "video-exports" / kId / "cancel"));
        EXPECT_EQ(call("prepare_creative_video", Json{{"id", kId}}), "null");
        EXPECT_FALSE(fs::exists(work() / "video-exports" / kId / "cancel"));
    });
}

// Adds object storage to the video fixture, so uploads and downloads run against a server inside
// the test.
class MediaTransferCommandsTest : public CreativeVideoCommandsTest {
protected:
    // One authority serves the whole suite. GoogleTest calls this before it builds the first
    // fixture, so the reference that storage_ takes is already valid.
    static void SetUpTestSuite() { authority_ = new fakes::TestAuthority(); }
    static void TearDownTestSuite() { delete authority_; }

    int run_with_storage(std::function<void(platform::FakeShell&)> while_running) {
        StartupOptions o = options();
        // The app gets its network from this factory, which hands out the storage's network in
        // place of the default.
        o.network = [network = storage_.network()] { return network; };
        shell_->while_running = std::move(while_running);
        return run(*shell_, o);
    }

    static fakes::TestAuthority* authority_;
    fakes::FakeObjectStorage storage_{*authority_};
};

fakes::TestAuthority* MediaTransferCommandsTest::authority_ = nullptr;

TEST_F(MediaTransferCommandsTest, AnApprovedFileAndAResultGoUpInParts) {
    const fs::path home = root_ / "home";
    const fs::path song = home / "Music" / "tone.mp3";
    fs::create_directories(song.parent_path());
    ASSERT_EQ(video::run_tool({"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "sine=sample_rate=44100",
                               "-t", "3", song.string()}),
              0);
    const std::string song_bytes = read(song);
    // The result is 1000 bytes longer than 8 MiB, so that it goes up in two parts. The loop at the
    // end sends parts 1 and 2 and expects their joined bytes to equal the file.
    const std::string result_bytes = base::random_bytes(8'388'608 + 1000);
    // The result is written straight to where a finished export would be, so the upload command
    // finds it by id without a render.
    write(work() / "video-results" / (std::string(kId) + ".mp4"), result_bytes);
    base::testing::ScopedEnv env;
    // HOME has to point at the test's own folder before the app starts, so that the song lies in
    // that home's Music folder. The scoped value ends with the test.
    env.set("HOME", home.string());

    ASSERT_EQ(run_with_storage([&](platform::FakeShell&) {
                  const Json record = Json::parse(call("approve_media_file", Json{{"path", song.string()}}));
                  ASSERT_TRUE(record.contains("handle")) << record.dump();
                  EXPECT_EQ(record["mimeType"], "audio/mpeg");
                  EXPECT_EQ(record["checksum"], base::sha256_hex(song_bytes));
                  const std::string handle = record["handle"];
                  const std::uint64_t part = 4096;
                  std::string joined;
                  // Parts count from 1 and the loop runs while a part's offset lies inside the
                  // file. A 10,000-byte song would take three parts, at 0, 4096 and 8192; the next
                  // offset, 12,288, is past the end.
                  for (std::uint64_t n = 1; (n - 1) * part < song_bytes.size(); ++n) {
                      const std::string path = "/media/" + std::to_string(n);
                      ASSERT_EQ(call("upload_media_file_part", Json{{"handle", handle}, {"number", n}, {"partSize", part},
                                                                    {"url", fakes::FakeObjectStorage::url(path)}}),
                                "null");
                      joined += storage_.object(path).value();
                  }
                  // Comparing inside EXPECT_TRUE keeps a mismatch from printing the binary
                  // contents.
                  EXPECT_TRUE(joined == song_bytes);
                  EXPECT_EQ(call("release_media_file", Json{{"handle", handle}}), "null");
                  // A released handle no longer uploads, even though the song is still on disk.
                  EXPECT_EQ(call("upload_media_file_part", Json{{"handle", handle}, {"number", 1}, {"partSize", part},
                                                                {"url", fakes::FakeObjectStorage::url("/media/x")}}),
                            "failure: Import the file again");
                  EXPECT_EQ(call("approve_media_file", Json{{"path", (root_ / "elsewhere.mp3").string()}}),
                            "failure: File not found");

                  for (int n = 1; n <= 2; ++n) {
                      EXPECT_EQ(call("upload_creative_video_part",
                                     Json{{"id", kId}, {"number", n},
                                          {"url", fakes::FakeObjectStorage::url("/video/" + std::to_string(n))}}),
                                "null");
                  }
                  EXPECT_TRUE(storage_.object("/video/1").value() + storage_.object("/video/2").value() ==
                              result_bytes);
              }),
              0);
}

TEST_F(MediaTransferCommandsTest, AOneShotRenderStagesItsSourcesAndAnswersTheRecord) {
    const fs::path picture = root_ / "picture.png";
    fs::create_directories(root_);
    ASSERT_EQ(video::run_tool({"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=90x160",
                               "-frames:v", "1", picture.string()}),
              0);
    storage_.put_object("/media/picture.png", read(picture));
    // Both scenes share these fields. At one second each and 30 frames per second they give the 60
    // frames that the probe expects.
    const Json scene = {{"duration", 1.0}, {"trimStart", 0}, {"volume", 0}, {"motion", "none"}, {"transition", "cut"}};
    Json card = scene, image = scene;
    card["kind"] = "card";
    image["kind"] = "image";
    image["url"] = fakes::FakeObjectStorage::url("/media/picture.png");
    // The overlay travels inline as base64 while the picture is given by URL, so the render should
    // make exactly one request to the storage, as checked below.
    image["overlay"] = base::base64_encode(read(picture));
    const Json input = {{"width", 180}, {"height", 320}, {"fps", 30}, {"scenes", Json::array({card, image})},
                        {"music", nullptr}};
    ASSERT_EQ(run_with_storage([&](platform::FakeShell& shell) {
                  const Json record = Json::parse(call("render_creative_video", Json{{"id", kId}, {"input", input}}));
                  ASSERT_TRUE(record.contains("checksum")) << record.dump();
                  const fs::path result = work() / "video-results" / (std::string(kId) + ".mp4");
                  EXPECT_EQ(record["checksum"], base::sha256_hex(read(result)));
                  EXPECT_EQ(probe(result, root_ / "probe.txt"), "h264,30/1,60\n");
                  EXPECT_EQ(storage_.server().request_count(), 1u);
                  EXPECT_FALSE(fs::exists(work() / "video-exports" / kId));
                  EXPECT_FALSE(shell.emitted().empty());
              }),
              0);
}

}  // namespace
}  // namespace talvoy::app
