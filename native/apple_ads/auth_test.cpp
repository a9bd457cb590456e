// Loading a credential, the client assertion and the token exchange against the fake token
// endpoint, which verifies each assertion with the client's registered public key.
#include "apple_ads/auth.h"

#include "apple_ads/test_support.h"
#include "base/encoding.h"

namespace talvoy::apple_ads {
namespace {

using json::Json;
using test::AppleAdsTest;

// Both texts are spelled out again here, so a change of wording in auth.cpp shows up as a failing
// test.
constexpr const char* kRejected = "Apple Ads rejected the credential. Check the Client ID, Team ID, Key ID and key.";
constexpr const char* kInvalidReply = "Apple returned an invalid token response";

std::string stored(platform::MemorySecretStore& secrets, const std::string& reference) {
    return secrets.peek(vault::kCredentialService, reference).value_or("<none>");
}

TEST_F(AppleAdsTest, LoadRefusesOtherReferencesBeforeReadingAndWordsBadSecrets) {
    // Well-formed JSON with just one field of the secret, so it is the check of the record that
    // fails and not the parser.
    ASSERT_TRUE(vault::set_secret(secrets_, "apple_ads:broken", "{\"clientId\":\"c\"}").ok());
    struct Case {
        std::string reference, message;
    };
    // The first three references fail the prefix check, by a missing colon, a capital letter and
    // another kind. The last two pass it and fail later, in the vault and in the reading of the
    // secret.
    const Case cases[] = {
        {"apple_ads", "Invalid Apple Ads credential"},
        {"Apple_ads:1", "Invalid Apple Ads credential"},
        {"asc:1", "Invalid Apple Ads credential"},
        {"apple_ads:missing", "Credential is unavailable"},
        {"apple_ads:broken", "Stored Apple Ads credential is invalid"},
    };
    for (const auto& c : cases) EXPECT_EQ(AppleAdsAuth::load(env(), c.reference).error(), c.message) << c.reference;
    EXPECT_EQ(secrets_.reads(), 2u);  // the two references of the right kind only
}

TEST_F(AppleAdsTest, AssertionIsVerifiedByTheTokenEndpointWithItsClaimsInOrder) {
    // The fake endpoint verifies the signature, so a token coming back already shows that the
    // assertion was accepted.
    auto auth = stored_auth();
    const auto token = auth.access_token(false);
    ASSERT_TRUE(token.ok()) << token.error();
    EXPECT_EQ(*token, fake_.issued_tokens().at(0));

    // Signs a second assertion in order to look at its claims directly.
    const auto assertion = client_secret(auth.secret(), "https://appleid.apple.com", clock_).value();
    // The claims lie between the first and the last dot. For "h.p.s" these are at 1 and 3, so one
    // character is taken from position 2: "p".
    const auto claims_text = *base::base64url_decode(assertion.substr(assertion.find('.') + 1,
                                                                      assertion.rfind('.') - assertion.find('.') - 1));
    const std::int64_t iat = now_seconds();
    // Compared as text and not as JSON, which pins the order of the claims and the absence of
    // spaces too.
    EXPECT_EQ(claims_text, std::string(R"({"iss":")") + test::kTeamId + R"(","sub":")" + test::kClientId +
                               R"(","aud":"https://appleid.apple.com","iat":)" + std::to_string(iat) +
                               R"(,"exp":)" + std::to_string(iat + 1800) + "}");
    const Json accepted = fake_.assertions().at(0);
    EXPECT_EQ(accepted["exp"].get<std::int64_t>() - accepted["iat"].get<std::int64_t>(), 1800);

