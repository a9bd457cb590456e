// Local media files the user chose to import. A file is read only after it is approved: inside
// the home folder, outside hidden and "Library" folders, of a known type whose first bytes fit,
// 1 byte to 500 MiB. Later part uploads name it only by the approval's handle.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/poisonable.h"
#include "base/result.h"

namespace talvoy::media_import {

inline constexpr std::uint64_t kMaxMediaBytes = 524'288'000;
inline constexpr std::size_t kMaxApprovals = 51;

struct Approved {
    std::filesystem::path path;  // canonical
    std::uint64_t size = 0;      // at approval
};

// Reads a video's or sound's facts ({"duration", "width", "height", ...}).
using Probe = std::function<Result<json::Json>(const std::filesystem::path&)>;

// The approval record without its handle, and what the table keeps. Blocking.
struct Checked {
    json::Json record;
    Approved file;
};
Result<Checked> check_file(std::string_view path, const std::filesystem::path& home, const Probe& probe);

// The table of approvals (at most 51: the approval that finds it full empties it first).
class Approvals {
public:
    // Checks the file and answers its record with a new "handle". Blocking.
    Result<json::Json> approve(std::string_view path, const std::filesystem::path& home, const Probe& probe);
    // Forgets a handle; unknown handles and a broken table are no failure.
    void release(std::string_view handle);
    // The approved file of a handle: "Import the file again" when unknown.
    Result<Approved> find(std::string_view handle);

private:
    base::Poisonable<std::map<std::string, Approved, std::less<>>> table_;
};

}  // namespace talvoy::media_import
