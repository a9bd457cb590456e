#include "base/record.h"

#include <gtest/gtest.h>

namespace talvoy::json {
namespace {

struct Inner {
    std::string name;
};

Result<Inner> read_inner(const Json& v) {
    RecordReader r(v, "Inner", {"name"});
    Inner out;
    r.required("name", out.name);
    return r.finish(std::move(out));
}

struct Sample {
    std::string job_id;
    std::uint64_t part_size = 0;
    std::optional<bool> dry_run;
    std::vector<std::string> tags;
    std::optional<std::int64_t> since;
    std::vector<Inner> items;
    std::optional<std::string> kind;
    std::uint16_t port = 0;
};

Result<Sample> read_sample(const Json& v) {
    RecordReader r(v, "Sample", {"jobId", "partSize", "dryRun", "tags", "since", "items", "kind", "port"});
    Sample out;
    r.required("jobId", out.job_id)
        .required("partSize", out.part_size)
        .optional("dryRun", out.dry_run)
        .required("tags", out.tags)
        .optional("since", out.since)
        .required("items", out.items, read_inner)
        .optional("kind", out.kind, variants({"image", "video"}))
        .required("port", out.port);
    return r.finish(std::move(out));
}

Result<Sample> read_text(const std::string& text) { return json::read_text(text, read_sample); }

constexpr const char* kGood =
    R"({"jobId":"j1","partSize":5,"tags":["a"],"items":[{"name":"x"}],"port":8080,"unknown":{"any":[1]}})";

TEST(RecordReader, ReadsObjectsInAnyOrderAndIgnoresUnknownMembers) {
    auto s = read_text(kGood);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->job_id, "j1");
    EXPECT_EQ(s->part_size, 5u);
    EXPECT_FALSE(s->dry_run);
    EXPECT_EQ(s->tags, std::vector<std::string>{"a"});
    ASSERT_EQ(s->items.size(), 1u);
    EXPECT_EQ(s->items[0].name, "x");
    EXPECT_EQ(s->port, 8080);

    auto nulls = read_text(
        R"({"port":1,"kind":null,"since":null,"dryRun":true,"items":[],"tags":[],"partSize":0,"jobId":""})");
    ASSERT_TRUE(nulls) << nulls.error();
    EXPECT_FALSE(nulls->kind);
    EXPECT_FALSE(nulls->since);
    EXPECT_EQ(nulls->dry_run, true);
}

TEST(RecordReader, ReadsTheArrayFormInDeclarationOrder) {
    auto s = read_text(R"(["j2",7,null,["t"],-3,[["n"]],"video",22])");
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->job_id, "j2");
    EXPECT_EQ(s->since, -3);
    EXPECT_EQ(s->items[0].name, "n");
    EXPECT_EQ(s->kind, "video");
}

TEST(RecordReader, GivesSerdeReasons) {
    struct Case { const char* text; const char* reason; };
    const Case cases[] = {
        {R"({"partSize":5,"tags":[],"items":[],"port":1})", "missing field `jobId`"},
        {R"({"jobId":"a","jobId":"b"})", "duplicate field `jobId`"},
        {R"({"jobId":7})", "invalid type: integer `7`, expected a string"},
        {R"("abc")", "invalid type: string, expected struct Sample"},
        {R"(null)", "invalid type: null, expected struct Sample"},
        {R"({"jobId":"a","partSize":5,"dryRun":1,"tags":[],"items":[],"port":1})",
         "invalid type: integer `1`, expected a boolean"},
        {R"({"jobId":"a","partSize":1.5})", "invalid type: floating point `1.5`, expected u64"},
        {R"({"jobId":"a","partSize":2.0})", "invalid type: floating point `2.0`, expected u64"},
        {R"({"jobId":"a","partSize":-1})", "invalid value: integer `-1`, expected u64"},
        {R"({"jobId":"a","partSize":"5"})", "invalid type: string, expected u64"},
        {R"({"jobId":{},"partSize":1})", "invalid type: map, expected a string"},
        {R"({"jobId":"a","partSize":1,"tags":"x"})", "invalid type: string, expected a sequence"},
        {R"({"jobId":[]})", "invalid type: sequence, expected a string"},
        {R"({"jobId":true})", "invalid type: boolean `true`, expected a string"},
        {R"({"jobId":"a","partSize":1,"tags":[],"items":[{}],"port":1})", "missing field `name`"},
        {R"({"jobId":"a","partSize":1,"tags":[],"items":[],"port":70000})",
         "invalid value: integer `70000`, expected u16"},
        {R"({"jobId":"a","partSize":1,"tags":[],"items":[],"port":1,"kind":"gif"})",
         "unknown variant `gif`, expected `image` or `video`"},
        {R"({"jobId":"a","partSize":1,"tags":[],"items":[],"port":1,"kind":3})",
         "invalid type: integer `3`, expected string or map"},
        {R"({"jobId":"a","partSize":1,"tags":[],"items":[],"port":1,"since":18446744073709551615})",
         "invalid value: integer `18446744073709551615`, expected i64"},
        {R"([])", "invalid length 0, expected struct Sample with 8 elements"},
        {R"(["a",1,null])", "invalid length 3, expected struct Sample with 8 elements"},
        {R"(["a",1,null,[],null,[],null,1,"extra"])", "invalid length 9, expected fewer elements in array"},
        {R"([7])", "invalid type: integer `7`, expected a string"},
    };
    for (const Case& c : cases) {
        auto s = read_text(c.text);
        ASSERT_FALSE(s) << c.text;
        EXPECT_EQ(s.error(), c.reason) << c.text;
    }
}

