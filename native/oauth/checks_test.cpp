/*
 * Pins the accepted inputs and exact error texts of the sign-in checks, mostly through tables of
 * input and expected result. The URL tests funnel success and failure into one string so a single
 * comparison covers both. The token tests build their own tokens around a chosen payload, and the
 * clock test runs on a fake clock, so nothing depends on a network or the real time.
 */
#include "oauth/checks.h"

#include <gtest/gtest.h>

#include "base/encoding.h"

namespace talvoy::oauth {
namespace {

// The leading "=" marks success, so an accepted empty code shows as "=" and cannot be confused
// with an error message.
std::string message_or_value(const Result<std::string>& r) { return r ? "=" + *r : r.error(); }

// Covers what normalising changes (case, outer spaces, the default port 443, closing slashes) and
// what it keeps: in "/base/?q=1" the slash stays because the text ends in the query. The "talvoy:"
// address has no host, and that check runs before the one on the scheme, which decides its
// message.
TEST(DeploymentUrl, NormalisesOrRefuses) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://happy-otter-123.convex.cloud", "=https://happy-otter-123.convex.cloud"},
        {"  HTTPS://Happy-Otter-123.CONVEX.cloud/ ", "=https://happy-otter-123.convex.cloud"},
        {"https://happy-otter-123.convex.cloud///", "=https://happy-otter-123.convex.cloud"},
        {"https://happy-otter-123.convex.cloud:443/", "=https://happy-otter-123.convex.cloud"},
        {"https://happy-otter-123.convex.cloud/base/?q=1", "=https://happy-otter-123.convex.cloud/base/?q=1"},
        {"http://happy-otter-123.convex.cloud", "Convex deployment URL is not allowed"},
        {"https://happy-otter-123.convex.site", "Convex deployment URL is not allowed"},
        {"https://convex.cloud", "Convex deployment URL is not allowed"},
        {"https://evilconvex.cloud", "Convex deployment URL is not allowed"},
        {"https://127.0.0.1", "Convex deployment URL is not allowed"},
        {"https://[::1]", "Convex deployment URL is not allowed"},
        {"talvoy:happy-otter-123.convex.cloud", "Convex deployment URL has no host"},
        {"not a url", "Convex deployment URL is invalid"},
        {"", "Convex deployment URL is invalid"},
    };
    // The input is printed on failure, because the loop's line number alone would not tell which
    // row broke.
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(message_or_value(validate_config({input})), expected) << input;
}

// The scheme matches in any case because parsing lowers it, but the host of a non-web scheme keeps
// its case, so "AUTH" is refused. User, port and fragment play no part in the match, while a
// closing slash makes a different path. Both "%20" and "+" decode to a space, as in form data.
TEST(Callback, TakesTheCodeOrSaysWhy) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"talvoy://auth/callback?code=abc", "=abc"},
        {"talvoy://auth/callback?code=a%20b", "=a b"},
        {"talvoy://auth/callback?code=a+b", "=a b"},
        {"talvoy://auth/callback?code=a&code=b", "=b"},
        {"talvoy://auth/callback?code=", "="},
        {"TALVOY://auth/callback?code=abc&state=s", "=abc"},
        {"talvoy://user@auth:9/callback?code=abc#frag", "=abc"},
        {"talvoy://auth/callback?error=access_denied&code=abc", "Sign-in was not completed. Try again."},
        {"talvoy://auth/callback?error=", "Sign-in was not completed. Try again."},
        {"talvoy://auth/callback", "OAuth authorization code is missing"},
        {"talvoy://auth/callback?state=x", "OAuth authorization code is missing"},
        {"talvoy://auth/callback/?code=abc", "Unexpected OAuth callback origin"},
        {"talvoy://auth/other?code=abc", "Unexpected OAuth callback origin"},
        {"talvoy://AUTH/callback?code=abc", "Unexpected OAuth callback origin"},
        {"https://auth/callback?code=abc", "Unexpected OAuth callback origin"},
        {"talvoy:auth/callback?code=abc", "Unexpected OAuth callback origin"},
        {"talvoy://[::1/callback", "Invalid OAuth callback"},
        {"callback", "Invalid OAuth callback"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(message_or_value(validate_callback(input)), expected) << input;
}

TEST(AuthorizationUrl, MustBeHttps) {
    EXPECT_TRUE(validate_authorization_url("https://accounts.example.com/o?x=1").ok());
    // The host is free here, unlike in the deployment check: only the scheme is restricted, so an
    // IP address passes.
    EXPECT_TRUE(validate_authorization_url("https://127.0.0.1/").ok());
    EXPECT_EQ(validate_authorization_url("http://accounts.example.com/").error(), "Authorization URL must use HTTPS");
    // Parses as a URL with a scheme of its own, so it fails on the scheme and not as invalid.
    EXPECT_EQ(validate_authorization_url("javascript:alert(1)").error(), "Authorization URL must use HTTPS");
    EXPECT_EQ(validate_authorization_url(" no").error(), "Authorization URL is invalid");
}

