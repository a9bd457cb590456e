/*
 * Checks the sorting of refusals by building error bodies as JSON and comparing the resulting
 * issues as JSON text. Small helpers make one error, wrap errors into a body and serialize the
 * outcome, so a table row shows input and expected output side by side. A second test looks at the
 * collected pairs themselves to see which key a deeply nested error carries.
 */
#include <gtest/gtest.h>

#include "asc_release/issues.h"

namespace talvoy::asc_release {
namespace {

using json::Json;

// Comparing text makes the order of the issues count, as well as their number and contents.
std::string classified(std::uint16_t status, const std::string& body) {
    Json out = Json::array();
    for (const auto& i : classify_apple_issues(status, body)) out.push_back(models::to_json(i));
    return out.dump();
}

// A null detail leaves the member out altogether, which is not the same as an empty one; members
// of extra are added last and replace any of the same name.
Json error(const char* code, const char* detail, Json extra = Json::object()) {
    Json e = {{"code", code}};
    if (detail) e["detail"] = detail;
    for (auto& [k, v] : extra.items()) e[k] = v;
    return e;
}

std::string body(const Json& errors) { return Json{{"errors", errors}}.dump(); }

TEST(ClassifyTest, SortsRefusalsIntoKinds) {
    // Neither the codes nor the details contain a keyword, so only the path used as key can lead
    // to screenshots. The member that is not a list has to be skipped without an error.
    const Json screenshot_sets = {
        {"meta",
         {{"associatedErrors",
           {{"/v1/appScreenshotSets/1", Json::array({error("ENTITY_ERROR", "Needs 3 images."),
                                                     error("ENTITY_ERROR", "Wrong size.")})},
            {"ignored", "not a list"}}}}}};
    struct Case {
        const char* what;
        std::uint16_t status;
        std::string body;
        std::string expected;
    };
    // Some rows depend on a single word. In the Unicode row, the accented first word does not
    // match, and the plain ENCRYPTION after it does. In the row with the dropped issue, NOTHING
    // matches no keyword and has no detail, so only the pricing issue found through territories
    // remains. In the pointer row, primaryCategory is the only hint, since the detail says just
    // Required.
    const std::vector<Case> cases = {
        {"permission whatever the body", 403, body(Json::array({error("X", nullptr, {{"title", "Forbidden pricing"}})})),
         R"([{"kind":"permission","detail":"Forbidden pricing"}])"},
        {"two kinds in order", 409,
         body(Json::array({error("STATE_ERROR", "The age rating is incomplete."),
                           error("STATE_ERROR", "Answer the privacy questions.")})),
         R"([{"kind":"age_rating","detail":"The age rating is incomplete."},{"kind":"app_privacy","detail":"Answer the privacy questions."}])"},
        {"associated errors replace the outer one", 409,
         body(Json::array({error("STATE_ERROR", "Several things are wrong.", screenshot_sets)})),
         R"([{"kind":"screenshots","detail":"Needs 3 images.\nWrong size."}])"},
        {"same detail once", 409,
         body(Json::array({error("A", "Pricing is missing."), error("B", "Pricing is missing.")})),
         R"([{"kind":"pricing","detail":"Pricing is missing."}])"},
        {"empty other dropped beside a kind", 422,
         body(Json::array({error("NOTHING", nullptr), error("A", "Choose territories.")})),
         R"([{"kind":"pricing","detail":"Choose territories."}])"},
        {"title stands in for the detail", 409, body(Json::array({error("X", nullptr, {{"title", "A screenshot is missing"}})})),
         R"([{"kind":"screenshots","detail":"A screenshot is missing"}])"},
        {"pointer names the attribute", 409,
         body(Json::array({error("X", "Required.", {{"source", {{"pointer", "/data/attributes/primaryCategory"}}}})})),
         R"([{"kind":"category","detail":"Required."}])"},
        {"capitals still match, detail keeps them", 409, body(Json::array({error("X", "PRICING IS MISSING")})),
         R"([{"kind":"pricing","detail":"PRICING IS MISSING"}])"},
        {"unicode lower-casing", 409, body(Json::array({error("X", "ÉNCRYPTION? No: ENCRYPTION")})),
         R"([{"kind":"export_compliance","detail":"ÉNCRYPTION? No: ENCRYPTION"}])"},
        {"not json", 409, "<html>", R"([{"kind":"other","detail":""}])"},
        {"empty errors", 422, R"({"errors":[]})", R"([{"kind":"other","detail":""}])"},
        {"unknown words", 409, body(Json::array({error("X", "Something else.")})), R"([{"kind":"other","detail":"Something else."}])"},
    };
    // The description of the row is printed on failure, since all rows share this one line.
    for (const auto& c : cases) EXPECT_EQ(classified(c.status, c.body), c.expected) << c.what;
}

// Two levels of associated errors: the key of the outer level must be gone and only the innermost
// error may be reported.
TEST(ClassifyTest, NestedLabelsAreTheInnermostNames) {
    // The text of the error says nothing about its subject, so its kind can come only from the
    // path above it.
    const Json inner = {{"meta", {{"associatedErrors", {{"/v1/appStoreReviewDetails/9", Json::array({error("X", "Missing.")})}}}}}};
    const Json outer = {{"meta", {{"associatedErrors", {{"/v1/apps/1", Json::array({inner})}}}}}};
    // Kept in a variable because the pairs point into it.
    const Json parsed = Json{{"errors", Json::array({outer})}};
    std::vector<ErrorPair> pairs;
    collect_errors(parsed["errors"][0], "", pairs);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, "/v1/appStoreReviewDetails/9");
    // Lower-cased, the path contains appstorereviewdetail, which stands in the review_contact row.
    EXPECT_EQ(classified(409, parsed.dump()), R"([{"kind":"review_contact","detail":"Missing."}])");
}

}  // namespace
}  // namespace talvoy::asc_release
