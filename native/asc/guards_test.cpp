/*
 * Checks the request rules of asc/guards.h, and the app and version item readers of asc/apps.h, by
 * comparing their results with literal expectations. The broader rules run through tables: a row
 * holds the input and the expected outcome, one loop makes the call, and the row's input is
 * streamed into the failure message so that a broken row can be found. Error sentences are
 * compared in full, so a change of wording in the guards has to be made here too. The tests share
 * no state, and the current time is passed in as a number, so neither their order nor the clock
 * affects the outcome.
 */
#include "asc/guards.h"

#include <gtest/gtest.h>

#include "asc/apps.h"

namespace talvoy::asc {
namespace {

TEST(SafeHttpsUrl, RefusesLocalHostsAndOtherSchemes) {
    struct Case {
        const char* url;
        const char* failure;  // nullptr: accepted
    };
    const Case cases[] = {
        {"https://is1-ssl.mzstatic.com/image/a.png", nullptr},
        {"HTTPS://Example.COM/x", nullptr},
        {"https://100.64.0.1/", nullptr},
        {"https://[::ffff:8.8.8.8]/", nullptr},
        {"https://localhost.example/", nullptr},
        {"https://172.32.0.1/", nullptr},
        {"http://example.com/", "Untrusted asset URL"},
        {"ftp://example.com/", "Untrusted asset URL"},
        {"https://localhost/", "Untrusted asset URL"},
        {"https://LOCALHOST:8443/", "Untrusted asset URL"},
        {"https://localhost./", "Untrusted asset URL"},
        {"https://api.localhost/", "Untrusted asset URL"},
        {"https://printer.local/", "Untrusted asset URL"},
        {"https://127.1/", "Untrusted asset URL"},
        {"https://0x7f000001/", "Untrusted asset URL"},
        {"https://0.0.0.0/", "Untrusted asset URL"},
        {"https://10.1.2.3/", "Untrusted asset URL"},
        {"https://172.16.5.4/", "Untrusted asset URL"},
        {"https://172.31.255.255/", "Untrusted asset URL"},
        {"https://192.168.1.1/", "Untrusted asset URL"},
        {"https://169.254.169.254/latest/meta-data", "Untrusted asset URL"},
        {"https://[::1]/", "Untrusted asset URL"},
        {"https://[::]/", "Untrusted asset URL"},
        {"https://[fc00::1]/", "Untrusted asset URL"},  // both halves of fc00::/7
        {"https://[fd00::1]/", "Untrusted asset URL"},
        {"https://[fbff::1]/", nullptr},                 // just outside it, on either side
        {"https://[fe00::1]/", nullptr},
        {"https://[fe80::1]/", "Untrusted asset URL"},
        {"https://[::ffff:10.0.0.1]/", "Untrusted asset URL"},
        {"https://[::ffff:127.0.0.1]/", "Untrusted asset URL"},
        {"https://%6cocalhost/", "Untrusted asset URL"},
        {"not a url", "Invalid asset URL"},
        {"", "Invalid asset URL"},
        {"https://exa mple.com/", "Invalid asset URL"},
        {"talvoy:x", "Asset URL has no host"},
        // Spellings that the WHATWG rules turn into a loopback or private address, each beside a
        // public counterpart in the same spelling.
        {"https://127.0.0.1./", "Untrusted asset URL"},
        {"https://8.8.8.8./", nullptr},
        {"https://127.1./", "Untrusted asset URL"},
        {"https://8.1./", nullptr},
        {"https://10.0.0.1./", "Untrusted asset URL"},
        {"https://11.0.0.1./", nullptr},
        {"https://169.254.169.254./latest", "Untrusted asset URL"},
        {"https://169.253.169.254./latest", nullptr},
        {"https://2130706433./", "Untrusted asset URL"},
        {"https://134744072./", nullptr},
        {"https://0x7f.1./", "Untrusted asset URL"},
        {"https://0x8.1./", nullptr},
        {"https://127.0.0.1%2e/", "Untrusted asset URL"},
        {"https://8.8.8.8%2e/", nullptr},
        {"https://１２７.0.0.1/", "Untrusted asset URL"},  // full-width digits
        {"https://８.8.8.8/", nullptr},
        {"https://127。0。0。1/", "Untrusted asset URL"},  // ideographic full stops
        {"https://8。8。8。8/", nullptr},
    };
    for (const auto& c : cases) {
        const auto result = safe_https_url(c.url);
        if (c.failure == nullptr) {
            EXPECT_TRUE(result.ok()) << c.url << ": " << (result.ok() ? "" : result.error());
        } else {
            // ASSERT and not EXPECT: a wrongly accepted URL has no error to compare, so the test
            // ends here instead of calling error() on a success.
            ASSERT_FALSE(result.ok()) << c.url;
            EXPECT_EQ(result.error(), c.failure) << c.url;
        }
    }
    // The parser lower-cases the scheme and the host, while the path is case-sensitive and keeps
    // its capital.
    EXPECT_EQ(safe_https_url("HTTPS://Example.COM/Path")->text, "https://example.com/Path");
    // The accepted URL is the parser's serialisation, the address the caller then fetches.
    const auto mapped = safe_https_url("https://8。8。8。8/a");
    EXPECT_EQ(mapped->text, "https://8.8.8.8/a");
    EXPECT_EQ(mapped->host, "8.8.8.8");
    // The hexadecimal 0x8 is the first byte, the final 1 fills the other three, and the trailing
    // dot is dropped: 8.0.0.1.
    EXPECT_EQ(safe_https_url("https://0x8.1./")->host, "8.0.0.1");
}

TEST(SafeRedirects, FollowsWhileAtMostFourUrlsWereVisited) {
    const std::string target = "https://cdn.example.net/a";
    std::vector<std::string> visited;
    for (int i = 1; i <= 4; ++i) {
        // The URL is added before the check, so the list holds i entries: 1 to 4 let the redirect
        // through, and the fifth, added after the loop, makes the same target fail.
        visited.push_back("https://api.example.com/" + std::to_string(i));
        EXPECT_TRUE(safe_redirects(target, visited)) << i;
    }
    visited.push_back("https://api.example.com/5");
    EXPECT_FALSE(safe_redirects(target, visited));
    // One visited URL keeps the chain well below its limit, so the refusals from here on come from
    // the target itself: its scheme or its host.
    EXPECT_FALSE(safe_redirects("http://cdn.example.net/a", {"https://api.example.com/"}));
    EXPECT_FALSE(safe_redirects("https://127.0.0.1:8443/", {"https://api.example.com/"}));
    EXPECT_FALSE(safe_redirects("https://127.0.0.1.:8443/", {"https://api.example.com/"}));
    // The WHATWG host is public here, the host libcurl would connect to is not.
    EXPECT_FALSE(safe_redirects("https://cdn.example.net\\@127.0.0.1/", {"https://api.example.com/"}));
}

TEST(ApiUrl, PathsAndPagingLinks) {
    // The path and query come back unchanged behind the host: %5B stays encoded and the comma
    // stays bare.
    EXPECT_EQ(*api_url("/v1/apps?limit=200&fields%5Bapps%5D=name,bundleId"),
              "https://api.appstoreconnect.apple.com/v1/apps?limit=200&fields%5Bapps%5D=name,bundleId");
    EXPECT_EQ(*api_url("https://api.appstoreconnect.apple.com/v1/apps?cursor=AB"),
              "https://api.appstoreconnect.apple.com/v1/apps?cursor=AB");
    // The port takes no part in the comparison with the API host, so a link with another port
    // passes. The scheme does count, so http on the right host is refused below.
    EXPECT_TRUE(api_url("https://api.appstoreconnect.apple.com:8443/v1/apps").ok());
    EXPECT_EQ(api_url("http://api.appstoreconnect.apple.com/v1/apps").error(),
              "Untrusted App Store Connect pagination URL");
    EXPECT_EQ(api_url("https://evil.example/v1/apps").error(), "Untrusted App Store Connect pagination URL");
    // Empty text and a path without its leading slash are neither a path nor an absolute URL, so
    // they get the "Invalid" sentence; the other sentence is for URLs that parse but have the
    // wrong scheme or host.
    EXPECT_EQ(api_url("").error(), "Invalid App Store Connect pagination URL");
    EXPECT_EQ(api_url("v1/apps").error(), "Invalid App Store Connect pagination URL");
}

TEST(RequireId, LettersDigitsAndDashesUpTo255) {
    EXPECT_TRUE(require_id("1234567890").ok());
    EXPECT_TRUE(require_id("a1b2-C3").ok());
    EXPECT_TRUE(require_id(std::string(255, 'a')).ok());
    // 256 letters is one past the limit, and the last value is one accented letter whose two UTF-8
    // bytes lie outside ASCII. Dots and slashes must fail as well, since an id is pasted into a
    // request path, where "../x" could change the resource addressed.
    for (const std::string& bad : {std::string(256, 'a'), std::string(""), std::string("a_b"), std::string("a.b"),
                                  std::string("../x"), std::string("a b"), std::string("\xc3\xa9")}) {
        ASSERT_FALSE(require_id(bad).ok()) << bad;
        EXPECT_EQ(require_id(bad).error(), "Invalid App Store Connect resource ID");
    }
}

TEST(RetryDelay, StatusesHeaderFormsAndAttempts) {
    // This is 03:33:20 UTC on that day; the dates at the end of the test read 03:33:30 and so must
    // give exactly 10.
    const std::int64_t now_ms = 1'784'000'000'000;  // 2026-07-14
    struct Case {
        std::uint16_t status;
        std::optional<std::string> header;
        std::uint32_t attempt;
        std::optional<std::uint64_t> delay;
    };
    // The expected delays fit one rule: a base of 1 to 30 seconds, times attempt + 1, cut to 60.
    // No header gives base 1, so attempt 3 waits 4. "120" is cut to 30, giving 30, 60, then 90 cut
    // to 60. "20" at attempt 2 gives 20 * 3 = 60; "0" at attempt 1 is raised to 1 and gives 2.
    // Negative, fractional, overflowing or unreadable values and a past date count as base 1. The
    // status decides first: 409 gives nullopt despite its valid header.
    const Case cases[] = {
        {503, std::nullopt, 0, 1},   {503, std::nullopt, 1, 2},   {503, std::nullopt, 2, 3},
        {429, std::nullopt, 3, 4},   {429, "120", 0, 30},         {429, "120", 1, 60},
        {429, "120", 2, 60},         {500, "+5", 0, 5},           {500, "-5", 0, 1},
        {500, "5.0", 0, 1},          {500, "0", 1, 2},            {500, "20", 2, 60},
        {500, "99999999999999999999999", 0, 1},                    {500, "soon", 0, 1},
        {500, "Wed, 21 Oct 2015 07:28:00 GMT", 0, 1},
        {404, std::nullopt, 0, std::nullopt}, {409, "5", 0, std::nullopt}, {600, std::nullopt, 0, std::nullopt},
        {599, std::nullopt, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(retry_delay_seconds(c.status, c.header, c.attempt, now_ms), c.delay)
            << c.status << " " << c.header.value_or("-") << " " << c.attempt;

    // An HTTP date ten seconds ahead, in each of the three forms.
    for (const char* date : {"Tue, 14 Jul 2026 03:33:30 GMT", "Tuesday, 14-Jul-26 03:33:30 GMT",
                             "Tue Jul 14 03:33:30 2026"})
        EXPECT_EQ(retry_delay_seconds(503, std::string(date), 0, 1'784'000'000'000), 10u) << date;
}

TEST(AppleError, DetailReasonPhraseOrFallback) {
    EXPECT_EQ(apple_error(404, R"({"errors":[{"detail":"X"}]})"), "App Store Connect 404: X");
    EXPECT_EQ(apple_error(404, ""), "App Store Connect 404: Not Found");
    // An empty "detail" still counts as found: the sentence ends after the colon and does not fall
    // back to "Conflict".
    EXPECT_EQ(apple_error(409, R"({"errors":[{"detail":""}]})"), "App Store Connect 409: ");
    EXPECT_EQ(apple_error(502, "<html>Bad</html>"), "App Store Connect 502: Bad Gateway");
    EXPECT_EQ(apple_error(429, R"({"errors":[]})"), "App Store Connect 429: Too Many Requests");
    // A "title" does not stand in for a missing "detail", and 499 has no standard reason phrase,
    // so the last fallback applies.
    EXPECT_EQ(apple_error(499, R"({"errors":[{"title":"t"}]})"), "App Store Connect 499: Request failed");
}

TEST(ItemReaders, AppsAndVersions) {
    EXPECT_FALSE(read_app_item(json::Json{{"id", "1"}}).has_value());
    // A numeric id is read as "" and does not fail the item; the last field, for which the JSON
    // has no value, becomes "IOS".
    EXPECT_EQ(*read_app_item(json::Json{{"id", 5}, {"attributes", {{"name", "N"}}}}),
              (AscAppSummary{"", "N", "", "IOS"}));

    // An empty appStoreState counts as absent, so the state comes from appVersionState. That state
    // is not an editable one, hence the final false.
    const auto released = read_version_item(
        json::Json{{"id", "v"}, {"attributes", {{"appStoreState", ""}, {"appVersionState", "READY_FOR_DISTRIBUTION"}}}});
    EXPECT_EQ(*released, (AscVersionSummary{"v", "", "IOS", "READY_FOR_DISTRIBUTION", false}));
    // An empty "attributes" object is enough for an item, whose state then stays "". Without that
    // member, as in the last check of this group, no item is returned.
    const auto neither = read_version_item(json::Json{{"id", "v"}, {"attributes", json::Json::object()}});
    EXPECT_EQ(neither->state, "");
    EXPECT_FALSE(neither->editable);
    EXPECT_FALSE(read_version_item(json::Json{{"id", "v"}}).has_value());

    for (const char* state : {"PREPARE_FOR_SUBMISSION", "DEVELOPER_REJECTED", "REJECTED", "METADATA_REJECTED",
                              "INVALID_BINARY"})
        EXPECT_TRUE(is_editable_state(state)) << state;
    // The match is exact and case-sensitive, so the lower-case spelling of an editable state does
    // not count, nor does the empty state of a version that has none.
    for (const char* state : {"prepare_for_submission", "READY_FOR_SALE", "", "IN_REVIEW"})
        EXPECT_FALSE(is_editable_state(state)) << state;
}

}  // namespace
}  // namespace talvoy::asc
