/*
 * Runs whole upload jobs against a fake App Store Connect and checks what was sent, what the job
 * and its record say afterwards, and how long the clock was asked to sleep. A test usually
 * prepares an .ipa and the fake's behaviour, starts a job, executes it, then reads the request
 * log. Retry tests run the same job twice and clear the log in between, so the second run's calls
 * stand alone. The last test calls `upload_state` directly, without a job.
 */
#include <gmock/gmock.h>

#include <map>
#include <set>

#include "base/hash.h"
#include "build_upload/apple.h"
#include "build_upload/job.h"
#include "build_upload/test_support.h"

namespace talvoy::build_upload::testing {
namespace {

using ::testing::ElementsAre;

// Adds two shortcuts to the shared fixture: `run` starts a job, executes it and reads it back from
// the database, and `parts` picks the requests to the upload host out of the log. Tests that retry
// a job pass `started_out` to `run` to learn its id.
class AppleUploadTest : public UploadTest {
protected:
    // Runs a new job for `path` to its end and answers it.
    jobs::NativeJob run(const fs::path& path, jobs::StartedBuildUpload* started_out = nullptr) {
        const auto started = start(input(path));
        if (started_out) *started_out = started;
        execute_job(env(), db_, started.job.id);
        return job(started.job.id);
    }
    std::vector<fakes::RecordedRequest> parts() {
        std::vector<fakes::RecordedRequest> out;
        for (const auto& r : log())
            if (r.host == fakes::kAscUploadHost) out.push_back(r);
        return out;
    }
};

TEST_F(AppleUploadTest, SendsTheBuildInPartsCommitsItsMd5AndFollowsProcessing) {
    const auto path = ipa("Demo.ipa", "7", 300);
    const auto size = fs::file_size(path);
    // Rounding up matters: 1000 bytes give parts of 334, 334 and 332, while a plain size / 3 would
    // leave a fourth part of one byte.
    uploads_.set_part_size(size / 3 + 1);  // three parts, the last one shorter
    uploads_.set_processing(2);
    jobs::StartedBuildUpload started;
    // Starts the job and keeps its record as it was before execution, to compare with the record
    // after it.
    const auto before = [&] {
        const auto s = start(input(path));
        started = s;
        return record(s.upload_id);
    }();
    // Taken from the record itself and put into the expected text, so that the comparison covers
    // all the other fields and their order exactly.
    const std::string credential = json::Json::parse(before)["credentialId"];
    EXPECT_EQ(before, R"({"store":"apple","credentialId":")" + credential +
                          R"(","app":"1234567890","expectedId":null,"expectedSha256":null,"path":")" + path.string() +
                          R"(","size":)" + std::to_string(size) + R"(,"track":null,"remoteId":null})");

    execute_job(env(), db_, started.job.id);
    const auto done = job(started.job.id);
    EXPECT_EQ(done.status, "completed");
    EXPECT_EQ(done.phase, "apple_processing");
    // The uploader itself writes at most 0.9; the full value comes with the job's completion.
    EXPECT_EQ(done.progress, 1.0);
    EXPECT_EQ(done.error, std::nullopt);
    // Swaps just the tail of the earlier record, which shows that the run changed nothing but
    // `remoteId`.
    EXPECT_EQ(record(started.upload_id),
              before.substr(0, before.size() - std::string(R"("remoteId":null})").size()) + R"("remoteId":"bu-1"})");

