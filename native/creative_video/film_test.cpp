/*
 * Checks the film description built for a frame stream, without network or renderer. The fixture's
 * download writes no file: it notes its arguments in `fetched` and gives the answer chosen by the
 * test, so the tests can tell which sources were asked for and where they were to go. The cases
 * cover the finished JSON, the refusal texts and how a failed download is passed on.
 */
#include "creative_video/film.h"

#include <gtest/gtest.h>

#include "base/testing.h"
#include "creative_video/test_support.h"

namespace talvoy::creative_video {
namespace {
namespace fs = std::filesystem;

// The arguments of one download call, kept in the order of the calls.
struct Fetch {
    std::string url;
    fs::path target;
    fs::path cancel;
};

class FilmTest : public ::testing::Test {
protected:
    // The answer is copied into the returned function, while `fetched` is reached through the
    // fixture, which must still exist when the download is called.
    Download recorder(Result<void> answer = {}) {
        return [this, answer](const std::string& url, const fs::path& target, const fs::path& cancel) {
            fetched.push_back({url, target, cancel});
            return answer;
        };
    }
    static json::Json parse(const std::string& text) { return json::parse(text).value(); }

    base::testing::TempFolder dir{"talvoy-film"};
    // Just a path at first: stream_film does not create the folder, and with this download nothing
    // needs it.
    fs::path job = dir.path() / "job";
    std::vector<Fetch> fetched;
};

// The whole text is compared, so order counts. The first scene's old "path" and the page's
// "output" get new values in their old places, while "cancel" and "stream" are new and come last.
// The card gets a path without an extension, and the song, whose URL has none, becomes music.bin.
TEST_F(FilmTest, KeepsEveryKeyInItsOrderAndAddsWhatTheRendererNeeds) {
    const auto film = stream_film(parse(R"({"width":1080,"height":1920,"fps":30,"store":"apple","scenes":[)"
                                        R"({"kind":"video","url":"https://cdn.example.com/a/clip.MOV?x=1","duration":2,"path":"old"},)"
                                        R"({"kind":"card","url":"","duration":1.5}],)"
                                        R"("music":{"url":"https://cdn.example.com/song","volume":0.5},"output":"x"})"),
                                  job, recorder());
    ASSERT_TRUE(film.ok()) << film.error();
    const std::string j = job.string();
    EXPECT_EQ(json::compact(*film),
              R"({"width":1080,"height":1920,"fps":30,"store":"apple","scenes":[)"
              R"({"kind":"video","url":"https://cdn.example.com/a/clip.MOV?x=1","duration":2,"path":")" + j + R"(/source-0.MOV"},)"
              R"({"kind":"card","url":"","duration":1.5,"path":")" + j + R"(/source-1"}],)"
              R"("music":{"url":"https://cdn.example.com/song","volume":0.5,"path":")" + j + R"(/music.bin"},)"
              R"("output":")" + j + R"(/creative.mp4","cancel":")" + j + R"(/cancel","stream":true})");
    // Two downloads for two scenes and the music: the card, although it has a "url" key, is not
    // fetched.
    ASSERT_EQ(fetched.size(), 2u);
    EXPECT_EQ(fetched[0].url, "https://cdn.example.com/a/clip.MOV?x=1");
    EXPECT_EQ(fetched[0].target, job / "source-0.MOV");
    EXPECT_EQ(fetched[0].cancel, job / "cancel");
    EXPECT_EQ(fetched[1].target, job / "music.bin");

    // write_film expects the folder to exist, so it is made here.
    fs::create_directories(job);
    const auto written = write_film(*film, job);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(testing::read_text(*written), json::compact(*film));
}

TEST_F(FilmTest, RefusesInputsThatDoNotDescribeAFilm) {
    std::string thirty_one = R"({"scenes":[)";
    // The comma goes before each scene but the first, which gives 31 scenes, one over the limit.
    for (int i = 0; i < 31; ++i) thirty_one += std::string(i ? "," : "") + R"({"kind":"card"})";
    thirty_one += "]}";
    const std::pair<std::string, const char*> cases[] = {
        {"[1,2]", "Missing scenes"},
        {"\"film\"", "Missing scenes"},
        {"null", "Missing scenes"},
        {R"({"scenes":{}})", "Missing scenes"},
        {R"({"scenes":[]})", "Video needs 1 to 30 scenes"},
        {thirty_one, "Video needs 1 to 30 scenes"},
        {R"({"scenes":[{"kind":"video"}]})", "Missing source URL"},
        {R"({"scenes":[{"kind":"video","url":7}]})", "Missing source URL"},
        {R"({"scenes":[{"kind":"card"}],"music":{"volume":1}})", "Missing music URL"},
    };
    for (const auto& [input, message] : cases) {
        const auto film = stream_film(parse(input), job, recorder());
        ASSERT_FALSE(film.ok()) << input;
        EXPECT_EQ(film.error(), message) << input;
    }
    // The refusals come before any download: the scene cases fail on their first scene, and the
    // music case has just a card ahead of it.
    EXPECT_TRUE(fetched.empty());
}

// A "music" that is a string is kept as it came and fetches nothing, whereas an object without a
// URL is an error. The text of a failed download must arrive unchanged, as it is what the caller
// gets to see.
TEST_F(FilmTest, MusicThatIsNoObjectMeansNoMusicAndDownloadFailuresPassOn) {
    const auto quiet = stream_film(parse(R"({"scenes":[{"kind":"card"}],"music":"none"})"), job, recorder());
    ASSERT_TRUE(quiet.ok());
    EXPECT_EQ((*quiet)["music"], "none");

    const auto failed = stream_film(parse(R"({"scenes":[{"kind":"video","url":"https://x/a.mp4"}]})"), job,
                                    recorder(fail("Video source is unavailable")));
    EXPECT_EQ(failed.error(), "Video source is unavailable");
}

}  // namespace
}  // namespace talvoy::creative_video
