/*
 * Runs read_status against a fake App Store Connect server and compares the outcome as JSON text,
 * then checks pick_versions, phase_of and urlencoding on their own. A StatusTest case scripts
 * answers by path, calls status_json, which sets the clock, reads and serialises, and may then
 * look at the requests the server received. Answers for the same path are used up in the order
 * they were scripted, so they must be queued in the order read_status asks.
 */
#include <gmock/gmock.h>

#include "asc/test_support.h"
#include "asc_release/status.h"

namespace talvoy::asc_release {
namespace {

using json::Json;

class StatusTest : public asc::test::AscTest {
protected:
    // The query takes no part in the match, so two different reads of /v1/builds draw from one
    // queue. A "*" in the path stands for the app id.
    void script(const std::string& path, const Json& document) {
        fake_.server().script("GET", path, fakes::Answer::json(200, document));
    }
    std::vector<std::string> requested() {
        std::vector<std::string> out;
        for (const auto& r : fake_.server().requests()) out.push_back(r.path + "?" + r.query);
        return out;
    }
    // The clock ends in 123 ms and the expected fetchedAt in 000: the time is cut to whole seconds
    // but still given in milliseconds. A failed read becomes text too, so one string comparison
    // covers both outcomes.
    std::string status_json(const char* app = "6450000001") {
        clock_.set_now_ms(1'717'171'717'123);
        const auto status = read_status(client(), app, clock_);
        return status ? to_json(*status).dump() : "failure: " + status.error();
    }
};

Json version(const char* id, const char* version, Json attributes, const char* build = nullptr) {
    attributes["versionString"] = version;
    Json item = {{"type", "appStoreVersions"}, {"id", id}, {"attributes", attributes}};
    if (build) item["relationships"] = {{"build", {{"data", {{"type", "builds"}, {"id", build}}}}}};
    return item;
}

TEST_F(StatusTest, ReadsVersionsSubmissionAndBuilds) {
    // v-draft carries both state fields and appVersionState has to win, since its appStoreState
    // would make it live. v-live shows that appStoreState is used when it stands alone.
    script("/v1/apps/*/appStoreVersions",
           {{"data", Json::array({version("v-live", "1.0", {{"appStoreState", "READY_FOR_SALE"}, {"createdDate", "2024-06-01T00:00:00Z"}}),
                                  version("v-draft", "1.1 beta",
                                          {{"appVersionState", "WAITING_FOR_REVIEW"}, {"appStoreState", "READY_FOR_SALE"},
                                           {"releaseType", "MANUAL"}, {"createdDate", "2024-05-02T00:00:00Z"}},
                                          "b-9"),
                                  version("v-old", "0.9", {{"appVersionState", "REPLACED_WITH_NEW_VERSION"}})})},
            {"included", Json::array({{{"type", "builds"}, {"id", "b-9"}, {"attributes", {{"version", "9"}, {"usesNonExemptEncryption", false}}}}})}});
    // phase_of maps WAITING_FOR_REVIEW to "waiting", but the submission with UNRESOLVED_ISSUES
    // turns the current version's phase into "rejected" and leaves its state text as it was.
    script("/v1/reviewSubmissions",
           {{"data", Json::array({{{"id", "s-1"}, {"attributes", {{"state", "UNRESOLVED_ISSUES"}, {"submittedDate", "2024-06-02"}}}},
                                  {{"id", "s-2"}, {"attributes", {{"state", "IN_REVIEW"}}}}})}});
    // The version string of b-9 is found by following preReleaseVersion to p-1 in included. The
    // entry without an id is dropped.
    const Json builds = {{"data", Json::array({{{"id", "b-9"},
                                                {"attributes", {{"version", "9"}, {"processingState", "VALID"}, {"expired", true},
                                                                {"uploadedDate", "2024-05-03"}}},
                                                {"relationships", {{"preReleaseVersion", {{"data", {{"id", "p-1"}}}}}}}},
                                               {{"attributes", {{"version", "no id"}}}}})},
                         {"included", Json::array({{{"type", "preReleaseVersions"}, {"id", "p-1"}, {"attributes", {{"version", "1.1 beta"}}}}})}};
    script("/v1/builds", builds);
    script("/v1/builds", {{"data", Json::array({{{"id", "b-10"}, {"attributes", Json::object()}}})}});

    // The two copies of b-9 are not merged: the one in current comes from the versions document
    // and keeps the default PROCESSING, while the one in builds is VALID and expired.
    EXPECT_EQ(status_json(),
              R"({"live":{"id":"v-live","versionString":"1.0","state":"READY_FOR_SALE","phase":"live","createdAt":"2024-06-01T00:00:00Z"},)"
              R"("current":{"id":"v-draft","versionString":"1.1 beta","state":"WAITING_FOR_REVIEW","phase":"rejected","releaseType":"MANUAL","createdAt":"2024-05-02T00:00:00Z",)"
              R"("build":{"id":"b-9","buildNumber":"9","versionString":"1.1 beta","processingState":"PROCESSING","usesNonExemptEncryption":false,"expired":false}},)"
              R"("submission":{"id":"s-1","state":"UNRESOLVED_ISSUES","submittedAt":"2024-06-02"},)"
              R"("builds":[{"id":"b-9","buildNumber":"9","versionString":"1.1 beta","uploadedAt":"2024-05-03","processingState":"VALID","expired":true}],)"
              R"("newestBuild":{"id":"b-10","buildNumber":"","processingState":"PROCESSING","expired":false},"fetchedAt":1717171717000})");
    // Versions come first because the third request filters by the current version's string, with
    // the space of "1.1 beta" sent as "+". The fourth drops that filter and asks for a single
    // build, which may belong to another version.
    EXPECT_THAT(requested(),
                ::testing::ElementsAre(
                    "/v1/apps/6450000001/appStoreVersions?filter%5Bplatform%5D=IOS&limit=20&include=build&fields%5BappStoreVersions%5D=versionString,appStoreState,appVersionState,releaseType,createdDate,build&fields%5Bbuilds%5D=version,uploadedDate,processingState,usesNonExemptEncryption,expired",
                    "/v1/reviewSubmissions?filter%5Bapp%5D=6450000001&filter%5Bplatform%5D=IOS&filter%5Bstate%5D=READY_FOR_REVIEW,WAITING_FOR_REVIEW,IN_REVIEW,UNRESOLVED_ISSUES,CANCELING,COMPLETING&limit=5",
                    "/v1/builds?filter%5Bapp%5D=6450000001&filter%5BpreReleaseVersion.platform%5D=IOS&filter%5BpreReleaseVersion.version%5D=1.1+beta&sort=-uploadedDate&limit=20&include=preReleaseVersion&fields%5Bbuilds%5D=version,uploadedDate,processingState,usesNonExemptEncryption,expired,preReleaseVersion&fields%5BpreReleaseVersions%5D=version",
                    "/v1/builds?filter%5Bapp%5D=6450000001&filter%5BpreReleaseVersion.platform%5D=IOS&sort=-uploadedDate&limit=1&include=preReleaseVersion&fields%5Bbuilds%5D=version,uploadedDate,processingState,usesNonExemptEncryption,expired,preReleaseVersion&fields%5BpreReleaseVersions%5D=version"));
}

// With no current version to filter by, one builds request is sent instead of two. Absent parts
// are left out of the JSON, but builds stays as an empty array.
TEST_F(StatusTest, AnAppWithoutVersionsCostsThreeRequests) {
    script("/v1/apps/*/appStoreVersions", {{"data", Json::array()}});
    script("/v1/reviewSubmissions", {{"data", Json::array()}});
    script("/v1/builds", {{"data", Json::array()}});
    EXPECT_EQ(status_json(), R"({"builds":[],"fetchedAt":1717171717000})");
    EXPECT_EQ(requested().size(), 3u);
}

TEST_F(StatusTest, AFailedRequestEndsTheRead) {
    script("/v1/apps/*/appStoreVersions", {{"data", Json::array()}});
    fake_.server().script("GET", "/v1/reviewSubmissions", fakes::Answer::error(404, "No such app."));
    EXPECT_EQ(status_json(), "failure: App Store Connect 404: No such app.");
}

TEST(PickVersionsTest, OrdersByCreationDateAndSkipsFinished) {
    const auto make = [](const char* id, const char* state, std::optional<std::string> created) {
        AppleVersion v;
        v.id = id;
        v.state = state;
        v.phase = phase_of(state);
        v.created_at = std::move(created);
        return v;
    };
    // A version without a date sorts behind the dated ones, so "a" wins although the undated draft
    // is listed first. "c" is the newest of all and still picked for neither place.
    auto [live, current] = pick_versions({make("undated-draft", "PREPARE_FOR_SUBMISSION", std::nullopt),
                                          make("a", "PREPARE_FOR_SUBMISSION", "2024-05-02"),
                                          make("b", "READY_FOR_DISTRIBUTION", "2024-06-01"),
                                          make("c", "REMOVED_FROM_SALE", "2024-07-01")});
    EXPECT_EQ(live->id, "b");
    EXPECT_EQ(current->id, "a");
    // An unknown state gets the phase "other" and can still be the current version; only the
    // finished "x" is passed over.
    auto [none_live, none_current] = pick_versions({make("x", "NOT_APPLICABLE", "1"), make("y", "in_review", std::nullopt)});
    EXPECT_FALSE(none_live);
    EXPECT_EQ(none_current->phase, "other");
}

TEST(PhaseTest, MapsBothStateVocabularies) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"READY_FOR_DISTRIBUTION", "live"}, {"DEVELOPER_REJECTED", "draft"},   {"WAITING_FOR_REVIEW", "waiting"},
        {"IN_REVIEW", "in_review"},         {"INVALID_BINARY", "rejected"},    {"PENDING_DEVELOPER_RELEASE", "pending_release"},
        {"ACCEPTED", "releasing"},          {"PENDING_CONTRACT", "blocked"},   {"NOT_APPLICABLE", "finished"},
        {"in_review", "other"},             {"", "other"},
    };
    for (const auto& [state, phase] : cases) EXPECT_EQ(phase_of(state), phase) << state;
    // The space becomes "+", the two UTF-8 bytes of "ü" are escaped one by one, and "." and "*"
    // stay as they are.
    EXPECT_EQ(urlencoding("1.0 beta/ü*"), "1.0+beta%2F%C3%BC*");
}

}  // namespace
}  // namespace talvoy::asc_release