    // The parts go out together, in any order.
    auto sent = calls();
    // One creation, one reservation, three parts, one commit and three polls.
    ASSERT_EQ(sent.size(), 9u);
    // Sorts the three part requests alone, so the check still proves that the reservation came
    // before them and the commit after.
    std::sort(sent.begin() + 2, sent.begin() + 5);
    EXPECT_THAT(sent, ElementsAre("POST /v1/buildUploads", "POST /v1/buildUploadFiles", "PUT /parts/file-2/0",
                                  "PUT /parts/file-2/1", "PUT /parts/file-2/2", "PATCH /v1/buildUploadFiles/file-2",
                                  "GET /v1/buildUploads/bu-1", "GET /v1/buildUploads/bu-1", "GET /v1/buildUploads/bu-1"));
    const auto requests = log();
    EXPECT_EQ(requests[0].json().dump(),
              R"({"data":{"type":"buildUploads","attributes":{"cfBundleShortVersionString":"1.2","cfBundleVersion":"7","platform":"IOS"},"relationships":{"app":{"data":{"type":"apps","id":"1234567890"}}}}})");
    EXPECT_EQ(requests[1].json().dump(),
              R"({"data":{"type":"buildUploadFiles","attributes":{"assetType":"ASSET","fileName":"Demo.ipa","fileSize":)" +
                  std::to_string(size) +
                  R"(,"uti":"com.apple.ipa"},"relationships":{"buildUpload":{"data":{"type":"buildUploads","id":"bu-1"}}}}})");
    // Index 5 is the commit, after two API calls and three parts. The expected digest comes from a
    // separate tool, not from the code under test.
    EXPECT_EQ(requests[5].json().dump(),
              R"({"data":{"type":"buildUploadFiles","id":"file-2","attributes":{"uploaded":true,"sourceFileChecksums":{"file":{"hash":")" +
                  tool_digest("md5sum", path) + R"(","algorithm":"MD5"}}}}})");
    for (const auto& part : parts()) {
        std::vector<std::string> names;
        for (const auto& h : part.headers)
            if (!h.name.starts_with("LOCAL_") && !h.name.starts_with("REMOTE_")) names.push_back(h.name);  // the server's own
        // Only what the operation named, besides what HTTP itself needs.
        EXPECT_THAT(names, ::testing::UnorderedElementsAre("Host", "Content-Length", "Content-Type", "X-Apple-Upload-Part"))
            << part.path;
    }
    EXPECT_EQ(uploads_.files().at(0).committed, true);
    // Two pending answers mean two pauses; the third poll finds the build complete and returns
    // without one.
    EXPECT_EQ(clock_.sleeps(), (std::vector<base::Millis>{kPollPause, kPollPause}));
}

TEST_F(AppleUploadTest, ProgressFollowsTheBytesSent) {
    const auto path = ipa("Demo.ipa");
    const auto size = static_cast<double>(fs::file_size(path));
    // Makes the two parts differ in size: 1000 bytes split into 501 and 499, so the progress after
    // one part is 0.44082 or 0.43918, depending on which was counted.
    const auto first = fs::file_size(path) / 2 + 1;
    uploads_.set_part_size(first);
    std::vector<double> seen;
    fake_.server().on_request([&](const fakes::RecordedRequest& r) {
        // Leaves out the creation, the reservation and the polls, so one value is kept for each
        // part and one for the commit.
        if (r.method != "PUT" && r.method != "PATCH") return;
        const auto jobs = jobs::list(db_);
        seen.push_back(jobs->front().progress);
    });
    EXPECT_EQ(run(path).status, "completed");
    ASSERT_EQ(seen.size(), 3u);  // while each part is answered, and at the commit
    // The two parts are on their way together: either may have been counted when the other arrives.
    const std::vector<double> possible = {0.03, 0.03 + 0.82 * static_cast<double>(first) / size,
                                          0.03 + 0.82 * (size - static_cast<double>(first)) / size};
    // Compares with a tolerance, since the stored value comes from floating-point arithmetic done
    // in another order.
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(std::any_of(possible.begin(), possible.end(), [&](double p) { return std::abs(p - seen[i]) < 1e-9; }))
            << seen[i];
    // Exact at the commit, because all parts have been counted by the time `send_parts` returns:
    // 0.03 + 0.82.
    EXPECT_DOUBLE_EQ(seen[2], 0.85);
}

TEST_F(AppleUploadTest, ASecondRunReusesTheStoredBuildUpload) {
    const auto path = ipa("Demo.ipa");
    uploads_.set_part_size(64);
    // Fails the first run after its parts were sent but before processing. This 409 mentions
    // neither the bundle version nor "already", so its text reaches the job unchanged.
    fake_.server().script("PATCH", "/v1/buildUploadFiles/*", fakes::Answer::error(409, "The checksum is stale."));
    jobs::StartedBuildUpload started;
    const auto failed = run(path, &started);
    EXPECT_EQ(failed.status, "failed");
    EXPECT_EQ(failed.error, "App Store Connect 409: The checksum is stale.");
    EXPECT_EQ(failed.progress, 0.0);

    fake_.server().clear_log();
    // Puts the same job back in line, so the second run finds the `remoteId` that the first one
    // saved.
    ASSERT_TRUE(jobs::retry(db_, started.job.id));
    execute_job(env(), db_, started.job.id);
    EXPECT_EQ(job(started.job.id).status, "completed");
    const auto second = calls();
    EXPECT_EQ(second.front(), "GET /v1/buildUploads/bu-1");  // still awaiting its file
    // The build upload is reused but its file is reserved again, so the fake ends up with one
    // build upload and two files, the second of them committed.
    EXPECT_EQ(std::count(second.begin(), second.end(), "POST /v1/buildUploads"), 0);
    EXPECT_EQ(std::count(second.begin(), second.end(), "POST /v1/buildUploadFiles"), 1);
    EXPECT_EQ(uploads_.build_uploads().size(), 1u);
    ASSERT_EQ(uploads_.files().size(), 2u);
    EXPECT_TRUE(uploads_.files()[1].committed);
}

