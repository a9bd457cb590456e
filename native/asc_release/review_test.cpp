/*
 * Runs submit, cancel and release against a fake App Store Connect server and checks the requests
 * they send as well as the outcome they return. A test queues the server's answers, makes the call
 * and then compares the request log. Answers queued for one method and path are used in the order
 * they were queued, so the answers for the submission steps must come before those of the status
 * read, which asks /v1/reviewSubmissions a second time.
 */
#include <gmock/gmock.h>

#include "asc/test_support.h"
#include "asc_release/review.h"

namespace talvoy::asc_release {
namespace {

using json::Json;
using ::testing::ElementsAre;

// Both paths end in the IDs that input() passes, so the two places have to change together.
constexpr const char* kVersionPath = "/v1/appStoreVersions/v-1";
constexpr const char* kBuildPath = "/v1/builds/b-1";

class ReviewTest : public asc::test::AscTest {
protected:
    void SetUp() override {
        credential_ = store_team_key();
        fake_.add_app({"6446000001", "Tide", "com.example.tide", "TIDE1", "en-US"});
        // Writes are accepted unless a test scripts another answer.
        fake_.server().route("PATCH", "*", [](const fakes::RecordedRequest&) { return fakes::Answer::json(200, {{"data", nullptr}}); });
        // A queued answer goes before this route; that is how the "refused submission" case gets
        // its 409.
        fake_.server().route("POST", "/v1/reviewSubmissionItems",
                             [](const fakes::RecordedRequest&) { return fakes::Answer::json(201, {{"data", nullptr}}); });
    }
    void answer(const char* method, const std::string& path, const Json& document, int status = 200) {
        fake_.server().script(method, path, fakes::Answer::json(status, document));
    }
    // The version and the build as Apple answers them.
    void version(const char* state, const char* release_type = nullptr, const char* attached = nullptr) {
        Json attributes = {{"versionString", "1.2"}, {"appVersionState", state}};
        if (release_type) attributes["releaseType"] = release_type;
        Json data = {{"type", "appStoreVersions"}, {"id", "v-1"}, {"attributes", attributes}};
        Json document = {{"data", data}};
        // parse_version reports a build only when the relationship names it and `included` carries
        // it, so both are written together.
        if (attached) {
            document["data"]["relationships"] = {{"build", {{"data", {{"type", "builds"}, {"id", attached}}}}}};
            document["included"] = Json::array({{{"type", "builds"}, {"id", attached}, {"attributes", {{"version", "5"}}}}});
        }
        answer("GET", kVersionPath, document);
    }
    void build(Json attributes, const char* pre_release = "1.2") {
        attributes["version"] = "5";
        Json document = {{"data", {{"type", "builds"}, {"id", "b-1"}, {"attributes", attributes}}}};
        // With a null `pre_release` the document names no version, and parse_builds then leaves
        // version_string unset. The "encryption needs documents" case uses this to show that an
        // unknown version is not reported as a mismatch.
        if (pre_release) {
            document["data"]["relationships"] = {{"preReleaseVersion", {{"data", {{"id", "p-1"}}}}}};
            document["included"] = Json::array({{{"type", "preReleaseVersions"}, {"id", "p-1"}, {"attributes", {{"version", pre_release}}}}});
        }
        answer("GET", kBuildPath, document);
    }
    void open_submission(const char* state) {
        answer("GET", "/v1/reviewSubmissions",
               {{"data", Json::array({{{"id", "s-1"}, {"attributes", {{"state", state}}}}})}});
    }
    // The answers of the status read that follows (an app without versions).
    void status_read() {
        // One answer for /v1/builds is enough: without a current version read_status skips the
        // list of that version's builds and asks just for the newest one.
        answer("GET", "/v1/reviewSubmissions", {{"data", Json::array()}});
        answer("GET", "/v1/builds", {{"data", Json::array()}});
    }
    SubmitAppleReviewInput input(std::optional<bool> encryption = std::nullopt) {
        return {credential_, "6446000001", "v-1", "b-1", "MANUAL", encryption};
    }
    // Gives success and failure as one text, so a single comparison covers both; the "failure: "
    // prefix keeps an error from being taken for an outcome.
    std::string submitted(const SubmitAppleReviewInput& in) {
        const auto outcome = submit(env(), in);
        return outcome ? to_json(*outcome).dump() : "failure: " + outcome.error();
    }
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        for (const auto& r : fake_.server().requests()) out.push_back(r.method + " " + r.path);
        return out;
    }
    std::string body_of(const std::string& method, const std::string& path) {
        for (const auto& r : fake_.server().requests())
            if (r.method == method && r.path == path) return r.body;
        return "<none>";
    }

