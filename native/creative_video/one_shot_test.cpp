/*
 * Runs whole one-shot renders and the staging step on its own against a fake object storage and a
 * temporary base folder. A render takes a film description, a download callback and an event sink,
 * and the checks look at the record, the files left behind, the number of requests and the error
 * text. The end-to-end case uses the real renderer together with ffmpeg and ffprobe, while the
 * ordering case replaces the renderer with a shell script that logs when it starts and ends.
 */
#include "creative_video/one_shot.h"

#include <future>

#include <gtest/gtest.h>

#include "base/encoding.h"
#include "base/testing.h"
#include "creative_video/job_paths.h"
#include "creative_video/results.h"
#include "creative_video/source_cache.h"
#include "creative_video/test_support.h"
#include "creative_video/transfer.h"
#include "fakes/fake_object_storage.h"

namespace talvoy::creative_video {
namespace {
namespace fs = std::filesystem;
using fakes::FakeObjectStorage;
using json::Json;

constexpr const char* kId = "67e55044-10b1-426f-9247-bb680e5fe0c8";

class OneShotTest : public testing::StorageTest {
protected:

    // The callback captures the fixture, so it may only be used while the test is running.
    Download download() {
        return [this](const std::string& url, const fs::path& target, const fs::path& marker) {
            return cached_download(*client, url, base, target, marker);
        };
    }
    // OneShotRenders holds a mutex and cannot be moved, so it is built directly in the caller's
    // variable by returning a temporary. The sink takes the lock because events may arrive on
    // another thread than the one that reads them.
    OneShotRenders renders(Exports::FindRenderer find = {}) {
        return OneShotRenders(base, [this](const Json& payload) {
            std::lock_guard lock(mutex);
            events.push_back(payload);
        }, std::move(find));
    }
    static Json scene(const std::string& kind, const std::string& url) {
        return Json{{"kind", kind}, {"url", url}, {"duration", 1.0}, {"trimStart", 0}, {"volume", 0},
                    {"motion", "none"}, {"transition", "cut"}};
    }
    static Json film(Json scenes) {
        return Json{{"width", 180}, {"height", 320}, {"fps", 30}, {"scenes", std::move(scenes)}, {"music", nullptr}};
    }

