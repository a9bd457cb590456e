/*
 * Runs the pull against a fake Google Play server and compares the request log, the serialized
 * result and the fingerprint with exact expectations. The fixture fills the fake app with images
 * and one release; the tests then change that app or script single answers and pull again through
 * the same helper. One test has Node hash the canonical text independently, so it needs a node
 * executable on the path.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/hash.h"
#include "google_play/listing.h"
#include "google_play/pull.h"
#include "google_play/test_support.h"

namespace talvoy::google_play {
namespace {

using test::kV3;
using Json = json::Json;

// Leaves sha256 out entirely when none is given, so replies with and without a hash can both be
// built.
Json image(const std::string& id, const std::string& sha256 = "") {
    Json out = {{"id", id}, {"url", "https://play-lh.googleusercontent.com/" + id}, {"sha1", "x"}};
    if (!sha256.empty()) out["sha256"] = sha256;
    return out;
}

// Adds images and a production release to the app the base fixture provides; the listings come
// from there. GoogleTest constructs the fixture anew for each test, so this setup runs before
// every one.
class PlayPullTest : public test::PlayTest {
protected:
    PlayPullTest() {
        auto app = fake_.app(test::kPackage);
        // The middle entry has no url: the pull skips it, yet p3 keeps order 2.
        app.images[{"en-US", "phoneScreenshots"}] = {image("p1", "aa"), Json{{"id", "nourl"}}, image("p3")};
        app.images[{"en-US", "featureGraphic"}] = {image("fg", "ff")};
        app.images[{"de-DE", "tvScreenshots"}] = {image("tv")};
        // Only en-US has a note, so the de-DE listing must come out with empty release notes.
        app.tracks = {Json{{"track", "production"},
                           {"releases", {{{"versionCodes", {"10"}},
                                          {"releaseNotes", {{{"language", "en-US"}, {"text", "Fixes"}}}}}}}}};
        fake_.set_app(test::kPackage, app);
    }
    Result<models::PlayPullResult> pull() { return pull_project(env(), {store(), test::kPackage}); }
};

TEST_F(PlayPullTest, ReadsEveryLanguageAndTypeInOneEdit) {
    const auto result = pull();
    ASSERT_TRUE(result.ok()) << result.error();
    const auto log = api_log();
    // One POST to open the edit, two reads, two languages times six image types and one DELETE
    // make 16 calls.
    ASSERT_EQ(log.size(), 1u + 2u + 2u * 6u + 1u);
    // Cuts the edit id out of the logged listings request: the text after "/edits/", which is 7
    // characters long, up to "/listings".
    const std::string edit = kV3 + "/edits/" + log[1].substr(log[1].rfind("/edits/") + 7, log[1].rfind("/listings") - log[1].rfind("/edits/") - 7);
    std::vector<std::string> expected = {"POST " + kV3 + "/edits", "GET " + edit + "/listings", "GET " + edit + "/tracks"};
    for (const char* language : {"de-DE", "en-US"})
        for (const char* type : {"phoneScreenshots", "sevenInchScreenshots", "tenInchScreenshots", "wearScreenshots",
                                 "tvScreenshots", "featureGraphic"})
            expected.push_back("GET " + edit + "/listings/" + language + "/" + type);
    expected.push_back("DELETE " + edit);
    EXPECT_EQ(log, expected);
    EXPECT_EQ(token_requests(), 1u);

    // Same rounding as in the pull, so the comparison holds only while the test clock stays within
    // one second.
    const std::int64_t pulled_at = clock_.now_ms() / 1000 * 1000;
    const auto document = fingerprint_document(result->localizations, result->images);
    // Images come out by locale, type and order, so featureGraphic precedes phoneScreenshots
    // although it is requested last. An image without a hash has no sha256 member here.
    EXPECT_EQ(json::compact(to_json(*result)),
              R"({"packageName":"com.example.app","fingerprint":")" + base::sha256_hex(json::compact(document)) +
                  R"(","pulledAt":)" + std::to_string(pulled_at) +
                  R"(,"localizations":[)"
                  R"({"listing":{"locale":"de-DE","title":"Beispiel","shortDescription":"kurz","fullDescription":"lang","video":"","releaseNotes":""}},)"
                  R"({"listing":{"locale":"en-US","title":"Example","shortDescription":"short","fullDescription":"long","video":"","releaseNotes":"Fixes"}}],)"
                  R"("images":[)"
                  R"({"id":"tv","locale":"de-DE","imageType":"tvScreenshots","url":"https://play-lh.googleusercontent.com/tv=s0","order":0},)"
                  R"({"id":"fg","locale":"en-US","imageType":"featureGraphic","sha256":"ff","url":"https://play-lh.googleusercontent.com/fg=s0","order":0},)"
                  R"({"id":"p1","locale":"en-US","imageType":"phoneScreenshots","sha256":"aa","url":"https://play-lh.googleusercontent.com/p1=s0","order":0},)"
                  R"({"id":"p3","locale":"en-US","imageType":"phoneScreenshots","url":"https://play-lh.googleusercontent.com/p3=s0","order":2}]})");
    // The hashed document differs from the result: a missing hash is written as null and the url
    // is left out, which lets urls change without a new fingerprint.
    EXPECT_EQ(json::compact(document["images"][0]),
              R"({"id":"tv","locale":"de-DE","imageType":"tvScreenshots","sha256":null,"order":0})");
}

TEST_F(PlayPullTest, FingerprintIgnoresListingOrderAndUrlsOnly) {
    const auto first = pull();
    ASSERT_TRUE(first.ok()) << first.error();
    auto listings = fake_.app(test::kPackage).listings;
    // Answers with the two languages reversed and an extra element whose language is empty; the
    // pull sorts the first difference away and skips the second.
    fake_.server().script("GET", kV3 + "/edits/*/listings",
                          fakes::Answer::json(200, Json{{"listings", {listings["en-US"], listings["de-DE"], Json{{"language", ""}}}}}));
    auto app = fake_.app(test::kPackage);
    app.images[{"de-DE", "tvScreenshots"}][0]["url"] = "https://play-lh.googleusercontent.com/moved";
    fake_.set_app(test::kPackage, app);
    const auto reordered = pull();
    ASSERT_TRUE(reordered.ok()) << reordered.error();
    EXPECT_EQ(reordered->fingerprint, first->fingerprint);

    // Exchanges p1 and p3 around the entry without a url, giving p3 order 0 and p1 order 2. The
    // order is part of the hash, so the fingerprint must change.
    std::swap(app.images[{"en-US", "phoneScreenshots"}][0], app.images[{"en-US", "phoneScreenshots"}][2]);
    fake_.set_app(test::kPackage, app);
    const auto swapped = pull();
    ASSERT_TRUE(swapped.ok());
    EXPECT_NE(swapped->fingerprint, first->fingerprint);

    // An app without listings causes no image requests and still succeeds, with the hash of two
    // empty arrays.
    fake_.set_app(test::kPackage, fakes::FakeGooglePlay::App{});
    const auto empty = pull();
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty->fingerprint, base::sha256_hex(R"({"localizations":[],"images":[]})"));
}

