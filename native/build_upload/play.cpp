/*
 * Uploads a bundle to Google Play inside one edit and adds it to a track as a draft release.
 * upload_play opens the edit and PlayUpload does the rest: it starts a resumable session, sends
 * the file in chunks, rewrites the track with the new version code, then validates and commits.
 * The version code comes from the answer to the last chunk, so the track cannot be written
 * earlier. A failure after the edit was opened deletes the edit.
 */
#include "build_upload/play.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "asc/guards.h"
#include "build_upload/apple.h"
#include "build_upload/helpers.h"
#include "google_play/rules.h"
#include "jobs/native_jobs.h"

namespace talvoy::build_upload {
namespace {

using json::Json;

constexpr std::string_view kUploading = "uploading_build";
constexpr std::string_view kCommitting = "committing";
constexpr double kStartProgress = 0.03;

// Bytes above 126 fail whether char is signed or not. An empty text passes, so callers must handle
// that case themselves.
bool is_visible_ascii(std::string_view text, bool tab_allowed) {
    return std::all_of(text.begin(), text.end(), [&](char c) { return (c >= 32 && c <= 126) || (tab_allowed && c == '\t'); });
}

// The digits after the last "-" of a visible-ASCII range header, plus one.
std::optional<std::uint64_t> confirmed_end(const std::string* range) {
    // "bytes=0-8388607" gives 8388608, the offset of the next byte to send.
    if (range == nullptr || !is_visible_ascii(*range, false)) return std::nullopt;
    const auto dash = range->rfind('-');
    if (dash == std::string::npos) return std::nullopt;
    const std::string_view digits = std::string_view(*range).substr(dash + 1);
    std::uint64_t last = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), last);
    // from_chars stops at the first character that is not a digit, so `end` must be the end of the
    // text. The largest value is refused because adding one would wrap to 0.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        last == std::numeric_limits<std::uint64_t>::max())
        return std::nullopt;
    return last + 1;
}

// Holds references to everything but the edit path, so the arguments must outlive the object;
// upload_play keeps them alive for the whole run.
class PlayUpload {
public:
    PlayUpload(const google_play::Environment& env, const google_play::PlayClient& client,
               const std::filesystem::path& jobs_db, const std::string& job_id, const std::filesystem::path& path,
               const StoredBuildUpload& stored, std::string edit_path)
        : env_(env), client_(client), jobs_db_(jobs_db), job_id_(job_id), path_(path), stored_(stored),
          edit_path_(std::move(edit_path)) {}

    // Everything after the edit was opened.
    Result<void> run(const std::string& track) {
        TALVOY_TRY(const auto version_code, send_bundle());
        TALVOY_CHECK(stop_if_cancelled(jobs_db_, job_id_));
        // No cancellation check follows this one: once the phase is "committing", the track write,
        // validation and commit run through to their own result.
        TALVOY_CHECK(jobs::update_unless_cancelled(jobs_db_, job_id_, "running", kCommitting, kProcessingProgress,
                                                   false, std::nullopt));
        const std::string track_path = edit_path_ + "/tracks/" + google_play::path_segment(track);
        // Stays null when the track does not exist yet, and with_draft then returns just the new
        // draft.
        Json current;
        if (auto read = client_.json("GET", track_path)) {
            current = std::move(*read);
        } else if (!read.error().starts_with("Google Play 404")) {
            return fail(read.error());  // only a missing track is an empty one
        }
        Json written = Json::object();
        written["track"] = track;
        written["releases"] = with_draft(current, version_code);
        // The PUT replaces the track's list of releases, which is why the existing ones were read
        // first and are sent back with the new one.
        TALVOY_CHECK(client_.json("PUT", track_path, written));
        TALVOY_CHECK(client_.json("POST", edit_path_ + ":validate"));
        return commit();
    }

private:
    Result<void> commit() {
        const std::string path = edit_path_ + ":commit";
        auto committed = client_.json("POST", path);
        // Google refuses a plain commit for some apps and names this parameter in the error. Just
        // that error leads to a second attempt; others are returned as they are.
        if (!committed && committed.error().find("changesNotSentForReview") != std::string::npos)
            committed = client_.json("POST", path + "?changesNotSentForReview=true");
        if (!committed) return fail(committed.error());
        return {};
    }

