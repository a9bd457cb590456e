// The analysis of a project folder linked for the AI project brief: which text files say
// something about the app, which look like credentials, how they rank, which are preselected,
// and the reading of approved files in parts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::project::folders {

namespace fs = std::filesystem;

inline constexpr std::size_t kEntryLimit = 40'000;
inline constexpr int kDeepestLevel = 6;
inline constexpr std::uint64_t kFileLimit = 4'194'304;
inline constexpr std::size_t kSelectedFiles = 64;
inline constexpr std::uint64_t kSelectedBytes = 921'600;
inline constexpr std::size_t kPartBytes = 102'400;
inline constexpr std::string_view kWholeDisk = "Choose your app's folder, not the whole disk or home folder";

struct ApprovedFileCandidate {
    std::string path;
    std::string display_path;
    std::uint64_t size = 0;
    bool selected = false;
    std::string category;
    json::Json to_json() const;
};

struct FolderScanResult {
    std::string root_name;
    std::string root_path;
    std::vector<ApprovedFileCandidate> candidates;
    json::Json to_json() const;
};

struct FilePart {
    std::string path;
    std::size_t part = 0;
    std::string content;
    json::Json to_json() const;
};

// The folder is "/" or the home folder (HOME, compared by components; unset: only "/").
bool is_whole_disk_or_home(const fs::path& canonical_folder, const std::optional<std::string>& home);

Result<FolderScanResult> scan(const fs::path& folder, const std::optional<std::string>& home);

std::optional<std::string> category(const fs::path& file);
bool is_secret_name(const fs::path& file, std::string_view lower_name);
bool has_secret_content(std::string_view bytes);
int analysis_score(const ApprovedFileCandidate& candidate);
// Marks the preselected candidates of a list sorted by display path.
void select_important_files(std::vector<ApprovedFileCandidate>& candidates);

// One approved file, screened again and cut into parts on character boundaries.
Result<std::vector<FilePart>> read_approved(std::string_view path, const std::set<fs::path>& approved);

// Cuts text into parts of at most kPartBytes, never inside a UTF-8 sequence.
std::vector<std::string_view> cut_parts(std::string_view text, std::size_t limit = kPartBytes);

}  // namespace talvoy::project::folders