// The canonical text is the one JavaScript's JSON.stringify writes, so the interface and the
// hosted backend can compute the same fingerprint.
TEST_F(PlayPullTest, FingerprintMatchesJavaScriptStringify) {
    // Covers characters that JSON writers may escape differently: quote, backslash, multi-byte
    // UTF-8, control characters, DEL, slash and the line separator U+2028.
    models::PlayListingLocale tricky{"en-US", "Q\"uo\\te \xC3\xA9 \xF0\x9F\x98\x80", "tab\tnl\ncr\r\x01\x1f\x7f",
                                     "/slash/ \xE2\x80\xA8", "", "\b\f"};
    models::PlayRemoteImage img{"i", "en-US", "phoneScreenshots", std::nullopt, "u", 3};
    const auto document = fingerprint_document({{tricky}}, {img});
    // The process id keeps test processes running at the same time out of each other's directory.
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("play-fp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Node opens it.
    std::ofstream(dir / "doc.json", std::ios::binary) << json::compact(document);
    // Uses single quotes only, because the command wraps the script in double quotes for the
    // shell. Parsing and stringifying again makes JavaScript produce the text that is hashed.
    const std::string script =
        "const c=require('crypto');const t=require('fs').readFileSync(process.argv[1],'utf8');"
        "process.stdout.write(c.createHash('sha256').update(JSON.stringify(JSON.parse(t))).digest('hex'))";
    const std::string command = "node -e \"" + script + "\" '" + (dir / "doc.json").string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    // A SHA-256 in hex has 64 characters and fits. If Node cannot run, nothing is read and the
    // comparison below fails.
    char buffer[128] = {};
    const std::size_t read = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    ::pclose(pipe);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(std::string(buffer, read), *fingerprint(document));
}

TEST_F(PlayPullTest, AFailedImageReadFailsThePullAndTheEditIsDeleted) {
    // Scripted four times, so that a client which repeats the request meets the 503 again.
    for (int i = 0; i < 4; ++i)
        fake_.server().script("GET", kV3 + "/edits/*/listings/en-US/featureGraphic",
                              fakes::google_error_answer(503, "busy", "UNAVAILABLE", ""));
    // By then every de-DE image type and five en-US types have been read; the error still replaces
    // the whole pull.
    EXPECT_EQ(pull().error(), "Google Play 503: busy");
    EXPECT_TRUE(api_log().back().starts_with("DELETE " + kV3 + "/edits/"));
    EXPECT_EQ(pull_project(env(), {store(), "nodot"}).error(), "Enter a valid package name such as com.example.app");
}

// Four bytes encode as one full group and one padded group: "PNG" gives UE5H and "!" gives IQ==.
// An empty file is a success with empty text, not an error.
TEST_F(PlayPullTest, DownloadsAnImageAsBase64) {
    fake_.put_file(fakes::kPlayImageHost, "/p1=s0", "PNG!");
    fake_.put_file(fakes::kPlayImageHost, "/empty", "");
    const std::string base = std::string("https://") + fakes::kPlayImageHost;
    EXPECT_EQ(*download_image(env(), {store(), base + "/p1=s0"}), "UE5HIQ==");
    EXPECT_EQ(*download_image(env(), {store(), base + "/empty"}), "");
    EXPECT_EQ(download_image(env(), {"asc:x", base + "/p1=s0"}).error(), "Invalid Google Play credential");
}

}  // namespace
}  // namespace talvoy::google_play
