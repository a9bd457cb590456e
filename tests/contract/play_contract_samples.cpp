// Runs the Google Play operations against the fake (connection test, pull, plan, publishing job,
// release and rollout, a bundle upload) and writes what crossed the wire, with our encoding of path names, as
// samples for play.test.mjs, which checks them against Google's published client package.
#include <fstream>
#include <iostream>

#include "build_files/test_support.h"
#include "build_upload/job.h"
#include "build_upload/prepare.h"
#include "google_play/connection.h"
#include "google_play/plan.h"
#include "google_play/publish_job.h"
#include "google_play/pull.h"
#include "google_play/rules.h"
#include "google_play/test_support.h"
#include "jobs/build_uploads.h"
#include "jobs/native_jobs.h"
#include "play_release/release.h"

using namespace talvoy;
using json::Json;

namespace {

// The published type that the body (or answer) of a request is, or "".
std::string type_of(const fakes::RecordedRequest& r, bool answer) {
    const std::string& p = r.path;
    // Matches the creation of an edit but not a path inside one: ".../edits" ends this way,
    // ".../edits/7/tracks" does not.
    const bool edits_root = p.ends_with("/edits");
    if (!answer) {
        if (r.method == "POST" && edits_root) return "AppEdit";
        if (r.method == "PUT" && p.find("/listings/") != std::string::npos) return "Listing";
        if (r.method == "PUT" && p.find("/tracks/") != std::string::npos) return "Track";
        return "";
    }
    // Answers from 300 up get no type. That covers errors as well as the 308 with which a
    // resumable upload asks for more data.
    if (r.answered_status >= 300) return "";
    if (r.method == "POST" && edits_root) return "AppEdit";
    if (r.method == "GET" && p.ends_with("/details")) return "AppDetails";
    if (r.method == "GET" && p.ends_with("/listings")) return "ListingsListResponse";
    // Reached only when the path does not end in "/listings", so a longer path such as
    // ".../listings/en-US/phoneScreenshots" is taken as a list of images.
    if (r.method == "GET" && p.find("/listings/") != std::string::npos) return "ImagesListResponse";
    // A POST to a bundle upload path opens the upload session and has no typed answer; other
    // upload POSTs send an image.
    if (r.method == "POST" && p.starts_with("/upload/")) return p.ends_with("/bundles") ? "" : "ImagesUploadResponse";
    // A PUT with an upload_id carries a chunk, and its answer is a Bundle only once the status is
    // 200.
    if (r.method == "PUT" && !r.param("upload_id").empty()) return r.answered_status == 200 ? "Bundle" : "";
    if (r.method == "GET" && p.ends_with("/tracks")) return "TracksListResponse";
    // No method is tested here, so reading and writing a single track both give Track. The list of
    // tracks was handled above.
    if (p.find("/tracks/") != std::string::npos) return "Track";
    if (r.method == "GET" && p.ends_with("/bundles")) return "BundlesListResponse";
    return "";
}

// A bundle upload job whose commit is first refused for want of changesNotSentForReview.
bool upload_bundle(const google_play::Environment& env, fakes::FakeGooglePlay& fake, const std::filesystem::path& db,
                   const std::filesystem::path& folder, const std::string& reference) {
    const auto aab = folder / "app.aab";
    // The manifest names the same package as the upload input below. Random bytes hardly compress,
    // so the archive stays at about 9 * 1024 * 1024 = 9437184 bytes whatever the zip method.
    build_files::testing::write_zip(
        aab, {{"base/manifest/AndroidManifest.xml",
               build_files::testing::manifest({build_files::testing::attribute("package", google_play::test::kPackage)})},
              {"base/dex/classes.dex", base::random_bytes(9 * 1024 * 1024)}});
    build_upload::StartBuildUploadInput input{reference, "google_play", google_play::test::kPackage, std::nullopt,
                                              std::nullopt, aab.string(), "beta"};
    auto prepared = build_upload::prepare(input);
    if (!prepared) return false;
    auto started = jobs::start_build_upload(db, build_upload::to_json(prepared->upload), prepared->job_type);
    if (!started) return false;
    // Has to be set before the job runs, and after the commits that main makes earlier, so that
    // the refusal meets this job's commit.
    fake.refuse_next_commit_sent_for_review();
    build_upload::execute_job(env, db, started->job.id);
    // The outcome is read from the stored job, so the function returns true only if the job got
    // past the refused commit and completed.
    return jobs::get(db, started->job.id)->status == "completed";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: play_contract_samples <output file>\n";
        return 2;
    }
    // The random part of the name keeps runs at the same time from sharing a database.
    const auto folder = std::filesystem::temp_directory_path() / ("talvoy-play-contract-" + base::uuid_v4());
    std::filesystem::create_directories(folder);
    const auto db = folder / std::string(jobs::kDatabaseFileName);
    base::FakeClock clock(base::SystemClock::instance().now_ms());
    clock.set_auto_advance(true);
    // The jobs module now holds a pointer to a local variable, which is why main resets it to
    // nullptr before returning.
    jobs::set_clock(&clock);
    bool ok = jobs::initialize(db).ok();

