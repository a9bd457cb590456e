// Runs an App Store build upload and the review flows against the fakes and writes the request
// bodies they sent as samples for the schema check in release.test.mjs.
#include <fstream>
#include <iostream>

#include "asc/test_support.h"
#include "asc_release/review.h"
#include "base/testing.h"
#include "build_files/test_support.h"
#include "build_upload/job.h"
#include "build_upload/prepare.h"
#include "fakes/fake_build_uploads.h"
#include "jobs/native_jobs.h"
#include "jobs/schema.h"

using namespace talvoy;
using json::Json;

namespace {

// Names the schema for a request body, or returns an empty string for requests that are not
// sampled. Collection paths are compared whole, while paths with an id are compared by prefix,
// whose closing slash keeps "/v1/builds/" from matching "/v1/buildUploads".
std::string schema_of(const fakes::RecordedRequest& r) {
    const auto is = [&](const char* method, std::string_view prefix, bool exact) {
        return r.method == method && (exact ? r.path == prefix : r.path.starts_with(prefix));
    };
    if (is("POST", "/v1/buildUploads", true)) return "BuildUploadCreateRequest";
    if (is("POST", "/v1/buildUploadFiles", true)) return "BuildUploadFileCreateRequest";
    if (is("PATCH", "/v1/buildUploadFiles/", false)) return "BuildUploadFileUpdateRequest";
    if (is("PATCH", "/v1/builds/", false)) return "BuildUpdateRequest";
    // Must stay ahead of the next test: "/v1/appStoreVersions/v-1/relationships/build" also begins
    // with "/v1/appStoreVersions/" and would otherwise be given the version update schema.
    if (r.method == "PATCH" && r.path.ends_with("/relationships/build")) return "AppStoreVersionBuildLinkageRequest";
    if (is("PATCH", "/v1/appStoreVersions/", false)) return "AppStoreVersionUpdateRequest";
    if (is("POST", "/v1/reviewSubmissions", true)) return "ReviewSubmissionCreateRequest";
    if (is("POST", "/v1/reviewSubmissionItems", true)) return "ReviewSubmissionItemCreateRequest";
    if (is("PATCH", "/v1/reviewSubmissions/", false)) return "ReviewSubmissionUpdateRequest";
    if (is("POST", "/v1/appStoreVersionReleaseRequests", true)) return "AppStoreVersionReleaseRequestCreateRequest";
    return "";
}

void script(fakes::FakeServer& server, const char* method, const char* path, const Json& document, int status = 200) {
    server.script(method, path, fakes::Answer::json(status, document));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: release_contract_samples <output file>\n";
        return 2;
    }
    base::testing::TempFolder temp("talvoy-contract");
    const std::string pem = asc::test::new_p8_key();
    fakes::FakeAppStoreConnect fake(asc::test::authority(), {fakes::kAscUploadHost});
    fakes::FakeBuildUploads uploads(fake);
    // The same key id and PEM go into the stored secret below, so the client signs with a key that
    // the fake accepts.
    fake.trust_key(asc::test::kKeyId, pem);
    fake.add_app({"6446000001", "Tide", "com.example.tide", "", "en-US"});
    // A zip with the two entries below needs 270 bytes for its headers and names alone, so parts
    // of 100 split even this tiny archive into at least three.
    uploads.set_part_size(100);

    platform::MemorySecretStore secrets;
    const std::string reference = vault::new_reference(vault::kAscPrefix);
    const Json secret = {{"keyType", "team"}, {"keyId", asc::test::kKeyId}, {"issuerId", asc::test::kIssuer},
                         {"privateKeyPem", pem}};
    // The vault stores a string, so the credential is serialized first. It must be in place before
    // a flow looks up the reference.
    if (!vault::set_secret(secrets, reference, json::compact(secret)).ok()) return 1;
    base::FakeClock clock;
    clock.set_auto_advance(true);
    const asc::Environment env{secrets, fake.network(), clock};

