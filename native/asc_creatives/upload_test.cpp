/*
 * Runs whole uploads against a fake App Store Connect server, with secrets in memory, a fake clock
 * and a temporary folder. A test usually prepares some mix of journal, staged file and library
 * asset, calls run(), then checks the answer, the request log, the bytes the fake received and
 * what is left on disk. The staging key ties these together: it names the files of one input and,
 * behind "Talvoy ", the asset in the library. The log builds up until it is cleared, so tests that
 * run twice clear it in between. The last three tests call the rejection text, the journal writer
 * and the record reader directly.
 */
#include <gmock/gmock.h>

#include <map>


#include "asc/test_support.h"
#include "asc_creatives/staging.h"
#include "asc_creatives/upload.h"
#include "base/files.h"
#include "base/hash.h"
#include "base/testing.h"
#include "fakes/fake_asset_uploads.h"

namespace talvoy::asc_creatives {
namespace {

namespace fs = std::filesystem;
using fakes::Answer;
using fakes::FakeAssetUploads;
using json::Json;
using ::testing::ElementsAre;

constexpr const char* kApp = "6446000001";
const std::string kLibrary = FakeAssetUploads::library_id(kApp);
const std::string kImages = "/v1/appAssetLibraryImages";

// Members are built in declaration order and before the constructor body, so the key and bytes
// exist when the body hands them to the fakes. `uploads_` is built on `fake_` and must stay
// declared after it.
class CreativeUploadTest : public ::testing::Test {
protected:
    CreativeUploadTest() {
        // Polls pause on this clock. The longest test here polls 90 times with 2 seconds each, so
        // 180 seconds pass on it.
        clock_.set_auto_advance(true);
        fake_.trust_key(asc::test::kKeyId, pem_);
        // With the default ten bytes this gives parts of 4, 4 and 2 bytes, hence three PUT
        // requests for one asset.
        uploads_.set_part_size(4);
        uploads_.serve("/exports/shot.png", bytes_);
    }

    asc::Environment env() { return asc::Environment{secrets_, fake_.network(), clock_}; }
    // The credential is stored on the first call and reused afterwards. The checksum is taken from
    // `bytes_` as it is now, so a test that changes `bytes_` must do so before it calls this;
    // otherwise the checksum, and the staging key made from it, belong to the old content.
    Upload input() {
        if (credential_.empty()) {
            credential_ = vault::new_reference(vault::kAscPrefix);
            const Json secret = {{"keyType", "team"}, {"keyId", asc::test::kKeyId}, {"issuerId", asc::test::kIssuer},
                                 {"privateKeyPem", pem_}};
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
            // cannot be used in a function that returns an Upload.
            EXPECT_TRUE(vault::set_secret(secrets_, credential_, json::compact(secret)).ok());
        }
        return Upload{credential_, kApp, std::string("https://") + fakes::kCreativeHost + "/exports/shot.png",
                      "shot.png", base::sha256_hex(bytes_), "CREATIVE_ASSETS", false, std::nullopt};
    }
    Result<Json> run(const Upload& in) { return upload(env(), temp_.path(), in); }
    Result<Json> run() { return run(input()); }