    // Opens the resumable session and returns its address, taken from the Location header. The
    // access token is sent only here; the chunks go to the session address without it.
    Result<std::string> start_session(const http::Client& uploads) {
        TALVOY_TRY(const auto token, client_.access_token());
        http::Request request;
        request.method = "POST";
        request.url = std::string(google_play::kUploadRoot) + edit_path_ + "/bundles?uploadType=resumable";
        request.headers = {{"Authorization", "Bearer " + token},
                           {"X-Upload-Content-Type", "application/octet-stream"},
                           {"X-Upload-Content-Length", std::to_string(stored_.size)}};
        request.body = std::string();  // Content-Length: 0
        const auto outcome = uploads.send(request);
        if (!outcome.ok()) return fail("Could not reach Google Play");
        const auto& response = outcome.response();
        if (response.status < 200 || response.status > 299)
            return fail(google_play::google_error(static_cast<std::uint16_t>(response.status), response.body));
        const std::string* location = response.header("location");
        if (location == nullptr || !is_visible_ascii(*location, true)) return fail("Google Play did not start the upload");
        // The server's answer decides where the build's bytes go, so the address has to pass this
        // check before any chunk is sent.
        TALVOY_TRY(const auto session, asc::safe_https_url(*location));
        return session.text;
    }

    // The chunks in order from the offset Google confirmed; answers the bundle's version code.
    Result<std::int64_t> send_bundle() {
        TALVOY_TRY(const auto uploads, upload_client(env_.network));
        TALVOY_TRY(const auto session, start_session(*uploads));
        const std::uint64_t size = stored_.size;
        for (std::uint64_t offset = 0;;) {
            // Reached when Google still answers 308 after the last byte, or when the size is 0. It
            // also protects the arithmetic below: size - offset cannot wrap, and length is at
            // least 1.
            if (offset >= size) return fail("The upload ended early. Try again");
            TALVOY_CHECK(stop_if_cancelled(jobs_db_, job_id_));
            // With a size of 20 and chunks of 8, the ranges would be "bytes 0-7/20", "bytes
            // 8-15/20" and "bytes 16-19/20". The end of a range is inclusive, hence the minus one.
            const std::uint64_t length = std::min(size - offset, kPlayChunkBytes);
            TALVOY_TRY(auto bytes, read_range(path_, offset, length));
            const std::string range = "bytes " + std::to_string(offset) + "-" + std::to_string(offset + length - 1) + "/" +
                                      std::to_string(size);
            const auto outcome = uploads->send(http::Request{"PUT", session, {{"Content-Range", range}}, std::move(bytes)});
            if (!outcome.ok()) {
                // Here an answer had begun to arrive but could not be read, so the message differs
                // from that of a broken connection. Neither case is tried again within this run.
                if (outcome.error().kind == http::TransportError::Kind::body_unreadable)
                    return fail("Could not read Google Play's answer");
                return fail("The upload was interrupted. Try again");
            }
            const auto& response = outcome.response();
            // 308 means that Google wants more bytes. If it confirmed less than was sent, the next
            // chunk starts at the confirmed offset and those bytes are read from the file again.
            if (response.status == 308) {
                offset = confirmed_end(response.header("range")).value_or(offset + length);
                // With half the file confirmed this gives 0.03 plus half of kPartsShare.
                const double progress = kStartProgress + kPartsShare * static_cast<double>(offset) / static_cast<double>(size);
                TALVOY_CHECK(jobs::update_unless_cancelled(jobs_db_, job_id_, "running", kUploading, progress, true,
                                                           std::nullopt));
                continue;
            }
            if (response.status != 200 && response.status != 201)
                return fail(google_play::google_error(static_cast<std::uint16_t>(response.status), response.body));
            // A 200 or 201 ends the session, and its body describes the finished bundle.
            const auto answer = json::parse(response.body);
            if (!answer) return fail("Google Play returned invalid JSON");
            return read_version_code(*answer);
        }
    }

