/*
 * Drives the upload code against a fake App Store Connect server and a fake clock, so delivery
 * waits are recorded instead of slept. Tests either let the fake run the protocol or script single
 * answers, then compare the returned result with the requests in the server's log. API calls and
 * part uploads go to different hosts, which is how the tests tell them apart.
 */
#include "asc/screenshot_upload.h"

#include <filesystem>
#include <set>

#include "asc/test_support.h"
#include "base/encoding.h"
#include "base/files.h"
#include "base/hash.h"

namespace talvoy::asc {
namespace {

using json::Json;
using fakes::Answer;

class ScreenshotUpload : public test::AscTest {
protected:
    // Uploads need a staged file and an existing set, so each test starts with both.
    ScreenshotUpload() {
        std::filesystem::create_directories(folder_);
        EXPECT_TRUE(base::atomic_write(file_, bytes_).ok());
        fake_.add_screenshot_set({"set-1", "vl-1", {{"screenshotDisplayType", "APP_IPHONE_67"}}});
    }
    // Removes the folder with whatever a test left in it.
    ~ScreenshotUpload() override { std::filesystem::remove_all(folder_); }

    // Keeps only requests to the part host, in the order they arrived, so API calls do not count
    // as parts.
    std::vector<fakes::RecordedRequest> parts() {
        std::vector<fakes::RecordedRequest> out;
        for (auto& r : fake_.server().requests())
            if (r.host == fakes::kAscPartHost) out.push_back(r);
        return out;
    }
    // A reservation answer with these upload operations (the screenshot exists in the fake).
    void reserve_with(Json operations) {
        // The fake must know s-x itself, because the scripted answer replaces its own handling of
        // the POST while the later commit and delivery reads still refer to that id.
        fake_.add_screenshot({"s-x", "set-1", Json::object(), {}, {}});
        Json data = {{"type", "appScreenshots"}, {"id", "s-x"}, {"attributes", {{"uploadOperations", operations}}}};
        fake_.server().script("POST", "/v1/appScreenshots", Answer::json(201, Json{{"data", data}}));
    }
    // Passing null for offset or length leaves the key out, which differs from sending a zero. The
    // other defaults form a valid PUT, so a case changes only what it is about.
    Json part(Json offset, Json length, std::string url = std::string("https://") + fakes::kAscPartHost + "/parts/s-x/1",
              std::string method = "PUT", Json headers = Json::array()) {
        Json out = {{"method", method}, {"url", url}, {"length", length}, {"offset", offset}, {"requestHeaders", headers}};
        if (length.is_null()) out.erase("length");
        if (offset.is_null()) out.erase("offset");
        return out;
    }