TEST_F(AppleUploadTest, ARunAfterTheCommitOnlyFollowsProcessing) {
    const auto path = ipa("Demo.ipa");
    uploads_.set_processing(1);
    // Hits the first poll after the commit: a fresh job has no stored id, so it makes no earlier
    // GET that could use up this answer.
    fake_.server().script("GET", "/v1/buildUploads/*", fakes::Answer::error(404, "Gone for a moment."));
    jobs::StartedBuildUpload started;
    const auto failed = run(path, &started);
    EXPECT_EQ(failed.status, "failed");
    EXPECT_EQ(failed.phase, "apple_processing");
    EXPECT_FALSE(failed.cancellable);

    fake_.server().clear_log();
    ASSERT_TRUE(jobs::retry(db_, started.job.id));
    execute_job(env(), db_, started.job.id);
    EXPECT_EQ(job(started.job.id).status, "completed");
    // The first GET asks whether the file is still awaited, the second is the one poll that finds
    // the build complete.
    EXPECT_THAT(calls(), ElementsAre("GET /v1/buildUploads/bu-1", "GET /v1/buildUploads/bu-1"));
    // Still the file of the first run: nothing was reserved or sent again.
    EXPECT_EQ(uploads_.files().size(), 1u);
}

TEST_F(AppleUploadTest, ACancelDuringThePartsStopsTheOthersAndStays) {
    const auto path = ipa("Demo.ipa");
    uploads_.set_part_size(16);  // about forty parts
    jobs::StartedBuildUpload started = start(input(path));
    // Cancelled while the first part is on its way: the progress writes after it must not undo it.
    fake_.server().on_request([&](const fakes::RecordedRequest& r) {
        // Runs for each part that arrives. Cancelling again after the first time has no bearing on
        // the test, so the result is dropped.
        if (r.method == "PUT") (void)jobs::cancel(db_, started.job.id);
    });
    execute_job(env(), db_, started.job.id);
    const auto cancelled = job(started.job.id);
    EXPECT_EQ(cancelled.status, "cancelled");
    // A cancel is not reported as a failure, so the job carries no error text.
    EXPECT_EQ(cancelled.error, std::nullopt);
    // Only the parts already on their way arrived, each once.
    std::set<std::string> paths;
    for (const auto& part : parts()) EXPECT_TRUE(paths.insert(part.path).second) << part.path;
    EXPECT_GE(paths.size(), 1u);
    // The cancel lands while the first part is still unanswered, before any part has finished and
    // made room for a fifth.
    EXPECT_LE(paths.size(), kPartsInFlight);
    EXPECT_FALSE(uploads_.files().at(0).committed);
    const auto all = calls();
    // The cancel also keeps the commit from going out, so Apple is not told that a partly sent
    // file is complete.
    EXPECT_EQ(std::count(all.begin(), all.end(), "PATCH /v1/buildUploadFiles/file-2"), 0);
}

TEST_F(AppleUploadTest, AFailedPartStopsTheOthersAndTheRetrySendsEachPartOnce) {
    const auto path = ipa("Demo.ipa");
    uploads_.set_part_size(16);
    // One part is refused and the rest of the run has to stop because of it; the retry then gets
    // the fake's normal answers.
    fake_.server().script("PUT", "/parts/*/*", fakes::Answer::empty(503));
    // Requests are counted from the creation: 1 creates, 2 reserves, 3 is the first part and 4 the
    // second. With no answer coming, the held part exercises the abort that the stopping flag
    // triggers.
    fake_.server().hold_nth(4);  // the second part to arrive never gets an answer: it is abandoned
    jobs::StartedBuildUpload started;
    const auto failed = run(path, &started);
    EXPECT_EQ(failed.status, "failed");
    EXPECT_EQ(failed.error, "The upload was refused (HTTP 503)");
    std::set<std::string> first_run;
    for (const auto& part : parts()) EXPECT_TRUE(first_run.insert(part.path).second) << part.path;
    // Fewer distinct parts than the file holds, so the parts still waiting were not sent after the
    // refusal.
    EXPECT_LT(first_run.size(), fs::file_size(path) / 16);

    fake_.server().clear_log();
    fake_.server().gather("PUT", "/parts/*/*", kPartsInFlight, fakes::kAscUploadHost);
    ASSERT_TRUE(jobs::retry(db_, started.job.id));
    execute_job(env(), db_, started.job.id);
    EXPECT_EQ(job(started.job.id).status, "completed");
    // The second reservation; the first belongs to the failed run.
    const auto file = uploads_.files().at(1);
    std::map<std::string, int> sends;
    for (const auto& part : parts()) ++sends[part.path];
    EXPECT_EQ(sends.size(), file.parts.size());
    for (const auto& [part, count] : sends) EXPECT_EQ(count, 1) << part;
    EXPECT_TRUE(file.committed);  // the fake checks the parts joined against the committed MD5
    // The commit is next to last because the build is complete at the first poll, which is the
    // last request.
    const auto commit = log().at(log().size() - 2);
    EXPECT_EQ(commit.json()["data"]["attributes"]["sourceFileChecksums"]["file"]["hash"], tool_digest("md5sum", path));
    // Every one of the thirty-odd parts went over one of four kept connections, one for each part
    // in flight (the fake had the first four wait for each other), and the API calls over one.
    EXPECT_GE(file.parts.size(), 30u);
    EXPECT_EQ(fake_.server().connection_count(fakes::kAscUploadHost), kPartsInFlight);
    EXPECT_EQ(fake_.server().connection_count(fakes::kAscHost), 1u);
}

