/*
 * Plays the object storage over a FakeServer whose routes match every path: a PUT keeps the body
 * under its request path, and a GET looks first among stored objects, then among generated
 * lengths, and otherwise answers 404. Tests can fill both maps directly. Handlers run on the
 * server's threads, so mutex_ guards objects_ and generated_, and each routed answer passes
 * through shared for its CORS headers.
 */
#include "fakes/fake_object_storage.h"

#include "base/hash.h"

namespace talvoy::fakes {

namespace {

// A page (the window's, under test) PUTs and reads objects across origins, as the bucket's CORS
// rules allow in production.
Answer shared(Answer answer) {
    // with_header returns a reference to the parameter, which without the move would be copied
    // into the result, body included.
    return std::move(answer.with_header("Access-Control-Allow-Origin", "*").with_header("Access-Control-Expose-Headers", "ETag"));
}

}  // namespace

FakeObjectStorage::FakeObjectStorage(const TestAuthority& authority) : server_(authority, {kObjectStorageHost}) {
    server_.route("OPTIONS", "*", [](const RecordedRequest&) {
        return shared(Answer::empty(204)
                          .with_header("Access-Control-Allow-Methods", "GET, PUT")
                          .with_header("Access-Control-Allow-Headers", "Content-Type, Cache-Control, Content-Disposition")
                          .with_header("Access-Control-Max-Age", "600"));
    });
    server_.route("PUT", "*", [this](const RecordedRequest& request) {
        // put_object takes mutex_ itself, so this handler must not hold it here.
        put_object(request.path, request.body);
        return shared(Answer::empty(200).with_header("ETag", "\"" + base::md5_hex(request.body) + "\""));
    });
    server_.route("GET", "*", [this](const RecordedRequest& request) {
        std::lock_guard lock(mutex_);
        // A stored object hides a generated one at the same path.
        if (const auto it = objects_.find(request.path); it != objects_.end()) {
            Answer answer = Answer::empty(200);
            answer.body = it->second;
            answer.content_type = "application/octet-stream";
            return shared(std::move(answer));
        }
        if (const auto it = generated_.find(request.path); it != generated_.end()) {
            Answer answer = Answer::empty(200);
            // Only the length is kept; the server announces it as the body size and makes the
            // bytes while sending.
            answer.framing = Answer::Framing::streamed_declared;
            answer.streamed_length = it->second;
            answer.content_type = "application/octet-stream";
            return shared(std::move(answer));
        }
        return shared(Answer::empty(404));
    });
}

std::string FakeObjectStorage::url(const std::string& path) { return std::string("https://") + kObjectStorageHost + path; }

void FakeObjectStorage::generate(const std::string& path, std::uint64_t length) {
    std::lock_guard lock(mutex_);
    generated_[path] = length;
}

void FakeObjectStorage::put_object(const std::string& path, std::string bytes) {
    std::lock_guard lock(mutex_);
    objects_[path] = std::move(bytes);
}

std::optional<std::string> FakeObjectStorage::object(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = objects_.find(path);
    if (it == objects_.end()) return std::nullopt;
    return it->second;
}

}  // namespace talvoy::fakes