    std::string key(const Upload& in) { return staging_key(kLibrary, in); }
    // The folder is written out here instead of using kStagingFolder, so changing that constant
    // makes these tests look in the wrong place and fail. Staged copies and journals left by
    // earlier runs would be orphaned by such a change as well.
    StagingFiles files(const Upload& in) { return staging_files(temp_.path() / "creative-uploads", key(in)); }
    // The placeholder is not valid JSON, so tests that parse a journal that cannot be read get a
    // null value and fail on its fields.
    std::string journal(const Upload& in) { return base::read_file(files(in).journal).value_or("<none>"); }
    // Creates the folder first, since tests place files before any run has made it. A failed
    // ASSERT leaves only this helper, not the calling test.
    void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(base::atomic_write(path, text).ok());
    }
    // An asset the library already holds, as an interrupted run left it.
    std::string reserved(const Upload& in, std::string state = "AWAITING_UPLOAD") {
        FakeAssetUploads::Asset asset;
        asset.library_id = kLibrary;
        // The reference name is what lets a run find its asset without a journal, so it must be
        // built just as the upload builds it: the prefix, then the staging key.
        asset.attributes = {{"fileName", in.file_name}, {"fileSize", bytes_.size()}, {"referenceName", "Talvoy " + key(in)}};
        asset.state = std::move(state);
        return uploads_.add_asset(asset);
    }
    // Leaves out the query string, so a test that cares about it must read the request log itself.
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        for (const auto& r : fake_.server().requests()) out.push_back(r.method + " " + r.host + r.path);
        return out;
    }
    // An unknown id gives a text of its own rather than an empty string, so it cannot be mistaken
    // for an asset that has received no parts.
    std::string received(const std::string& id) {
        for (const auto& asset : uploads_.assets()) {
            if (asset.id != id) continue;
            std::string joined;
            for (const auto& [index, part] : asset.parts) joined += part;
            return joined;
        }
        return "<no asset>";
    }

    base::testing::TempFolder temp_;
    std::string pem_ = asc::test::new_p8_key();
    std::string credential_;
    std::string bytes_ = "0123456789";  // three parts of at most 4 bytes
    platform::MemorySecretStore secrets_;
    base::FakeClock clock_;
    fakes::FakeAppStoreConnect fake_{asc::test::authority(), {fakes::kAssetPartHost, fakes::kCreativeHost}};
    FakeAssetUploads uploads_{fake_};
};

const std::string kApi = "api.appstoreconnect.apple.com";
const std::string kParts = fakes::kAssetPartHost;

// The expected eleven requests are the library lookup, the list of its assets, the download, the
// reservation, three parts, the commit and three polls.
TEST_F(CreativeUploadTest, StagesReservesSendsCommitsAndPollsThenAnswersAtOnce) {
    // Two polls find the asset still in processing and the third finds it complete, which accounts
    // for three reads with two pauses between them.
    uploads_.set_processing(2);
    Upload in = input();
    in.preview_frame_time_code = "00:00:01:15";
    in.video = true;
    // Computed after both changes above, because the video flag and the time code are part of the
    // staging key. Taken earlier, it would name another asset.
    const std::string ref = "Talvoy " + key(in);
    const auto answer = run(in);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["data"]["attributes"]["state"], "COMPLETE");
    EXPECT_EQ((*answer)["data"]["id"], "asset-1");
    auto sent = calls();
    // Fatal on purpose: the sort below and the log indexes after it rely on this count.
    ASSERT_EQ(sent.size(), 11u);
    std::sort(sent.begin() + 4, sent.begin() + 7);  // the parts go out together, in any order
    EXPECT_THAT(sent, ElementsAre("GET " + kApi + "/v1/apps/6446000001/assetLibrary",
                                     "GET " + kApi + "/v1/appAssetLibraries/" + kLibrary + "/videos",
                                     std::string("GET ") + fakes::kCreativeHost + "/exports/shot.png",
                                     "POST " + kApi + "/v1/appAssetLibraryVideos", "PUT " + kParts + "/assets/asset-1/0",
                                     "PUT " + kParts + "/assets/asset-1/1", "PUT " + kParts + "/assets/asset-1/2",
                                     "PATCH " + kApi + "/v1/appAssetLibraryVideos/asset-1",
                                     "GET " + kApi + "/v1/appAssetLibraryVideos/asset-1",
                                     "GET " + kApi + "/v1/appAssetLibraryVideos/asset-1",
                                     "GET " + kApi + "/v1/appAssetLibraryVideos/asset-1"));
    const auto log = fake_.server().requests();
    EXPECT_EQ(log[1].query, "limit=200");
    // Compared as text, so the order of the JSON keys counts too, not just their values.
    EXPECT_EQ(log[3].body, R"({"data":{"type":"appAssetLibraryVideos","attributes":{"category":"CREATIVE_ASSETS",)"
                           R"("fileName":"shot.png","fileSize":10,"referenceName":")" + ref +
                               R"(","previewFrameTimeCode":"00:00:01:15"},"relationships":{"assetLibrary":{"data":)"
                               R"({"type":"appAssetLibraries","id":")" + kLibrary + R"("}}}}})");
    // Entry 4 is whichever part arrived first. The exact list of names shows that the API's
    // Authorization header does not go along to the part host. Names containing _ADDR or _PORT are
    // left out of the comparison.
    std::vector<std::string> names;
    for (const auto& header : log[4].headers)
        if (header.name.find("_ADDR") == std::string::npos && header.name.find("_PORT") == std::string::npos)
            names.push_back(header.name);
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("Host", "Content-Length", "Content-Type"));
    EXPECT_EQ(log[7].body, R"({"data":{"type":"appAssetLibraryVideos","id":"asset-1","attributes":{"uploaded":true}}})");
    EXPECT_EQ(received("asset-1"), bytes_);
    EXPECT_THAT(clock_.sleeps(), ElementsAre(std::chrono::seconds(2), std::chrono::seconds(2)));

    // The staged copy is gone; the journal stays, committed, so the next run only reads the asset.
    EXPECT_FALSE(fs::exists(files(in).staged));
    EXPECT_FALSE(fs::exists(files(in).part));
    const Json kept = json::parse(journal(in)).value_or(Json());
    // Parsing and writing the journal again compactly must give the same text, so it holds no
    // extra whitespace and its keys keep their order.
    EXPECT_EQ(json::compact(kept), journal(in));
    EXPECT_EQ(kept.items().begin().key(), "id");
    EXPECT_EQ(kept["id"], "asset-1");
    EXPECT_EQ(kept["committed"], true);
    EXPECT_TRUE(kept["reservation"]["attributes"].contains("uploadOperations"));
    // From here the log holds only the second run. It must neither download nor list assets,
    // although the staged copy is gone, because the committed journal leads straight to the asset.
    fake_.server().clear_log();
    const auto again = run(in);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, *answer);
    EXPECT_THAT(calls(), ElementsAre("GET " + kApi + "/v1/apps/6446000001/assetLibrary",
                                     "GET " + kApi + "/v1/appAssetLibraryVideos/asset-1"));
}

