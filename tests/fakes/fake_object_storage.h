// A loopback fake of the object storage that signed upload and download URLs point at (host
// talvoy-media.r2.cloudflarestorage.com). PUT stores the body under the path and answers 200
// with an ETag; GET answers a stored object, a generated body of any length (made while it is
// sent, never held whole) or 404. Scripted answers of the underlying server win, so tests can
// inject statuses, redirects, stalls and broken bodies; its request log keeps every body.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "fakes/fake_server.h"

namespace talvoy::fakes {

inline constexpr const char* kObjectStorageHost = "talvoy-media.r2.cloudflarestorage.com";

class FakeObjectStorage {
public:
    explicit FakeObjectStorage(const TestAuthority& authority);

    FakeServer& server() { return server_; }
    http::Network network() const { return server_.network(); }
    // "https://<host><path>"
    static std::string url(const std::string& path);

    // GET `path` answers `length` bytes of filler ("x").
    void generate(const std::string& path, std::uint64_t length);
    void put_object(const std::string& path, std::string bytes);
    std::optional<std::string> object(const std::string& path) const;

private:
    FakeServer server_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> objects_;
    std::map<std::string, std::uint64_t> generated_;
};

}  // namespace talvoy::fakes