    // A build upload, start to end.
    const auto db = temp.path() / "jobs.sqlite3";
    const auto ipa = temp.path() / "Tide.ipa";
    build_files::testing::write_zip(ipa, {{"Payload/Tide.app/Info.plist",
                                           build_files::testing::info_plist({{"CFBundleShortVersionString", plist_new_string("1.1")},
                                                                             {"CFBundleVersion", plist_new_string("12")}},
                                                                            false)},
                                          {"Payload/Tide.app/Tide", std::string(300, 't')}});
    const auto prepared = build_upload::prepare({reference, "apple", "6446000001", std::nullopt, std::nullopt, ipa.string(), std::nullopt});
    // Both conditions guard the next statement, which needs an initialized database and
    // dereferences prepared.
    if (!jobs::initialize(db).ok() || !prepared) return 1;
    const auto started = jobs::start_build_upload(db, build_upload::to_json(prepared->upload), prepared->job_type);
    if (!started) return 1;
    // The result shows in the job's stored status, which is read together with the review results
    // further down.
    build_upload::execute_job(env, db, started->job.id);

    // A review submission that writes every step, a cancellation and a release.
    auto& server = fake.server();
    // Answers PATCH requests on any path with empty data. It is added after the upload has run, so
    // it cannot take over the upload's own PATCH requests.
    server.route("PATCH", "*", [](const fakes::RecordedRequest&) { return fakes::Answer::json(200, {{"data", nullptr}}); });
    script(server, "GET", "/v1/appStoreVersions/v-1",
           {{"data", {{"type", "appStoreVersions"}, {"id", "v-1"}, {"attributes", {{"versionString", "1.1"}, {"appVersionState", "PREPARE_FOR_SUBMISSION"}}}}}});
    script(server, "GET", "/v1/builds/b-1",
           {{"data", {{"type", "builds"}, {"id", "b-1"}, {"attributes", {{"version", "12"}, {"processingState", "VALID"}}}}}});
    // With no submission listed, the flow has to create one, which brings the POST body into the
    // samples.
    script(server, "GET", "/v1/reviewSubmissions", {{"data", Json::array()}});
    // The id s-1 given here is the one in the items path on the next line and in the cancellation
    // below.
    script(server, "POST", "/v1/reviewSubmissions", {{"data", {{"type", "reviewSubmissions"}, {"id", "s-1"}}}}, 201);
    // An empty item list means the version still has to be added, which leads to the item POST.
    script(server, "GET", "/v1/reviewSubmissions/s-1/items", {{"data", Json::array()}});
    script(server, "POST", "/v1/reviewSubmissionItems", {{"data", nullptr}}, 201);
    script(server, "POST", "/v1/appStoreVersionReleaseRequests", {{"data", nullptr}}, 201);
    // Queues three further empty lists for both collections, for reads that come after the first.
    for (int i = 0; i < 3; ++i) {
        script(server, "GET", "/v1/reviewSubmissions", {{"data", Json::array()}});
        script(server, "GET", "/v1/builds", {{"data", Json::array()}});
    }
    // With a MANUAL release type an approved version waits for a release request, which is the
    // separate call made below.
    const auto submitted = asc_release::submit(env, {reference, "6446000001", "v-1", "b-1", "MANUAL", false});
    // The chain stops at the first failure, so the cancellation and the release are sent only
    // after the upload completed and the submission went through. submitted is tested twice: once
    // that the call succeeded, then for the flag in its result.
    const bool ok = jobs::get(db, started->job.id)->status == "completed" && submitted && submitted->submitted &&
                    asc_release::cancel(env, {reference, "6446000001", "s-1"}) &&
                    asc_release::release(env, {reference, "6446000001", "v-1"});
    if (!ok) {
        std::cerr << "release_contract_samples: a flow did not behave as expected\n";
        return 1;
    }

    Json samples = Json::array();
    for (const auto& request : server.requests())
        if (const auto schema = schema_of(request); !schema.empty())
            samples.push_back({{"name", request.method + " " + request.path}, {"schema", schema}, {"document", request.json()}});
    std::ofstream out(argv[1], std::ios::binary);
    out << json::pretty(samples);
    // Testing the stream reports a file that could not be opened or written as exit code 1.
    return out ? 0 : 1;
}