TEST(RecordReader, NeverQuotesAStringValueInAFailure) {
    // A string in the wrong place may be a key or a token; the reason names only its type.
    struct Case { Json value; const char* reason; };
    const Json secret = "-----BEGIN PRIVATE KEY-----\nMIGH-secret\n";
    const Case cases[] = {
        {secret, "invalid type: string, expected struct Sample"},
        {Json{{"jobId", "a"}, {"partSize", secret}}, "invalid type: string, expected u64"},
        {Json{{"jobId", "a"}, {"partSize", 1}, {"tags", secret}}, "invalid type: string, expected a sequence"},
        {Json{{"jobId", "a"}, {"partSize", 1}, {"tags", Json::array()}, {"items", Json::array({secret})}},
         "invalid type: string, expected struct Inner"},
        {Json::array({"a", 1, nullptr, Json::array(), nullptr, Json::array(), nullptr, secret}),
         "invalid type: string, expected u16"},
    };
    for (const Case& c : cases) {
        auto s = read_sample(c.value);
        ASSERT_FALSE(s) << c.value.dump();
        EXPECT_EQ(s.error(), c.reason) << c.value.dump();
    }
    EXPECT_EQ(read_value<bool>(secret).error(), "invalid type: string, expected a boolean");
    EXPECT_EQ((read_value<std::map<std::string, double>>(Json{{"k", secret}}).error()),
              "invalid type: string, expected f64");
}

TEST(RecordReader, ReportsTheFirstFailureInTextOrderThenMissingFields) {
    // "port" is wrong and comes first in the text; "jobId" is wrong later; "tags" is missing.
    EXPECT_EQ(read_text(R"({"port":-1,"partSize":1,"jobId":5,"items":[]})").error(),
              "invalid value: integer `-1`, expected u16");
    EXPECT_EQ(read_text(R"({"partSize":1,"items":[]})").error(), "missing field `jobId`");
}

TEST(RecordReader, SingleElementRecordNamesOneElement) {
    EXPECT_EQ(read_inner(Json::array()).error(), "invalid length 0, expected struct Inner with 1 element");
    EXPECT_EQ(read_inner(Json::array({"a", "b"})).error(), "invalid length 2, expected fewer elements in array");
    EXPECT_EQ(read_inner(Json::array({"a"}))->name, "a");
}

TEST(RecordReader, ExactLengthRefusesALongerArrayByTheRecordsLength) {
    const auto read_exact = [](const Json& v) {
        RecordReader r(v, "Inner", {"name"});
        r.exact_length();
        Inner out;
        r.required("name", out.name);
        return r.finish(std::move(out));
    };
    EXPECT_EQ(read_exact(Json::array({"a", "b"})).error(), "invalid length 2, expected struct Inner with 1 element");
    EXPECT_EQ(read_exact(Json::array()).error(), "invalid length 0, expected struct Inner with 1 element");
    EXPECT_EQ(read_exact(Json::array({"a"}))->name, "a");
    EXPECT_EQ(read_exact(Json{{"name", "a"}, {"extra", 1}})->name, "a");
}

TEST(SetOptional, LeavesOutWhatIsNotHeld) {
    Json out;
    out["jobId"] = "j";
    set_optional(out, "limit", std::optional<std::uint64_t>());
    set_optional(out, "kind", std::optional<std::string>("video"));
    EXPECT_EQ(compact(out), R"({"jobId":"j","kind":"video"})");
}

TEST(ReadValue, ReadsPlainValuesForCommandParameters) {
    EXPECT_EQ(*read_value<std::uint64_t>(Json(5242880)), 5242880u);
    EXPECT_EQ(read_value<std::uint64_t>(Json(-5)).error(), "invalid value: integer `-5`, expected u64");
    EXPECT_EQ(read_value<std::uint32_t>(Json(4294967296ull)).error(),
              "invalid value: integer `4294967296`, expected u32");
    EXPECT_EQ(*read_value<double>(Json(3)), 3.0);
    EXPECT_EQ(read_value<double>(Json("3")).error(), "invalid type: string, expected f64");
    EXPECT_EQ(read_value<bool>(Json(nullptr)).error(), "invalid type: null, expected a boolean");
    EXPECT_FALSE(*read_value<std::optional<std::string>>(Json(nullptr)));
    EXPECT_EQ(read_value<std::vector<std::uint16_t>>(Json::array({1, -1})).error(),
              "invalid value: integer `-1`, expected u16");
    auto map = read_value<std::map<std::string, std::int32_t>>(Json{{"a", 1}, {"b", -2}});
    ASSERT_TRUE(map);
    EXPECT_EQ(map->at("b"), -2);
    EXPECT_EQ((read_value<std::map<std::string, int>>(Json::array()).error()),
              "invalid type: sequence, expected a map");
    EXPECT_EQ(read_value<Json>(Json{{"k", 1}})->at("k"), 1);
    EXPECT_EQ(read_variant(Json("b"), {"a", "b", "c"}).value(), "b");
    EXPECT_EQ(read_variant(Json("z"), {"a", "b", "c"}).error(), "unknown variant `z`, expected one of `a`, `b`, `c`");
    EXPECT_EQ(read_variant(Json("z"), {"a"}).error(), "unknown variant `z`, expected `a`");
}

}  // namespace
}  // namespace talvoy::json
