/*
 * Drives a Google Play bundle upload from a file on disk to a committed edit against a fake Play
 * server, then checks the requests, the job's final state and what the fake holds. The fixture
 * writes an .aab, prepares it, records it as a job in a temporary database and runs that job to
 * its end before the assertions start. Scripted answers and request hooks must be in place before
 * the run. Expected edit and session names depend on how many numbers the fake has already given
 * out, so an extra run earlier in a test shifts them.
 */
#include <gmock/gmock.h>

#include "base/encoding.h"
#include "base/hash.h"
#include "base/testing.h"
#include "build_files/test_support.h"
#include "build_upload/job.h"
#include "build_upload/play.h"
#include "build_upload/prepare.h"
#include "google_play/test_support.h"
#include "jobs/build_uploads.h"
#include "jobs/native_jobs.h"
#include "jobs/schema.h"

namespace talvoy::build_upload {
namespace {

namespace fs = std::filesystem;
using fakes::Answer;
using google_play::test::kPackage;
using json::Json;
using ::testing::ElementsAre;

const std::string kEdits = std::string("/androidpublisher/v3/applications/") + kPackage + "/edits";
const std::string kUploads = std::string("/upload/androidpublisher/v3/applications/") + kPackage + "/edits/";
// The session path of an edit; the fake numbers tokens, edits and sessions in one sequence.
std::string session(const std::string& edit) { return kUploads + edit + "/bundles"; }
// Built from kUploads through session(), so it must stay below both: constants of one source file
// are initialized from top to bottom. In a fresh test the token takes number 1 and the edit number
// 2, which leaves 3 for the upload session.
const std::string kSession = session("edit-2");

// GoogleTest makes a new fixture object for each test, so the temporary folder and the jobs
// database do not carry over from one test to the next.
class PlayUploadTest : public google_play::test::PlayTest {
protected:
    void SetUp() override { ASSERT_TRUE(jobs::initialize(db_).ok()); }

    // An .aab of com.example.app padded with `padding` random bytes, stored.
    fs::path aab(std::size_t padding) {
        // The name is fixed, so a second call within a test overwrites the first bundle. The
        // padding decides the number of chunks: 1000 bytes give one, 10 MiB give two and 20 MiB
        // give three.
        const fs::path path = temp_.path() / "app.aab";
        build_files::testing::write_zip(
            path, {{"base/manifest/AndroidManifest.xml",
                    build_files::testing::manifest({build_files::testing::attribute("package", kPackage)})},
                   {"base/dex/classes.dex", base::random_bytes(padding)}});
        return path;
    }
    jobs::NativeJob start(const fs::path& path, std::optional<std::string> track = std::nullopt) {
        StartBuildUploadInput in{store(), "google_play", kPackage, std::nullopt, std::nullopt, path.string(), std::move(track)};
        // Takes the same way as a real start: prepare() checks the file and picks the job type,
        // and the record is stored as JSON for execute_job to find by the job's id.
        auto prepared = prepare(in);
        EXPECT_TRUE(prepared) << (prepared ? "" : prepared.error());
        auto started = jobs::start_build_upload(db_, to_json(prepared->upload), prepared->job_type);
        EXPECT_TRUE(started) << (started ? "" : started.error());
        return started->job;
    }
    jobs::NativeJob run(const jobs::NativeJob& job) {
        // The outcome has to be read back from the database, because the job passed in still holds
        // the state from before the run.
        execute_job(env(), db_, job.id);
        return *jobs::get(db_, job.id);
    }
    std::vector<fakes::RecordedRequest> chunks() {
        std::vector<fakes::RecordedRequest> out;
        // The method alone is not enough: the track is also written with PUT, but under kEdits, so
        // the path prefix keeps that request out of the chunk count.
        for (const auto& r : fake_.server().requests())
            if (r.method == "PUT" && r.path.starts_with(kUploads)) out.push_back(r);
        return out;
    }
    std::vector<std::string> ranges() {
        std::vector<std::string> out;
        for (const auto& r : chunks()) out.push_back(r.header("Content-Range"));
        return out;
    }
    Json track(const std::string& name) {
        // A track the app does not have gives a JSON null, which then fails the comparison in the
        // test instead of crashing it.
        for (const auto& t : fake_.app(kPackage).tracks)
            if (t.value("track", "") == name) return t;
        return Json();
    }
    void set_tracks(std::vector<Json> tracks) {
        // Changes the tracks on a copy and puts the whole app back, so bundles from an earlier run
        // in the same test are kept.
        auto app = fake_.app(kPackage);
        app.tracks = std::move(tracks);
        fake_.set_app(kPackage, app);
    }

