/*
 * Takes one stored build through App Store Connect: create or reuse a build upload, reserve a file
 * in it, send the parts, commit with the MD5, then poll until Apple decides. `upload_apple` sets
 * the order and `Uploader` does the steps, sharing the job, the client and the stored record by
 * reference. The build upload's id is saved as soon as it is known, so a later run resumes from it
 * instead of creating another. Failures travel back as text in `Result`, and progress and
 * cancellation go through the jobs database.
 */
#include "build_upload/apple.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "asc/guards.h"
#include "asc/screenshot_files.h"
#include "base/bounded_run.h"
#include "build_upload/helpers.h"
#include "jobs/build_uploads.h"
#include "jobs/native_jobs.h"

namespace talvoy::build_upload {
namespace {

using json::Json;

constexpr std::string_view kUploading = "uploading_build";
constexpr std::string_view kProcessing = "apple_processing";
// Progress starts here, and the parts add up to `kPartsShare`: 0.03 + 0.82 = 0.85 once the whole
// file is sent, just below `kProcessingProgress` at 0.9.
constexpr double kStartProgress = 0.03;

// A missing key or a value that isn't an object gives a shared null, so lookups can be chained
// through an answer of any shape without a check at each level. The result otherwise points into
// `value`, which must outlive it.
const Json& member(const Json& value, const char* key) {
    static const Json kNull;
    if (!value.is_object()) return kNull;
    const auto found = value.find(key);
    return found == value.end() ? kNull : *found;
}

// Anything but a string becomes empty text, which leaves the refusal to the check the caller makes
// next.
std::string text_of(const Json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

// Dereferences both optional version fields, so the caller must have made sure they are set, as
// `upload_apple` does first.
Json creation_body(const StoredBuildUpload& stored, const build_files::LocalBuild& build) {
    return Json{{"data",
                 {{"type", "buildUploads"},
                  {"attributes",
                   {{"cfBundleShortVersionString", *build.info.version_name},
                    {"cfBundleVersion", *build.info.build_number},
                    {"platform", "IOS"}}},
                  {"relationships", {{"app", {{"data", {{"type", "apps"}, {"id", stored.app}}}}}}}}}};
}

// Declares `stored.size`, the same size that the upload operations are later checked against.
Json reservation_body(const StoredBuildUpload& stored, const build_files::LocalBuild& build,
                      const std::string& build_upload_id) {
    return Json{{"data",
                 {{"type", "buildUploadFiles"},
                  {"attributes",
                   {{"assetType", "ASSET"},
                    {"fileName", build.file_name},
                    {"fileSize", stored.size},
                    {"uti", "com.apple.ipa"}}},
                  {"relationships",
                   {{"buildUpload", {{"data", {{"type", "buildUploads"}, {"id", build_upload_id}}}}}}}}}};
}

// `md5` covers the whole file in hex, not the separate parts.
Json commit_body(const std::string& file_id, const std::string& md5) {
    return Json{{"data",
                 {{"type", "buildUploadFiles"},
                  {"id", file_id},
                  {"attributes",
                   {{"uploaded", true}, {"sourceFileChecksums", {{"file", {{"hash", md5}, {"algorithm", "MD5"}}}}}}}}}};
}

// Changes only the error text; a successful answer passes through untouched.
Result<Json> explained(Result<Json> answer) {
    if (!answer) return fail(explain_apple_upload_error(answer.error()));
    return answer;
}

// Holds references only, so it must not outlive the arguments and locals of `upload_apple`.
// `stored` stays as it was at the start of the run: a newly created id reaches the later steps as
// an argument, not through this record.
struct Uploader {
    const asc::Environment& env;
    const asc::AscClient& client;
    const std::filesystem::path& jobs_db;
    const std::string& job_id;
    const StoredBuildUpload& stored;

    // Creates the build upload, or reuses the stored one; saves its id before anything else.
    Result<std::string> build_upload(const std::string& upload_id, const build_files::LocalBuild& build) {
        if (stored.remote_id) return *stored.remote_id;
        TALVOY_TRY(const auto created, explained(client.json("POST", "/v1/buildUploads", creation_body(stored, build))));
        std::string id = text_of(member(member(created, "data"), "id"));
        // The id goes into the stored record and into request paths, so it is checked before
        // either use.
        TALVOY_CHECK(asc::require_id(id));
        // A changed copy is written because `stored` is const. If the write fails the run ends
        // here, before a file is reserved under an id that a retry would not know.
        StoredBuildUpload updated = stored;
        updated.remote_id = id;
        TALVOY_CHECK(jobs::update_build_upload(jobs_db, upload_id, to_json(updated)));
        return id;
    }

    // Whether Apple still waits for the file: a stored build upload past that state is only
    // followed, never sent again.
    Result<bool> awaits_file(const std::string& build_upload_id) {
        TALVOY_TRY(const auto answer, client.json("GET", "/v1/buildUploads/" + build_upload_id));
        const Json& state = member(member(member(member(answer, "data"), "attributes"), "state"), "state");
        // An answer without a readable state counts as waiting, so the file is sent in that case.
        return !state.is_string() || state.get<std::string>() == "AWAITING_UPLOAD";
    }

    // One upload operation as a request, with the bytes it carries.
    Result<http::Request> part_request(const Json& operation, const asc::ByteRange& range) {
        // The URL, method and headers come from Apple's answer, and each is checked before it
        // enters the request.
        TALVOY_TRY(const auto url, asc::safe_https_url(text_of(member(operation, "url"))));
        const std::string method = text_of(member(operation, "method"));
        if (!http::is_token(method)) return fail("Unsupported upload method");
        http::Request request;
        request.method = method;
        request.url = url.text;
        const Json& headers = member(operation, "requestHeaders");
        if (headers.is_array()) {
            for (const auto& header : headers) {
                std::string name = text_of(member(header, "name"));
                std::string value = text_of(member(header, "value"));
                // One unusable header fails the whole part, since leaving it out would send
                // something other than what the operation asked for.
                if (!http::is_token(name) || !http::is_header_value(value)) return fail("The upload was interrupted. Try again");
                request.headers.push_back({std::move(name), std::move(value)});
            }
        }
        // Reads just this part into memory. `range.end` is exclusive, so the difference is the
        // length.
        TALVOY_TRY(auto bytes, read_range(stored.path, range.start, range.end - range.start));
        request.body = std::move(bytes);
        return request;
    }

    // Sends the parts, up to kPartsInFlight at a time (Apple's upload operations are independent),
    // and answers the file's MD5, taken from the bytes as they were read when the operations
    // cover the file in order, else read again.
    Result<std::string> send_parts(const Json& operations) {
        TALVOY_TRY(const auto http, upload_client(env.network));
        // Filled in while a part is prepared and read when it finishes, because parts can finish
        // in another order than they started.
        std::vector<std::uint64_t> lengths(operations.size(), 0);
        BackgroundMd5 md5;
        std::uint64_t hashed = 0;  // the file's bytes from 0 that went into `md5`, in order
        bool in_order = true;
        std::uint64_t sent = 0;
        // An empty file would otherwise make the progress a division by zero.
        const double size = stored.size == 0 ? 1.0 : static_cast<double>(stored.size);
        base::BoundedRun run;
        run.count = operations.size();
        run.in_flight = kPartsInFlight;
        run.prepare = [&](std::size_t index) -> Result<base::Piece> {
            // Checked before the part is read, so a cancelled job starts no further parts.
            TALVOY_CHECK(stop_if_cancelled(jobs_db, job_id));
            const Json& operation = operations[index];
            TALVOY_TRY(const auto range, asc::upload_operation_range(operation, stored.size));
            TALVOY_TRY(auto made, part_request(operation, range));
            // The part's bytes are shared by its sending and the MD5 thread, never copied.
            const auto request = std::make_shared<const http::Request>(std::move(made));
            // Once a part starts anywhere but at the end of the hashed bytes, this stays false for
            // the rest of the run. Parts 0–1024 and 1024–2048 move `hashed` to 1024 and then 2048;
            // if the second came first, nothing would be hashed here.
            in_order = in_order && range.start == hashed;
            if (in_order) {
                // The pointer leads to the body but shares ownership of the whole request, so the
                // bytes stay alive until both the hashing and the sending have let go.
                md5.add(std::shared_ptr<const std::string>(request, &*request->body));
                hashed = range.end;
            }
            lengths[index] = range.end - range.start;
            // Captures the client and the request by value, so the piece doesn't depend on the
            // locals of `prepare`.
            return base::Piece([http, request](const std::atomic<bool>& stopping) -> Result<void> {
                http::Watch watch;
                // Lets a send that is already under way end early once another part has failed or
                // the job was cancelled.
                watch.abort = [&stopping] { return stopping.load(); };
                const auto outcome = http->send(*request, watch);
                if (!outcome.ok()) return fail("The upload was interrupted. Try again");
                const long status = outcome.response().status;
                if (status < 200 || status > 299) return fail("The upload was refused (HTTP " + std::to_string(status) + ")");
                return {};
            });
        };
        run.finished = [&](std::size_t index) -> Result<void> {
            sent += lengths[index];
            // With 400 of 1000 bytes sent this writes 0.03 + 0.82 * 0.4 = 0.358.
            TALVOY_CHECK(jobs::update_unless_cancelled(jobs_db, job_id, "running", kUploading,
                                                       kStartProgress + kPartsShare * static_cast<double>(sent) / size,
                                                       true, std::nullopt));
            // A cancel stops the parts still on their way; after the last one it stops the commit.
            return stop_if_cancelled(jobs_db, job_id);
        };
        TALVOY_CHECK(base::run_bounded(base::Executor::shared(), run));
        const std::string digest = md5.finish_hex();
        // Order alone is not enough: operations that stop at byte 600 of 1000 are in order but
        // leave `hashed` at 600, and the digest must cover the whole file.
        if (in_order && hashed == stored.size) return digest;
        return file_md5(stored.path);
    }

    // Polls up to 240 times with 15 seconds after each pending answer, about an hour in all. A
    // build that is ready at the first poll costs no pause.
    Result<void> follow(const std::string& build_upload_id) {
        TALVOY_CHECK(jobs::update_unless_cancelled(jobs_db, job_id, "running", kProcessing, kProcessingProgress, false,
                                                   std::nullopt));
        for (int poll = 0; poll < kMaxPolls; ++poll) {
            // A failed poll ends the run at once. The saved id lets a retry pick up the processing
            // without sending the file again.
            TALVOY_TRY(const auto answer, client.json("GET", "/v1/buildUploads/" + build_upload_id));
            const auto state = upload_state(member(member(answer, "data"), "attributes"));
            if (std::holds_alternative<Complete>(state)) return {};
            if (const auto* rejected = std::get_if<Rejected>(&state)) return fail(rejected->text);
            env.clock.sleep_for(kPollPause);
        }
        return fail("Apple is taking long to check the build. It shows up in the Release tab when it is done");
    }
};

}  // namespace

UploadState upload_state(const Json& attributes) {
    const Json& state = member(attributes, "state");
    const Json& name = member(state, "state");
    if (name == "COMPLETE") return Complete{};
    // Missing, unknown or differently cased states all count as pending, so an unfamiliar one
    // keeps the caller polling up to its limit instead of failing the build.
    if (name != "FAILED") return Pending{};
    std::string joined;
    const Json& errors = member(state, "errors");
    if (errors.is_array()) {
        for (const auto& error : errors) {
            // The key's presence decides, not its type: an error with a numeric "description" is
            // skipped even if it also has a "message".
            const bool described = error.is_object() && error.contains("description");
            const Json& text = member(error, described ? "description" : "message");
            if (!text.is_string()) continue;
            if (!joined.empty()) joined += ' ';
            joined += text.get<std::string>();
        }
    }
    return Rejected{joined.empty() ? "Apple rejected the build" : "Apple rejected the build: " + joined};
}

// Works on the client's finished text, such as "App Store Connect 409: Locked.", so it depends on
// that wording and on letter case.
std::string explain_apple_upload_error(const std::string& failure) {
    const auto has = [&](std::string_view part) { return failure.find(part) != std::string::npos; };
    // A 409 can also mean other conflicts, so the text must mention the bundle version or
    // "already" too; otherwise the original message is kept.
    if (has(" 409") && (has("bundle version") || has("already")))
        return "This build number is already uploaded. Raise the build number and build again";
    if (has(" 403")) return "This key can't upload builds. Use an App Manager or Admin key";
    return failure;
}

Result<void> upload_apple(const asc::Environment& env, const std::filesystem::path& jobs_db, const std::string& job_id,
                          const std::string& upload_id, StoredBuildUpload stored, const build_files::LocalBuild& build) {
    // Comes before the key is loaded or a request is made, and `creation_body` relies on it.
    if (!build.info.version_name || !build.info.build_number) return fail("Could not read the version from this build");
    TALVOY_TRY(const auto client, asc::AscClient::load(env, stored.credential_id));
    Uploader uploader{env, client, jobs_db, job_id, stored};

    const bool reused = stored.remote_id.has_value();
    TALVOY_TRY(const auto build_upload_id, uploader.build_upload(upload_id, build));
    // A build upload created in this run goes straight on to its file. A reused one may already
    // have its file committed, and then there is only processing left to follow.
    if (reused) {
        TALVOY_TRY(const bool awaits, uploader.awaits_file(build_upload_id));
        if (!awaits) return uploader.follow(build_upload_id);
    }

    // Made anew on each run that sends the file, even with a reused build upload, because the
    // file's id is not stored. All parts then go to the new reservation.
    TALVOY_TRY(const auto reserved, explained(client.json("POST", "/v1/buildUploadFiles",
                                                          reservation_body(stored, build, build_upload_id))));
    const Json& data = member(reserved, "data");
    if (data.is_null()) return fail("App Store Connect did not accept the file");
    const std::string file_id = text_of(member(data, "id"));
    TALVOY_CHECK(asc::require_id(file_id));
    const Json& operations = member(member(data, "attributes"), "uploadOperations");
    // With no operations, `send_parts` would have nothing to send and the commit would announce a
    // file that was not uploaded.
    if (!operations.is_array() || operations.empty()) return fail("App Store Connect returned nowhere to upload to");

    TALVOY_TRY(const auto md5, uploader.send_parts(operations));
    // Follows the last part, since the commit declares the file uploaded and names the digest that
    // `send_parts` returns.
    TALVOY_CHECK(explained(client.json("PATCH", "/v1/buildUploadFiles/" + file_id, commit_body(file_id, md5))));
    return uploader.follow(build_upload_id);
}

}  // namespace talvoy::build_upload
