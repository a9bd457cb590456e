/*
 * Checks the small records: command inputs, ads metrics, credential summaries, publish operations
 * and jobs. Input tests parse a text, hand the value to a reader and compare the field or the
 * failure reason. Writer tests mostly compare whole compact texts, so key order and omitted
 * members count as much as values. Credential summaries and publish operations are also read back
 * and compared with the original.
 */
#include <gtest/gtest.h>

#include <limits>

#include "base/json.h"
#include "models/google_ads_metric.h"
#include "models/credential_summary.h"
#include "models/inputs.h"
#include "models/native_job.h"
#include "models/publish_operation.h"

namespace talvoy::models {
namespace {

// Uses EXPECT because ASSERT returns without a value and so does not compile in a function that
// returns one. After a failed parse the caller gets a null value and the test goes on.
json::Json parse_ok(std::string_view text) {
    auto parsed = json::parse(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? *parsed : json::Json();
}

TEST(CommandInputs, ReadsObjectAndArrayForms) {
    auto object = read_job_id_input(parse_ok(R"({"jobId":"j-1"})"));
    ASSERT_TRUE(object.ok()) << object.error();
    EXPECT_EQ(object->job_id, "j-1");

    auto empty = read_job_id_input(parse_ok(R"({"jobId":""})"));
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty->job_id, "");

    // An array stands for the record by position, so its one element is taken as the job
    // identifier.
    auto array = read_job_id_input(parse_ok(R"(["j-2"])"));
    ASSERT_TRUE(array.ok()) << array.error();
    EXPECT_EQ(array->job_id, "j-2");

    // The unknown key comes first and must be passed over without a failure.
    auto extra = read_publish_input(parse_ok(R"({"other":1,"planId":"p"})"));
    ASSERT_TRUE(extra.ok()) << extra.error();
    EXPECT_EQ(extra->plan_id, "p");

    EXPECT_EQ(read_credential_input(parse_ok(R"({"credentialId":"asc:k"})"))->credential_id, "asc:k");
    // Blanks around an identifier are kept: the reader does not trim.
    EXPECT_EQ(read_project_id_input(parse_ok(R"({"projectId":"  p "})"))->project_id, "  p ");
}

TEST(CommandInputs, RefusesWithReaderReasons) {
    struct Case {
        const char* text;
        const char* reason;  // expected failure, or a fragment of it when `exact` is false
        bool exact;
    };
    // The first three reasons are compared whole, the two length failures only in part. An array
    // must have exactly as many elements as the record has members, so for this record none and
    // two are both refused.
    const Case cases[] = {
        {R"({})", "missing field `jobId`", true},
        {R"({"jobId":7})", "invalid type: integer `7`, expected a string", true},
        {R"("abc")", "invalid type: string, expected struct JobIdInput", true},
        {R"([])", "invalid length 0", false},
        {R"(["a","b"])", "invalid length 2", false},
    };
    for (const auto& c : cases) {
        auto read = read_job_id_input(parse_ok(c.text));
        ASSERT_FALSE(read.ok()) << c.text;
        if (c.exact) {
            EXPECT_EQ(read.error(), c.reason) << c.text;
        } else {
            EXPECT_NE(read.error().find(c.reason), std::string::npos) << c.text << ": " << read.error();
        }
    }
    // A repeated member never reaches the reader: the strict parse refuses it.
    auto twice = json::parse(R"({"jobId":"a","jobId":"b"})");
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.error(), "duplicate field `jobId`");
}

TEST(CommandInputs, BindInputNamesItsRecordAndKeys) {
    auto ok = read_bind_apple_ads_project_input(
        parse_ok(R"({"projectId":"p","credentialId":"apple_ads:1","extra":true})"));
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(ok->project_id, "p");
    EXPECT_EQ(ok->credential_id, "apple_ads:1");

    auto missing = read_bind_asc_project_input(parse_ok(R"({"projectId":"p"})"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "missing field `credentialId`");

    // A bare true is no record, so this failure carries the record name. It shows that the reader
    // passes on its own name and not that of another binding.
    auto bare = read_bind_apple_ads_project_input(parse_ok(R"(true)"));
    ASSERT_FALSE(bare.ok());
    EXPECT_NE(bare.error().find("BindAppleAdsProjectInput"), std::string::npos) << bare.error();
}

TEST(GoogleAdsMetric, WritesFiguresAsNumbersAndNonFiniteOnesAsNull) {
    // JSON has no infinity, so the cost must come out as null. Whole figures are written with a
    // decimal part, 120 as 120.0.
    const GoogleAdsMetric day{"2026-12-01", 120, 7, std::numeric_limits<double>::infinity(), 1.5};
    EXPECT_EQ(json::compact(to_json(std::vector<GoogleAdsMetric>{day})),
              R"([{"date":"2026-12-01","impressions":120.0,"clicks":7.0,"costMicros":null,"conversions":1.5}])");
}

TEST(CredentialSummary, RoundTripsInFixedOrder) {
    CredentialSummary summary{"asc:KEY1", "app_store_connect", "My key", true};
    EXPECT_EQ(json::compact(to_json(summary)),
              R"({"id":"asc:KEY1","kind":"app_store_connect","label":"My key","configured":true})");

    // The keys arrive in reverse order and must still land in their own fields.
    auto read = read_credential_summary(parse_ok(R"({"configured":true,"label":"My key","kind":"app_store_connect","id":"asc:KEY1"})"));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, summary);

    // The same summary given twice must come back twice: the list reader does not merge equal
    // entries.
    auto list = read_credential_summaries(parse_ok(json::compact(to_json(std::vector{summary, summary}))));
    ASSERT_TRUE(list.ok()) << list.error();
    EXPECT_EQ(list->size(), 2u);

    // A missing flag is refused, not read as false.
    auto unconfigured = read_credential_summary(parse_ok(R"({"id":"a","kind":"b","label":"c"})"));
    ASSERT_FALSE(unconfigured.ok());
    EXPECT_EQ(unconfigured.error(), "missing field `configured`");
}

TEST(PublishOperation, WritesOptionalMembersOnlyWhenPresent) {
    // The three empty braces leave the optional members unset, so the text ends at the summary.
    PublishOperation op{"op-1", "metadata_update", "en-US", false, "Change subtitle", {}, {}, {}};
    EXPECT_EQ(json::compact(to_json(op)),
              R"({"id":"op-1","kind":"metadata_update","locale":"en-US","destructive":false,"summary":"Change subtitle"})");

    // Setting one optional member must not bring in the other two.
    op.before = "Old";
    EXPECT_EQ(json::compact(to_json(op)),
              R"({"id":"op-1","kind":"metadata_update","locale":"en-US","destructive":false,"summary":"Change subtitle","before":"Old"})");

    // With all three set, the round trip covers reading them too. The value goes straight to the
    // reader, with no text in between.
    op.field = "subtitle";
    op.after = "New";
    auto back = read_publish_operation(to_json(op));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, op);

    auto no_destructive = read_publish_operation(parse_ok(R"({"id":"a","kind":"k","locale":"l","summary":"s"})"));
    ASSERT_FALSE(no_destructive.ok());
    EXPECT_EQ(no_destructive.error(), "missing field `destructive`");
}

TEST(NativeJob, LeavesOutAbsentError) {
    // The braces fill the struct by position: 0.02 is the progress, 0 the retry count and the two
    // fives are the created and updated times.
    NativeJob job{"id-1", "asc_publish", "queued", "validating", 0.02, 0, true, 5, 5, std::nullopt, false};
    EXPECT_EQ(json::compact(to_json(job)),
              R"({"id":"id-1","type":"asc_publish","status":"queued","phase":"validating","progress":0.02,)"
              R"("retryCount":0,"cancellable":true,"createdAt":5,"updatedAt":5,"recoveryAvailable":false})");
    job.error = "boom";
    EXPECT_EQ(to_json(job)["error"], "boom");
    // The error is written before the last key, so the object must end the same way with an error
    // as without one.
    EXPECT_EQ(std::prev(to_json(job).end()).key(), "recoveryAvailable");
}

}  // namespace
}  // namespace talvoy::models