    const google_play::Environment& env_;
    const google_play::PlayClient& client_;
    const std::filesystem::path& jobs_db_;
    const std::string& job_id_;
    const std::filesystem::path& path_;
    const StoredBuildUpload& stored_;
    std::string edit_path_;
};

}  // namespace

// Copies the track's releases in their order, leaves out drafts and appends a new draft. A
// completed release 41 and a draft 42 with new code 43 become completed 41 and draft 43. A track
// that is null or has no list of releases gives just the new draft.
Json with_draft(const Json& track, std::int64_t version_code) {
    Json releases = Json::array();
    const Json* current = track.is_object() && track.contains("releases") ? &track["releases"] : nullptr;
    if (current != nullptr && current->is_array()) {
        for (const auto& release : *current) {
            const bool draft = release.is_object() && release.contains("status") && release["status"] == "draft";
            if (!draft) releases.push_back(release);
        }
    }
    Json added = Json::object();
    // Google's API writes 64-bit integers as JSON strings, so the code is sent as text.
    added["versionCodes"] = Json::array({std::to_string(version_code)});
    added["status"] = "draft";
    releases.push_back(std::move(added));
    return releases;
}

// Accepts the version code as a JSON integer or as a string of digits with an optional sign;
// fractions, other types and values outside the signed 64-bit range give the same error.
Result<std::int64_t> read_version_code(const Json& answer) {
    const Json* code = answer.is_object() && answer.contains("versionCode") ? &answer["versionCode"] : nullptr;
    if (code != nullptr && code->is_number_integer()) {
        // Checked before the conversion, which would otherwise turn a value above 2^63 - 1 into a
        // negative number.
        if (code->is_number_unsigned() && code->get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max())
            return fail("Google Play did not return a version code");
        return code->get<std::int64_t>();
    }
    if (code != nullptr && code->is_string()) {
        std::string_view text = code->get_ref<const std::string&>();
        const bool negative = text.starts_with('-');
        // from_chars takes no sign for an unsigned type, so the sign is removed here and applied
        // at the end.
        if (negative || text.starts_with('+')) text.remove_prefix(1);
        // Needed because from_chars would read "12a" as 12 without an error.
        const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        std::uint64_t magnitude = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
        // The negative side reaches one further: 2^63 is allowed after a minus sign, 2^63 - 1
        // without one.
        const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
        if (digits && error == std::errc() && magnitude <= limit)
            return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    }
    return fail("Google Play did not return a version code");
}

Result<void> upload_play(const google_play::Environment& env, const std::filesystem::path& jobs_db,
                         const std::string& job_id, const std::filesystem::path& path, const StoredBuildUpload& stored) {
    TALVOY_TRY(const auto client, google_play::PlayClient::load(env, stored.credential_id));
    const std::string track = stored.track.value_or(std::string(kDefaultTrack));
    TALVOY_TRY(const auto edit, client.open_edit(stored.app));
    PlayUpload upload(env, client, jobs_db, job_id, path, stored, google_play::edit_path(stored.app, edit));
    const auto outcome = upload.run(track);
    if (outcome) return {};
    // Runs for each failure after the edit was opened, a cancellation included, so that no
    // half-finished edit is left behind. Its own result is not looked at, and the caller gets the
    // upload's error.
    client.delete_edit(stored.app, edit);
    if (outcome.error().find("already been used") != std::string::npos)
        return fail("This version code is already in Google Play. Raise it and build again");
    return outcome;
}

}  // namespace talvoy::build_upload