    base::testing::TempFolder dir{"talvoy-one-shot"};
    fs::path base = dir.path();
    std::mutex mutex;
    std::vector<Json> events;
};

TEST_F(OneShotTest, ACardAndAnImageBecomeAnMp4WithOneDownload) {
    // The source is one generated frame of 90x160, half the film's 180x320 on each side, so the
    // picture has the film's shape.
    const fs::path picture = dir / "picture.png";
    ASSERT_EQ(testing::run_tool({"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=90x160",
                                 "-frames:v", "1", picture.string()}),
              0);
    storage.put_object("/media/picture.png", testing::read_text(picture));
    fs::create_directories(base / "video-results");
    std::ofstream(base / "video-results" / "old.mp4") << "old";
    std::ofstream(base / "video-results" / "young.mp4") << "young";
    // The ages lie one second to either side of a day of 86,400 seconds: the file of 86,401 must
    // be gone after the render and the one of 86,399 must remain.
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(base / "video-results" / "old.mp4", now - std::chrono::seconds(86'401));
    fs::last_write_time(base / "video-results" / "young.mp4", now - std::chrono::seconds(86'399));

    auto one_shot = renders();
    const auto record = one_shot.render(
        kId, film(Json::array({scene("card", ""), scene("image", FakeObjectStorage::url("/media/picture.png"))})),
        download());
    ASSERT_TRUE(record.ok()) << record.error();
    // The card has an empty URL and needs no source, so the image accounts for the single request.
    EXPECT_EQ(storage.server().request_count(), 1u);
    const fs::path result = result_path(base, kId).value();
    EXPECT_EQ((*record)["size"], fs::file_size(result));
    EXPECT_EQ(testing::run_tool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                 "stream=codec_name", "-of", "csv=p=0", result.string()},
                                dir / "probe.txt"),
              0);
    EXPECT_EQ(testing::read_text(dir / "probe.txt"), "h264\n");
    EXPECT_FALSE(fs::exists(folder(base, kId).value()));
    EXPECT_FALSE(fs::exists(base / "video-results" / "old.mp4"));
    EXPECT_TRUE(fs::exists(base / "video-results" / "young.mp4"));
    std::lock_guard lock(mutex);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), (Json{{"id", kId}, {"progress", 1}}));
}

TEST_F(OneShotTest, AMarkerPresentBeforeTheCallStopsItBeforeAnyDownload) {
    // Writing the marker also creates the job folder, so the later check that the folder is gone
    // covers a folder that existed before the call.
    ASSERT_TRUE(write_cancel_marker(base, kId).ok());
    auto one_shot = renders();
    EXPECT_EQ(one_shot.render(kId, film(Json::array({scene("image", FakeObjectStorage::url("/a.png"))})), download())
                  .error(),
              "Export cancelled");
    EXPECT_EQ(storage.server().request_count(), 0u);
    EXPECT_FALSE(fs::exists(folder(base, kId).value()));
    EXPECT_EQ(one_shot.render("nope", film(Json::array()), download()).error(), "Invalid video job ID");
}

TEST_F(OneShotTest, TextLayersAreStrictBase64PicturesOfBoundedLength) {
    const fs::path job = dir / "job";
    fs::create_directories(job);
    const auto with_overlay = [](Json overlay) {
        Json s = scene("card", "");
        s["overlay"] = std::move(overlay);
        s["background"] = base::base64_encode("bg");
        return film(Json::array({s}));
    };
    // 12,582,912 / 4 * 3 gives 9,437,184 bytes. That is a multiple of 3, so the encoding has no
    // padding and comes to exactly the 12,582,912 characters allowed.
    const std::string longest = base::base64_encode(std::string(kMaxTextLayerChars / 4 * 3, 'p'));
    ASSERT_EQ(longest.size(), kMaxTextLayerChars);
    // No scene here gets as far as a download, so an empty callback is enough.
    const auto staged = one_shot_film(with_overlay(longest), job, nullptr);
    ASSERT_TRUE(staged.ok()) << staged.error();
    EXPECT_EQ((*staged)["scenes"][0]["overlay"], (job / "overlay-0.png").string());
    EXPECT_EQ((*staged)["scenes"][0]["background"], (job / "background-0.png").string());
    EXPECT_EQ(fs::file_size(job / "overlay-0.png"), kMaxTextLayerChars / 4 * 3);
    // A card gets its source path as well, although nothing is downloaded to it.
    EXPECT_EQ((*staged)["scenes"][0]["path"], (job / "source-0").string());
    EXPECT_FALSE(staged->contains("stream"));

    // One character over the limit is also malformed base64, so this message shows that the length
    // is checked before the decoding.
    EXPECT_EQ(one_shot_film(with_overlay(longest + "A"), job, nullptr).error(), "Video text layer is too large");
    // Seven characters without the closing "=" are refused, since strict decoding wants complete
    // groups of four.
    EXPECT_EQ(one_shot_film(with_overlay("YmdfZ2c"), job, nullptr).error(), "Invalid video text layer");
    // Only strings are treated as pictures; null and a number pass through unchanged.
    for (const Json& kept : {Json(nullptr), Json(7)}) {
        EXPECT_EQ((*one_shot_film(with_overlay(kept), job, nullptr))["scenes"][0]["overlay"], kept);
    }
    EXPECT_EQ(one_shot_film(film(Json::array({Json{{"kind", "image"}}})), job, nullptr).error(), "Missing source URL");
}

TEST_F(OneShotTest, RendersRunOneAfterTheOther) {
    const fs::path log = dir / "order.log";
    // The pause of 0.3 seconds leaves time for a second renderer to log its start if the two could
    // overlap. Exit status 1 makes the text on standard error, newline included, the error of the
    // render.
    const fs::path stub = testing::script(dir / "renderer", "echo start >> '" + log.string() + "'\nsleep 0.3\necho end >> '" +
                                                               log.string() + "'\necho 'Stub renderer' >&2\nexit 1");
    auto one_shot = renders([stub]() -> Result<fs::path> { return stub; });
    const std::string other = "11111111-2222-3333-4444-555555555555";
    // Either call may take its turn first: both fail with the same text and write the same two
    // lines, so the expected log does not depend on which thread is quicker.
    auto first = std::async(std::launch::async, [&] { return one_shot.render(kId, film(Json::array({scene("card", "")})), download()); });
    auto second = std::async(std::launch::async, [&] { return one_shot.render(other, film(Json::array({scene("card", "")})), download()); });
    EXPECT_EQ(first.get().error(), "Stub renderer\n");
    EXPECT_EQ(second.get().error(), "Stub renderer\n");
    EXPECT_EQ(testing::read_text(log), "start\nend\nstart\nend\n");
}

}  // namespace
}  // namespace talvoy::creative_video