TEST_F(CreativeUploadTest, RefusesBadInputBeforeAnyRequest) {
    struct Case {
        void (*change)(Upload&);
        const char* failure;
    };
    // Each case spoils one field of an otherwise valid input, so the order of the checks is not
    // fixed here. The checksums are one digit short, one digit long, and of the right length with
    // a character that is not hexadecimal. Plain http and a loopback address get the same answer
    // as each other, while text that is no URL gets a different one.
    const std::vector<Case> cases = {
        {[](Upload& u) { u.app_id = ""; }, "Invalid Apple resource identifier"},
        {[](Upload& u) { u.app_id = "12/34"; }, "Invalid Apple resource identifier"},
        {[](Upload& u) { u.app_id = "12 34"; }, "Invalid Apple resource identifier"},
        {[](Upload& u) { u.checksum.pop_back(); }, "Invalid file checksum"},
        {[](Upload& u) { u.checksum += "0"; }, "Invalid file checksum"},
        {[](Upload& u) { u.checksum[5] = 'g'; }, "Invalid file checksum"},
        {[](Upload& u) { u.category = "SCREENSHOTS"; }, "Invalid asset category"},
        {[](Upload& u) { u.url = "http://exports.example-cdn.net/a.png"; }, "Untrusted asset URL"},
        {[](Upload& u) { u.url = "not a url"; }, "Invalid asset URL"},
        {[](Upload& u) { u.url = "https://127.0.0.1/a.png"; }, "Untrusted asset URL"},
        {[](Upload& u) { u.credential_id = "asc:unknown"; }, nullptr},  // the vault's own text
    };
    for (const auto& c : cases) {
        Upload in = input();
        c.change(in);
        const auto result = run(in);
        ASSERT_FALSE(result);
        if (c.failure) {
            EXPECT_EQ(result.error(), c.failure);
        }
    }
    // The log is not cleared between cases, so this one count covers the whole table.
    EXPECT_EQ(fake_.server().request_count(), 0u);
}

