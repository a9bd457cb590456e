// Runs the App Store Connect operations against the fake and writes what crossed the wire (the
// client's request bodies and the fake's answers) as samples for the schema check in
// asc.test.mjs, which validates them against the schemas of Apple's published API description.
#include <filesystem>
#include <fstream>
#include <iostream>

#include <unistd.h>

#include "asc/apps.h"
#include "asc/listing_writes.h"
#include "asc_publish/library_group.h"
#include "asc_library/catalog.h"
#include "asc_pull/pull.h"
#include "asc/screenshot_upload.h"
#include "asc/test_support.h"
#include "asc_creatives/upload.h"
#include "base/files.h"
#include "base/hash.h"
#include "fakes/fake_asset_uploads.h"

using namespace talvoy;

namespace {

// Prefix and suffix are tested separately, so whatever lies between them is the id: "/v1/apps/"
// with "/appInfos" matches /v1/apps/6446000001/appInfos. The default empty suffix matches every
// path.
bool is(const fakes::RecordedRequest& r, const char* method, std::string_view prefix, std::string_view suffix = "") {
    return r.method == method && r.path.starts_with(prefix) && r.path.ends_with(suffix);
}

// Names the schema that a request body has to satisfy, or returns an empty string for a request
// that gives no sample. Creations are matched by the exact path and updates by a prefix ending in
// a slash, so an update needs an id behind it.
std::string request_schema(const fakes::RecordedRequest& r) {
    if (is(r, "POST", "/v1/appStoreVersions") && r.path == "/v1/appStoreVersions") return "AppStoreVersionCreateRequest";
    if (r.path == "/v1/appStoreVersionLocalizations" && r.method == "POST") return "AppStoreVersionLocalizationCreateRequest";
    if (is(r, "PATCH", "/v1/appStoreVersionLocalizations/")) return "AppStoreVersionLocalizationUpdateRequest";
    if (r.path == "/v1/appInfoLocalizations" && r.method == "POST") return "AppInfoLocalizationCreateRequest";
    if (is(r, "PATCH", "/v1/appInfoLocalizations/")) return "AppInfoLocalizationUpdateRequest";
    if (r.path == "/v1/appScreenshotSets" && r.method == "POST") return "AppScreenshotSetCreateRequest";
    // The suffix singles out the request that sets the order of the screenshots; its body is a
    // list of links and not a screenshot set.
    if (is(r, "PATCH", "/v1/appScreenshotSets/", "/relationships/appScreenshots"))
        return "AppScreenshotSetAppScreenshotsLinkagesRequest";
    if (r.path == "/v1/appScreenshots" && r.method == "POST") return "AppScreenshotCreateRequest";
    if (is(r, "PATCH", "/v1/appScreenshots/")) return "AppScreenshotUpdateRequest";
    // The asset library: checked against the example requests of Apple's reference.
    if (r.path == "/v1/appAssetLibraryImages" && r.method == "POST") return "example:AppAssetLibraryImageCreateRequest";
    if (r.path == "/v1/appAssetLibraryVideos" && r.method == "POST") return "example:AppAssetLibraryVideoCreateRequest";
    if (is(r, "PATCH", "/v1/appAssetLibraryImages/")) return "example:AppAssetLibraryImageUpdateRequest";
    if (is(r, "PATCH", "/v1/appAssetLibraryVideos/")) return "example:AppAssetLibraryVideoUpdateRequest";
    if (r.path == "/v1/appAssetLibraryPlacements" && r.method == "POST")
        return "library:AppAssetLibraryPlacementCreateRequest";
    if (r.path == "/v1/appAssetLibraryPlacementOrderingRequests")
        return "library:AppAssetLibraryPlacementOrderingRequestCreateRequest";
    // Reads end here, as do other requests without a body worth checking.
    return "";
}

// Answers; "library:" names a schema of the asset library fixture.
std::string answer_schema(const fakes::RecordedRequest& r) {
    // The fake also serves the asset part and creative hosts, whose answers are not App Store
    // Connect documents.
    if (r.host != fakes::kAscHost) return "";
    // Comes before the path tests because a refusal has the error shape on every path: the 409 for
    // a second version would otherwise be checked as an AppStoreVersionResponse.
    if (r.answered_status >= 400) return "ErrorResponse";
    if (r.path == "/v1/apps") return "AppsResponse";
    if (is(r, "GET", "/v1/apps/", "/appStoreVersions")) return "AppStoreVersionsResponse";
    if (r.path == "/v1/appStoreVersions" && r.method == "POST") return "AppStoreVersionResponse";
    if (r.path == "/v1/bundleIds") return "BundleIdsResponse";
    if (is(r, "GET", "/v1/apps/", "/appInfos")) return "AppInfosResponse";
    if (is(r, "GET", "/v1/appInfos/", "/appInfoLocalizations")) return "AppInfoLocalizationsResponse";
    // Has to stand before the next test, whose bare prefix also matches
    // /v1/appStoreVersions/v1/appStoreVersionLocalizations.
    if (is(r, "GET", "/v1/appStoreVersions/", "/appStoreVersionLocalizations")) return "AppStoreVersionLocalizationsResponse";
    if (is(r, "GET", "/v1/appStoreVersions/")) return "AppStoreVersionResponse";
    // Covers both creating and updating. Reads are left out because the paths below a localization
    // return screenshot sets or placements, which are matched further down.
    if (r.path.starts_with("/v1/appStoreVersionLocalizations") && r.method != "GET") return "AppStoreVersionLocalizationResponse";
    if (r.path.starts_with("/v1/appInfoLocalizations")) return "AppInfoLocalizationResponse";
    if (is(r, "GET", "/v1/appStoreVersionLocalizations/", "/appScreenshotSets")) return "AppScreenshotSetsResponse";
    if (r.path == "/v1/appScreenshotSets" && r.method == "POST") return "AppScreenshotSetResponse";
    if (is(r, "GET", "/v1/appScreenshotSets/", "/appScreenshots")) return "AppScreenshotsResponse";
    // A 204 has no body to check. The comparison is case-sensitive, so paths under
    // /v1/appScreenshotSets do not match this prefix.
    if (r.path.starts_with("/v1/appScreenshots") && r.answered_status != 204) return "AppScreenshotResponse";
    if (r.path == "/v1/appAssetLibraryRefData") return "library:AppAssetLibraryRefDataResponse";
    if (is(r, "GET", "/v1/appStoreVersionLocalizations/", "/placements")) return "library:AppAssetLibraryPlacementsResponse";
    if (is(r, "GET", "/v1/appAssetLibraryImages/")) return "library:AppAssetLibraryImageResponse";
    if (r.path == "/v1/appAssetLibraryPlacements" && r.method == "POST") return "library:AppAssetLibraryPlacementResponse";
    return "";
}

using Fake = fakes::FakeAppStoreConnect;
using json::Json;

// A listing in both models: one locale, a screenshot set with one screenshot, a placement.
void seed_listing(Fake& fake) {
    // The records hang together by id: ai-1 belongs to the app and carries ail-en; vl-en belongs
    // to version v1 and carries both set-en with s-en and the placement p-en. Version v1 and the
    // app come from main(), and run_listing() uses these same ids, so a change here has to be made
    // there too.
    fake.set_reference_data(Json{{"placementProfileGroups",
                                  Json::array({{{"placementProfileGroupId", "IPHONE_DYNAMIC_ISLAND_LARGE_PROFILE"},
                                                {"platform", "IPHONE_APP_STORE"},
                                                {"displayClassId", "IPHONE_DYNAMIC_ISLAND_LARGE_DISPLAY"}}})}});
    fake.add_app_info({"ai-1", "6446000001"});
    fake.add_app_info_localization({"ail-en", "ai-1", {{"locale", "en-US"}, {"name", "Tide"}, {"subtitle", "Tables"}}});
    fake.add_version_localization({"vl-en", "v1", {{"locale", "en-US"}, {"description", "Tides"}, {"keywords", "tide"},
                                                   {"supportUrl", "https://tide.example"}}});
    fake.add_screenshot_set({"set-en", "vl-en", {{"screenshotDisplayType", "APP_IPHONE_67"}}});
    fake.add_screenshot({"s-en", "set-en",
                         {{"fileName", "a.png"}, {"fileSize", 3}, {"sourceFileChecksum", "900150983cd24fb0d6963f7d28e17f72"},
                          {"imageAsset", {{"templateUrl", "https://is1-ssl.mzstatic.com/a/{w}x{h}bb.{f}"}, {"width", 1290},
                                          {"height", 2796}}}},
                         {}, {}});
    // Refers to the library image img-en, which is added next. Its group is the profile declared
    // in the reference data above.
    fake.add_placement({"p-en", "vl-en",
                        {{"mediaType", "IMAGE"}, {"placementType", "APP_SCREENSHOT"},
                         {"placementGroup", "IPHONE_DYNAMIC_ISLAND_LARGE_PROFILE"}},
                        "img-en"});
    fake.add_library_image({"img-en", {{"fileName", "a.png"}, {"fileSize", 3},
                                       {"imageAsset", {{"templateUrl", "https://is1-ssl.mzstatic.com/a/{w}x{h}bb.{f}"},
                                                       {"width", 1290}, {"height", 2796}}}}});
}

// Pulls in both models, writes a new locale and a changed one, uploads and reorders.
bool run_listing(const asc::Environment& env, const std::string& reference) {
    // Takes the key stored under the reference; without a client there is nothing to run.
    auto client = asc::AscClient::load(env, reference);
    if (!client) return false;
    const auto& c = *client;
    bool ok = asc::pull_with_client(c, "6446000001", "v1").ok();
    // The call stands left of "&& ok" on purpose: it runs even after an earlier failure, so the
    // remaining operations are still exercised. Written the other way round, the first false would
    // skip them.
    ok = asc::pull_legacy_with_client(c, "6446000001", "v1").ok() && ok;
    // A refusal is the expected outcome here, hence the negation.
    ok = !asc::require_editable_version(c, "v1").ok() && ok;  // released: refused
    // The new locale: neither localization id is known yet, so both are left empty.
    asc::PublishLocaleInput german{{"de-DE", "Gezeiten", "", "Gezeitentafeln", "", "ebbe", "https://tide.example", "", ""},
                                   std::nullopt, std::nullopt};
    const auto created = asc::ensure_version_localization(c, "v1", german);
    ok = created.ok() && ok;
    // The id from the creation goes into the input before patch_metadata(), so that the metadata
    // is written to the localization just made.
    german.version_localization_id = created.ok() ? *created : "";
    ok = asc::patch_metadata(c, "6446000001", german, std::nullopt).ok() && ok;
    // The existing locale: it carries both seeded ids and is passed along with the earlier
    // listing. Against that listing the name changes from "Tide" to "Tide Pro", the marketing
    // address is emptied and the last field goes from empty to "Fixes", so one call covers a
    // changed, a cleared and a newly filled value.
    asc::PublishLocaleInput english{{"en-US", "Tide Pro", "Tables", "Tides", "", "tide", "https://tide.example", "", "Fixes"},
                                    "ail-en", "vl-en"};
    ok = asc::patch_metadata(c, "6446000001", english, asc::ListingLocale{"en-US", "Tide", "Tables", "Tides", "", "tide",
                                                                          "https://tide.example", "https://m.example", ""})
             .ok() &&
         ok;
    // A display type other than the seeded APP_IPHONE_67, so this set is new for the localization.
    const auto set = asc::create_screenshot_set(c, "vl-en", "APP_IPAD_PRO_3GEN_129");
    ok = set.ok() && ok;
    // The process id keeps runs at the same time from sharing the file.
    const auto file = std::filesystem::temp_directory_path() / ("talvoy-contract-" + std::to_string(::getpid()) + ".png");
    ok = base::atomic_write(file, "abc").ok() && ok;
    // Falls back to the seeded set when the creation failed, so the upload is still tried. The
    // file is removed before the result is looked at and does not stay behind after a failure.
    const auto uploaded = asc::upload_screenshot(c, set.ok() ? *set : "set-en", file, "b.png");
    std::filesystem::remove(file);
    ok = uploaded.ok() && ok;
    ok = asc::reorder_set(c, "set-en", {uploaded.ok() ? *uploaded : "x", "s-en"}).ok() && ok;
    // A new image in front of the placed one: a placement is created, then the group is ordered.
    const auto placed = asc_library::placements(c, "vl-en");
    ok = placed.ok() && ok;
    // The group holds the placements as they are now and the image ids in the wanted order. img-en
    // is already placed and img-new is not.
    const asc::LibraryGroup group{"vl-en", "IPHONE_DYNAMIC_ISLAND_LARGE_PROFILE", placed.ok() ? *placed : std::vector<Json>{},
                                  {"img-new", "img-en"}, true};
    ok = asc::apply_library_group(c, group, false).ok() && ok;
    return ok;
}

// An image and a video with a poster frame put into the asset library.
bool run_creatives(const asc::Environment& env, fakes::FakeAssetUploads& uploads, const std::string& reference) {
    const auto folder = std::filesystem::temp_directory_path() / ("talvoy-contract-creatives-" + std::to_string(::getpid()));
    bool ok = true;
    // The same steps for a picture and then a film. Only the film has a poster frame time; the
    // picture passes none.
    for (const bool video : {false, true}) {
        const std::string bytes = video ? "a short film" : "a picture";
        // The bytes have to be served before the upload, whose source address names the same path.
        // The hash passed along is computed from the same bytes, so the two agree.
        uploads.serve(video ? "/film.mp4" : "/shot.png", bytes);
        asc_creatives::Upload input{reference, "6446000001",
                                    std::string("https://") + fakes::kCreativeHost + (video ? "/film.mp4" : "/shot.png"),
                                    video ? "film.mp4" : "shot.png", base::sha256_hex(bytes), "APP_SCREENSHOTS_AND_PREVIEWS",
                                    video, video ? std::optional<std::string>("00:00:03:00") : std::nullopt};
        ok = asc_creatives::upload(env, folder, input).ok() && ok;
    }
    std::filesystem::remove_all(folder);
    return ok;
}

}  // namespace