TEST(Provider, OnlyTheThreeExactNames) {
    for (const char* ok : {"google", "github", "apple"}) EXPECT_TRUE(check_provider(ok).ok()) << ok;
    // The match is exact, with no trimming and no change of case, so a capital letter or a
    // trailing space is enough to be refused.
    for (const char* bad : {"Google", "", "facebook", "apple "})
        EXPECT_EQ(check_provider(bad).error(), "Unsupported authentication provider") << bad;
}

// Only the middle segment varies. The header is an empty object and the signature plain text,
// which suffices because the claim readers look at the payload alone.
std::string token_with(const std::string& payload) {
    return base::base64url_encode("{}") + "." + base::base64url_encode(payload) + ".sig";
}

TEST(TokenClaims, IssuerNamesTheDeploymentOnEitherDomain) {
    const std::string url = "https://happy-otter-123.convex.cloud";
    // The cases down to the foreign issuer each stop at a different step: no dot, undecodable
    // payload, payload not an object, issuer not a string, issuer outside both domains. Each must
    // read as true.
    EXPECT_TRUE(issued_for("opaque-token", url));
    EXPECT_TRUE(issued_for("a.!!!.b", url));
    EXPECT_TRUE(issued_for(token_with("[1]"), url));
    EXPECT_TRUE(issued_for(token_with(R"({"iss":7})"), url));
    EXPECT_TRUE(issued_for(token_with(R"({"iss":"https://auth.example.com"})"), url));
    EXPECT_TRUE(issued_for(token_with(R"({"iss":"https://happy-otter-123.convex.site"})"), url));
    EXPECT_TRUE(issued_for(token_with(R"({"iss":"https://happy-otter-123.convex.cloud"})"), url));
    // Both names are readable here and they differ, "quiet-lynx-456" against "happy-otter-123",
    // which is what a false answer takes.
    EXPECT_FALSE(issued_for(token_with(R"({"iss":"https://quiet-lynx-456.convex.site"})"), url));
    // The same foreign issuer no longer counts once the deployment address itself lies outside
    // both domains.
    EXPECT_TRUE(issued_for(token_with(R"({"iss":"https://quiet-lynx-456.convex.site"})"), "https://example.com"));
    // Padding is not base64url as tokens carry it.
    EXPECT_TRUE(issued_for("x." + base::base64_encode(R"({"iss":"https://quiet-lynx-456.convex.site"})") + ".y",
                           url));
}

TEST(TokenClaims, ExpiryIsAWholeUnsignedNumber) {
    EXPECT_EQ(jwt_expiry(token_with(R"({"exp":1700000000})")), 1700000000u);
    // The largest 64-bit unsigned value must survive unchanged; the list below holds the number
    // one above it, which no longer fits and gives no expiry.
    EXPECT_EQ(jwt_expiry(token_with(R"({"exp":18446744073709551615})")), 18446744073709551615u);
    // "1.7e9" is a whole amount, yet its exponent makes it a floating-point number to the parser,
    // so it is refused like "1700000000.5".
    for (const char* payload : {R"({"exp":1700000000.5})", R"({"exp":"1700000000"})", R"({"exp":-1})",
                                R"({"exp":1.7e9})", R"({"exp":18446744073709551616})", R"({})", "nope"})
        EXPECT_EQ(jwt_expiry(token_with(payload)), std::nullopt) << payload;
    EXPECT_EQ(jwt_expiry("no-dots"), std::nullopt);
}

TEST(Clock, NowSecondsDropsFractionsAndNeverGoesNegative) {
    // The 999 ms beyond the full second must vanish, not round up to 1'700'000'001.
    base::FakeClock clock(1'700'000'000'999);
    EXPECT_EQ(now_seconds(clock), 1'700'000'000u);
    // Five seconds before the epoch has to give 0 and not a wrapped unsigned number.
    clock.set_now_ms(-5000);
    EXPECT_EQ(now_seconds(clock), 0u);
}

TEST(AuthConfigReader, AcceptsObjectOrOneStringArray) {
    // The extra key "x" is ignored, so the interface may send more fields than this reader knows.
    EXPECT_EQ(read_auth_config(json::Json::parse(R"({"deploymentUrl":"u","x":1})"))->deployment_url, "u");
    EXPECT_EQ(read_auth_config(json::Json::parse(R"(["u"])"))->deployment_url, "u");
    // A value of the wrong type fails just as a missing key does, with no conversion of 5 to text.
    EXPECT_FALSE(read_auth_config(json::Json::parse(R"({"deploymentUrl":5})")).ok());
    EXPECT_FALSE(read_auth_config(json::Json::parse(R"({})")).ok());
}

}  // namespace
}  // namespace talvoy::oauth