TEST_F(CreativeUploadTest, DownloadFailuresKeepNothingThatIsNotTheCreative) {
    Upload upper = input();
    // Upper-case digits pass the input check, but the computed digest is lower case and the
    // comparison is exact, so the run fails after the download. The cast is needed because toupper
    // is undefined for negative char values.
    for (auto& c : upper.checksum) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Upload missing = input();
    missing.url = std::string("https://") + fakes::kCreativeHost + "/exports/gone.png";
    Upload huge = input();
    huge.url = std::string("https://") + fakes::kCreativeHost + "/exports/huge.bin";
    Answer streamed = Answer::empty(200);
    streamed.framing = Answer::Framing::streamed_declared;
    // One byte over the limit: 524,288,001 against 524,288,000.
    streamed.streamed_length = kMaxCreativeBytes + 1;
    fake_.server().script("GET", "/exports/huge.bin", streamed, fakes::kCreativeHost);

    // The last two inputs differ only in their URL, which is not part of the staging key, so they
    // share the same staging files. The huge case therefore also shows that no partial file from
    // either run is left.
    const std::vector<std::pair<Upload, std::string>> cases = {
        {upper, "Creative checksum changed. Export it again."},
        {missing, "Creative download failed"},
        {huge, "Creative exceeds 500 MB"},
    };
    for (const auto& [in, failure] : cases) {
        const auto result = run(in);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), failure);
        EXPECT_FALSE(fs::exists(files(in).staged));
        // For a failed download the test leaves open whether a partial file remains; it only
        // requires that no staged copy appears.
        if (failure != "Creative download failed") {
            EXPECT_FALSE(fs::exists(files(in).part)) << failure;
        }
    }
    // The creative has to be staged and verified before anything is reserved, so none of these
    // failures leaves an asset in the library.
    EXPECT_TRUE(uploads_.assets().empty());
}

TEST_F(CreativeUploadTest, ResumesAfterTheLastFinishedStep) {
    const Upload in = input();
    const auto paths = files(in);

    // Reserved in Apple with the journal lost (another key in it): found by name, journal rewritten.
    const std::string found = reserved(in);
    // This text has no closing brace and does not parse, so the run starts a new journal and the
    // note is not among the keys checked below. A journal that does parse keeps its foreign keys,
    // as the test with "asset-gone" shows.
    write(paths.journal, R"({"note":1)");
    write(paths.staged, bytes_);
    auto answer = run(in);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_THAT(calls(), ::testing::Not(::testing::Contains(std::string("GET ") + fakes::kCreativeHost + "/exports/shot.png")));
    EXPECT_THAT(calls(), ::testing::Not(::testing::Contains("POST " + kApi + kImages)));
    EXPECT_EQ(received(found), bytes_);
    Json kept = json::parse(journal(in)).value_or(Json());
    std::vector<std::string> keys;
    for (const auto& item : kept.items()) keys.push_back(item.key());
    EXPECT_THAT(keys, ElementsAre("id", "reservation", "committed"));

    // Apple already has every part: no part and no commit, only polls; the journal is not rewritten.
    fs::remove(paths.journal);
    // The old asset carries the same reference name as the next one, so it is removed to leave a
    // single match.
    uploads_.remove_asset(found);
    const std::string complete = reserved(in, "UPLOAD_COMPLETE");
    // There is no "committed" key here. The state read from Apple, not the journal, tells the run
    // that parts and commit are no longer due.
    const std::string before = R"({"id":")" + complete + R"(","reservation":{}})";
    write(paths.journal, before);
    fake_.server().clear_log();
    answer = run(in);
    ASSERT_FALSE(answer) << "UPLOAD_COMPLETE is polled until it changes";
    EXPECT_EQ(answer.error(), "Apple is still processing the asset. It is saved in Asset Library; refresh or retry later.");
    EXPECT_EQ(journal(in), before);
    const auto log = calls();
    EXPECT_EQ(log.size(), 3u + kMaxPolls);
    // One read finds the journaled asset at the start, then come the 90 polls, so 91 of the 93
    // requests are for this asset.
    EXPECT_EQ(std::count(log.begin(), log.end(), "GET " + kApi + kImages + "/" + complete), 1 + kMaxPolls);
    // As many pauses as polls: a pause follows each poll that finds no final state, the last one
    // included. The first run added none.
    EXPECT_EQ(clock_.sleeps().size(), static_cast<std::size_t>(kMaxPolls));
}

