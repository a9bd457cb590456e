#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/encoding.h"
#include "google_play/rules.h"
#include "google_play/test_support.h"

namespace talvoy::google_play {
namespace {

using test::kV3;
using test::PlayTest;
using Json = json::Json;

class PlayClientTest : public PlayTest {};

TEST_F(PlayClientTest, LoadRefusesBadReferencesAndKeys) {
    EXPECT_EQ(PlayClient::load(env(), "google_play").error(), "Invalid Google Play credential");
    EXPECT_EQ(PlayClient::load(env(), "GOOGLE_PLAY:x").error(), "Invalid Google Play credential");
    EXPECT_EQ(PlayClient::load(env(), "asc:1234567890").error(), "Invalid Google Play credential");
    // The bare prefix passes and meets the vault.
    EXPECT_NE(PlayClient::load(env(), "google_play:").error(), "Invalid Google Play credential");
    for (const std::string stored : {"not json", R"({"client_email":1,"private_key":"k","token_uri":"u"})",
                                     R"({"client_email":"a","client_email":"b","private_key":"k","token_uri":"u"})",
                                     R"({"client_email":"a","private_key":"k"})"})
        EXPECT_EQ(PlayClient::load(env(), store(stored)).error(), "Stored Google Play service account key is invalid")
            << stored;
    EXPECT_TRUE(PlayClient::load(env(), store()).ok());
}

TEST_F(PlayClientTest, AssertionIsRs256WithClaimsInOrder) {
    const auto token = client().access_token();
    ASSERT_TRUE(token.ok()) << token.error();
    const auto assertions = fake_.assertions();
    ASSERT_EQ(assertions.size(), 1u);
    const std::int64_t now = clock_.now_ms() / 1000;
    EXPECT_EQ(json::compact(assertions[0].claims),
              json::compact(Json{{"iss", test::kEmail}, {"scope", "https://www.googleapis.com/auth/androidpublisher"},
                                 {"aud", fakes::kGoogleTokenUri}, {"iat", now}, {"exp", now + 3600}}));
    const auto request = fake_.server().requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/token");
    EXPECT_TRUE(request.body.starts_with("grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&assertion="));
}

// The assertion checks out with OpenSSL's own command line tool, not only with our fake.
TEST_F(PlayClientTest, AssertionVerifiesWithOpensslCommand) {
    ASSERT_TRUE(client().access_token().ok());
    const std::string jwt = fake_.assertions().at(0).text;
    const auto dot = jwt.rfind('.');
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("play-jwt-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    const std::string key = write("key.pem", test::rsa_pem());
    const std::string input = write("input", jwt.substr(0, dot));
    const std::string signature = write("sig", *base::base64url_decode(jwt.substr(dot + 1)));
    const std::string command = "openssl dgst -sha256 -verify <(openssl pkey -in '" + key + "' -pubout) -signature '" +
                                signature + "' '" + input + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(("bash -c \"" + command + "\"").c_str()), 0);
    std::filesystem::remove_all(dir);
}

// And it decodes with PyJWT, checked against the public key, audience and lifetime.
TEST_F(PlayClientTest, AssertionDecodesWithPyJwt) {
    ASSERT_TRUE(client().access_token().ok());
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("play-pyjwt-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "key.pem") << test::rsa_pem();
    std::ofstream(dir / "jwt") << fake_.assertions().at(0).text;
    std::ofstream(dir / "check.py") << R"PY(
import json, sys, jwt
from cryptography.hazmat.primitives import serialization
key = serialization.load_pem_private_key(open(sys.argv[1], "rb").read(), None).public_key()
token = open(sys.argv[2]).read()
claims = jwt.decode(token, key, algorithms=["RS256"], audience=sys.argv[3],
                    options={"verify_exp": False, "verify_iat": False})
header = jwt.get_unverified_header(token)
print(json.dumps({"header": header, "keys": list(claims), "life": claims["exp"] - claims["iat"]}))
)PY";
    const std::string command = "/usr/bin/python3 '" + (dir / "check.py").string() + "' '" + (dir / "key.pem").string() +
                                "' '" + (dir / "jwt").string() + "' '" + fakes::kGoogleTokenUri + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512] = {};
    const std::size_t read = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    EXPECT_EQ(::pclose(pipe), 0);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(std::string(buffer, read),
              R"({"header": {"alg": "RS256", "typ": "JWT"}, "keys": ["iss", "scope", "aud", "iat", "exp"], "life": 3600})"
              "\n");
}

TEST_F(PlayClientTest, OneTokenServesTheClientUntilTheRefreshMargin) {
    fake_.set_token_lifetime(3600);
    const PlayClient play = client();
    ASSERT_TRUE(play.access_token().ok());
    EXPECT_EQ(token_requests(), 1u);
    clock_.advance(std::chrono::seconds(3600 - 301));
    ASSERT_TRUE(play.access_token().ok());
    EXPECT_EQ(token_requests(), 1u);
    clock_.advance(std::chrono::seconds(1));  // exactly 300 s before expiry
    ASSERT_TRUE(play.access_token().ok());
    EXPECT_EQ(token_requests(), 2u);
}

TEST_F(PlayClientTest, TokenLifetimeFallsBackOrIsTakenAsGiven) {
    struct Case {
        Json expires_in;
        std::int64_t advance;  // seconds until the next call
        std::size_t requests;  // token requests after both calls
    } cases[] = {
        {Json(), 3600 - 301, 1}, {Json(12.5), 3600 - 301, 1}, {Json("100"), 3600 - 301, 1},
        {Json(-10), 0, 2},  // stored as given: already expired
        {Json(100), 0, 2},  // inside the refresh margin at once
    };
    for (const auto& c : cases) {
        fake_.server().clear_log();
        fake_.set_token_lifetime(c.expires_in);
        const PlayClient play = client();
        ASSERT_TRUE(play.access_token().ok());
        clock_.advance(std::chrono::seconds(c.advance));
        ASSERT_TRUE(play.access_token().ok());
        EXPECT_EQ(token_requests(), c.requests) << json::compact(c.expires_in);
    }
}

TEST_F(PlayClientTest, TokenEndpointFailures) {
    struct Case {
        fakes::Answer answer;
        std::string text;
    } cases[] = {
        {[] { fakes::Answer a; a.status = 400; a.content_type = "text/html"; a.body = "<html>Bad</html>"; return a; }(),
         "Google token endpoint returned invalid JSON"},
        {fakes::Answer::json(400, Json{{"error", "invalid_grant"}}),
         "Google rejected the service account key; verify the key is active"},
        {fakes::Answer::json(200, Json{{"token_type", "Bearer"}}), "Google token endpoint returned no access token"},
        {fakes::Answer::json(200, Json{{"access_token", 5}}), "Google token endpoint returned no access token"},
        {fakes::Answer::empty(200), "Google token endpoint returned invalid JSON"},
    };
    for (auto& c : cases) {
        fake_.server().script("POST", "/token", c.answer, fakes::kGoogleTokenHost);
        EXPECT_EQ(client().access_token().error(), c.text);
    }
    EXPECT_EQ(client(test::key_file("http://oauth2.googleapis.com/token")).access_token().error(), "Untrusted asset URL");
    Json bad_key = *json::parse(test::key_file());
    bad_key["private_key"] = "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n";
    EXPECT_EQ(client(json::compact(bad_key)).access_token().error(), "Invalid Google Play service account private key");
    EXPECT_EQ(token_requests(), 5u);
}

TEST_F(PlayClientTest, RetriesRateLimitsAndServerErrorsOnly) {
    const std::string path = kV3 + "/edits/e1/details";
    const PlayClient play = client();
    for (int i = 0; i < 3; ++i) fake_.server().script("GET", path, fakes::google_error_answer(503, "busy", "UNAVAILABLE", ""));
    fake_.server().script("GET", path, fakes::Answer::json(200, Json{{"defaultLanguage", "en-US"}}));
    const auto fourth = play.json("GET", "/applications/com.example.app/edits/e1/details");
    ASSERT_TRUE(fourth.ok()) << fourth.error();
    EXPECT_EQ(clock_.sleeps().size(), 3u);

    for (int i = 0; i < 4; ++i) fake_.server().script("GET", path, fakes::google_error_answer(429, "slow", "", ""));
    EXPECT_EQ(play.json("GET", "/applications/com.example.app/edits/e1/details").error(), "Google Play 429: slow");
    EXPECT_EQ(clock_.sleeps().size(), 6u);

    for (int status : {400, 401, 403, 404}) {
        fake_.server().clear_log();
        fake_.server().script("GET", path, fakes::google_error_answer(status, "no", "", ""));
        EXPECT_EQ(play.json("GET", "/applications/com.example.app/edits/e1/details").error(),
                  google_error(static_cast<std::uint16_t>(status), R"({"error":{"message":"no"}})"));
        EXPECT_EQ(api_log().size(), 1u) << status;
    }
    EXPECT_EQ(clock_.sleeps().size(), 6u);
}

TEST_F(PlayClientTest, EditsOpenAndCloseAndEmptyBodiesAreNull) {
    const PlayClient play = client();
    const auto edit = play.open_edit(test::kPackage);
    ASSERT_TRUE(edit.ok()) << edit.error();
    const auto deleted = play.json("DELETE", edit_path(test::kPackage, *edit));
    ASSERT_TRUE(deleted.ok());
    EXPECT_TRUE(deleted->is_null());
    play.delete_edit(test::kPackage, *edit);  // gone already: nothing to report
    EXPECT_EQ(api_log(), (std::vector<std::string>{"POST " + kV3 + "/edits", "DELETE " + kV3 + "/edits/" + *edit,
                                                   "DELETE " + kV3 + "/edits/" + *edit}));
    EXPECT_EQ(fake_.server().requests()[1].body, "{}");

    for (const Json& reply : {Json::object(), Json{{"id", 7}}}) {
        fake_.server().script("POST", kV3 + "/edits", fakes::Answer::json(200, reply));
        EXPECT_EQ(play.open_edit(test::kPackage).error(), "Google Play did not return an edit ID");
    }
    fakes::Answer garbage;
    garbage.body = "{not json";
    fake_.server().script("GET", kV3 + "/edits/x/listings", garbage);
    EXPECT_EQ(play.json("GET", "/applications/com.example.app/edits/x/listings").error(), "Google Play returned invalid JSON");
}

// The fake keeps edits apart: one edit's writes are unseen by another until committed, and an
// edit opened before another's commit can no longer commit.
TEST_F(PlayClientTest, FakeEditsAreIsolatedAndGoStale) {
    const PlayClient play = client();
    const auto first = *play.open_edit(test::kPackage);
    const auto second = *play.open_edit(test::kPackage);
    ASSERT_TRUE(play.json("PUT", edit_path(test::kPackage, first) + "/listings/en-US", Json{{"title", "New"}}).ok());
    EXPECT_EQ((*play.json("GET", edit_path(test::kPackage, second) + "/listings/en-US"))["title"], "Example");
    ASSERT_TRUE(play.json("POST", edit_path(test::kPackage, first) + ":commit").ok());
    EXPECT_TRUE(play.json("GET", edit_path(test::kPackage, first) + "/details").error().starts_with("Google Play 404"));
    EXPECT_EQ(play.json("POST", edit_path(test::kPackage, second) + ":commit").error(),
              "Google Play 400: This Edit has been deleted.");
    EXPECT_EQ(fake_.app(test::kPackage).listings.at("en-US").at("title"), "New");
}

TEST_F(PlayClientTest, DownloadsAreCappedAndGuarded) {
    const PlayClient play = client();
    fake_.put_file(fakes::kArtifactHost, "/exact", std::string(kMaxDownloadBytes, 'x'));
    fake_.put_file(fakes::kArtifactHost, "/over", std::string(kMaxDownloadBytes + 1, 'x'));
    const std::string base = std::string("https://") + fakes::kArtifactHost;
    const auto exact = download_bytes(play.http(), base + "/exact");
    ASSERT_TRUE(exact.ok()) << exact.error();
    EXPECT_EQ(exact->size(), kMaxDownloadBytes);
    EXPECT_EQ(download_bytes(play.http(), base + "/over").error(), "Asset exceeds the 30 MB limit");
    fakes::Answer chunked;
    chunked.framing = fakes::Answer::Framing::chunked;
    chunked.body = std::string(kMaxDownloadBytes + 1, 'y');
    fake_.server().script("GET", "/chunked", chunked, fakes::kArtifactHost);
    EXPECT_EQ(download_bytes(play.http(), base + "/chunked").error(), "Asset exceeds the 30 MB limit");
    EXPECT_EQ(download_bytes(play.http(), base + "/missing").error(), "Asset download failed with HTTP 404");
    EXPECT_EQ(download_bytes(play.http(), "https://127.0.0.1/x").error(), "Untrusted asset URL");
    EXPECT_EQ(download_bytes(play.http(), "http://storage.example.net/x").error(), "Untrusted asset URL");
}

}  // namespace
}  // namespace talvoy::google_play
