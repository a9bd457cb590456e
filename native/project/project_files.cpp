/*
 * Reads and writes text documents below a project folder and imports a policy document from any
 * path. For read, write and resolve, a relative path first goes through one shared gate, which
 * cleans it, checks its extension, canonicalises the root and looks at where the path really
 * leads. The disk access itself then goes through the paths helpers, which report a path that
 * leaves the folder on their own account. Refusals come back as Result failures with a readable
 * message, and no state is kept between calls.
 */
#include "project/project_files.h"

#include <algorithm>

#include "base/utf8.h"
#include "project/paths.h"

namespace talvoy::project::project_files {
namespace {

struct Resolved {
    fs::path root;      // canonical
    fs::path relative;  // below it, without ".."
};

// The order of the checks decides which message the caller sees: empty path, path leaving the
// folder, extension, then the folder itself.
Result<Resolved> resolve_parts(const fs::path& root, std::string_view relative) {
    // "  /docs/privacy.md " becomes docs/privacy.md, so a leading slash means the project folder
    // and not the disk root. " / " ends up empty and is refused.
    std::string_view rest = base::trim_white_space(relative);
    while (rest.starts_with('/')) rest.remove_prefix(1);
    if (rest.empty()) return fail("No file is linked to this page");
    const auto inside = paths::relative_inside(rest);
    if (!inside) return fail(std::string(kStayInside));
    if (!has_document_extension(*inside)) return fail("Only .md, .txt and .html files can be linked");
    const auto canonical = paths::canonical(root);
    std::error_code ec;
    if (!canonical || !fs::is_directory(*canonical, ec)) return fail(std::string(kFolderGone));
    // The text check cannot see links: shared/notes.md looks harmless even when shared links to a
    // folder elsewhere.
    TALVOY_CHECK(ensure_inside(*canonical, *canonical / *inside));
    return Resolved{*canonical, *inside};
}

}  // namespace

json::Json ProjectFile::to_json() const {
    json::Json out = json::Json::object();
    out["content"] = json::or_null(content);
    out["exists"] = exists;
    return out;
}

json::Json ImportedPolicyFile::to_json() const {
    json::Json out = json::Json::object();
    out["fileName"] = file_name;
    out["content"] = content;
    return out;
}

bool has_document_extension(const fs::path& path) {
    const auto extension = paths::lower_extension(path);
    if (!extension) return false;
    static constexpr std::string_view kDocuments[] = {"md", "markdown", "txt", "htm", "html"};
    return std::find(std::begin(kDocuments), std::end(kDocuments), *extension) != std::end(kDocuments);
}

Result<fs::path> resolve(const fs::path& root, std::string_view relative) {
    TALVOY_TRY(const auto resolved, resolve_parts(root, relative));
    return resolved.root / resolved.relative;
}

// Climbs from the path to the first part that exists and judges that, so a file not yet created
// can be checked. The root must already be canonical, because it is compared with a canonical
// path.
Result<void> ensure_inside(const fs::path& root, const fs::path& path) {
    fs::path existing = path;
    while (true) {
        std::error_code ec;
        // Links are not followed at this step, so a dangling link counts as present and is judged
        // itself instead of being skipped for its parent.
        const auto status = fs::symlink_status(existing, ec);
        if (!ec && status.type() != fs::file_type::not_found) break;
        const fs::path parent = existing.parent_path();
        // The top of a file system is its own parent, and a relative path runs out to empty;
        // without this the loop would not end.
        if (parent == existing || parent.empty()) return fail(std::string(kStayInside));
        existing = parent;
    }
    const auto canonical = paths::canonical(existing);
    if (!canonical || !paths::is_inside(root, *canonical)) return fail(std::string(kStayInside));
    return {};
}

Result<void> ensure_writable(const fs::path& root, const fs::path& path) {
    std::error_code ec;
    // A link to a document inside the project passes ensure_inside, so it is refused here. Only
    // the last component is tested; a linked folder that leads inside stays usable.
    if (fs::is_symlink(fs::symlink_status(path, ec))) return fail(std::string(kStayInside));
    return ensure_inside(root, path);
}

Result<ProjectFile> read(const fs::path& root, std::string_view relative) {
    TALVOY_TRY(const auto resolved, resolve_parts(root, relative));
    auto opened = paths::open_inside(resolved.root, resolved.root / resolved.relative);
    if (!opened.file) {
        if (opened.error == paths::OpenError::Outside) return fail(std::string(kStayInside));
        // Apart from leaving the folder, a failed open counts as a missing document, not as an
        // error.
        return ProjectFile{std::nullopt, false};
    }
    if (opened.file->size() > kDocumentLimit) return fail("The linked file is larger than 2 MB");
    auto bytes = opened.file->read(kDocumentLimit);
    if (!bytes || !base::is_utf8(*bytes)) return fail("The linked file is not UTF-8 text");
    return ProjectFile{std::move(*bytes), true};
}

Result<void> write(const fs::path& root, std::string_view relative, std::string_view content) {
    TALVOY_TRY(const auto resolved, resolve_parts(root, relative));
    const auto canonical = paths::canonical(root);
    if (!canonical) return fail(std::string(kFolderGone));
    // The gate has already checked containment; this adds the refusal of a final link.
    TALVOY_CHECK(ensure_writable(*canonical, *canonical / resolved.relative));
    const auto refused = paths::replace_file(*canonical, resolved.relative, content);
    // An empty result means success here, the reverse of a Result.
    if (!refused) return {};
    switch (refused->stage) {
        case paths::WriteError::Stage::Folder: return fail("Could not create the folder for the linked file");
        case paths::WriteError::Stage::Outside: return fail(std::string(kStayInside));
        case paths::WriteError::Stage::Write: break;
    }
    return fail("Could not write the linked file");
}

Result<std::string> relative_to(const fs::path& root, const fs::path& file) {
    const auto canonical_root = paths::canonical(root);
    if (!canonical_root) return fail(std::string(kFolderGone));
    const auto canonical_file = paths::canonical(file);
    if (!canonical_file) return fail("The selected file is no longer available");
    if (!paths::is_inside(*canonical_root, *canonical_file)) return fail("Choose a file inside the project folder");
    // Both paths are canonical, so comparing their text is enough, and the extension checked next
    // is that of a link's target.
    const fs::path rest = canonical_file->lexically_relative(*canonical_root);
    if (!has_document_extension(rest)) return fail("Only .md, .txt and .html files can be linked");
    std::string text = paths::text(rest);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

Result<ImportedPolicyFile> import_policy(const fs::path& file) {
    auto opened = paths::open_any(file);
    if (!opened) return fail("Could not read the selected file");
    if (opened->size() > kImportLimit) return fail("The selected file is larger than 512 KB");
    auto bytes = opened->read(kImportLimit);
    if (!bytes || !base::is_utf8(*bytes)) return fail("The selected file is not readable UTF-8 text");
    const fs::path name = file.filename();
    return ImportedPolicyFile{name.empty() ? std::string("document") : paths::text(name), std::move(*bytes)};
}

}  // namespace talvoy::project::project_files
