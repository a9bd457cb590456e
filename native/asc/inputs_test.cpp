/*
 * Checks that command arguments are read into records, that a wrong or missing member fails, and
 * that a plan survives being written and read again. Two helpers build a valid listing and a valid
 * artifact, and the tests add, change or remove members to reach one case at a time. Where a
 * message is checked, the test looks for the member name inside it, not for the full wording. The
 * vault's credential reader is exercised here as well, for its optional issuer.
 */
#include "asc/inputs.h"

#include <gtest/gtest.h>

#include "base/record.h"

#include "vault/credential_commands.h"

namespace talvoy::asc {
namespace {

using json::Json;

// "id" is not part of a listing: it is there to be ignored, and the expected plan text in the last
// test shows that it is not written back.
Json listing(std::string locale) {
    return {{"locale", std::move(locale)}, {"name", "Tide"}, {"subtitle", ""}, {"description", "d"},
            {"promotionalText", ""}, {"keywords", "k"}, {"supportUrl", ""}, {"marketingUrl", ""},
            {"whatsNew", ""}, {"id", "ignored"}};
}

// Leaves out displayType, width, height and sourceHash, so that the tests see the defaults and the
// empty hash.
Json artifact() {
    return {{"locale", "en-US"}, {"url", "https://cdn.example.net/a.png"}, {"fileName", "a.png"},
            {"checksum", "abc"}, {"order", 0}};
}

TEST(Inputs, SimpleRecordsNameTheMissingKey) {
    EXPECT_EQ(read_versions_input(Json{{"credentialId", "asc:1"}, {"appId", "9"}, {"x", 1}})->app_id, "9");
    EXPECT_NE(read_versions_input(Json{{"credentialId", "asc:1"}}).error().find("appId"), std::string::npos);
    EXPECT_NE(read_team_id_input(Json{{"bundleId", "b"}}).error().find("credentialId"), std::string::npos);
    // A JSON number is not converted to text, so versionString 1 fails although the other members
    // are right.
    EXPECT_FALSE(read_create_asc_version_input(Json{{"credentialId", "c"}, {"appId", "1"}, {"versionString", 1},
                                                    {"copyright", "c"}})
                     .ok());
    // In the positional form the elements are matched to credentialId, appId and versionId in that
    // order.
    EXPECT_EQ(read_pull_asc_project_input(Json::array({"c", "a", "v"}))->version_id, "v");
    EXPECT_EQ(read_download_asc_screenshot_input(Json{{"credentialId", "c"}, {"url", "u"}})->url, "u");
}

TEST(Inputs, CredentialInputIssuerAbsentNullOrWrongType) {
    Json input = {{"label", "L"}, {"keyType", "individual"}, {"keyId", "K"}, {"privateKeyPem", "p"}};
    EXPECT_FALSE(vault::read_asc_credential_input(input)->issuer_id.has_value());
    // The same object is changed step by step: absent and null both give no issuer, while a number
    // is an error and is not taken for an absent value.
    input["issuerId"] = nullptr;
    EXPECT_FALSE(vault::read_asc_credential_input(input)->issuer_id.has_value());
    input["issuerId"] = 7;
    EXPECT_FALSE(vault::read_asc_credential_input(input).ok());
}

TEST(Inputs, ArtifactDefaultsOnlyWhenAbsent) {
    const auto defaults = read_publish_artifact_input(artifact());
    ASSERT_TRUE(defaults.ok()) << defaults.error();
    EXPECT_EQ(defaults->display_type, "APP_IPHONE_67");
    EXPECT_EQ(defaults->width, 1290u);
    EXPECT_EQ(defaults->height, 2796u);
    EXPECT_FALSE(defaults->source_hash.has_value());

    struct Case {
        const char* key;
        Json value;
        bool ok;
    };
    // 4294967296 is one more than a 32-bit width can hold. null fails for the members with
    // defaults but passes for sourceHash, which is optional; order takes whole numbers from 0 up,
    // so -1 and 1.5 fail.
    const Case cases[] = {
        {"width", nullptr, false}, {"displayType", nullptr, false}, {"order", -1, false},
        {"order", 1.5, false},     {"width", 4294967296LL, false},  {"sourceHash", nullptr, true},
        {"width", 640, true},      {"order", 3, true},
    };
    for (const auto& c : cases) {
        // A fresh artifact per row keeps a bad value set by one row from failing the next.
        Json input = artifact();
        input[c.key] = c.value;
        EXPECT_EQ(read_publish_artifact_input(input).ok(), c.ok) << c.key << " " << c.value.dump();
    }
}

TEST(Inputs, PlanFailsAsAWholeOnANestedFailure) {
    Json plan = {{"projectId", "p"}, {"credentialId", "asc:1"}, {"appId", "1"}, {"versionId", "v"},
                 {"expectedRemoteFingerprint", "f"},
                 {"locales", Json::array({{{"listing", listing("en-US")}}, {{"listing", listing("de-DE")}}})},
                 {"artifacts", Json::array({artifact()})}};
    const auto read = read_plan_asc_publish_input(plan);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->locales[1].listing.locale, "de-DE");
    EXPECT_FALSE(read->locales[0].version_localization_id.has_value());

    // The damage is confined to the second locale, inside its listing; the plan must still fail as
    // a whole, with a message that names the missing member.
    plan["locales"][1]["listing"].erase("whatsNew");
    const auto broken = read_plan_asc_publish_input(plan);
    ASSERT_FALSE(broken.ok());
    EXPECT_NE(broken.error().find("whatsNew"), std::string::npos) << broken.error();
}

TEST(Inputs, PlanRequestWritesDefaultsOutAndLeavesAbsentIdsOut) {
    Json plan = {{"projectId", "p"}, {"credentialId", "asc:1"}, {"appId", "1"}, {"versionId", "v"},
                 {"expectedRemoteFingerprint", "f"},
                 {"locales", Json::array({{{"listing", listing("en-US")}}})},
                 {"artifacts", Json::array({artifact()})}};
    const auto read = read_plan_asc_publish_input(plan);
    ASSERT_TRUE(read.ok()) << read.error();
    const std::string text = json::compact(to_json(*read));
    // Comparing the whole text fixes the key order as well as the values. The two localization ids
    // and sourceHash have no key because they were absent, while displayType, width and height
    // appear although the input left them out.
    EXPECT_EQ(text,
              R"({"projectId":"p","credentialId":"asc:1","appId":"1","versionId":"v","expectedRemoteFingerprint":"f",)"
              R"("locales":[{"listing":{"locale":"en-US","name":"Tide","subtitle":"","description":"d","promotionalText":"",)"
              R"("keywords":"k","supportUrl":"","marketingUrl":"","whatsNew":""}}],"artifacts":[{"locale":"en-US",)"
              R"("displayType":"APP_IPHONE_67","url":"https://cdn.example.net/a.png","fileName":"a.png","checksum":"abc",)"
              R"("order":0,"width":1290,"height":2796}]})");
    // Reading the text back and writing it again must give the same bytes, so a stored plan does
    // not drift from one round to the next.
    const auto again = json::read_text(text, read_plan_asc_publish_input);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(json::compact(to_json(*again)), text);
}

}  // namespace
}  // namespace talvoy::asc