    base::testing::TempFolder temp_;
    // Must be declared after temp_, since members are initialized in declaration order and this
    // path is made from the folder.
    fs::path db_ = temp_.path() / "jobs.sqlite3";
};

TEST_F(PlayUploadTest, SendsTheBundleInChunksAndLeavesADraftOnTheTrack) {
    // With the archive's own records the file is a little over 20 MiB: two full chunks of
    // 8,388,608 bytes and a shorter last one starting at byte 16,777,216.
    const auto path = aab(20 * 1024 * 1024);
    const std::uint64_t size = fs::file_size(path);
    const auto job = start(path);
    EXPECT_EQ(job.type, "play_bundle_upload");
    const auto done = run(job);
    EXPECT_EQ(done.status, "completed") << done.error.value_or("");

    // The order matters: the draft needs the version code from the answer to the last chunk, the
    // track is read before it is written so that its other releases survive, and validation
    // precedes the commit.
    EXPECT_THAT(api_log(), ElementsAre("POST " + kEdits, "POST " + kSession + "?uploadType=resumable",
                                       "PUT " + kSession + "?uploadType=resumable&upload_id=up-3",
                                       "PUT " + kSession + "?uploadType=resumable&upload_id=up-3",
                                       "PUT " + kSession + "?uploadType=resumable&upload_id=up-3",
                                       "GET " + kEdits + "/edit-2/tracks/internal", "PUT " + kEdits + "/edit-2/tracks/internal",
                                       "POST " + kEdits + "/edit-2:validate", "POST " + kEdits + "/edit-2:commit"));
    const auto s = [](std::uint64_t n) { return std::to_string(n); };
    const std::uint64_t mib8 = kPlayChunkBytes;
    // Both ends of a Content-Range are inclusive, hence each - 1: the first chunk is bytes
    // 0-8388607 and the second starts at 8388608. The number after the slash is the size of the
    // whole file, not of the chunk.
    EXPECT_THAT(ranges(), ElementsAre("bytes 0-" + s(mib8 - 1) + "/" + s(size),
                                      "bytes " + s(mib8) + "-" + s(2 * mib8 - 1) + "/" + s(size),
                                      "bytes " + s(2 * mib8) + "-" + s(size - 1) + "/" + s(size)));
    // The access token belongs to the request that opens the session; the chunks go to the session
    // address, which carries its own upload_id, without it.
    for (const auto& chunk : chunks()) EXPECT_EQ(chunk.header("Authorization"), "");

    const auto log = fake_.server().requests();
    // Comparing the whole query finds the request that opens the session, because the chunk
    // requests have "&upload_id=" after the same beginning.
    const auto start_request = std::find_if(log.begin(), log.end(), [](auto& r) { return r.query == "uploadType=resumable"; });
    ASSERT_NE(start_request, log.end());
    EXPECT_THAT(start_request->header("Authorization"), ::testing::StartsWith("Bearer "));
    EXPECT_EQ(start_request->header("X-Upload-Content-Type"), "application/octet-stream");
    EXPECT_EQ(start_request->header("X-Upload-Content-Length"), s(size));
    EXPECT_EQ(start_request->header("Content-Length"), "0");
    const auto track_write = std::find_if(log.begin(), log.end(), [](auto& r) { return r.method == "PUT" && r.path.ends_with("/internal"); });
    ASSERT_NE(track_write, log.end());
    // Compared as text, so the order of the keys counts too. Version codes are written as strings
    // although read_version_code gives an integer.
    EXPECT_EQ(track_write->body, R"({"track":"internal","releases":[{"versionCodes":["1"],"status":"draft"}]})");
    ASSERT_EQ(fake_.app(kPackage).bundles.size(), 1u);
    // Shows that the chunks joined up to exactly the file's bytes, with a digest that comes from a
    // separate tool rather than from the project's own hashing.
    EXPECT_EQ(fake_.app(kPackage).bundles[0]["sha256"], base::testing::tool_digest("sha256sum", path));
    EXPECT_EQ(fake_.commits(), 1);
    // Google's resumable upload is sequential: the session, every chunk and the edit's calls
    // went over one kept connection.
    EXPECT_EQ(fake_.server().connection_count(fakes::kPlayApiHost), 1u);
}

TEST_F(PlayUploadTest, FollowsWhatGoogleConfirms) {
    const auto path = aab(10 * 1024 * 1024);  // two chunks
    const std::uint64_t size = fs::file_size(path);
    const auto s = [](std::uint64_t n) { return std::to_string(n); };
    const std::uint64_t half = kPlayChunkBytes / 2;

    // Only the first half of the first chunk is confirmed: the rest is sent again.
    fake_.keep_of_next_chunk(half);
    // The fake keeps bytes 0-4194303 of the first chunk, so the upload goes back to 4194304. The
    // rest, about 6 MiB, fits into one chunk, and the count of requests stays at two.
    const auto partly = run(start(path));
    EXPECT_EQ(partly.status, "completed") << partly.error.value_or("");
    EXPECT_THAT(ranges(), ElementsAre("bytes 0-" + s(kPlayChunkBytes - 1) + "/" + s(size),
                                      "bytes " + s(half) + "-" + s(size - 1) + "/" + s(size)));

    // A 308 without Range: the next chunk follows the one just sent.
    fake_.server().clear_log();
    // The first run used the numbers up to 3 and the second run's token takes 4, so its edit is
    // edit-5. The two answers are used in turn, one for each chunk.
    fake_.server().script("PUT", session("edit-5"), Answer::empty(308));
    fake_.server().script("PUT", session("edit-5"), Answer::json(200, {{"versionCode", "42"}}));
    const auto unconfirmed = run(start(path));
    EXPECT_EQ(unconfirmed.status, "completed") << unconfirmed.error.value_or("");
    EXPECT_THAT(ranges(), ElementsAre("bytes 0-" + s(kPlayChunkBytes - 1) + "/" + s(size),
                                      "bytes " + s(kPlayChunkBytes) + "-" + s(size - 1) + "/" + s(size)));
    // The code 42 comes from the scripted answer. The draft left by the first run is gone, since a
    // new draft replaces the old one.
    EXPECT_EQ(track("internal")["releases"], Json::parse(R"([{"versionCodes":["42"],"status":"draft"}])"));
}

TEST_F(PlayUploadTest, FailuresDeleteTheEditAndSayWhatWentWrong) {
    const auto path = aab(1000);
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string error;
    };
    // The file fits into one chunk, so a 308 to it asks for more when nothing is left to send. The
    // code "4x" starts with a digit but must still be refused as a whole. In the last case the
    // pattern needs something after kEdits and a slash, so the edit still opens and validation is
    // the first request refused.
    const std::vector<Case> cases = {
        {"the last chunk answered 308", [&] { fake_.server().script("PUT", "*", Answer::empty(308), fakes::kPlayApiHost); },
         "The upload ended early. Try again"},
        {"no session address",
         [&] { fake_.server().script("POST", "*", Answer::json(200, Json::object()), fakes::kPlayApiHost); },
         "Google Play did not start the upload"},
        {"a session address that is not https",
         [&] {
             fake_.server().script("POST", "*", Answer::json(200, Json::object()).with_header("Location", "http://x.example/u"),
                                   fakes::kPlayApiHost);
         },
         "Untrusted asset URL"},
        {"no version code",
         [&] { fake_.server().script("PUT", "*", Answer::json(200, {{"versionCode", "4x"}}), fakes::kPlayApiHost); },
         "Google Play did not return a version code"},
        {"an answer that is not JSON",
         [&] {
             Answer broken = Answer::empty(200);
             broken.body = "<html>";
             fake_.server().script("PUT", "*", broken, fakes::kPlayApiHost);
         },
         "Google Play returned invalid JSON"},
        {"a version code already used", [&] { fake_.set_bundle_version_code(1); },
         "This version code is already in Google Play. Raise it and build again"},
        {"a track that cannot be read",
         [&] {
             fake_.server().script("GET", "*", fakes::google_error_answer(400, "Bad track", "INVALID_ARGUMENT", "x"),
                                   fakes::kPlayApiHost);
         },
         "Google Play 400: Bad track"},
        {"a refused validation",
         [&] { fake_.server().script("POST", kEdits + "/*", fakes::google_error_answer(400, "Nope", "FAILED_PRECONDITION", "x")); },
         "Google Play 400: Nope"},
    };
    auto app = fake_.app(kPackage);
    // Version code 1 is taken from the start, and new uploads get 2. The duplicate case sets the
    // next code to 1 to collide with it, and the end of the loop puts 2 back for the following
    // case.
    app.bundles = {Json{{"versionCode", 1}}};
    fake_.set_app(kPackage, app);
    fake_.set_bundle_version_code(2);
    for (const auto& c : cases) {
        fake_.server().clear_log();
        const auto job = start(path);
        // Scripted answers are queued before the edit opens, so they apply to the step named.
        if (std::string(c.what) == "no session address" || std::string(c.what) == "a session address that is not https") {
            // The "*" in these two cases would also match the POST that opens the edit. This
            // answer is queued first and used up by that request, which leaves the wildcard for
            // the start of the session.
            fake_.server().script("POST", kEdits, Answer::json(200, {{"id", "edit-x"}}));
        }
        c.arrange();
        const auto failed = run(job);
        EXPECT_EQ(failed.status, "failed") << c.what;
        EXPECT_EQ(failed.error.value_or(""), c.error) << c.what;
        // The deletion must be the last request, and the job must keep the message of the failure
        // that led to it.
        EXPECT_EQ(api_log().back().substr(0, 7), "DELETE ") << c.what;
        fake_.set_bundle_version_code(2);
    }
    EXPECT_EQ(fake_.commits(), 0);
}

TEST_F(PlayUploadTest, TrackAndCommitRules) {
    const auto path = aab(1000);
    // A missing track (404) is an empty one; the stored track is used.
    auto first = run(start(path, "beta"));
    EXPECT_EQ(first.status, "completed") << first.error.value_or("");
    EXPECT_EQ(track("beta")["releases"], Json::parse(R"([{"versionCodes":["1"],"status":"draft"}])"));

    // Live releases stay, the old draft goes; a commit that asks for it is repeated once.
    set_tracks({Json::parse(R"({"track":"beta","releases":[{"versionCodes":["1"],"status":"completed"},
                                                          {"versionCodes":["0"],"status":"draft"}]})")});
    fake_.server().clear_log();
    fake_.refuse_next_commit_sent_for_review();
    const auto second = run(start(path, "beta"));
    EXPECT_EQ(second.status, "completed") << second.error.value_or("");
    EXPECT_EQ(track("beta")["releases"], Json::parse(R"([{"versionCodes":["1"],"status":"completed"},
                                                         {"versionCodes":["2"],"status":"draft"}])"));
    const auto log = api_log();
    EXPECT_EQ(log.back(), "POST " + kEdits + "/edit-5:commit?changesNotSentForReview=true");
    // The plain commit is tried first, and the parameter is added only after Google refuses it.
    // Both go to the same edit, so the bundle is not uploaded again.
    EXPECT_EQ(log[log.size() - 2], "POST " + kEdits + "/edit-5:commit");
}

TEST_F(PlayUploadTest, ACancelBetweenChunksStopsTheUploadAndStays) {
    const auto path = aab(10 * 1024 * 1024);
    const auto job = start(path);
    // The cancel arrives while the first of two chunks is being handled. That request still
    // finishes, and the job's state is noticed before the second chunk goes out.
    fake_.server().on_request([&](const fakes::RecordedRequest& r) {
        if (r.method == "PUT") (void)jobs::cancel(db_, job.id);
    });
    const auto cancelled = run(job);
    // The hook refers to the local job, so it is removed before that goes out of scope.
    fake_.server().on_request(nullptr);
    EXPECT_EQ(cancelled.status, "cancelled");
    // Stopping early must not turn the job into a failed one or leave an error text on it.
    EXPECT_EQ(cancelled.error, std::nullopt);
    EXPECT_EQ(chunks().size(), 1u);
    EXPECT_EQ(api_log().back(), "DELETE " + kEdits + "/edit-2");
    EXPECT_TRUE(fake_.app(kPackage).bundles.empty());
}

TEST(PlayBundleRules, DraftsAndVersionCodes) {
    const Json track = Json::parse(R"({"track":"beta","releases":[{"status":"completed","versionCodes":["3"]},
        {"status":"draft","versionCodes":["4"]},{"versionCodes":["5"]},{"status":7},{"status":"inProgress"}]})");
    // Only the text "draft" marks a release for removal. A missing status, a number and an unknown
    // shape stay as they are, in their order, and the new draft goes last.
    EXPECT_EQ(with_draft(track, 9), Json::parse(R"([{"status":"completed","versionCodes":["3"]},{"versionCodes":["5"]},
        {"status":7},{"status":"inProgress"},{"versionCodes":["9"],"status":"draft"}])"));
    // A null track, or "releases" that is not an array, counts as a track without releases.
    EXPECT_EQ(with_draft(nullptr, -2), Json::parse(R"([{"versionCodes":["-2"],"status":"draft"}])"));
    EXPECT_EQ(with_draft(Json{{"releases", "x"}}, 1).size(), 1u);

    // The limits are those of int64: -9223372036854775808 is the smallest value and passes, while
    // 9223372036854775808 is one above the largest and is refused as text and as a number. One
    // leading plus is accepted, but not a second sign, a space, a fraction or an empty text.
    const std::vector<std::pair<Json, std::optional<std::int64_t>>> codes = {
        {Json{{"versionCode", 42}}, 42},
        {Json{{"versionCode", "42"}}, 42},
        {Json{{"versionCode", "+7"}}, 7},
        {Json{{"versionCode", "-9223372036854775808"}}, std::numeric_limits<std::int64_t>::min()},
        {Json{{"versionCode", "9223372036854775808"}}, std::nullopt},
        {Json{{"versionCode", 9223372036854775808ull}}, std::nullopt},
        {Json{{"versionCode", "+-1"}}, std::nullopt},
        {Json{{"versionCode", " 1"}}, std::nullopt},
        {Json{{"versionCode", 1.5}}, std::nullopt},
        {Json{{"versionCode", ""}}, std::nullopt},
        {Json::object(), std::nullopt},
    };
    for (const auto& [answer, expected] : codes) {
        const auto read = read_version_code(answer);
        EXPECT_EQ(read ? std::optional(*read) : std::nullopt, expected) << answer.dump();
    }
}

TEST_F(PlayUploadTest, PrepareChecksThePackageName) {
    const auto path = aab(10);
    // The file is a good .aab, so the package name is what gets refused; correcting that one field
    // is enough for the same input to pass.
    StartBuildUploadInput in{store(), "google_play", "not a package", std::nullopt, std::nullopt, path.string(), std::nullopt};
    EXPECT_EQ(prepare(in).error(), "Enter a valid package name such as com.example.app");
    in.app = kPackage;
    EXPECT_EQ(prepare(in)->job_type, "play_bundle_upload");
}

}  // namespace
}  // namespace talvoy::build_upload