TEST_F(AppleUploadTest, OperationsOutOfOrderGetTheMd5OfTheWholeFile) {
    const auto path = ipa("Demo.ipa", "7", 5000);
    uploads_.set_part_size(1024);
    // The first operation now starts past byte 0, so nothing is hashed while sending and the
    // digest must come from reading the file again. Hashing the parts as they were sent would give
    // the MD5 of a shuffled file.
    uploads_.set_operations_reversed(true);
    EXPECT_EQ(run(path).status, "completed");
    const auto requests = log();
    const auto commit = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.method == "PATCH"; });
    ASSERT_NE(commit, requests.end());
    EXPECT_EQ(commit->json()["data"]["attributes"]["sourceFileChecksums"]["file"]["hash"], tool_digest("md5sum", path));
    EXPECT_TRUE(uploads_.files().at(0).committed);
}

TEST_F(AppleUploadTest, FailuresSayWhatWentWrong) {
    // Wraps a list of operations in an otherwise complete reservation answer, so that a case fails
    // on its operations and not on a missing id.
    const auto operations = [](Json ops) {
        return fakes::Answer::json(201, {{"data", {{"type", "buildUploadFiles"}, {"id", "f1"}, {"attributes", {{"uploadOperations", ops}}}}}});
    };
    // Points at the fake's upload host, so that this URL is accepted and the checks behind it are
    // reached.
    const std::string url = std::string("https://") + fakes::kAscUploadHost + "/parts/none/0";
    // `arrange` sets up the fake just before the case's own run, and `what` names the case when an
    // expectation fails.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string error;
    };
    // Ordered roughly as the upload proceeds: creation, reservation, operations, parts,
    // processing. Both 409 cases are needed, since only the one about the bundle version is
    // reworded.
    const std::vector<Case> cases = {
        {"used build number",
         [&] { fake_.server().script("POST", "/v1/buildUploads", fakes::Answer::error(409, "The bundle version must be higher.")); },
         "This build number is already uploaded. Raise the build number and build again"},
        {"other conflict", [&] { fake_.server().script("POST", "/v1/buildUploads", fakes::Answer::error(409, "Locked.")); },
         "App Store Connect 409: Locked."},
        {"key without the role",
         [&] { fake_.server().script("POST", "/v1/buildUploadFiles", fakes::Answer::error(403, "Forbidden.")); },
         "This key can't upload builds. Use an App Manager or Admin key"},
        {"no data", [&] { fake_.server().script("POST", "/v1/buildUploadFiles", fakes::Answer::json(201, Json::object())); },
         "App Store Connect did not accept the file"},
        {"no operations", [&] { fake_.server().script("POST", "/v1/buildUploadFiles", operations(Json::array())); },
         "App Store Connect returned nowhere to upload to"},
        {"no length",
         [&] { fake_.server().script("POST", "/v1/buildUploadFiles", operations({{{"url", url}, {"method", "PUT"}}})); },
         "Upload operation has no length"},
        {"past the end",
         [&] {
             // The length is 1,048,576 bytes from offset 1, far past the end of the small test
             // file.
             fake_.server().script("POST", "/v1/buildUploadFiles",
                                   operations({{{"url", url}, {"method", "PUT"}, {"offset", 1}, {"length", 1 << 20}}}));
         },
         "Upload operation exceeds the file size"},
        {"local address",
         [&] {
             // The length is valid, so the refusal comes from the address alone, before a
             // connection is tried.
             fake_.server().script("POST", "/v1/buildUploadFiles",
                                   operations({{{"url", "https://127.0.0.1/x"}, {"method", "PUT"}, {"length", 1}}}));
         },
         "Untrusted asset URL"},
        {"bad method",
         [&] {
             // A space can't be part of an HTTP method, and it would break up the request line.
             fake_.server().script("POST", "/v1/buildUploadFiles",
                                   operations({{{"url", url}, {"method", "P UT"}, {"length", 1}}}));
         },
         "Unsupported upload method"},
        {"header that cannot be sent",
         [&] {
             // The line break would end the header and start a second one, `B: c`, so the value is
             // refused before anything is sent for this part.
             fake_.server().script("POST", "/v1/buildUploadFiles",
                                   operations({{{"url", url}, {"method", "PUT"}, {"length", 1},
                                                {"requestHeaders", {{{"name", "X-A"}, {"value", "a\r\nB: c"}}}}}}));
         },
         "The upload was interrupted. Try again"},
        {"refused part", [&] { fake_.server().script("PUT", "/parts/*/*", fakes::Answer::empty(500)); },
         "The upload was refused (HTTP 500)"},
        {"rejected build",
         [&] {
             // Covers three shapes of error: a description, a message in its place, and a
             // description that isn't text. The last adds nothing, and its message isn't used
             // instead.
             uploads_.set_processing(0, "FAILED",
                                     Json::array({{{"description", "Missing icon."}},
                                                  {{"message", "Bad signature."}},
                                                  {{"description", 7}, {"message", "skipped"}}}));
         },
         "Apple rejected the build: Missing icon. Bad signature."},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Back to immediate completion before each case, which `arrange` may then override.
        uploads_.set_processing(0);
        c.arrange();
        const std::string number = std::to_string(++n);  // a new build number each time
        const auto ended = run(ipa("Build" + number + ".ipa", number.c_str()));
        EXPECT_EQ(ended.status, "failed") << c.what;
        EXPECT_EQ(ended.error, c.error) << c.what;
        // A failed job shows no progress, even when it got as far as Apple's processing.
        EXPECT_EQ(ended.progress, 0.0) << c.what;
    }
}