    fakes::FakeGooglePlay fake(google_play::test::authority());
    fake.trust_key(google_play::test::rsa_pem());
    fakes::FakeGooglePlay::App app;
    app.details = {{"defaultLanguage", "en-US"}, {"contactEmail", "dev@example.com"}};
    app.listings["en-US"] = {{"language", "en-US"}, {"title", "Example"}, {"shortDescription", "Short"},
                             {"fullDescription", "A long description."}, {"video", ""}};
    app.images[{"en-US", "phoneScreenshots"}] = {
        Json{{"id", "p1"}, {"url", "https://play-lh.googleusercontent.com/p1"}, {"sha1", "ab"}, {"sha256", "cd"}}};
    // Production starts with version 3 fully released and version 4 staged at 0.1, that is 10
    // percent. Version 5 is listed among the bundles below but sits on no track, which leaves it
    // free for the releases further down.
    app.tracks = {*json::parse(R"({"track":"production","releases":[{"name":"1.0","versionCodes":["3"],
        "status":"completed","releaseNotes":[{"language":"en-US","text":"First"}]},
        {"versionCodes":["4"],"status":"inProgress","userFraction":0.1}]})")};
    app.bundles = {Json{{"versionCode", 3}, {"sha1", "aa"}, {"sha256", "bb"}}, Json{{"versionCode", 4}},
                   Json{{"versionCode", 5}}};
    fake.set_app(google_play::test::kPackage, app);
    // The same host and path make up the URL of the planned screenshot, so the plan and its job
    // can find the file.
    fake.put_file(fakes::kArtifactHost, "/shot.png", google_play::test::png(320, 640));

    platform::MemorySecretStore secrets;
    const std::string reference = vault::new_reference(vault::kGooglePlayPrefix);
    ok = vault::set_secret(secrets, reference, google_play::test::key_file()).ok() && ok;
    // Project p1 is bound to the credential that the plan input names as well.
    ok = jobs::bind_play_project(db, "p1", reference).ok() && ok;
    const google_play::Environment env{secrets, fake.network(), clock};
    const std::string package = google_play::test::kPackage;

    ok = google_play::test_connection(env, {reference, package}).ok() && ok;
    auto pull = google_play::pull_project(env, {reference, package});
    ok = pull.ok() && ok;
    models::PlanPlayPublishInput input;
    input.project_id = "p1";
    input.credential_id = reference;
    input.package_name = package;
    // Taken from the pull just above, so the pull has to come first and nothing may change the app
    // in between.
    input.expected_remote_fingerprint = pull ? pull->fingerprint : "";
    // Title and video differ from the listing in the fake while both descriptions match it, so the
    // plan meets changed and unchanged fields.
    input.locales = {{"en-US", "Example 2", "Short", "A long description.", "https://youtu.be/x", "What is new"}};
    models::PlayPublishArtifactInput shot;
    shot.locale = "en-US";
    shot.url = std::string("https://") + fakes::kArtifactHost + "/shot.png";
    shot.file_name = "shot.png";
    shot.image_type = "phoneScreenshots";
    input.artifacts = {shot};
    auto plan = google_play::plan_publish(env, db, input);
    ok = plan.ok() && ok;
    if (plan) {
        auto job = jobs::create_play(db, plan->id);
        if (job) google_play::execute_job(env, db, job->id);
        // The && order matters: job is dereferenced only after job.ok() has held. Success is
        // judged by the stored status, not by what execute_job returns.
        ok = job.ok() && jobs::get(db, job->id)->status == "completed" && ok;
    }
    // One input is altered between the calls, so each release keeps what the previous one set:
    // version 5 throughout, and as_draft still false for the staged release.
    play_release::ReleasePlayBundleInput release{reference, package, "beta", 5, std::nullopt, true, false, {}};
    ok = play_release::release(env, release).ok() && ok;  // draft
    release.as_draft = false;
    ok = play_release::release(env, release).ok() && ok;  // full
    release.track = "production";
    release.rollout_percent = 20;
    release.release_notes = {{"de-DE", "Neu"}};
    ok = play_release::release(env, release).ok() && ok;  // staged
    // Builds on the staged release just made, raising its rollout from 20 to 50 percent.
    ok = play_release::update_rollout(env, {reference, package, "percent", 50, true}).ok() && ok;
    ok = upload_bundle(env, fake, db, folder, reference) && ok;

    Json requests = Json::array();
    for (const auto& r : fake.server().requests()) {
        // Leaves out traffic to other hosts, such as the download of the screenshot from the
        // artifact host.
        if (r.host != fakes::kPlayApiHost) continue;
        Json entry = {{"method", r.method}, {"path", r.path}, {"query", r.query}, {"status", r.answered_status},
                      {"bodyType", type_of(r, false)}, {"answerType", type_of(r, true)}};
        // Upload paths carry image or bundle bytes, which are not JSON, so their body is written
        // as null.
        entry["body"] = r.path.starts_with("/upload/") ? Json() : r.json();
        entry["session"] = !r.param("upload_id").empty();  // a chunk sent to the upload session
        entry["answer"] = json::parse(r.answered_body).ok() ? *json::parse(r.answered_body) : Json();
        requests.push_back(entry);
    }
    Json encodings = Json::array();
    // The values cover characters that would change a path if left as they are: the slash in "x/y"
    // would split the segment, and the question mark in "beta?x#y" would start a query. "~._-"
    // holds only characters that need no escaping in a URL.
    for (const char* value : {"en-US", "zh-Hant-TW", "a b", "x/y", "fr:CA", "100%", "é", "beta?x#y", "~._-"})
        encodings.push_back({{"value", value}, {"ours", google_play::path_segment(value)}});
    // Written even when an operation failed; in that case the exit code of 1 tells the caller.
    std::ofstream(argv[1], std::ios::binary) << json::compact(Json{{"requests", requests}, {"encodings", encodings}});
    jobs::set_clock(nullptr);
    std::filesystem::remove_all(folder);
    if (!ok) std::cerr << "play_contract_samples: an operation failed against the fake\n";
    return ok ? 0 : 1;
}
