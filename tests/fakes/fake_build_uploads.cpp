/*
 * Plays an app upload in memory: create an upload, reserve a file against it, receive the parts by
 * PUT, then commit the joined bytes. That order is needed, since a reservation names an existing
 * upload, and parts and commit name a reserved file. A good commit puts the upload into
 * PROCESSING, and later reads count it down to the configured final state. Handlers and setters
 * share the lists and settings under one mutex.
 */
#include "fakes/fake_build_uploads.h"

#include <algorithm>

#include "base/hash.h"

namespace talvoy::fakes {
namespace {

using json::Json;

// Walks down nested objects and gives back null as soon as a key is missing or a level is no
// object, so a malformed body ends in a 4xx answer from the handlers. The contains check must come
// before operator[], which on a const object needs an existing key.
Json at(const Json& value, std::initializer_list<const char*> keys) {
    const Json* current = &value;
    for (const char* key : keys) {
        if (!current->is_object() || !current->contains(key)) return Json();
        current = &(*current)[key];
    }
    return *current;
}

std::string text(const Json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

}  // namespace

// The routes keep a pointer to this object, so it has to stay in place for as long as the server
// answers requests. The part route is the one registered without asc.guarded.
FakeBuildUploads::FakeBuildUploads(FakeAppStoreConnect& asc) {
    auto& server = asc.server();
    const auto bind = [this](Answer (FakeBuildUploads::*handler)(const RecordedRequest&)) {
        return [this, handler](const RecordedRequest& request) { return (this->*handler)(request); };
    };
    server.route("POST", "/v1/buildUploads", asc.guarded(bind(&FakeBuildUploads::create)), kAscHost);
    server.route("GET", "/v1/buildUploads/*", asc.guarded(bind(&FakeBuildUploads::read)), kAscHost);
    server.route("POST", "/v1/buildUploadFiles", asc.guarded(bind(&FakeBuildUploads::reserve)), kAscHost);
    server.route("PATCH", "/v1/buildUploadFiles/*", asc.guarded(bind(&FakeBuildUploads::commit)), kAscHost);
    server.route("PUT", "/parts/*/*", bind(&FakeBuildUploads::receive_part), kAscUploadHost);
}

void FakeBuildUploads::set_part_size(std::uint64_t size) {
    std::lock_guard lock(mutex_);
    // Kept at one or more: reserve advances its offset by this size, and zero would keep its loop
    // from ending.
    part_size_ = std::max<std::uint64_t>(1, size);
}

void FakeBuildUploads::set_operations_reversed(bool reversed) {
    std::lock_guard lock(mutex_);
    reversed_ = reversed;
}

// commit copies the poll count into the upload, but read and resource use the final state and
// errors as they are at that moment. A later call thus changes how uploads still in processing
// end, not when.
void FakeBuildUploads::set_processing(int pending_polls, std::string final_state, Json errors) {
    std::lock_guard lock(mutex_);
    pending_polls_ = pending_polls;
    final_state_ = std::move(final_state);
    final_errors_ = std::move(errors);
}

std::vector<FakeBuildUploads::BuildUpload> FakeBuildUploads::build_uploads() const {
    std::lock_guard lock(mutex_);
    return uploads_;
}

std::vector<FakeBuildUploads::File> FakeBuildUploads::files() const {
    std::lock_guard lock(mutex_);
    return files_;
}

// Callers hold mutex_, since final_errors_ is read here without locking.
Json FakeBuildUploads::resource(const BuildUpload& upload) const {
    Json state = {{"state", upload.state}};
    if (upload.state == "FAILED") state["errors"] = final_errors_;
    return {{"type", "buildUploads"},
            {"id", upload.id},
            {"attributes",
             {{"cfBundleShortVersionString", upload.version},
              {"cfBundleVersion", upload.build_number},
              {"platform", "IOS"},
              {"state", state}}}};
}

Answer FakeBuildUploads::create(const RecordedRequest& request) {
    const Json body = request.json();
    BuildUpload upload;
    upload.app_id = text(at(body, {"data", "relationships", "app", "data", "id"}));
    upload.version = text(at(body, {"data", "attributes", "cfBundleShortVersionString"}));
    upload.build_number = text(at(body, {"data", "attributes", "cfBundleVersion"}));
    if (upload.app_id.empty() || upload.version.empty() || upload.build_number.empty())
        return Answer::error(422, "The build upload is missing its app or version.");
    std::lock_guard lock(mutex_);
    // The version string plays no part: build 7 of an app is refused a second time even under a
    // new version.
    for (const auto& other : uploads_)
        if (other.app_id == upload.app_id && other.build_number == upload.build_number)
            return Answer::error(409, "The bundle version " + upload.build_number + " has already been used.");
    upload.id = "bu-" + std::to_string(next_id_++);
    uploads_.push_back(upload);
    return Answer::json(201, {{"data", resource(upload)}});
}

Answer FakeBuildUploads::read(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    for (auto& upload : uploads_) {
        if (upload.id != request.captures.at(0)) continue;
        // The count is tested before it drops. With two pending polls, the first two reads see 2
        // and 1 and answer PROCESSING, and the third sees 0 and switches to the final state; with
        // none pending, the first read switches.
        if (upload.state == "PROCESSING" && upload.polls_left-- <= 0) upload.state = final_state_;
        return Answer::json(200, {{"data", resource(upload)}});
    }
    return Answer::error(404, "The build upload was not found.");
}

Answer FakeBuildUploads::reserve(const RecordedRequest& request) {
    const Json body = request.json();
    const Json size = at(body, {"data", "attributes", "fileSize"});
    std::lock_guard lock(mutex_);
    File file;
    file.build_upload_id = text(at(body, {"data", "relationships", "buildUpload", "data", "id"}));
    file.name = text(at(body, {"data", "attributes", "fileName"}));
    const bool known = std::any_of(uploads_.begin(), uploads_.end(),
                                   [&](const BuildUpload& u) { return u.id == file.build_upload_id; });
    // A size that is negative, fractional or sent as a string fails the unsigned test and is
    // refused.
    if (!known || !size.is_number_unsigned() || file.name.empty())
        return Answer::error(422, "The file reservation is invalid.");
    file.size = size.get<std::uint64_t>();
    file.id = "file-" + std::to_string(next_id_++);
    Json operations = Json::array();
    // The last operation carries what is left: 12 MiB in 5 MiB parts gives lengths of 5, 5 and 2
    // at offsets 0, 5 and 10. A size of zero gives no operations.
    for (std::uint64_t offset = 0, index = 0; offset < file.size; offset += part_size_, ++index) {
        const std::uint64_t length = std::min(part_size_, file.size - offset);
        operations.push_back({{"method", "PUT"},
                              {"url", std::string("https://") + kAscUploadHost + "/parts/" + file.id + "/" +
                                          std::to_string(index)},
                              {"length", length},
                              {"offset", offset},
                              {"requestHeaders",
                               Json::array({{{"name", "Content-Type"}, {"value", "application/octet-stream"}},
                                            {{"name", "X-Apple-Upload-Part"}, {"value", std::to_string(index)}}})}});
    }
    // Each URL already carries its index, so reversing changes the listing but not where a part is
    // stored.
    if (reversed_) std::reverse(operations.begin(), operations.end());
    files_.push_back(file);
    return Answer::json(201, {{"data",
                               {{"type", "buildUploadFiles"},
                                {"id", file.id},
                                {"attributes",
                                 {{"assetType", "ASSET"},
                                  {"fileName", file.name},
                                  {"fileSize", file.size},
                                  {"uploadOperations", operations}}}}}});
}

Answer FakeBuildUploads::receive_part(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    for (auto& file : files_) {
        if (file.id != request.captures.at(0)) continue;
        if (file.committed) return Answer::empty(409);
        // Keyed by index, so a part sent again replaces the earlier bytes, and commit joins the
        // parts in index order whatever order they arrived in.
        file.parts[std::stoul(request.captures.at(1))] = request.body;
        return Answer::empty(200);
    }
    return Answer::empty(404);
}

Answer FakeBuildUploads::commit(const RecordedRequest& request) {
    const Json body = request.json();
    std::lock_guard lock(mutex_);
    for (auto& file : files_) {
        if (file.id != request.captures.at(0)) continue;
        std::string joined;
        for (const auto& [index, bytes] : file.parts) joined += bytes;
        const std::string hash = text(at(body, {"data", "attributes", "sourceFileChecksums", "file", "hash"}));
        // A missing flag reads as null and so differs from true. A refusal changes nothing, so
        // parts can be sent again and the commit repeated.
        if (at(body, {"data", "attributes", "uploaded"}) != true || joined.size() != file.size ||
            hash != base::md5_hex(joined))
            return Answer::error(409, "The uploaded file does not match its checksum.");
        file.committed = true;
        for (auto& upload : uploads_) {
            if (upload.id != file.build_upload_id) continue;
            upload.state = "PROCESSING";
            upload.polls_left = pending_polls_;
        }
        return Answer::json(200, {{"data", {{"type", "buildUploadFiles"}, {"id", file.id}}}});
    }
    return Answer::error(404, "The file was not found.");
}

}  // namespace talvoy::fakes