TEST_F(AppleUploadTest, AnUnreadableVersionFailsBeforeAnyRequest) {
    // Without a build number the run ends before the key is loaded, so the log stays empty.
    EXPECT_EQ(run(ipa("Demo.ipa", nullptr)).error, "Could not read the version from this build");
    EXPECT_TRUE(log().empty());
}

TEST_F(AppleUploadTest, GivesUpAfterTwoHundredFortyPendingPolls) {
    // Well beyond the 240 polls the uploader makes, so the build stays pending to the end.
    uploads_.set_processing(1000);
    const auto ended = run(ipa("Demo.ipa"));
    EXPECT_EQ(ended.error, "Apple is taking long to check the build. It shows up in the Release tab when it is done");
    EXPECT_EQ(ended.phase, "apple_processing");
    const auto polls = calls();
    // An exact count works because a first run makes no other GET for the build upload.
    EXPECT_EQ(std::count(polls.begin(), polls.end(), "GET /v1/buildUploads/bu-1"), kMaxPolls);
    // The last pending poll is followed by a pause too, so there are as many pauses as polls: 240
    // * 15 s is one hour on the test's clock.
    EXPECT_EQ(clock_.sleeps(), std::vector<base::Millis>(kMaxPolls, kPollPause));
}

TEST(UploadStateTest, ReadsApplesProcessingState) {
    // Null stands for an answer without attributes.
    EXPECT_TRUE(std::holds_alternative<Pending>(upload_state(nullptr)));
    EXPECT_TRUE(std::holds_alternative<Pending>(upload_state(Json{{"state", {{"state", "PROCESSING"}}}})));
    // States are compared with letter case, so this is an unknown state and not a finished build.
    EXPECT_TRUE(std::holds_alternative<Pending>(upload_state(Json{{"state", {{"state", "complete"}}}})));
    EXPECT_TRUE(std::holds_alternative<Complete>(upload_state(Json{{"state", {{"state", "COMPLETE"}}}})));
    // "errors" is text here instead of a list, which leaves the plain message without a reason
    // after it.
    const auto rejected = upload_state(Json{{"state", {{"state", "FAILED"}, {"errors", "none"}}}});
    EXPECT_EQ(std::get<Rejected>(rejected).text, "Apple rejected the build");
}

}  // namespace
}  // namespace talvoy::build_upload::testing
