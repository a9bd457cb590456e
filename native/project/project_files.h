// Text documents inside a linked project folder (privacy policy, terms, ...), addressed by a
// path relative to the folder, and policy documents imported once from anywhere.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::project::project_files {

namespace fs = std::filesystem;

inline constexpr std::uint64_t kDocumentLimit = 2'097'152;
inline constexpr std::uint64_t kImportLimit = 524'288;
inline constexpr std::string_view kStayInside = "The file path must stay inside the project folder";
inline constexpr std::string_view kFolderGone = "The project folder is no longer available";

struct ProjectFile {
    std::optional<std::string> content;
    bool exists = false;
    json::Json to_json() const;
};

struct ImportedPolicyFile {
    std::string file_name;
    std::string content;
    json::Json to_json() const;
};

// Whether the last component's extension is md, markdown, txt, htm or html (any case).
bool has_document_extension(const fs::path& path);

// The absolute path of a linked document below `root` (not canonicalised), or a refusal.
Result<fs::path> resolve(const fs::path& root, std::string_view relative);

// The path's nearest existing ancestor (a final link not followed) must lie inside `root`.
Result<void> ensure_inside(const fs::path& root, const fs::path& path);
// As ensure_inside, and the path itself may not be an existing symbolic link.
Result<void> ensure_writable(const fs::path& root, const fs::path& path);

Result<ProjectFile> read(const fs::path& root, std::string_view relative);
// Replaces the document whole (temporary file and rename), making missing folders.
Result<void> write(const fs::path& root, std::string_view relative, std::string_view content);

// The linked document path of a picked file below `root`.
Result<std::string> relative_to(const fs::path& root, const fs::path& file);

// A policy document chosen anywhere on the disk, at most 512 KiB of UTF-8 text.
Result<ImportedPolicyFile> import_policy(const fs::path& file);

}  // namespace talvoy::project::project_files
