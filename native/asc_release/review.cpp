/*
 * Sends an app version to App Review, withdraws a submission and releases an approved version.
 * Each command checks its identifiers before it loads the credential, makes its calls and then
 * reads the release status again, so the answer shows the state after the change. Submitting is a
 * chain of calls that ends at the first problem, either as issues the user can act on or as a
 * failed request. For submitting, refusals with certain statuses are then sorted into issues too,
 * while cancel and release pass them on as errors.
 */
#include "asc_release/review.h"

#include "asc/guards.h"
#include "base/record.h"

namespace talvoy::asc_release {
namespace {

using json::Json;

// The states in which a submission counts as open, joined by commas as the query filter expects.
// Only READY_FOR_REVIEW and UNRESOLVED_ISSUES can be taken up again; the other four end the
// submit.
constexpr std::string_view kOpenSubmissionStates =
    "READY_FOR_REVIEW,WAITING_FOR_REVIEW,IN_REVIEW,UNRESOLVED_ISSUES,CANCELING,COMPLETING";

std::vector<ReleaseIssue> one(const char* kind, const char* detail = "") { return {issue(kind, detail)}; }

// One step's call: its answer, or the refusal that ends the steps.
struct Steps {
    // Held by reference, so the client has to live longer than the steps.
    const asc::AscClient& client;
    std::optional<asc::AscFailure> failure;