TEST_F(CreativeUploadTest, ARetrySendsEveryPartOfTheFreshReservationAgainOverKeptConnections) {
    // 32 bytes in parts of 4 make eight parts, twice kPartsInFlight, so the sender has to refill
    // its places. The new content is set and served before input() takes its checksum.
    bytes_ = "0123456789abcdefghijklmnopqrstuv";  // eight parts
    uploads_.serve("/exports/shot.png", bytes_);
    const Upload in = input();
    fake_.server().script("PUT", "/assets/*/*", Answer::empty(500));
    const auto refused = run(in);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Apple refused an upload part. Retry to refresh the reservation.");
    // The commit must be recorded only after every part has arrived. A journal marked too early
    // would let the retry skip the missing parts.
    EXPECT_FALSE(json::parse(journal(in)).value_or(Json()).contains("committed"));

    // The retry reads the asset again and sends each part of what Apple answers once, whichever
    // arrived before; four are on their way together.
    fake_.server().clear_log();
    fake_.server().gather("PUT", "/assets/*/*", kPartsInFlight, kParts);
    const auto resumed = run(in);
    ASSERT_TRUE(resumed) << resumed.error();
    const std::string id = (*resumed)["data"]["id"];
    EXPECT_EQ(received(id), bytes_);
    std::map<std::string, int> sends;
    // A successful send counts 1 and any other answer 100, so a total of 1 means exactly one send,
    // and a successful one. Two successes would give 2, a failure followed by a success 101.
    for (const auto& r : fake_.server().requests())
        if (r.host == kParts) sends[r.path] += r.answered_status == 200 ? 1 : 100;
    EXPECT_EQ(sends.size(), 8u);
    for (const auto& [part, count] : sends) EXPECT_EQ(count, 1) << part;
    const auto log = calls();
    EXPECT_EQ(log.at(1), "GET " + kApi + kImages + "/" + id);  // the fresh reservation, before any part
    EXPECT_THAT(log, ::testing::Not(::testing::Contains("POST " + kApi + kImages)));
    // One kept connection for each part in flight, reused by the next parts; one to the API.
    EXPECT_EQ(fake_.server().connection_count(kParts), kPartsInFlight);
    EXPECT_EQ(fake_.server().connection_count(kApi), 1u);
    const Json done = json::parse(journal(in)).value_or(Json());
    EXPECT_EQ(done["committed"], true);
}

TEST_F(CreativeUploadTest, AJournaledAssetAppleNoLongerKnowsIsReservedAgain) {
    const Upload in = input();
    // Even "committed" does not help once Apple no longer has the id: the run looks through the
    // library, finds nothing and reserves anew. The unknown "note" key must survive the rewrite.
    write(files(in).journal, R"({"id":"asset-gone","reservation":{},"committed":true,"note":1})");
    const auto answer = run(in);
    ASSERT_TRUE(answer) << answer.error();
    // Checks only that these requests occur, in any order and among others.
    EXPECT_THAT(calls(), ::testing::IsSupersetOf({"GET " + kApi + kImages + "/asset-gone",
                                                  "GET " + kApi + "/v1/appAssetLibraries/" + kLibrary + "/images",
                                                  "POST " + kApi + kImages}));
    ASSERT_EQ(uploads_.assets().size(), 1u);
    EXPECT_EQ(received(uploads_.assets()[0].id), bytes_);
    const Json kept = json::parse(journal(in)).value_or(Json());
    EXPECT_EQ(kept["note"], 1);
    EXPECT_EQ(kept["id"], uploads_.assets()[0].id);
}

