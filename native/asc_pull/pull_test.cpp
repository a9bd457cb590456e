/*
 * Runs both ways of pulling a listing against an in-process fake of App Store Connect and checks
 * what was asked, what came back and how it was hashed. A test seeds the fake, gets a client for
 * it and then compares the pulled listing and the fake's request log with fixed values. The
 * fingerprint is also recomputed by a Node child process, so node must be on the PATH. Cases that
 * need another server state build their own fake and Environment, sharing the fixture's secrets
 * and clock.
 */
#include "asc_pull/pull.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "asc/test_support.h"
#include "models/listing.h"

// POSIX leaves this declaration to the program; it is passed on so that the node child gets the
// same environment as the test.
extern char** environ;

namespace talvoy::asc {
namespace {

using json::Json;
using Fake = fakes::FakeAppStoreConnect;

// The umlaut makes the fingerprint comparison cover non-ASCII text, and the null promotionalText
// has to come out of a pull as an empty string.
Json version_texts(const std::string& locale) {
    return {{"locale", locale}, {"description", "Tides / Gezeiten für " + locale}, {"keywords", "tide"},
            {"promotionalText", nullptr}, {"supportUrl", "https://tide.example/help"}, {"whatsNew", "Fixes"}};
}

// Two locales × two display types, each with two screenshots; a video placement between them.
void seed_library_listing(Fake& fake, bool reversed = false) {
    // Ties each placement group to a display class; the pull turns G67 into APP_IPHONE_67 and G13
    // into APP_IPAD_PRO_3GEN_129. VIDEO has no entry, because previews are skipped before a
    // display type is needed.
    fake.set_reference_data(Json{{"placementProfileGroups",
                              Json::array({{{"placementProfileGroupId", "G67"},
                                            {"displayClassId", "IPHONE_DYNAMIC_ISLAND_LARGE_DISPLAY"}},
                                           {{"placementProfileGroupId", "G13"}, {"displayClassId", "IPAD_13_DISPLAY"}}})}});
    fake.add_app_info({"ai-1", "1"});
    // Only en-US gets a name and subtitle, so de-DE shows what a version localization without a
    // matching app info localization looks like.
    fake.add_app_info_localization({"ail-en", "ai-1", {{"locale", "en-US"}, {"name", "Tide"}, {"subtitle", "Tables"}}});
    std::vector<std::string> locales = {"en-US", "de-DE"};
    // Changes only the order in which the server lists the locales, not the content, so the
    // fingerprint has to stay the same.
    if (reversed) std::swap(locales[0], locales[1]);
    for (const auto& locale : locales) {
        const std::string vl = "vl-" + locale;
        fake.add_version_localization({vl, "v1", version_texts(locale)});
        int n = 0;
        for (const char* group : {"G67", "G13", "VIDEO", "G67", "G13"}) {
            // The counter includes the video, so each locale has screenshots p0, p1, p3 and p4,
            // and p2 is the preview.
            const std::string id = locale + "-p" + std::to_string(n++);
            const bool video = std::string(group) == "VIDEO";
            fake.add_placement({id, vl, {{"placementType", video ? "APP_PREVIEW" : "APP_SCREENSHOT"}, {"placementGroup", group}},
                                video ? std::nullopt : std::optional<std::string>("img-" + id)});
            // A preview has no library image here, so asking for one would show up as an extra
            // line in the request log.
            if (video) continue;
            const bool phone = std::string(group) == "G67";
            fake.add_library_image({"img-" + id,
                                    {{"fileName", id + ".png"},
                                     {"imageAsset",
                                      {{"width", phone ? 1290 : 2064}, {"height", phone ? 2796 : 2752},
                                       {"templateUrl", "https://is1-ssl.mzstatic.com/" + id + "/{w}x{h}bb.{f}"}}}}});
        }
    }
}

// Gives the requests in order of arrival as one compact JSON array of strings such as "GET
// /v1/apps/1/appInfos?limit=200", so that a single comparison checks number, order and queries.
std::string request_log(Fake& fake) {
    Json lines = Json::array();
    for (const auto& r : fake.server().requests())
        lines.push_back(r.method + " " + r.path + (r.query.empty() ? "" : "?" + r.query));
    return json::compact(lines);
}

// SHA-256 that Node computes over the fingerprint document of a pull's compact text.
std::string node_fingerprint(const std::string& pull_text) {
    // JSON.stringify writes keys in the order of this literal, so the order here is part of the
    // hash. Localizations go in whole, while of a screenshot only these eight fields count; the
    // checksum, the download URL and the time of the pull do not affect the result.
    const char* script =
        "let t='';process.stdin.on('data',d=>t+=d).on('end',()=>{const r=JSON.parse(t);"
        "const doc={localizations:r.localizations,screenshots:r.screenshots.map(s=>({id:s.id,setId:s.setId,"
        "locale:s.locale,displayType:s.displayType,fileName:s.fileName,width:s.width,height:s.height,order:s.order}))};"
        "process.stdout.write(require('node:crypto').createHash('sha256').update(JSON.stringify(doc)).digest('hex'))})";
    // The test writes to in[1] and the child reads in[0]; the child writes to out[1] and the test
    // reads out[0].
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return "pipe failed";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // If the child kept its copy of in[1], its own standard input would never end and the script's
    // 'end' handler would not run.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The argument array takes non-const char pointers, so the strings live in local variables
    // until the spawn call is over.
    std::string program = "node", flag = "-e", code = script;
    char* argv[] = {program.data(), flag.data(), code.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp looks node up on the PATH and returns an error number instead of setting errno;
    // 0 means the child was started.
    const int spawned = posix_spawnp(&pid, "node", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // The script prints nothing until its input ends, so the whole text can be written before
    // reading without the two sides waiting for each other.
    if (spawned == 0 && ::write(in[1], pull_text.data(), pull_text.size()) < 0) return "write failed";
    ::close(in[1]);
    std::string digest;
    char buffer[128];
    // A read may return only part of the 64 hex digits, so the pieces are joined until end of
    // file, which needs the test's own copy of out[1] closed first.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) digest.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    // Collects the exit state so that no zombie process is left behind.
    if (spawned == 0) waitpid(pid, nullptr, 0);
    // The reason is returned in place of a digest, so it appears in the output of the failed
    // comparison.
    return spawned == 0 ? digest : "node did not run";
}

// The members that the tests use without declaring them, such as fake_, clock_, secrets_ and pem_,
// come from AscTest.
class Pull : public test::AscTest {};

TEST_F(Pull, LibraryPullReadsInOrderAndFingerprintsLikeNode) {
    seed_library_listing(fake_);
    auto c = client();
    // The extra 123 milliseconds show that pulled_at is cut to whole seconds: 1767225600123
    // becomes 1767225600000.
    clock_.set_now_ms(1'767'225'600'123);
    const auto pull = pull_with_client(c, "1", "v1");
    ASSERT_TRUE(pull.ok()) << pull.error();

    // The reference data comes first, then the app info texts and then the version localizations;
    // the placements and images follow one locale at a time.
    std::string expected = R"(["GET /v1/appAssetLibraryRefData","GET /v1/apps/1/appInfos?limit=200",)"
                           R"("GET /v1/appInfos/ai-1/appInfoLocalizations?limit=200",)"
                           R"("GET /v1/appStoreVersions/v1/appStoreVersionLocalizations?limit=200")";
    // Requests follow the server's order of locales, en-US first; sorting affects only the result.
    for (const std::string locale : {"en-US", "de-DE"}) {
        expected += ",\"GET /v1/appStoreVersionLocalizations/vl-" + locale +
                    "/placements?sort=placementGroupPosition&include=image,video&limit=200\"";
        for (const char* p : {"p0", "p1", "p3", "p4"})
            expected += ",\"GET /v1/appAssetLibraryImages/img-" + locale + "-" + p + "\"";
    }
    EXPECT_EQ(request_log(fake_), expected + "]");

    EXPECT_EQ(pull->pulled_at, 1'767'225'600'000);
    ASSERT_EQ(pull->localizations.size(), 2u);
    // The result is sorted by locale, so de-DE comes first although the server listed it second.
    EXPECT_EQ(pull->localizations[0].listing.locale, "de-DE");
    EXPECT_FALSE(pull->localizations[0].app_info_localization_id.has_value());
    EXPECT_EQ(pull->localizations[0].listing.name, "");
    EXPECT_EQ(pull->localizations[1].app_info_localization_id, "ail-en");
    EXPECT_EQ(pull->localizations[1].listing.subtitle, "Tables");
    EXPECT_EQ(pull->localizations[1].listing.promotional_text, "");

    std::vector<std::string> shots;
    // The order counts within one locale and display type: for de-DE, p0 and p3 are iPhone
    // screenshots 0 and 1, while p1 and p4 are iPad screenshots 0 and 1.
    for (const auto& s : pull->screenshots) shots.push_back(s.id + "/" + s.display_type + "/" + std::to_string(s.order));
    EXPECT_EQ(shots, (std::vector<std::string>{
                         "de-DE-p0/APP_IPHONE_67/0", "de-DE-p1/APP_IPAD_PRO_3GEN_129/0", "de-DE-p3/APP_IPHONE_67/1",
                         "de-DE-p4/APP_IPAD_PRO_3GEN_129/1", "en-US-p0/APP_IPHONE_67/0",
                         "en-US-p1/APP_IPAD_PRO_3GEN_129/0", "en-US-p3/APP_IPHONE_67/1", "en-US-p4/APP_IPAD_PRO_3GEN_129/1"}));
    const auto& first = pull->screenshots[0];
    // The library has no screenshot sets, so the set id is put together from the version
    // localization and the placement group.
    EXPECT_EQ(first.set_id, "library:vl-de-DE:G67");
    EXPECT_EQ(first.image_id, "img-de-DE-p0");
    // The template's {w}, {h} and {f} are filled with the image's own size and png.
    EXPECT_EQ(first.download_url, "https://is1-ssl.mzstatic.com/de-DE-p0/1290x2796bb.png");
    EXPECT_EQ(first.file_name, "de-DE-p0.png");

    // Node parses the pull's text and writes it out again, so the hashes match only if both sides
    // serialize strings, numbers and key order byte for byte alike.
    EXPECT_EQ(pull->fingerprint, node_fingerprint(models::compact_text(*pull)));

    Fake reversed{test::authority(), {"cdn.example.net"}};
    // The second server has to trust the same test key, since the client signs in with the
    // credential stored by the fixture.
    reversed.trust_key(test::kKeyId, pem_);
    seed_library_listing(reversed, /*reversed=*/true);
    const Environment other{secrets_, reversed.network(), clock_};
    auto other_client = AscClient::load(other, store_team_key());
    ASSERT_TRUE(other_client.ok());
    const auto again = pull_with_client(*other_client, "1", "v1");
    ASSERT_TRUE(again.ok()) << again.error();
    // The locales arrived in reverse order, so equal fingerprints show that sorting happens before
    // hashing.
    EXPECT_EQ(again->fingerprint, pull->fingerprint);
}

// Each case breaks one thing in an otherwise complete listing and expects the whole pull to fail
// with exactly this message, even though the other screenshots are fine.
TEST_F(Pull, LibraryPullFailures) {
    struct Case {
        const char* what;
        std::function<void(Fake&)> change;
        const char* error;
    };
    const Case cases[] = {
        {"no reference data", [](Fake& f) { f.set_reference_data(std::nullopt); }, "Apple asset specifications are unavailable"},
        {"an identifier from Apple that cannot go into a path", [](Fake& f) { f.add_app_info({"ai/../x", "1"}); },
         "Invalid App Store Connect resource ID"},
        {"placement without image",
         [](Fake& f) { f.add_placement({"bad", "vl-en-US", {{"placementType", "APP_SCREENSHOT"}}, std::nullopt}); },
         "Screenshot placement has no image"},
        {"fractional width",
         [](Fake& f) {
             // 1290.0 is stored as a floating-point number, and the library pull accepts only
             // integers as a size; it does not fall back to a default as the classic pull does.
             f.add_placement({"w", "vl-en-US", {{"placementType", "APP_SCREENSHOT"}}, "img-w"});
             f.add_library_image({"img-w", {{"imageAsset", {{"width", 1290.0}, {"height", 2796}, {"templateUrl", "t"}}}}});
         },
         "Screenshot has no width"},
        {"negative height",
         [](Fake& f) {
             // The width is valid, so the negative height is what has to be refused.
             f.add_placement({"h", "vl-en-US", {{"placementType", "APP_SCREENSHOT"}}, "img-h"});
             f.add_library_image({"img-h", {{"imageAsset", {{"width", 1290}, {"height", -1}, {"templateUrl", "t"}}}}});
         },
         "Screenshot has no height"},
        {"processing",
         [](Fake& f) {
             f.add_placement({"t", "vl-en-US", {{"placementType", "APP_SCREENSHOT"}}, "img-t"});
             // The size is complete and only templateUrl is missing, which is how an image that
             // Apple has not finished processing is recognized.
             f.add_library_image({"img-t", {{"imageAsset", {{"width", 1290}, {"height", 2796}}}}});
         },
         "Screenshot is still processing"},
    };
    for (const auto& c : cases) {
        // A new server for each case keeps one case's change and its request log out of the next.
        Fake fake{test::authority(), {"cdn.example.net"}};
        fake.trust_key(test::kKeyId, pem_);
        seed_library_listing(fake);
        c.change(fake);
        auto loaded = AscClient::load(Environment{secrets_, fake.network(), clock_}, store_team_key());
        ASSERT_TRUE(loaded.ok());
        const auto pull = pull_with_client(*loaded, "1", "v1");
        // A pull that succeeds by mistake yields an empty string here and so fails the comparison
        // under the case's name.
        EXPECT_EQ(pull.ok() ? "" : pull.error(), c.error) << c.what;
        if (std::string(c.what) == "no reference data") {
            // Reference data is the first thing requested, so without it the pull ends after one
            // request.
            EXPECT_EQ(fake.server().request_count(), 1u);
        }
        // The identifier ai/../x must be stopped before it becomes part of a request path.
        for (const auto& r : fake.server().requests()) EXPECT_EQ(r.path.find(".."), std::string::npos) << c.what;
    }
}

// Without screenshots both pulls see the same texts and must agree on the fingerprint; the second
// half then adds classic sets and checks the defaults for incomplete screenshots.
TEST_F(Pull, ClassicPullDefaultsAndBothModelsAgreeWithoutScreenshots) {
    fake_.add_app_info({"ai-1", "1"});
    fake_.add_app_info({"ai-2", "1"});
    fake_.add_app_info_localization({"old", "ai-1", {{"locale", "en-US"}, {"name", "Old"}}});
    // Both app infos have an en-US localization; the one listed later wins, so the name is New.
    fake_.add_app_info_localization({"new", "ai-2", {{"locale", "en-US"}, {"name", "New"}}});
    // An empty object is enough because no placement needs a display type, whereas absent
    // reference data would make the library pull fail.
    fake_.set_reference_data(Json::object());
    fake_.add_version_localization({"vl-en", "v1", version_texts("en-US")});
    auto c = client();

    const auto library = pull_with_client(c, "1", "v1");
    const auto classic = pull_legacy_with_client(c, "1", "v1");
    ASSERT_TRUE(library.ok() && classic.ok()) << library.error() << classic.error();
    EXPECT_EQ(classic->localizations[0].listing.name, "New");
    EXPECT_EQ(classic->localizations[0].app_info_localization_id, "new");
    EXPECT_EQ(classic->fingerprint, library->fingerprint);

    fake_.add_screenshot_set({"set-x", "vl-en", Json::object()});  // no display type: never read
    fake_.add_screenshot_set({"set-1", "vl-en", {{"screenshotDisplayType", "APP_IPHONE_65"}}});
    // No width or height is given, so s0 gets the default of 1290 by 2796.
    Json asset = {{"templateUrl", "https://is1-ssl.mzstatic.com/{w}x{h}.{f}"}};
    fake_.add_screenshot({"s0", "set-1", {{"fileName", "a.png"}, {"imageAsset", asset}, {"sourceFileChecksum", "c0"}}, {}, {}});
    fake_.add_screenshot({"s1", "set-1", {{"fileName", "b.png"}}, {}, {}});  // no template: left out
    fake_.add_screenshot({"s2", "set-1", {{"imageAsset", {{"templateUrl", "t/{w}"}, {"width", 1.5}, {"height", 100}}}}, {}, {}});
    // The log is emptied so that its first entry belongs to the next classic pull, which starts
    // with the app infos and not with reference data.
    fake_.server().clear_log();
    const auto pulled = pull_legacy_with_client(c, "1", "v1");
    ASSERT_TRUE(pulled.ok()) << pulled.error();
    EXPECT_EQ(fake_.server().requests().front().path, "/v1/apps/1/appInfos");
    for (const auto& r : fake_.server().requests()) EXPECT_NE(r.path, "/v1/appScreenshotSets/set-x/appScreenshots");
    ASSERT_EQ(pulled->screenshots.size(), 2u);
    const auto& a = pulled->screenshots[0];
    // Comparing the JSON text checks the order of the keys as well as the values.
    EXPECT_EQ(json::compact(models::to_json(a)),
              R"({"id":"s0","setId":"set-1","locale":"en-US","displayType":"APP_IPHONE_65","fileName":"a.png",)"
              R"("width":1290,"height":2796,"checksum":"c0","downloadUrl":"https://is1-ssl.mzstatic.com/1290x2796.png","order":0})");
    // Positions count the left-out s1 too: s2 has index 2, so its order is 2 and its substitute
    // file name ends in 3. The width 1.5 is replaced by 1290 while the valid height 100 stays, so
    // each dimension falls back on its own.
    const auto& b = pulled->screenshots[1];
    EXPECT_EQ(b.file_name, "en-US-3.png");
    EXPECT_EQ(b.order, 2u);
    EXPECT_EQ(b.width, 1290u);
    EXPECT_EQ(b.height, 100u);
    // Screenshots are part of the fingerprint, so it now differs from the pull that had none.
    EXPECT_NE(pulled->fingerprint, library->fingerprint);
}

TEST_F(Pull, CommandChecksIdentifiersAndCredentialBeforeAnyRequest) {
    struct Case {
        PullAscProjectInput input;
        const char* error;
    };
    const std::string good = store_team_key();
    // The identifiers fail for being too long, empty or containing a slash; the last row has valid
    // identifiers but a credential of another store.
    const Case cases[] = {
        {{good, std::string(256, 'a'), "v1"}, "Invalid App Store Connect resource ID"},
        {{good, "1", ""}, "Invalid App Store Connect resource ID"},
        {{good, "1", "v1/../x"}, "Invalid App Store Connect resource ID"},
        {{"google_play:x", "1", "v1"}, "Invalid App Store Connect credential"},
    };
    for (const auto& c : cases) {
        const auto pull = pull_project(env(), c.input);
        EXPECT_EQ(pull.ok() ? "" : pull.error(), c.error);
    }
    // Checked after all the refused inputs together: not one of them may have reached the server.
    EXPECT_EQ(fake_.server().request_count(), 0u);

    seed_library_listing(fake_);
    const auto pull = pull_project(env(), {good, "1", "v1"});
    ASSERT_TRUE(pull.ok()) << pull.error();
    // Two locales with four screenshots each; the two previews are not counted.
    EXPECT_EQ(pull->screenshots.size(), 8u);
}

}  // namespace
}  // namespace talvoy::asc
