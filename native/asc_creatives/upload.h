// One exported creative put into the app's asset library in App Store Connect, run so that it
// survives interruption: the file is staged under a key made from the input, a journal records
// what Apple already holds (the asset and the commit), and a later run with the same input
// resumes after the last finished step. The calls block their thread: run them on the blocking pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "asc/client.h"
#include "base/json.h"
#include "base/result.h"

namespace talvoy::asc_creatives {

struct Upload {
    std::string credential_id;  // the full "asc:" reference, as the vault names the key
    std::string app_id;
    std::string url;
    std::string file_name;
    std::string checksum;
    std::string category;
    bool video = false;
    std::optional<std::string> preview_frame_time_code;
};
Result<Upload> read_upload(const json::Json& value);

inline constexpr std::string_view kStagingFolder = "creative-uploads";
inline constexpr std::uint64_t kMaxCreativeBytes = 524'288'000;
inline constexpr std::uint64_t kMaxPartBytes = 67'108'864;
inline constexpr std::size_t kPartsInFlight = 4;
inline constexpr int kMaxPolls = 90;
inline constexpr std::chrono::seconds kPollPause{2};
inline constexpr std::chrono::seconds kUploadTimeout{300};
inline constexpr std::string_view kReferencePrefix = "Talvoy ";

// Held for the whole of every run, so two runs never write the same staging files. Waiting for
// it hands the waiting worker's place to another thread.
inline std::mutex UPLOAD_LOCK;

// Runs the whole upload with "creative-uploads" inside `base`; answers Apple's document of the
// processed asset.
Result<json::Json> upload(const asc::Environment& env, const std::filesystem::path& base, const Upload& input);

// Writes the journal compactly to `path` with its extension replaced by "tmp", then renames it
// over `path`. Fails with "Invalid upload state", "Cannot save upload state" or "Cannot commit
// upload state".
Result<void> write_journal(const std::filesystem::path& path, const json::Json& journal);

// The sentence for an asset Apple refused: at most three of its state details and delivery
// errors, or a pointer to the asset library when it gives none.
std::string rejection(const json::Json& answer, std::string_view file_name);

// True for the states in which Apple has accepted the file.
bool is_processed(std::string_view state);

// The staging key: SHA-256 (lower-case hex) of "library:checksum:category:video:timecode".
std::string staging_key(std::string_view library_id, const Upload& input);

}  // namespace talvoy::asc_creatives
