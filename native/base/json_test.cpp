#include "base/json.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace talvoy::json {
namespace {

TEST(JsonCompact, EscapesOnlyWhatMustBeEscaped) {
    struct Case { std::string text; std::string written; };
    const Case cases[] = {
        {"line\nbreak", R"("line\nbreak")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"a/b", R"("a/b")"},
        {"caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80\""},
        {"\x1f", R"("\u001f")"},
        {std::string("\x00\x01", 2), R"("\u0000\u0001")"},
        {"\b\t\f\r", R"("\b\t\f\r")"},
        {"\x1b[0m", R"("\u001b[0m")"},
        {"del\x7f", "\"del\x7f\""},
        {"bad \xFF byte", "\"bad \xEF\xBF\xBD byte\""},
    };
    for (const Case& c : cases) EXPECT_EQ(compact(Json(c.text)), c.written) << c.written;
}

TEST(JsonCompact, KeepsInsertionOrderAndWritesNumbersPlainly) {
    Json v;
    v["zeta"] = 1;
    v["alpha"] = Json::array({-7, 18446744073709551615ull, 1.5, 1.0, 1e20, 1.5e-7, 0.1, true, nullptr});
    v["empty"] = Json::object();
    v["none"] = Json::array();
    EXPECT_EQ(compact(v),
              R"({"zeta":1,"alpha":[-7,18446744073709551615,1.5,1.0,1e20,1.5e-7,0.1,true,null],"empty":{},"none":[]})");
}

TEST(JsonCompact, FloatsRoundTripInShortestForm) {
    for (double d : {0.1, 1.0 / 3.0, 123456.789, -2.5e-300, 1.7976931348623157e308, 4.9e-324, 1e16, 1e17, 0.0001}) {
        const std::string text = format_double(d);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), d) << text;
    }
    EXPECT_EQ(format_double(1e15), "1000000000000000.0");
    EXPECT_EQ(format_double(1e16), "1e16");
    EXPECT_EQ(format_double(0.00001), "0.00001");
    EXPECT_EQ(format_double(0.000001), "1e-6");
    EXPECT_EQ(format_double(123.456e-10), "1.23456e-8");
    EXPECT_EQ(format_double(-0.0), "-0.0");
}

TEST(JsonPretty, WritesANestedRecordByteForByte) {
    Json listing;
    listing["title"] = "Talvoy";
    listing["keywords"] = Json::array({"a", "b"});
    Json v;
    v["appId"] = "123";
    v["pulledAt"] = 1700000000000;
    v["localizations"] = Json::array({Json{{"locale", "en-US"}, {"listing", listing}}});
    v["screenshots"] = Json::array();
    v["extra"] = Json::object();
    EXPECT_EQ(pretty(v),
              "{\n"
              "  \"appId\": \"123\",\n"
              "  \"pulledAt\": 1700000000000,\n"
              "  \"localizations\": [\n"
              "    {\n"
              "      \"locale\": \"en-US\",\n"
              "      \"listing\": {\n"
              "        \"title\": \"Talvoy\",\n"
              "        \"keywords\": [\n"
              "          \"a\",\n"
              "          \"b\"\n"
              "        ]\n"
              "      }\n"
              "    }\n"
              "  ],\n"
              "  \"screenshots\": [],\n"
              "  \"extra\": {}\n"
              "}");
}

TEST(JsonParse, RefusesDuplicateKeysAtAnyDepth) {
    EXPECT_EQ(parse(R"({"jobId":"a","jobId":"b"})").error(), "duplicate field `jobId`");
    EXPECT_EQ(parse(R"({"x":[{"k":1,"k":2}]})").error(), "duplicate field `k`");
    // The same key in sibling objects is fine.
    auto ok = parse(R"([{"k":1},{"k":2,"inner":{"k":3}}])");
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(compact(*ok), R"([{"k":1},{"k":2,"inner":{"k":3}}])");
}

TEST(JsonParse, KeepsTextOrderAndRoundTrips) {
    const std::string text = R"({"b":1,"a":{"y":"\u00e9\n","x":[1,2.5,null]}})";
    auto v = parse(text);
    ASSERT_TRUE(v);
    EXPECT_EQ(compact(*v), "{\"b\":1,\"a\":{\"y\":\"\xC3\xA9\\n\",\"x\":[1,2.5,null]}}");
}

TEST(JsonParse, MalformedTextFailsWithASentenceThatQuotesNothing) {
    for (const char* text : {"", "{", R"({"secret-token-123" 1})", "[1,]", "tru", "\"\xFF\"", "{} {}"}) {
        auto v = parse(text);
        ASSERT_FALSE(v) << text;
        EXPECT_TRUE(v.error().starts_with("Invalid JSON")) << v.error();
        EXPECT_EQ(v.error().find("secret-token"), std::string::npos) << v.error();
        EXPECT_EQ(v.error().back(), '.') << v.error();
    }
}

TEST(JsonParse, FailuresNeverRepeatTheInputEvenWhenItMimicsTheLibrarysWording) {
    struct Case { std::string text; std::string error; };
    const Case cases[] = {
        // A control character in a string, after text shaped like the library's "; expected" ending.
        {"{\"token\":\"hunter2'; expected SECRET-TAIL\x01\"}",
         "Invalid JSON at line 1, column 41: syntax error while parsing value - invalid string: control "
         "character U+0001 (SOH) must be escaped to \\u0001."},
        {"[1e400]", "Invalid JSON at line 1, column 6: number out of range."},
        {"[1,\n -9e999]", "Invalid JSON at line 2, column 7: number out of range."},
        {"[1,]", "Invalid JSON at line 1, column 4: syntax error while parsing value - unexpected ']'; "
                 "expected '[', '{', or a literal."},
        {"{} x", "Invalid JSON at line 1, column 4: syntax error while parsing value - invalid literal; "
                 "expected end of input."},
    };
    for (const Case& c : cases) {
        auto v = parse(c.text);
        ASSERT_FALSE(v) << c.text;
        EXPECT_EQ(v.error(), c.error) << c.text;
    }
}

TEST(JsonParse, RefusesNestingDeeperThanItCanWrite) {
    EXPECT_FALSE(parse(std::string(100000, '[') + std::string(100000, ']')));
    EXPECT_TRUE(parse(std::string(100, '[') + std::string(100, ']')));
}

TEST(JsonMember, FindsAnObjectsMemberAndNothingElse) {
    const Json object = Json::parse(R"({"a":1,"b":null})");
    ASSERT_NE(member(object, "a"), nullptr);
    EXPECT_EQ(*member(object, "a"), 1);
    ASSERT_NE(member(object, "b"), nullptr);  // a null member is still there
    EXPECT_TRUE(member(object, "b")->is_null());
    EXPECT_EQ(member(object, "c"), nullptr);
    for (const Json& other : {Json::parse(R"([["a",1]])"), Json(nullptr), Json("a")})
        EXPECT_EQ(member(other, "a"), nullptr) << other.dump();
}

}  // namespace
}  // namespace talvoy::json