    std::string credential_;
};

// Nothing is in place at the start, so each step has to write: ten requests for the submission,
// then three for the status read.
TEST_F(ReviewTest, BringsADraftIntoShapeAndSubmitsIt) {
    version("PREPARE_FOR_SUBMISSION");
    build({{"processingState", "VALID"}});
    answer("GET", "/v1/reviewSubmissions", {{"data", Json::array()}});
    answer("POST", "/v1/reviewSubmissions", {{"data", {{"type", "reviewSubmissions"}, {"id", "s-9"}}}}, 201);
    answer("GET", "/v1/reviewSubmissions/s-9/items", {{"data", Json::array()}});
    status_read();
    // The status cuts the clock to whole seconds but stays in milliseconds, so 12345678 becomes
    // 12345000. Absent parts such as "live" are left out, while "builds" stays as an empty array.
    EXPECT_EQ(submitted(input(false)), R"({"submitted":true,"issues":[],"status":{"builds":[],"fetchedAt":)" +
                                           std::to_string(clock_.now_ms() / 1000 * 1000) + "}}");
    EXPECT_THAT(calls(), ElementsAre("GET /v1/appStoreVersions/v-1", "GET /v1/builds/b-1", "PATCH /v1/builds/b-1",
                                     "PATCH /v1/appStoreVersions/v-1/relationships/build", "PATCH /v1/appStoreVersions/v-1",
                                     "GET /v1/reviewSubmissions", "POST /v1/reviewSubmissions",
                                     "GET /v1/reviewSubmissions/s-9/items", "POST /v1/reviewSubmissionItems",
                                     "PATCH /v1/reviewSubmissions/s-9", "GET /v1/apps/6446000001/appStoreVersions",
                                     "GET /v1/reviewSubmissions", "GET /v1/builds"));
    // The indexes below are positions in the call list above: 0 and 1 read the version and the
    // build, 2 to 4 correct them, 6 to 8 open and fill the submission, and 9 sends it. A step
    // added in between shifts them.
    const auto requests = fake_.server().requests();
    EXPECT_EQ(requests[0].query,
              "include=build&fields%5BappStoreVersions%5D=versionString,appStoreState,appVersionState,releaseType,build");
    EXPECT_EQ(requests[1].query,
              "include=preReleaseVersion&fields%5Bbuilds%5D=version,uploadedDate,processingState,usesNonExemptEncryption,"
              "expired,preReleaseVersion&fields%5BpreReleaseVersions%5D=version");
    EXPECT_EQ(requests[7].query, "include=appStoreVersion&limit=50");
    EXPECT_EQ(requests[2].body, R"({"data":{"type":"builds","id":"b-1","attributes":{"usesNonExemptEncryption":false}}})");
    EXPECT_EQ(requests[3].body, R"({"data":{"type":"builds","id":"b-1"}})");
    EXPECT_EQ(requests[4].body, R"({"data":{"type":"appStoreVersions","id":"v-1","attributes":{"releaseType":"MANUAL"}}})");
    EXPECT_EQ(requests[6].body,
              R"({"data":{"type":"reviewSubmissions","attributes":{"platform":"IOS"},"relationships":{"app":{"data":{"type":"apps","id":"6446000001"}}}}})");
    EXPECT_EQ(requests[8].body,
              R"({"data":{"type":"reviewSubmissionItems","relationships":{"reviewSubmission":{"data":{"type":"reviewSubmissions","id":"s-9"}},"appStoreVersion":{"data":{"type":"appStoreVersions","id":"v-1"}}}}})");
    // Sending is a change to the submission itself, and it comes last, after the version was added
    // as an item.
    EXPECT_EQ(requests[9].body, R"({"data":{"type":"reviewSubmissions","id":"s-9","attributes":{"submitted":true}}})");
}

// Build, release type, encryption answer, open submission and item already exist, so the single
// write left is the PATCH that sends the submission. This is what lets a caller repeat a
// submission that stopped halfway.
TEST_F(ReviewTest, ARepeatedCallSkipsWhatIsInPlace) {
    version("REJECTED", "MANUAL", "b-1");
    // The build already answers true while the input says false. The stored answer stands: no
    // PATCH goes to the build, and no documents issue is raised.
    build({{"processingState", "VALID"}, {"usesNonExemptEncryption", true}});
    open_submission("UNRESOLVED_ISSUES");
    // The item points at v-1, so the version is not added to the submission a second time.
    answer("GET", "/v1/reviewSubmissions/s-1/items",
           {{"data", Json::array({{{"relationships", {{"appStoreVersion", {{"data", {{"id", "v-1"}}}}}}}}})}});
    status_read();
    EXPECT_THAT(submitted(input(false)), ::testing::StartsWith(R"({"submitted":true,"issues":[])"));
    EXPECT_THAT(calls(), ElementsAre("GET /v1/appStoreVersions/v-1", "GET /v1/builds/b-1", "GET /v1/reviewSubmissions",
                                     "GET /v1/reviewSubmissions/s-1/items", "PATCH /v1/reviewSubmissions/s-1",
                                     "GET /v1/apps/6446000001/appStoreVersions", "GET /v1/reviewSubmissions",
                                     "GET /v1/builds"));
}

// Each condition ends the steps early yet still gives an outcome with a status, not a failure. The
// request count shows where the steps stopped, and thus that nothing was written before a
// condition was found.
TEST_F(ReviewTest, ConditionsToFixComeBackAsIssues) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::optional<bool> encryption;
        std::string issues;
        // Requests made by the submission steps alone. For example, 2 means that the version and
        // the build were read and nothing was changed.
        std::size_t requests_before_status;
    };
    const Json valid = {{"processingState", "VALID"}, {"usesNonExemptEncryption", false}};
    // Some cases fix a rule by a narrow difference: an expired build is invalid even when its
    // state is VALID, a build without a state counts as still processing, and "1.2.0" does not
    // match "1.2" because versions are compared as text.
    const std::vector<Case> cases = {
        {"waiting version", [&] { version("WAITING_FOR_REVIEW"); }, false,
         R"([{"kind":"already_submitted","detail":"This version was already sent to App Review"}])", 1},
        {"expired build", [&] { version("PREPARE_FOR_SUBMISSION"); build({{"processingState", "VALID"}, {"expired", true}}); },
         false, R"([{"kind":"build_invalid","detail":""}])", 2},
        {"processing build", [&] { version("PREPARE_FOR_SUBMISSION"); build(Json::object()); }, false,
         R"([{"kind":"build_processing","detail":""}])", 2},
        {"failed build", [&] { version("PREPARE_FOR_SUBMISSION"); build({{"processingState", "INVALID"}}); }, false,
         R"([{"kind":"build_invalid","detail":""}])", 2},
        {"other version", [&] { version("PREPARE_FOR_SUBMISSION"); build(valid, "1.2.0"); }, false,
         R"([{"kind":"build_version","detail":""}])", 2},
        {"no encryption answer", [&] { version("PREPARE_FOR_SUBMISSION"); build({{"processingState", "VALID"}}); },
         std::nullopt, R"([{"kind":"export_compliance","detail":""}])", 2},
        {"encryption needs documents", [&] { version("PREPARE_FOR_SUBMISSION"); build({{"processingState", "VALID"}}, nullptr); },
         true, R"([{"kind":"export_compliance_documents","detail":""}])", 2},
        {"app already in review",
         [&] { version("PREPARE_FOR_SUBMISSION", "MANUAL", "b-1"); build(valid); open_submission("WAITING_FOR_REVIEW"); },
         false, R"([{"kind":"already_submitted","detail":"This app is already waiting for App Review"}])", 3},
        {"refused submission",
         [&] {
             // Release type and attached build are already right, so no PATCH is sent and the
             // count stays at five: version, build, submissions, items and the refused POST.
             version("PREPARE_FOR_SUBMISSION", "MANUAL", "b-1");
             build(valid);
             // An open submission in this state is reused, while WAITING_FOR_REVIEW in the case
             // before stops the steps.
             open_submission("READY_FOR_REVIEW");
             answer("GET", "/v1/reviewSubmissions/s-1/items", {{"data", Json::array()}});
             answer("POST", "/v1/reviewSubmissionItems",
                    {{"errors", Json::array({{{"code", "STATE_ERROR"}, {"detail", "The age rating is missing."}}})}}, 409);
         },
         false, R"([{"kind":"age_rating","detail":"The age rating is missing."}])", 5},
    };
    for (const auto& c : cases) {
        // Empties the log so that the count below covers this case alone.
        fake_.server().clear_log();
        c.arrange();
        status_read();
        const Json outcome = Json::parse(submitted(input(c.encryption)), nullptr, false);
        // The default is the opposite of the expected value, so an outcome without the key fails
        // here too.
        EXPECT_EQ(outcome.value("submitted", true), false) << c.what;
        EXPECT_EQ(outcome.value("issues", Json()).dump(), c.issues) << c.what;
        EXPECT_TRUE(outcome.contains("status")) << c.what;
        // The status read adds three requests: versions, open submissions and newest build.
        EXPECT_EQ(calls().size(), c.requests_before_status + 3) << c.what;
    }
}

