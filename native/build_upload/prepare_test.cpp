/*
 * Checks what happens to a build before and just after it becomes a job: which inputs preparation
 * refuses and with which message, and how a run reacts when the file or the stored record has
 * changed since. The last tests cover the helpers for file ranges, digests, upload operations and
 * Apple's error texts. They need no server, while the job tests read the outcome from the database
 * after each run.
 */
#include <gmock/gmock.h>

#include "asc/guards.h"
#include "asc/screenshot_files.h"
#include "base/hash.h"
#include "build_upload/apple.h"
#include "build_upload/helpers.h"
#include "build_upload/job.h"
#include "build_upload/test_support.h"

namespace talvoy::build_upload::testing {
namespace {

class PrepareTest : public UploadTest {};

TEST_F(PrepareTest, RefusesBuildsThatDoNotFitTheStore) {
    const auto ipa_path = ipa("Demo.ipa");
    const fs::path aab_path = temp_.path() / "app.aab";
    build_files::testing::write_zip(aab_path, {{"base/manifest/AndroidManifest.xml",
                                                build_files::testing::manifest({build_files::testing::attribute("package", "com.example")})}});
    const fs::path fake_ipa = temp_.path() / "Fake.ipa";
    ASSERT_TRUE(base::atomic_write(fake_ipa, "not an archive"));
    const auto digest = *base::file_sha256(ipa_path);
    auto upper = digest;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    struct Case {
        const char* what;
        std::function<void(StartBuildUploadInput&)> change;
        std::string error;
    };
    // The cases change one thing in an input that is otherwise accepted, plus whatever is needed
    // to reach the check in question. The unknown store uses the .aab, so that its name, not the
    // file kind, causes the refusal. The digest comparison is exact, so the right digest in
    // capitals is refused as well.
    const std::vector<Case> cases = {
        {"bundle to the App Store", [&](auto& in) { in.path = aab_path.string(); }, "The App Store takes an .ipa file"},
        {"archive to Google Play", [&](auto& in) { in.store = "google_play"; }, "Google Play takes an .aab file"},
        {"unknown store", [&](auto& in) { in.store = "steam"; in.path = aab_path.string(); }, "Google Play takes an .aab file"},
        {"capital track",
         [&](auto& in) { in.store = "google_play"; in.path = aab_path.string(); in.track = "Beta"; }, "Invalid track"},
        {"empty track", [&](auto& in) { in.store = "google_play"; in.path = aab_path.string(); in.track = ""; }, "Invalid track"},
        {"bad app id", [&](auto& in) { in.app = "12/34"; }, "Invalid App Store Connect resource ID"},
        {"not an archive", [&](auto& in) { in.path = fake_ipa.string(); },
         "This .ipa file is damaged or not a real build. Build it again."},
        {"other identifier", [&](auto& in) { in.expected_id = "com.example.other"; },
         "This build is for com.example.demo, not com.example.other"},
        {"other digest", [&](auto& in) { in.expected_sha256 = std::string(64, '0'); }, "BUILD_CHANGED:Prepare the upload again"},
        {"upper-case digest", [&](auto& in) { in.expected_sha256 = upper; }, "BUILD_CHANGED:Prepare the upload again"},
        {"no build", [&](auto& in) { in.path = (temp_.path() / "gone.ipa").string(); }, "Could not read the build file"},
    };
    for (const auto& c : cases) {
        // A fresh input for each case keeps one change from leaking into the next.
        auto in = input(ipa_path);
        c.change(in);
        const auto prepared = prepare(in);
        ASSERT_FALSE(prepared) << c.what;
        EXPECT_EQ(prepared.error(), c.error) << c.what;
    }

    auto accepted = input(ipa_path);
    accepted.expected_id = "com.example.demo";
    accepted.expected_sha256 = digest;
    accepted.track = "Anything";  // not checked for the App Store
    const auto prepared = prepare(accepted);
    ASSERT_TRUE(prepared) << prepared.error();
    EXPECT_EQ(prepared->job_type, "asc_build_upload");
    EXPECT_EQ(prepared->upload.track, "Anything");
    EXPECT_EQ(prepared->upload.size, fs::file_size(ipa_path));
}

// Preparation and the run are separate moments, so the run has to check the file and the record
// again instead of relying on what was true when the job was made.
TEST_F(PrepareTest, ARunChecksTheFileAsItIsNow) {
    const auto path = ipa("Demo.ipa");
    const auto started = start(input(path));
    // Written to the same path, so the stored record now holds a size that no longer matches. The
    // run stops before any request is sent, which the empty log confirms.
    ipa("Demo.ipa", "7", 500);  // rebuilt with another size
    execute_job(env(), db_, started.job.id);
    const auto failed = job(started.job.id);
    EXPECT_EQ(failed.status, "failed");
    EXPECT_EQ(failed.phase, "uploading_build");
    EXPECT_EQ(failed.error, "The build file changed since it was chosen. Choose it again");
    EXPECT_TRUE(log().empty());

    const auto other = start(input(ipa("Other.ipa")));
    auto stored = *read_stored_build_upload(*jobs::load_build_upload(db_, other.upload_id));
    // Preparation would refuse this store, so the record is changed after the job exists to reach
    // the run's own check.
    stored.store = "steam";
    ASSERT_TRUE(jobs::update_build_upload(db_, other.upload_id, to_json(stored)));
    execute_job(env(), db_, other.job.id);
    EXPECT_EQ(job(other.job.id).error, "Unknown store");

    ASSERT_TRUE(jobs::update_build_upload(db_, other.upload_id, Json{{"store", "apple"}}));
    // The job has already failed once and must be put back with a retry before it can run again.
    // The run then reads the record anew and finds one with nothing but a store.
    ASSERT_TRUE(jobs::retry(db_, other.job.id));
    execute_job(env(), db_, other.job.id);
    EXPECT_EQ(job(other.job.id).error, "The stored upload is invalid");
}

TEST(HelpersTest, ReadsRangesAndHashes) {
    base::testing::TempFolder temp;
    const auto file = temp.path() / "f.bin";
    ASSERT_TRUE(base::atomic_write(file, "0123456789"));
    EXPECT_EQ(*read_range(file, 2, 3), "234");
    // The end of the file is a valid offset for a length of zero. One byte further is refused even
    // for zero bytes, and so is 8 + 3 = 11 in a file of 10, rather than giving a shorter text.
    EXPECT_EQ(*read_range(file, 10, 0), "");
    EXPECT_EQ(*read_range(file, 0, 10), "0123456789");
    for (const auto& [offset, length] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{{11, 0}, {8, 3}, {20, 1}})
        EXPECT_EQ(read_range(file, offset, length).error(), "Could not read the build file") << offset;
    EXPECT_EQ(read_range(temp.path() / "none", 0, 0).error(), "Could not read the build file");

    const auto empty = temp.path() / "empty";
    ASSERT_TRUE(base::atomic_write(empty, ""));
    // An empty file has a digest like any other; a missing one is an error, with a different text
    // for each of the two functions.
    EXPECT_EQ(*file_sha256(empty), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(*file_md5(empty), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(file_sha256(temp.path() / "none").error(), "Could not read approved build");
    EXPECT_EQ(file_md5(temp.path() / "none").error(), "Could not read the build file");
}

TEST(HelpersTest, UploadOperationRanges) {
    struct Case {
        Json operation;
        std::uint64_t first, end;
        std::string error;
    };
    // The file size is 10 and the end is exclusive, so 5 + 5 = 10 still fits and 6 + 5 = 11 does
    // not. A missing or negative offset counts as 0. With the largest 64-bit length, 1 + length
    // would wrap round to 0 and appear to fit, so this case guards the overflow check. A length
    // given as text counts as missing.
    const std::vector<Case> cases = {
        {{{"length", 5}}, 0, 5, ""},
        {{{"offset", 5}, {"length", 5}}, 5, 10, ""},
        {{{"offset", -1}, {"length", 5}}, 0, 5, ""},
        {{{"offset", 6}, {"length", 5}}, 0, 0, "Upload operation exceeds the file size"},
        {{{"offset", 1}, {"length", 18446744073709551615ULL}}, 0, 0, "Upload operation exceeds the file size"},
        {{{"offset", 0}}, 0, 0, "Upload operation has no length"},
        {{{"length", "5"}}, 0, 0, "Upload operation has no length"},
    };
    for (const auto& c : cases) {
        const auto range = asc::upload_operation_range(c.operation, 10);
        if (c.error.empty()) {
            ASSERT_TRUE(range) << c.operation.dump();
            EXPECT_EQ(range->start, c.first);
            EXPECT_EQ(range->end, c.end);
        } else {
            EXPECT_EQ(range.error(), c.error) << c.operation.dump();
        }
    }
}

TEST(HelpersTest, ExplainsRefusals) {
    EXPECT_EQ(explain_apple_upload_error("App Store Connect 409: already exists"),
              "This build number is already uploaded. Raise the build number and build again");
    // The status 409 alone is not enough for the advice about the build number; without the words
    // about an existing build the message passes through unchanged.
    EXPECT_EQ(explain_apple_upload_error("App Store Connect 409: Locked"), "App Store Connect 409: Locked");
    EXPECT_EQ(explain_apple_upload_error("App Store Connect 403: no"),
              "This key can't upload builds. Use an App Manager or Admin key");
}

}  // namespace
}  // namespace talvoy::build_upload::testing
