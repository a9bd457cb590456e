/*
 * Pins the limits of the name and locale checks, the percent-encoding, and the exact wording of
 * the error sentences. The texts are compared literally because users read them and because
 * final_step_error searches the sentence that google_error builds. A change of wording in the
 * rules therefore has to be made here too.
 */
#include <gtest/gtest.h>

#include "google_play/rules.h"

namespace talvoy::google_play {
namespace {

TEST(PlayRules, PackageNames) {
    using Names = std::vector<std::string>;
    // The last name is 254 letters plus a dot, 255 bytes, exactly the longest accepted. "." and
    // "9.Z" show that neither the place of the dot nor a leading digit matters.
    for (const auto& name : Names{"com.example.app", "a.b", "com.ex_ample.app2", ".", "9.Z", std::string(254, 'a') + "."})
        EXPECT_TRUE(require_package_name(name).ok()) << name;
    // 255 letters plus a dot make 256 bytes, one too many. "comexample" fails only for want of a
    // dot, and the "ä" fails because its bytes lie outside ASCII.
    for (const auto& name : Names{"", "comexample", std::string(255, 'a') + ".", "com.ex-ample", "com.ex ample",
                                   "com.exämple"}) {
        const auto refused = require_package_name(name);
        ASSERT_FALSE(refused.ok()) << name;
        EXPECT_EQ(refused.error(), "Enter a valid package name such as com.example.app");
    }
}

TEST(PlayRules, LanguageCodesAndPathSegments) {
    for (const char* locale : {"en-US", "de", "zh-Hant-TW", "es-419", "fil"}) EXPECT_TRUE(require_language_code(locale).ok());
    // "abcdefghi" has nine letters where the first part allows eight, and "en-" has a hyphen with
    // nothing after it.
    for (const char* locale : {"", "e", "en_US", "en-", "en/../x", "en-US?x", "abcdefghi"}) {
        const auto refused = require_language_code(locale);
        ASSERT_FALSE(refused.ok()) << locale;
        EXPECT_EQ(refused.error(), std::string(locale) + ": Use a Google Play language code such as en-US");
    }
    EXPECT_EQ(path_segment("en-US"), "en-US");
    EXPECT_EQ(path_segment("a/b?c#d e%"), "a%2Fb%3Fc%23d%20e%25");
    EXPECT_EQ(path_segment(".."), "..");
    EXPECT_EQ(path_segment("beta:closed"), "beta%3Aclosed");
    // The two UTF-8 bytes of "ä" are encoded one by one, not as one character.
    EXPECT_EQ(path_segment("\xC3\xA4"), "%C3%A4");
}

TEST(PlayRules, GoogleErrorTexts) {
    const std::string grant = "Google Play 403: grant this service account access in Play Console \u2192 Users and permissions (";
    // Each row gives a status, a response body and the full sentence expected. Bodies that are not
    // JSON, are empty, or carry a message that is not a string must fall back to the reason
    // phrase, while an empty string message stays empty. 599 has no phrase and ends in "Request
    // failed".
    struct Case {
        int status;
        std::string body;
        std::string text;
    } cases[] = {
        {403, "<html>nope</html>", grant + "Forbidden)"},
        {403, R"({"error":{"message":"The caller does not have permission","errors":[{"reason":"forbidden"}]}})",
         grant + "The caller does not have permission)"},
        {403, R"({"error":{"message":"m","status":"PERMISSION_DENIED"}})", grant + "m)"},
        {403, R"({"error":{"message":"Forbidden"}})", grant + "Forbidden)"},
        {403, R"({"error":{"message":"Quota","errors":[{"reason":"rateLimitExceeded"}]}})", "Google Play 403: Quota"},
        // A reason that is no permission reason wins over a message that speaks of permission.
        {403, R"({"error":{"message":"permission","errors":[{"reason":"quotaExceeded"}]}})",
         "Google Play 403: permission"},
        {401, "", "Google Play 401: the service account key was rejected; verify the key is active (Unauthorized)"},
        {500, R"({"error":{"message":"Backend error"}})", "Google Play 500: Backend error"},
        {500, R"({"error":{"message":""}})", "Google Play 500: "},
        {599, "", "Google Play 599: Request failed"},
        {400, R"({"error":{"message":7}})", "Google Play 400: Bad Request"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(google_error(static_cast<std::uint16_t>(c.status), c.body), c.text) << c.body;
    // Only the opening is compared here, and the next check covers the bracketed end, where an
    // empty body yields the phrase "Not Found".
    EXPECT_TRUE(google_error(404, R"({"error":{"message":"Package not found: x."}})")
                    .starts_with("Google Play 404: app not found. If you just granted"));
    EXPECT_TRUE(google_error(404, "").ends_with("developer account (Not Found)"));
}

TEST(PlayRules, FinalStepError) {
    // Feeds in real google_error output, so the two functions are tested as a pair.
    EXPECT_EQ(final_step_error(google_error(403, R"({"error":{"message":"m","errors":[{"reason":"forbidden"}]}})")),
              "Google Play 403 at commit: the service account can edit but not publish this app (m)");
    // Three ways to be left alone: a bracket under another status, a 403 without a bracket, and a
    // text with a foreign prefix.
    for (const auto& kept : std::vector<std::string>{google_error(404, ""), std::string("Google Play 403: Quota"), std::string("other (x)")})
        EXPECT_EQ(final_step_error(kept), kept);
}

}  // namespace
}  // namespace talvoy::google_play
