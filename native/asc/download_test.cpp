/*
 * Checks asset downloads against a fake image host: the size cap at its exact edge, the sentence
 * for each kind of failure, and the base64 command. Every test scripts or serves its images first,
 * and the request log then shows what was sent, including that no token was.
 */
#include "asc/download.h"

#include "asc/test_support.h"
#include "base/encoding.h"

namespace talvoy::asc {
namespace {

using fakes::Answer;

class Download : public test::AscTest {
protected:
    // Assets live on their own host, so scripted answers must name it as well as the path.
    static std::string image_url(const std::string& path) { return std::string("https://") + fakes::kAscImageHost + path; }
    Answer body_of(std::size_t size, Answer::Framing framing) {
        Answer answer = Answer::empty(200);
        answer.body.assign(size, 'x');
        answer.content_type = "image/png";
        answer.framing = framing;
        return answer;
    }
};

TEST_F(Download, CapHoldsWithAndWithoutContentLength) {
    const auto c = client();
    // A chunked answer declares no length, so that round depends on the size of the body that
    // arrived.
    for (const auto framing : {Answer::Framing::normal, Answer::Framing::chunked}) {
        fake_.server().script("GET", "/a.png", body_of(kMaxAssetBytes, framing), fakes::kAscImageHost);
        const auto exact = download_bytes(c.http(), image_url("/a.png"));
        ASSERT_TRUE(exact.ok()) << exact.error();
        // 30 × 1024 × 1024 bytes: the cap itself still passes.
        EXPECT_EQ(exact->size(), 31'457'280u);
        fake_.server().script("GET", "/a.png", body_of(kMaxAssetBytes + 1, framing), fakes::kAscImageHost);
        EXPECT_EQ(download_bytes(c.http(), image_url("/a.png")).error(), "Asset exceeds the 30 MB limit");
    }
    // No token goes with an asset request.
    for (const auto& r : fake_.server().requests()) EXPECT_EQ(r.header("Authorization"), "");
}

TEST_F(Download, FailuresInOrder) {
    const auto c = client();
    // The path redirects to itself. Five answers cover the first request and four followed
    // redirects, and the fifth 302 is then reported as the failure.
    for (int i = 0; i < 5; ++i)
        fake_.server().script("GET", "/hop", Answer::redirect(302, image_url("/hop")), fakes::kAscImageHost);
    struct Case {
        std::string url;
        const char* error;
    };
    // The first five URLs are refused before anything is sent; the last two fail on the status of
    // a real answer.
    const Case cases[] = {
        {"http://is1-ssl.mzstatic.com/a.png", "Untrusted asset URL"},
        {"https://localhost/a.png", "Untrusted asset URL"},
        {"https://x.local/a.png", "Untrusted asset URL"},
        {"https://127.0.0.1/a.png", "Untrusted asset URL"},
        {"not a url", "Invalid asset URL"},
        {image_url("/missing.png"), "Asset download failed with HTTP 404"},
        {image_url("/hop"), "Asset download failed with HTTP 302"},
    };
    for (const auto& c2 : cases) {
        const auto result = download_bytes(c.http(), c2.url);
        // An unexpected success is compared as empty text, so it fails the check instead of
        // reading an error that is not there.
        EXPECT_EQ(result.ok() ? "" : result.error(), c2.error) << c2.url;
    }
    // A host that cannot be reached: mapped to a loopback port where nothing listens.
    http::Settings unreachable;
    // Keeps the fake's mappings and adds one that leads nowhere. The HTTP client is built by hand
    // because download_bytes needs no credential.
    unreachable.network = fake_.network();
    unreachable.network.connect_to.push_back({"asset.invalid", 443, "127.0.0.1", 1});
    unreachable.max_body_bytes = kMaxAssetBytes;
    EXPECT_EQ(download_bytes(http::Client(unreachable), "https://asset.invalid/a.png").error(),
              "Could not download asset");
    std::size_t hops = 0;
    // Only this path is counted, since the request for the missing image is in the same log.
    for (const auto& r : fake_.server().requests()) hops += r.path == "/hop" ? 1 : 0;
    EXPECT_EQ(hops, 5u);  // the first request and four redirects
}

TEST_F(Download, CommandAnswersStandardBase64) {
    const std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + "\xff\xfe\xfd";
    fake_.serve_image("/shot.png", bytes);
    fake_.serve_image("/empty.png", "");
    const std::string key = store_team_key();
    EXPECT_EQ(*download_screenshot(env(), {key, image_url("/shot.png")}), base::base64_encode(bytes));
    // Eleven bytes give 16 characters with one "=" at the end. The "/" characters show the
    // standard alphabet, where the URL form would have "_".
    EXPECT_EQ(*download_screenshot(env(), {key, image_url("/shot.png")}), "iVBORw0KGgr//v0=");
    // An empty image is a success with empty text, not a failure.
    EXPECT_EQ(*download_screenshot(env(), {key, image_url("/empty.png")}), "");
    fake_.server().clear_log();
    // The image URL is good, so only the credential can fail, and the empty log shows that it
    // failed first.
    EXPECT_EQ(download_screenshot(env(), {"google_play:1", image_url("/shot.png")}).error(),
              "Invalid App Store Connect credential");
    EXPECT_EQ(fake_.server().request_count(), 0u);
}

}  // namespace
}  // namespace talvoy::asc