    // An empty result means that failure is now set, and the caller has to stop and return it.
    std::optional<Json> call(std::string_view method, const std::string& path, const std::optional<Json>& body = std::nullopt) {
        auto answer = client.request(method, path, body);
        if (!answer.ok()) {
            failure = answer.failure();
            return std::nullopt;
        }
        return std::move(answer.value());
    }
};

// The member, or null when `value` is no object or lacks it.
Json at(const Json& value, const char* key) {
    // Returns a copy and accepts null, so lookups can be nested, as in at(at(doc, "data"), "id"),
    // without checking each level.
    if (!value.is_object()) return Json();
    const auto found = value.find(key);
    return found == value.end() ? Json() : *found;
}

Json resource(const char* type, const std::string& id) { return Json{{"type", type}, {"id", id}}; }

Result<void> check_ids(std::initializer_list<const std::string*> ids) {
    // Stops at the first identifier that does not pass.
    for (const auto* id : ids) TALVOY_CHECK(asc::require_id(*id));
    return {};
}

}  // namespace

Result<SubmitAppleReviewInput> read_submit_apple_review_input(const Json& value) {
    json::RecordReader r(value, "SubmitAppleReviewInput",
                         {"credentialId", "appId", "versionId", "buildId", "releaseType", "usesNonExemptEncryption"});
    SubmitAppleReviewInput out;
    r.required("credentialId", out.credential_id);
    r.required("appId", out.app_id);
    r.required("versionId", out.version_id);
    r.required("buildId", out.build_id);
    r.required("releaseType", out.release_type);
    // Optional because a missing answer differs from false: without it, submit_steps reports
    // export_compliance when the build has no answer of its own either.
    r.optional("usesNonExemptEncryption", out.uses_non_exempt_encryption);
    return r.finish(std::move(out));
}

Json to_json(const AppleSubmitOutcome& outcome) {
    Json out = Json::object();
    out["submitted"] = outcome.submitted;
    out["issues"] = Json::array();
    for (const auto& i : outcome.issues) out["issues"].push_back(models::to_json(i));
    // The key is left out when the status could not be read, while issues is written even when it
    // is empty.
    if (outcome.status) out["status"] = to_json(*outcome.status);
    return out;
}

// Version and build are judged before the first PATCH, so problems with them are reported with
// nothing changed. Open submissions are looked at only after the build and release type are set.
// Build, release type and submission item are sent only where they differ from what Apple has, so
// a second run after a refusal skips what is already in place. An empty list of issues means that
// the version was submitted.
StepsResult submit_steps(const asc::AscClient& client, const SubmitAppleReviewInput& input) {
    Steps steps{client, std::nullopt};
    // Valid only right after a call came back empty, since it reads the failure without checking
    // that there is one.
    const auto refused = [&]() -> StepsResult { return *steps.failure; };

    const auto version_doc = steps.call("GET", "/v1/appStoreVersions/" + input.version_id +
                                                   "?include=build&fields%5BappStoreVersions%5D=versionString,"
                                                   "appStoreState,appVersionState,releaseType,build");
    if (!version_doc) return refused();
    const AppleVersion version = parse_version(at(*version_doc, "data"), included_builds(*version_doc));
    // A rejected version may be sent again like a draft; any other phase is past the point of
    // submitting.
    if (version.phase != "draft" && version.phase != "rejected")
        return one("already_submitted", "This version was already sent to App Review");

    const auto build_doc = steps.call("GET", "/v1/builds/" + input.build_id +
                                                 "?include=preReleaseVersion&fields%5Bbuilds%5D=version,uploadedDate,"
                                                 "processingState,usesNonExemptEncryption,expired,preReleaseVersion"
                                                 "&fields%5BpreReleaseVersions%5D=version");
    if (!build_doc) return refused();
    // parse_builds reads list answers, so the single build is wrapped into a list of one, together
    // with its included records.
    const Json as_list = {{"data", Json::array({at(*build_doc, "data")})}, {"included", at(*build_doc, "included")}};
    const auto builds = parse_builds(as_list);
    if (builds.empty()) return asc::AscFailure::from_message("App Store Connect returned no build");
    const AppleBuild& build = builds.front();

    // Expiry is tested before the processing state, since an expired build may still be marked
    // VALID.
    if (build.expired) return one("build_invalid");
    if (build.processing_state == "PROCESSING") return one("build_processing");
    if (build.processing_state != "VALID") return one("build_invalid");
    // A build for 1.2 cannot be sent with version 1.3. Without a known version string on the build
    // the comparison is skipped.
    if (build.version_string && *build.version_string != version.version_string) return one("build_version");

    // An answer already stored on the build is kept and the input is ignored. Otherwise a missing
    // answer and the answer true both end here with an issue of their own, and only false is
    // written to the build.
    if (!build.uses_non_exempt_encryption) {
        if (!input.uses_non_exempt_encryption) return one("export_compliance");
        if (*input.uses_non_exempt_encryption) return one("export_compliance_documents");
        Json body = {{"data", resource("builds", build.id)}};
        body["data"]["attributes"] = {{"usesNonExemptEncryption", false}};
        if (!steps.call("PATCH", "/v1/builds/" + build.id, body)) return refused();
    }
    // A version may have no build yet, so that is tested before the two ids are compared.
    if (!version.build || version.build->id != build.id) {
        if (!steps.call("PATCH", "/v1/appStoreVersions/" + version.id + "/relationships/build",
                        Json{{"data", {{"type", "builds"}, {"id", build.id}}}}))
            return refused();
    }
    if (version.release_type != input.release_type) {
        Json body = {{"data", resource("appStoreVersions", version.id)}};
        body["data"]["attributes"] = {{"releaseType", input.release_type}};
        if (!steps.call("PATCH", "/v1/appStoreVersions/" + version.id, body)) return refused();
    }

    const auto open = steps.call("GET", "/v1/reviewSubmissions?filter%5Bapp%5D=" + input.app_id +
                                            "&filter%5Bplatform%5D=IOS&filter%5Bstate%5D=" +
                                            std::string(kOpenSubmissionStates) + "&limit=5");
    if (!open) return refused();
    std::string submission_id;
    const Json data = at(*open, "data");
    if (data.is_array() && !data.empty()) {
        // The first submission returned decides: it is either filled further or reported as
        // already under way.
        const AppleSubmission submission = parse_submission(data.front());
        if (submission.state != "READY_FOR_REVIEW" && submission.state != "UNRESOLVED_ISSUES")
            return one("already_submitted", "This app is already waiting for App Review");
        submission_id = submission.id;
    } else {
        // App and platform match the filter of the search above, so a later run finds this
        // submission instead of creating another.
        const Json body = {{"data",
                            {{"type", "reviewSubmissions"},
                             {"attributes", {{"platform", "IOS"}}},
                             {"relationships", {{"app", {{"data", {{"type", "apps"}, {"id", input.app_id}}}}}}}}}};
        const auto created = steps.call("POST", "/v1/reviewSubmissions", body);
        if (!created) return refused();
        // The remaining requests are built around this id, so an answer without it ends the steps.
        const Json id = at(at(*created, "data"), "id");
        if (!id.is_string() || id.get<std::string>().empty())
            return asc::AscFailure::from_message("App Store Connect did not start a review");
        submission_id = id.get<std::string>();
    }

    const auto items = steps.call("GET", "/v1/reviewSubmissions/" + submission_id + "/items?include=appStoreVersion&limit=50");
    if (!items) return refused();
    // A submission that was taken up again may already contain this version, which must not be
    // added a second time.
    if (!submission_has_version(*items, version.id)) {
        const Json body = {
            {"data",
             {{"type", "reviewSubmissionItems"},
              {"relationships",
               {{"reviewSubmission", {{"data", {{"type", "reviewSubmissions"}, {"id", submission_id}}}}},
                {"appStoreVersion", {{"data", {{"type", "appStoreVersions"}, {"id", version.id}}}}}}}}}};
        if (!steps.call("POST", "/v1/reviewSubmissionItems", body)) return refused();
    }
    // Has to be the last step: this is what hands the submission to App Review, so the version
    // must already be one of its items.
    Json body = {{"data", resource("reviewSubmissions", submission_id)}};
    body["data"]["attributes"] = {{"submitted", true}};
    if (!steps.call("PATCH", "/v1/reviewSubmissions/" + submission_id, body)) return refused();
    return std::vector<ReleaseIssue>{};
}

// Identifiers and release type are checked before the credential is loaded, so bad input causes no
// request.
Result<AppleSubmitOutcome> submit(const asc::Environment& env, const SubmitAppleReviewInput& input) {
    TALVOY_CHECK(check_ids({&input.app_id, &input.version_id, &input.build_id}));
    if (input.release_type != "MANUAL" && input.release_type != "AFTER_APPROVAL") return fail("Invalid release type");
    TALVOY_TRY(const auto client, asc::AscClient::load(env, input.credential_id));

    AppleSubmitOutcome outcome;
    auto steps = submit_steps(client, input);
    if (auto* issues = std::get_if<std::vector<ReleaseIssue>>(&steps)) {
        // An empty list is the only sign of success, so any issue at all means not submitted.
        outcome.submitted = issues->empty();
        outcome.issues = std::move(*issues);
    } else {
        const auto& failure = std::get<asc::AscFailure>(steps);
        // These three statuses are treated as Apple's objections to the submission and become
        // issues; any other failure, such as a 500, fails the command with its message.
        if (failure.status != 403 && failure.status != 409 && failure.status != 422) return fail(failure.message);
        outcome.issues = classify_apple_issues(failure.status, failure.body);
    }
    // Read after a refusal as well, because earlier steps may have changed the version. If reading
    // fails, the outcome is still returned, only without a status.
    auto status = read_status(client, input.app_id, env.clock);
    if (status) outcome.status = std::move(*status);
    return outcome;
}

Result<CancelAppleReviewInput> read_cancel_apple_review_input(const Json& value) {
    json::RecordReader r(value, "CancelAppleReviewInput", {"credentialId", "appId", "submissionId"});
    CancelAppleReviewInput out;
    r.required("credentialId", out.credential_id);
    r.required("appId", out.app_id);
    r.required("submissionId", out.submission_id);
    return r.finish(std::move(out));
}

// Unlike submit, this returns the result of the status read directly, so an error can also mean
// that the cancel went through and only the read after it failed.
Result<AppleReleaseStatus> cancel(const asc::Environment& env, const CancelAppleReviewInput& input) {
    TALVOY_CHECK(check_ids({&input.app_id, &input.submission_id}));
    TALVOY_TRY(const auto client, asc::AscClient::load(env, input.credential_id));
    Json body = {{"data", resource("reviewSubmissions", input.submission_id)}};
    body["data"]["attributes"] = {{"canceled", true}};
    TALVOY_CHECK(client.json("PATCH", "/v1/reviewSubmissions/" + input.submission_id, body));
    return read_status(client, input.app_id, env.clock);
}

Result<ReleaseAppleVersionInput> read_release_apple_version_input(const Json& value) {
    json::RecordReader r(value, "ReleaseAppleVersionInput", {"credentialId", "appId", "versionId"});
    ReleaseAppleVersionInput out;
    r.required("credentialId", out.credential_id);
    r.required("appId", out.app_id);
    r.required("versionId", out.version_id);
    return r.finish(std::move(out));
}

// Asks Apple to release by creating a release request for the version instead of changing the
// version itself. The version id travels only in the body here, yet it is checked like the ids
// used in paths.
Result<AppleReleaseStatus> release(const asc::Environment& env, const ReleaseAppleVersionInput& input) {
    TALVOY_CHECK(check_ids({&input.app_id, &input.version_id}));
    TALVOY_TRY(const auto client, asc::AscClient::load(env, input.credential_id));
    const Json body = {
        {"data",
         {{"type", "appStoreVersionReleaseRequests"},
          {"relationships", {{"appStoreVersion", {{"data", {{"type", "appStoreVersions"}, {"id", input.version_id}}}}}}}}}};
    TALVOY_CHECK(client.json("POST", "/v1/appStoreVersionReleaseRequests", body));
    return read_status(client, input.app_id, env.clock);
}

}  // namespace talvoy::asc_release
