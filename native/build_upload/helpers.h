// What the App Store and Google Play uploads share: hashing and reading the build file, the
// client that sends parts, the cancellation check and the identity and digest checks.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "build_files/local_build.h"
#include "http/client.h"

namespace talvoy::build_upload {

inline constexpr std::chrono::seconds kPartTimeout{900};
// The largest answer to one part; upload hosts answer with empty or tiny bodies.
inline constexpr std::uint64_t kMaxPartAnswerBytes = std::uint64_t{1} << 20;

// 64 lower-case hex characters; "Could not read approved build".
Result<std::string> file_sha256(const std::filesystem::path& path);
// 32 lower-case hex characters; "Could not read the build file".
Result<std::string> file_md5(const std::filesystem::path& path);
// Exactly `length` bytes from `offset`; "Could not read the build file".
Result<std::string> read_range(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t length);

// MD5 of the pieces handed to it, in the order given, taken on a thread of the blocking pool while
// the caller goes on sending them. A piece is shared, not copied: it must not change once added.
// At most a few pieces wait; add() waits when more would.
class BackgroundMd5 {
public:
    BackgroundMd5();
    ~BackgroundMd5();  // waits for the thread
    BackgroundMd5(const BackgroundMd5&) = delete;
    BackgroundMd5& operator=(const BackgroundMd5&) = delete;

    void add(std::shared_ptr<const std::string> piece);
    // 32 lower-case hex characters of everything added; call once.
    std::string finish_hex();

private:
    struct State;
    std::shared_ptr<State> state_;
    bool finished_ = false;
};

// A client for upload parts: 900 s per request, no credentials, no headers of its own.
Result<std::shared_ptr<const http::Client>> upload_client(const http::Network& network);

// Fails with "Cancelled" when the job can be read and is "cancelled".
Result<void> stop_if_cancelled(const std::filesystem::path& jobs_db, const std::string& job_id);

// "This build is for {appId}, not {expected}" when both are known and differ.
Result<void> check_identity(const build_files::LocalBuild& build, const std::optional<std::string>& expected);
// "BUILD_CHANGED:Prepare the upload again" when an expected digest is given and differs.
Result<void> check_digest(const std::filesystem::path& path, const std::optional<std::string>& expected);

}  // namespace talvoy::build_upload