// Sets up the fake with a key, apps, versions and bundle ids, runs the operations against it and
// then turns its request log into samples. Exits with 2 for wrong usage and with 1 when the secret
// cannot be stored, an operation behaves unexpectedly or the output stream has failed.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: asc_contract_samples <output file>\n";
        return 2;
    }
    // A fresh key for each run. The fake trusts it under kKeyId, and the stored secret below has
    // to name the same key id and hold the same key.
    const std::string pem = asc::test::new_p8_key();
    fakes::FakeAppStoreConnect fake(asc::test::authority(), {fakes::kAssetPartHost, fakes::kCreativeHost});
    fakes::FakeAssetUploads asset_uploads(fake);
    fake.trust_key(asc::test::kKeyId, pem);
    // Smaller than the three apps added next, so listing them takes more than one page.
    fake.set_page_size(2);
    fake.add_app({"6446000001", "Tide", "com.example.tide", "", "en-US"});
    fake.add_app({"6446000002", "Moon", "com.example.moon", "", "en-GB"});
    fake.add_app({"6446000003", "Star", "com.example.star", "", "de-DE"});
    // A released version, which is why run_listing() expects editing v1 to be refused.
    fakes::FakeAppStoreConnect::Version released;
    released.id = "v1";
    released.app_id = "6446000001";
    released.version_string = "1.0";
    released.app_store_state = "READY_FOR_SALE";
    released.app_version_state = "READY_FOR_DISTRIBUTION";
    fake.add_version(released);
    // com.example.tide is the start of com.example.tide.widget, so the lookup by team_id() has a
    // near match beside the exact one, with a different seed.
    fake.add_bundle_id({"b1", "com.example.tide.widget", "WIDGETSEED", "", "IOS"});
    fake.add_bundle_id({"b2", "com.example.tide", "A1B2C3D4E5", "", "IOS"});

    platform::MemorySecretStore secrets;
    const std::string reference = vault::new_reference(vault::kAscPrefix);
    // The operations receive only the reference and find the key through the secret store in the
    // environment.
    const json::Json secret = {{"keyType", "team"}, {"keyId", asc::test::kKeyId},
                               {"issuerId", asc::test::kIssuer}, {"privateKeyPem", pem}};
    if (!vault::set_secret(secrets, reference, json::compact(secret)).ok()) return 1;
    base::FakeClock clock;
    clock.set_auto_advance(true);
    const asc::Environment env{secrets, fake.network(), clock};

    bool ok = asc::list_apps(env, reference).ok();
    ok = asc::list_versions(env, {reference, "6446000001"}).ok() && ok;
    ok = asc::create_version(env, {reference, "6446000001", "1.1", "\u00a9 2026 Tide"}).ok() && ok;
    // Version 1.1 has just been created, so a second new version must be refused. This also puts
    // an error answer into the samples.
    ok = !asc::create_version(env, {reference, "6446000001", "1.2", "\u00a9 2026 Tide"}).ok() && ok;  // 409
    ok = asc::team_id(env, {reference, "com.example.tide"}).ok() && ok;
    // Must come before run_listing(), which reads and changes the seeded records by their ids.
    seed_listing(fake);
    ok = run_listing(env, reference) && ok;
    ok = run_creatives(env, asset_uploads, reference) && ok;
    // Stops before the output is opened, so a failed run writes no samples.
    if (!ok) {
        std::cerr << "asc_contract_samples: an operation did not behave as expected\n";
        return 1;
    }

    json::Json samples = json::Json::array();
    // One exchange can give two samples, one or none, depending on whether its request and its
    // answer have a schema name.
    for (const auto& request : fake.server().requests()) {
        const std::string name = request.method + " " + request.path;
        if (const auto schema = request_schema(request); !schema.empty())
            samples.push_back({{"name", name + " (request)"}, {"schema", schema}, {"document", request.json()}});
        // A schema name here requires a JSON body, because the parsed result is dereferenced. A
        // new entry in answer_schema() must therefore leave out answers without a body.
        if (const auto schema = answer_schema(request); !schema.empty()) {
            samples.push_back({{"name", name + " (" + std::to_string(request.answered_status) + ")"},
                               {"schema", schema},
                               {"document", *json::parse(request.answered_body)}});
        }
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << json::pretty(samples);
    // The stream state also covers a file that could not be opened.
    return out ? 0 : 1;
}