// Failures here carry a plain error text and no issues or status, unlike the conditions above.
TEST_F(ReviewTest, FailuresOfTheCommand) {
    auto lower = input();
    lower.release_type = "manual";
    EXPECT_EQ(submitted(lower), "failure: Invalid release type");
    auto bad_id = input();
    bad_id.build_id = "b/1";
    EXPECT_EQ(submitted(bad_id), "failure: Invalid App Store Connect resource ID");
    // Both inputs were refused before a request went out, so a bad value cannot leave a half-made
    // submission behind.
    EXPECT_EQ(fake_.server().request_count(), 0u);

    fake_.server().script("GET", kVersionPath, fakes::Answer::error(404, "No such version."));
    EXPECT_EQ(submitted(input()), "failure: App Store Connect 404: No such version.");

    version("PREPARE_FOR_SUBMISSION");
    // A 200 answer whose data is null is a failure as well, with its own text.
    answer("GET", kBuildPath, {{"data", nullptr}});
    EXPECT_EQ(submitted(input()), "failure: App Store Connect returned no build");
}

// By the time the status is read the submission is already sent. A failing read therefore must not
// turn the result into a failure, or the caller would think that nothing was submitted.
TEST_F(ReviewTest, AFailedStatusReadLeavesTheStatusOut) {
    version("PREPARE_FOR_SUBMISSION", "MANUAL", "b-1");
    build({{"processingState", "VALID"}, {"usesNonExemptEncryption", false}});
    open_submission("READY_FOR_REVIEW");
    answer("GET", "/v1/reviewSubmissions/s-1/items", {{"data", Json::array()}});
    // Second in the queue for this path: the steps take the answer with s-1, and the status read
    // gets the 404.
    fake_.server().script("GET", "/v1/reviewSubmissions", fakes::Answer::error(404, "Gone."));
    EXPECT_EQ(submitted(input()), R"({"submitted":true,"issues":[]})");
}