// The id alone is enough of a journal to resume from. Each run needs two requests, the library
// lookup and one read of the asset, because a final state calls for no parts, commit or polls.
TEST_F(CreativeUploadTest, FinalStatesOfAJournaledAsset) {
    const Upload in = input();
    struct Case {
        std::string state;
        std::string failure;  // empty: the run answers the asset
    };
    const std::vector<Case> cases = {
        {"APPROVED", ""},
        {"ARCHIVED", "This file is archived in Apple. Unarchive it in Asset Library before retrying."},
        {"REJECTED", "Apple could not process shot.png: Too dark"},
    };
    // Supplies the error text that the REJECTED case expects in its message.
    uploads_.set_processing(0, "REJECTED", Json::array({{{"code", "Too dark"}}}));
    for (const auto& c : cases) {
        const std::string id = reserved(in, c.state);
        write(files(in).journal, R"({"id":")" + id + R"("})");
        write(files(in).staged, bytes_);
        fake_.server().clear_log();
        const auto answer = run(in);
        EXPECT_EQ(answer ? std::string() : answer.error(), c.failure) << c.state;
        EXPECT_EQ(fake_.server().request_count(), 2u) << c.state;
        // The staged copy is deleted once Apple has accepted the file and kept when the run fails,
        // so a retry does not have to download it again.
        EXPECT_EQ(fs::exists(files(in).staged), !c.failure.empty()) << c.state;
        uploads_.remove_asset(id);
    }
}

TEST_F(CreativeUploadTest, ChecksEveryUploadOperation) {
    const Upload in = input();
    const std::string part_url = std::string("https://") + fakes::kAssetPartHost + "/assets/asset-x/0";
    const auto op = [&](Json offset, Json length) {
        return Json{{"offset", offset}, {"length", length}, {"url", part_url}};
    };
    Json post = op(0, 4);
    post["method"] = "POST";
    Json bad_name = op(0, 4);
    bad_name["requestHeaders"] = Json::array({{{"name", 7}, {"value", "x"}}});
    Json injected = op(0, 4);
    injected["requestHeaders"] = Json::array({{{"name", "X-Part"}, {"value", "1\r\nAuthorization: x"}}});
    Json no_url = op(0, 4);
    no_url.erase("url");
    // Offsets and lengths must be non-negative whole numbers; 1.5, -1 and the string "4" count as
    // missing. The staged file has 10 bytes, so offset 7 with length 4 ends at 11 and is refused.
    // The largest 64-bit offset plus 4 wraps round to 3, so a range check that simply adds the two
    // would let it through. A line break in a header value would start another header.
    const std::vector<std::pair<Json, std::string>> cases = {
        {op(1.5, 4), "Missing upload offset"},
        {op(-1, 4), "Missing upload offset"},
        {op(0, "4"), "Missing upload length"},
        {op(0, kMaxPartBytes + 1), "Invalid Apple upload range"},
        {op(7, 4), "Invalid Apple upload range"},
        {op(std::numeric_limits<std::uint64_t>::max(), 4), "Invalid Apple upload range"},
        {no_url, "Missing upload URL"},
        {post, "Unsupported Apple upload method"},
        {bad_name, "Invalid upload header"},
        {injected, "Invalid upload header"},
    };
    write(files(in).staged, bytes_);
    for (const auto& [operation, failure] : cases) {
        const Json asset = {{"data", {{"type", "appAssetLibraryImages"}, {"id", "asset-x"},
                                      {"attributes", {{"state", "AWAITING_UPLOAD"},
                                                      {"uploadOperations", Json::array({operation})}}}}}};
        // The asset exists only in this scripted answer, so the run must reach it through the
        // journal written next.
        fake_.server().script("GET", kImages + "/asset-x", Answer::json(200, asset));
        write(files(in).journal, R"({"id":"asset-x"})");
        const auto answer = run(in);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), failure) << operation.dump();
    }
    // Covers all the cases at once: an invalid operation is refused before any byte goes to the
    // part host.
    EXPECT_THAT(calls(), ::testing::Not(::testing::Contains(::testing::HasSubstr(kParts))));
}