    // Members are initialised in declaration order: file_ is built from folder_, so folder_ has to
    // stay first. The random UUID keeps tests from sharing a folder.
    std::filesystem::path folder_ = std::filesystem::temp_directory_path() / ("talvoy-upload-" + base::uuid_v4());
    std::filesystem::path file_ = folder_ / "shot.png";
    std::string bytes_ = "0123456789";
};

TEST_F(ScreenshotUpload, ReservesSendsPartsCommitsAndWaitsForDelivery) {
    // Ten bytes in parts of 4 give 4, 4 and 2, hence three requests, the last with "89".
    fake_.set_part_size(4);
    // The first two states are not final, so the upload reads three times and sleeps twice.
    fake_.set_delivery_states({"AWAITING_UPLOAD", "UPLOAD_COMPLETE", "COMPLETE"});
    const auto id = upload_screenshot(client(), "set-1", file_, "shot.png");
    ASSERT_TRUE(id.ok()) << id.error();

    const auto sent = parts();
    ASSERT_EQ(sent.size(), 3u);
    for (const auto& r : sent) {
        EXPECT_EQ(r.method, "PUT");
        EXPECT_EQ(r.header("Content-Type"), "image/png");
        // The part host must not receive the App Store Connect token; the header reads as empty
        // when absent.
        EXPECT_EQ(r.header("Authorization"), "");
        // Only the header Apple named, besides what HTTP itself carries (and the test server's notes).
        const std::set<std::string> transport = {"Host", "Content-Length", "User-Agent", "Accept", "Accept-Encoding",
                                                 "LOCAL_ADDR", "LOCAL_PORT", "REMOTE_ADDR", "REMOTE_PORT"};
        // Whatever remains after removing the transport headers must be exactly the one header
        // from the reservation, so an extra header added by the client would fail here.
        std::vector<std::string> named;
        for (const auto& h : r.headers)
            if (!transport.contains(h.name)) named.push_back(h.name + ": " + h.value);
        EXPECT_EQ(named, std::vector<std::string>{"Content-Type: image/png"});
    }
    // Joining the bodies shows that the parts cover the file without gaps, overlaps or a changed
    // order.
    EXPECT_EQ(sent[0].body + sent[1].body + sent[2].body, bytes_);
    EXPECT_EQ(sent[2].body, "89");

    std::vector<std::string> api;
    for (const auto& r : fake_.server().requests())
        if (r.host == fakes::kAscHost) api.push_back(r.method + " " + r.path + (r.body.empty() ? "" : " " + r.body));
    // The exact list pins the order of the API calls as well as their bodies: reserve, commit with
    // the MD5 of the whole file, then three reads of the same screenshot.
    EXPECT_EQ(api, (std::vector<std::string>{
                       R"(POST /v1/appScreenshots {"data":{"type":"appScreenshots","attributes":{"fileSize":10,"fileName":"shot.png"},)"
                       R"("relationships":{"appScreenshotSet":{"data":{"type":"appScreenshotSets","id":"set-1"}}}}})",
                       "PATCH /v1/appScreenshots/" + *id + R"( {"data":{"type":"appScreenshots","id":")" + *id +
                           R"(","attributes":{"uploaded":true,"sourceFileChecksum":")" + base::md5_hex(bytes_) + R"("}}})",
                       "GET /v1/appScreenshots/" + *id, "GET /v1/appScreenshots/" + *id, "GET /v1/appScreenshots/" + *id}));
    EXPECT_EQ(clock_.sleeps(), (std::vector<base::Millis>{std::chrono::seconds(2), std::chrono::seconds(2)}));
    EXPECT_EQ(fake_.screenshots().back().received, bytes_);
}

TEST_F(ScreenshotUpload, DeliveryEndsRejectedOrTimedOut) {
    // The state never becomes final, so the loop uses up its reads.
    fake_.set_delivery_states({"UPLOAD_COMPLETE"});
    EXPECT_EQ(upload_screenshot(client(), "set-1", file_, "shot.png").error(),
              "Timed out while App Store Connect processed shot.png");
    // The wait follows each unfinished read, the last one included, so sleeps and reads both
    // number 60.
    EXPECT_EQ(clock_.sleeps().size(), 60u);
    std::size_t reads = 0;
    for (const auto& r : fake_.server().requests()) reads += r.method == "GET" ? 1 : 0;
    EXPECT_EQ(reads, 60u);

    // The first state keeps the loop going and the second ends it, which shows that a failure is
    // noticed on a later read too.
    fake_.set_delivery_states({"AWAITING_UPLOAD", "FAILED"});
    EXPECT_EQ(upload_screenshot(client(), "set-1", file_, "shot.png").error(),
              "App Store Connect rejected screenshot shot.png");
}

