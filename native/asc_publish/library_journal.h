// The journal of a library publish, "library-manifest.json" in the job's recovery folder: the
// uploaded images, the localizations already planned and the groups to apply with what they held
// before. It is replaced whole through "library-manifest.tmp" and a rename, so a reader sees the
// previous journal or the new one, never a part.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::asc {

inline constexpr const char* kLibraryJournal = "library-manifest.json";
inline constexpr const char* kLibraryJournalTemp = "library-manifest.tmp";

struct LibraryGroup {
    std::string localization;
    std::string group;
    std::vector<json::Json> original;  // placements as Apple listed them, verbatim
    std::vector<std::string> images;
    bool started = false;
    bool operator==(const LibraryGroup&) const = default;
};

struct UploadedImage {
    std::string locale, group;
    std::uint64_t order = 0;
    std::string image_id;
    bool operator==(const UploadedImage&) const = default;
};

struct LibraryPublish {
    std::vector<LibraryGroup> groups;
    std::map<std::string, std::string> localizations;
    std::vector<UploadedImage> uploaded;
    bool operator==(const LibraryPublish&) const = default;
};

// Compact text: "groups", "localizations", "uploaded"; each uploaded entry as
// [locale, group, order, image id].
std::string journal_text(const LibraryPublish& journal);
// "Invalid publish journal" for anything else.
Result<LibraryPublish> parse_library_publish(std::string_view text);
// "Cannot read publish journal" / "Invalid publish journal".
Result<LibraryPublish> read_library_publish(const std::filesystem::path& folder);
// "Cannot create publish journal", "Cannot save publish journal", "Cannot commit publish journal".
Result<void> save_library_publish(const std::filesystem::path& folder, const LibraryPublish& journal);

}  // namespace talvoy::asc