TEST_F(CreativeUploadTest, APartOfTheLargestSizeIsSent) {
    // The limit itself is allowed: 67,108,864 bytes go out as a single part, while the test above
    // refuses a length one greater. The file is staged directly, so the run needs no download.
    bytes_ = std::string(kMaxPartBytes, 'p');
    const Upload in = input();
    write(files(in).staged, bytes_);
    const std::string id = reserved(in);
    uploads_.set_part_size(kMaxPartBytes);
    write(files(in).journal, R"({"id":")" + id + R"("})");
    const auto answer = run(in);
    ASSERT_TRUE(answer) << answer.error();
    // Compares sizes only, so a failure does not print 64 MB of text.
    EXPECT_EQ(received(id).size(), kMaxPartBytes);
}

TEST(CreativeRejection, KeepsThreeDistinctTextsOfEachList) {
    const auto answer = [](Json details, Json errors) {
        return Json{{"data", {{"attributes", {{"stateDetails", details}, {"assetDeliveryState", {{"errors", errors}}}}}}}};
    };
    // 301 characters, of which 300 are kept. The cut counts characters, not bytes: in UTF-8 the
    // first "é" takes bytes 300 and 301, so a cut at 300 bytes would split it.
    const std::string long_text = std::string(299, 'a') + "éé";
    // In the first case " A " is trimmed, the second "A" is dropped as a duplicate, and the
    // numeric description gives way to the code "B". "C" then fills the third place and "D" is
    // left out, so the limit of three spans both lists together. Blank texts, unknown keys, an
    // object in place of the error list and null data add nothing, which leads to the general
    // sentence.
    const std::vector<std::pair<Json, std::string>> cases = {
        {answer(Json::array({{{"description", " A "}}, {{"code", "A"}}, {{"description", 4}, {"code", "B"}}}),
                Json::array({{{"description", "C"}}, {{"description", "D"}}})),
         "Apple could not process a.mov: A B C"},
        {answer(Json::array({{{"description", long_text}}}), Json::array()),
         "Apple could not process a.mov: " + std::string(299, 'a') + "é"},
        {answer(Json::array({{{"description", "  "}}, {{"other", "x"}}}), Json::object()),
         "Apple could not process a.mov. Check Asset Library for details."},
        {Json{{"data", nullptr}}, "Apple could not process a.mov. Check Asset Library for details."},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(rejection(value, "a.mov"), expected);
}

TEST(CreativeJournal, WritesThroughTheTemporaryFile) {
    base::testing::TempFolder temp;
    const fs::path journal = temp.path() / "k.json";
    ASSERT_TRUE(write_journal(journal, Json{{"id", "a"}, {"committed", true}}).ok());
    EXPECT_EQ(base::read_file(journal).value_or(""), R"({"id":"a","committed":true})");
    EXPECT_FALSE(fs::exists(temp.path() / "k.tmp"));

    // The writer does not create the folder, so writing the temporary file already fails. The
    // caller has to make the folder first.
    EXPECT_EQ(write_journal(temp.path() / "missing" / "k.json", Json::object()).error(), "Cannot save upload state");
    // A folder with something in it stands at the journal's path. The temporary file "d.tmp" can
    // be written beside it, but renaming a file over that folder fails, which gives the second
    // message.
    fs::create_directories(temp.path() / "d.json" / "inside");
    EXPECT_EQ(write_journal(temp.path() / "d.json", Json::object()).error(), "Cannot commit upload state");
}

TEST(CreativeUploadRecord, ReadsObjectsAndArrays) {
    // An array is read by position, in the order of the struct's fields; null in the last place
    // means no time code.
    const auto from_array = read_upload(Json::array({"asc:k", "1", "https://a/b", "f.png",
                                                     std::string(64, 'a'), "CREATIVE_ASSETS", true, nullptr}));
    ASSERT_TRUE(from_array) << from_array.error();
    EXPECT_TRUE(from_array->video);
    EXPECT_FALSE(from_array->preview_frame_time_code);
    // Several fields are absent, and the error names the first of them in field order.
    const auto missing = read_upload(Json{{"credentialId", "asc:k"}, {"appId", "1"}});
    EXPECT_EQ(missing ? "" : missing.error(), "missing field `url`");
}

}  // namespace
}  // namespace talvoy::asc_creatives