TEST_F(ScreenshotUpload, RefusedOperationsAndFailedParts) {
    const std::string host = std::string("https://") + fakes::kAscPartHost;
    struct Case {
        const char* what;
        Json operations;
        const char* error;
        // Counting the parts that reached the host shows whether an operation was refused before
        // or after something was sent.
        std::size_t parts_sent;
    };
    // The file has 10 bytes. In the first case bytes 0 to 4 go out before the second operation is
    // refused, hence one part. Offset 1 with length 10 would end at 11, one past the end. Without
    // operations the upload still commits and succeeds, and a missing offset counts as 0.
    const Case cases[] = {
        {"http url", Json::array({part(0, 5), part(5, 5, std::string("http://") + fakes::kAscPartHost + "/parts/s-x/2")}),
         "Untrusted asset URL", 1},
        {"loopback url", Json::array({part(0, 10, "https://127.0.0.1/parts/s-x/1")}), "Untrusted asset URL", 0},
        {"no length", Json::array({part(0, nullptr)}), "Upload operation has no length", 0},
        {"one byte past the end", Json::array({part(1, 10)}), "Upload operation exceeds the file size", 0},
        {"empty method", Json::array({part(0, 10, host + "/parts/s-x/1", "")}), "Unsupported screenshot upload method", 0},
        {"method with a space", Json::array({part(0, 10, host + "/parts/s-x/1", "P UT")}),
         "Unsupported screenshot upload method", 0},
        {"header with a line break",
         Json::array({part(0, 10, host + "/parts/s-x/1", "PUT", Json::array({{{"name", "X-A"}, {"value", "a\r\nB: c"}}}))}),
         "Screenshot part upload failed", 0},
        {"no operations: commit at once", Json::array(), "", 0},
        {"no offset, exactly the file", Json::array({part(nullptr, 10)}), "", 1},
    };
    for (const auto& c : cases) {
        // The log is shared by the whole test, so it is emptied for the count to cover this case
        // alone.
        fake_.server().clear_log();
        reserve_with(c.operations);
        const auto result = upload_screenshot(client(), "set-1", file_, "shot.png");
        EXPECT_EQ(result.ok() ? "" : result.error(), c.error) << c.what;
        EXPECT_EQ(parts().size(), c.parts_sent) << c.what;
    }

    reserve_with(Json::array({part(0, 10)}));
    // The part itself is valid here; the scripted 403 shows that the host's status reaches the
    // message.
    fake_.server().script("PUT", "/parts/*/*", Answer::error(403, "Forbidden"), fakes::kAscPartHost);
    EXPECT_EQ(upload_screenshot(client(), "set-1", file_, "shot.png").error(), "Screenshot part upload failed with HTTP 403");

    struct Reservation {
        Json body;
        const char* error;
    };
    // The first answer has no data at all, the second has attributes but no upload operations;
    // each has its own message.
    const Reservation reservations[] = {
        {Json{{"meta", 1}}, "App Store Connect did not return a screenshot reservation"},
        {Json{{"data", {{"id", "s-y"}, {"attributes", Json::object()}}}}, "App Store Connect did not return upload operations"},
    };
    for (const auto& r : reservations) {
        fake_.server().script("POST", "/v1/appScreenshots", Answer::json(201, r.body));
        EXPECT_EQ(upload_screenshot(client(), "set-1", file_, "shot.png").error(), r.error);
    }
    // The file is read before anything is reserved, so this fails locally.
    EXPECT_EQ(upload_screenshot(client(), "set-1", folder_ / "missing.png", "shot.png").error(),
              "Could not read staged screenshot");
}

TEST_F(ScreenshotUpload, SetsAndOrder) {
    const auto set = create_screenshot_set(client(), "vl-1", "APP_IPAD_PRO_3GEN_129");
    ASSERT_TRUE(set.ok()) << set.error();
    EXPECT_EQ(fake_.server().requests().back().body,
              R"({"data":{"type":"appScreenshotSets","attributes":{"screenshotDisplayType":"APP_IPAD_PRO_3GEN_129"},)"
              R"("relationships":{"appStoreVersionLocalization":{"data":{"type":"appStoreVersionLocalizations","id":"vl-1"}}}}})");
    // The scripted answer reports success but leaves out the id, which must still be an error.
    fake_.server().script("POST", "/v1/appScreenshotSets", Answer::json(201, Json{{"data", {{"type", "appScreenshotSets"}}}}));
    EXPECT_EQ(create_screenshot_set(client(), "vl-1", "APP_IPHONE_67").error(),
              "App Store Connect did not return the new screenshot set ID");

    // The set starts as a, b; after the reorder the fake lists b first, so the request had an
    // effect beyond its body.
    fake_.add_screenshot({"a", "set-1", Json::object(), {}, {}});
    fake_.add_screenshot({"b", "set-1", Json::object(), {}, {}});
    ASSERT_TRUE(reorder_set(client(), "set-1", {"b", "a"}).ok());
    EXPECT_EQ(fake_.server().requests().back().body,
              R"({"data":[{"type":"appScreenshots","id":"b"},{"type":"appScreenshots","id":"a"}]})");
    EXPECT_EQ(fake_.screenshots().front().id, "b");
    // An empty list must be sent as an empty array, not as null or a missing key.
    ASSERT_TRUE(reorder_set(client(), "set-1", {}).ok());
    EXPECT_EQ(fake_.server().requests().back().body, R"({"data":[]})");
}

}  // namespace
}  // namespace talvoy::asc