TEST_F(ReviewTest, CancelAndReleaseMakeOneChangeThenReadTheStatus) {
    status_read();
    const auto cancelled = cancel(env(), {credential_, "6446000001", "s-1"});
    ASSERT_TRUE(cancelled) << cancelled.error();
    EXPECT_EQ(body_of("PATCH", "/v1/reviewSubmissions/s-1"),
              R"({"data":{"type":"reviewSubmissions","id":"s-1","attributes":{"canceled":true}}})");
    // One PATCH and the three reads of the status.
    EXPECT_EQ(calls().size(), 4u);

    fake_.server().clear_log();
    answer("POST", "/v1/appStoreVersionReleaseRequests", Json::object(), 201);
    status_read();
    ASSERT_TRUE(release(env(), {credential_, "6446000001", "v-1"}));
    EXPECT_EQ(body_of("POST", "/v1/appStoreVersionReleaseRequests"),
              R"({"data":{"type":"appStoreVersionReleaseRequests","relationships":{"appStoreVersion":{"data":{"type":"appStoreVersions","id":"v-1"}}}}})");

    fake_.server().clear_log();
    // A refused release is returned as the failure: the log shows one POST, so it is neither
    // repeated nor followed by a status read.
    answer("POST", "/v1/appStoreVersionReleaseRequests", Json{{"errors", Json::array({{{"detail", "Try later."}}})}}, 503);
    EXPECT_EQ(release(env(), {credential_, "6446000001", "v-1"}).error(), "App Store Connect 503: Try later.");
    EXPECT_THAT(calls(), ElementsAre("POST /v1/appStoreVersionReleaseRequests"));

    // IDs are checked for length and for being empty, here in the app ID and the version ID.
    EXPECT_EQ(cancel(env(), {credential_, std::string(256, '1'), "s-1"}).error(), "Invalid App Store Connect resource ID");
    EXPECT_EQ(release(env(), {credential_, "1", ""}).error(), "Invalid App Store Connect resource ID");
}

}  // namespace
}  // namespace talvoy::asc_release
