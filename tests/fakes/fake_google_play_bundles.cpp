// The Google Play fake's resumable bundle upload: a session started inside an edit, chunks with
// Content-Range answered 308 with the confirmed Range until the bundle is whole, then the bundle
// with its version code, refused when that code is already used.
#include <algorithm>

#include "base/hash.h"
#include "fakes/fake_google_play.h"

namespace talvoy::fakes {
namespace {

using Json = json::Json;

// "bytes <first>-<last>/<total>"; false when the header has another shape.
bool read_content_range(const std::string& text, std::uint64_t& first, std::uint64_t& last, std::uint64_t& total) {
    unsigned long long a = 0, b = 0, c = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "bytes %llu-%llu/%llu%c", &a, &b, &c, &tail) != 3) return false;
    first = a;
    last = b;
    total = c;
    return first <= last && last < total;
}

// Takes a code written as a number or as a decimal string, so 7 and "7" compare equal. A missing
// code counts as 0, which makes 1 the first code handed out for an app without bundles.
std::int64_t code_of(const Json& bundle) {
    const Json code = bundle.value("versionCode", Json());
    if (code.is_number_integer()) return code.get<std::int64_t>();
    if (code.is_string()) return std::stoll(code.get<std::string>());
    return 0;
}

}  // namespace

void FakeGooglePlay::set_bundle_version_code(Json version_code) {
    std::lock_guard lock(mutex_);
    bundle_version_code_ = std::move(version_code);
}

void FakeGooglePlay::keep_of_next_chunk(std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    keep_of_next_chunk_ = bytes;
}

// Works without taking mutex_, though it changes next_id_ and sessions_, so the caller must hold
// it. The edit id is stored unchecked; receive_chunk looks it up once the bundle is whole.
Answer FakeGooglePlay::start_bundle_session(const std::string& edit_id, const RecordedRequest& request) {
    const std::string length = request.header("X-Upload-Content-Length");
    if (length.empty() || length.find_first_not_of("0123456789") != std::string::npos || !request.body.empty())
        return google_error_answer(400, "Bad Request", "INVALID_ARGUMENT", "badRequest");
    const std::string upload_id = "up-" + std::to_string(next_id_++);
    sessions_[upload_id] = BundleSession{edit_id, std::stoull(length), {}};
    return Answer::json(200, Json::object())
        .with_header("Location", std::string("https://") + kPlayApiHost + request.path + "?uploadType=resumable&upload_id=" +
                                     upload_id);
}

Answer FakeGooglePlay::receive_chunk(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    const auto session = sessions_.find(request.param("upload_id"));
    if (session == sessions_.end()) return google_error_answer(404, "Not Found", "NOT_FOUND", "notFound");
    BundleSession& upload = session->second;
    std::uint64_t first = 0, last = 0, total = 0;
    // A chunk must continue exactly where the kept bytes end: with 4 of 10 bytes received, only a
    // range that starts at 4, names a total of 10 and is as long as the body is accepted.
    if (!read_content_range(request.header("Content-Range"), first, last, total) || total != upload.size ||
        first != upload.received.size() || last - first + 1 != request.body.size())
        return google_error_answer(400, "Failed to parse Content-Range header.", "INVALID_ARGUMENT", "badRequest");
    std::string kept = request.body;
    // With a limit of 3, an 8-byte first chunk leaves 3 bytes and the answer says bytes=0-2, so
    // the client must resume at 3. The minimum keeps resize from padding a shorter chunk with zero
    // bytes. One accepted chunk spends the limit; refused ones leave it in place.
    if (keep_of_next_chunk_) kept.resize(std::min<std::size_t>(kept.size(), *keep_of_next_chunk_));
    keep_of_next_chunk_.reset();
    upload.received += kept;
    if (upload.received.size() < upload.size) {
        Answer more = Answer::empty(308);
        // With nothing kept there is no last byte to name, and size() - 1 would wrap round.
        if (!upload.received.empty()) more.with_header("Range", "bytes=0-" + std::to_string(upload.received.size() - 1));
        return more;
    }
    const auto edit = edits_.find(upload.edit_id);
    if (edit == edits_.end()) return google_error_answer(404, "This Edit has been deleted.", "NOT_FOUND", "notFound");
    auto& bundles = edit->second.app.bundles;
    Json code = bundle_version_code_.value_or(Json());
    if (code.is_null()) {
        std::int64_t highest = 0;
        for (const auto& bundle : bundles) highest = std::max(highest, code_of(bundle));
        code = highest + 1;
    }
    const bool used = std::any_of(bundles.begin(), bundles.end(), [&](const Json& b) {
        return code_of(b) == code_of(Json{{"versionCode", code}});
    });
    if (used)
        return google_error_answer(403, "APK specifies a version code that has already been used.", "PERMISSION_DENIED",
                                   "apkUpgradeVersionConflict");
    Json bundle = {{"versionCode", code}, {"sha1", ""}, {"sha256", base::sha256_hex(upload.received)}};
    bundles.push_back(bundle);
    // Destroys what upload refers to, so it has to follow the last use of the received bytes.
    sessions_.erase(session);
    return Answer::json(200, bundle);
}

}  // namespace talvoy::fakes