    const auto request = fake_.server().requests().at(0);
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    // A signed token starts with "ey", the base64url form of the opening {" of its header.
    EXPECT_TRUE(request.body.starts_with(std::string("grant_type=client_credentials&client_id=") + test::kClientId +
                                         "&client_secret=ey"));
    EXPECT_TRUE(request.body.ends_with("&scope=searchadsorg"));
}

TEST_F(AppleAdsTest, TokenIsReusedUntilItsLastFiveMinutesAndRenewedWhenForced) {
    struct Case {
        std::int64_t expires_in;  // from now; 0 stands for "expiresAt" 0
        bool force;
        bool requests;
    };
    // The pair 300 and 301 marks the edge: exactly 300 seconds left is too few, one more is
    // enough. The last case has an hour left and still asks, because it is forced.
    const Case cases[] = {{0, false, true}, {300, false, true}, {301, false, false}, {3600, true, true}};
    for (const auto& c : cases) {
        const std::int64_t expires_at = c.expires_in == 0 ? 0 : now_seconds() + c.expires_in;
        auto auth = load(store(secret("cached", expires_at)));
        // The fake keeps counting across the cases, so each one compares with the count just
        // before its own call.
        const auto before = fake_.issued_tokens().size();
        const auto token = auth.access_token(c.force);
        ASSERT_TRUE(token.ok()) << token.error();
        EXPECT_EQ(fake_.issued_tokens().size() - before, c.requests ? 1u : 0u) << c.expires_in;
        // The token must be the cached one exactly when no request was expected.
        EXPECT_EQ(*token == "cached", !c.requests) << c.expires_in;
    }
}

TEST_F(AppleAdsTest, RefreshedTokenIsWrittenBackOnlyForAStoredCredential) {
    // An unusual lifetime, so that the expected expiry can come only from the reply.
    fake_.set_token_lifetime(1200);
    // Expiry at second 1 is long past, which makes the first call fetch a token without force.
    const auto reference = store(secret("old", 1));
    auto auth = load(reference);
    const auto token = auth.access_token(false).value();
    // The whole item is compared, so the write must keep the other fields of the secret as well as
    // change the token and its expiry.
    EXPECT_EQ(stored(secrets_, reference),
              json::compact(vault::to_json(secret(token, now_seconds() + 1200))));

    auto verifying = AppleAdsAuth::verifying(env(), secret()).value();
    const auto before = secrets_.size();
    const auto fresh = verifying.access_token(false).value();
    // A credential being verified still keeps its new token in memory; it is just not stored.
    EXPECT_EQ(verifying.secret().access_token, fresh);
    EXPECT_EQ(verifying.secret().expires_at, now_seconds() + 1200);
    EXPECT_EQ(secrets_.size(), before);
    // An unchanged count would miss an overwritten item, so the item stored earlier is searched
    // for the new token too.
    EXPECT_EQ(stored(secrets_, reference).find(fresh), std::string::npos);
}

TEST_F(AppleAdsTest, TokenEndpointFailuresAreWordedWithoutQuotingTheReply) {
    struct Case {
        fakes::Answer answer;
        std::string message;
    };
    // The 401 reply carries a complete token and must still be refused, since the status decides
    // first. The 200 replies lack a field, have a number where text is due, or are not JSON.
    const Case cases[] = {
        {fakes::Answer::json(400, {{"error", "invalid_client"}}), kRejected},
        {fakes::Answer::json(401, {{"access_token", "t"}, {"expires_in", 60}}), kRejected},
        {fakes::Answer::json(200, {{"access_token", "t"}}), kInvalidReply},
        {fakes::Answer::json(200, {{"access_token", 7}, {"expires_in", 60}}), kInvalidReply},
        {[] {
             // Built by hand because the body is not JSON; the status keeps its default.
             fakes::Answer a;
             a.body = "not json";
             return a;
         }(),
         kInvalidReply},
    };
    for (const auto& c : cases) {
        // Scripted before the call, so that this answer is served in place of a real token.
        fake_.server().script("POST", "/auth/oauth2/token", c.answer);
        auto auth = stored_auth();
        EXPECT_EQ(auth.access_token(false).error(), c.message) << c.answer.body;
    }

    // A secret whose key cannot sign, and a sign-in service that cannot be reached.
    AppleAdsSecret bad = secret();
    // Signing comes before the request, so the signer's own message is returned and the network is
    // not involved.
    bad.private_key_pem = "not a key";
    EXPECT_EQ(AppleAdsAuth::verifying(env(), bad)->access_token(false).error(), "Invalid Apple private key");
    Environment closed = env();
    // Sends the sign-in host to port 1 of the loopback address, where no service is expected, so
    // the connection itself fails.
    closed.network.connect_to = {{"appleid.apple.com", 443, "127.0.0.1", 1}};
    EXPECT_EQ(AppleAdsAuth::verifying(closed, secret())->access_token(false).error(),
              "Could not reach Apple Ads sign-in");
}

TEST_F(AppleAdsTest, RedactionReplacesTheKeyAndEveryCopyOfTheToken) {
    // The token occurs twice in the message, so replacing just the first copy would fail. The
    // client ID is there to show that it is left alone.
    auto auth = AppleAdsAuth::verifying(env(), secret("tok-123", 0)).value();
    EXPECT_EQ(auth.redact("a tok-123 b tok-123 " + pair_.private_key_pem + " " + test::kClientId),
              std::string("a [redacted] b [redacted] [redacted] ") + test::kClientId);
    // With no token yet, redaction must leave the message unchanged and not insert markers between
    // its characters.
    auto empty = AppleAdsAuth::verifying(env(), secret("", 0)).value();
    EXPECT_EQ(empty.redact("nothing secret here"), "nothing secret here");
}

}  // namespace
}  // namespace talvoy::apple_ads
