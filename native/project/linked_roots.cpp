/*
 * Keeps a set of folder paths behind a lock that an exception can break, and mirrors it to a JSON
 * file. `load` fills the set from the file, `approve` adds a canonical path and rewrites the file,
 * and `require` checks a path against the set in memory without reading the file again. Once the
 * lock is broken, `approve` and `require` fail with the same message while `roots` answers an
 * empty set.
 */
#include "project/linked_roots.h"

#include "base/files.h"
#include "base/json.h"
#include "base/record.h"
#include "base/utf8.h"
#include "project/paths.h"

namespace talvoy::project::linked_roots {
namespace fs = std::filesystem;

LinkedRoots LinkedRoots::load(const fs::path& file) {
    std::set<std::string> roots;
    auto text = base::read_file(file);
    if (text) {
        auto parsed = json::parse(*text);
        if (parsed) {
            auto paths = json::read_value<std::vector<std::string>>(*parsed);
            if (paths) roots.insert(paths->begin(), paths->end());
        }
    }
    return LinkedRoots(file, std::move(roots));
}

LinkedRoots::LinkedRoots(fs::path file, std::set<std::string> roots)
    : file_(std::move(file)), roots_(std::move(roots)) {}

// The lock is not moved: the set is copied out under the other object's lock and placed behind a
// new one.
LinkedRoots::LinkedRoots(LinkedRoots&& other) noexcept : file_(std::move(other.file_)), roots_(other.roots()) {}

std::set<std::string> LinkedRoots::roots() const {
    auto copy = roots_.with(std::string(kListUnavailable),
                            [](std::set<std::string>& roots) -> Result<std::set<std::string>> { return roots; });
    return copy ? *copy : std::set<std::string>();
}

Result<void> LinkedRoots::approve(const fs::path& folder) {
    const auto canonical = paths::canonical(folder);
    if (!canonical) return fail("Could not access the selected folder");
    return roots_.with(std::string(kListUnavailable), [&](std::set<std::string>& roots) -> Result<void> {
        if (!roots.insert(canonical->native()).second) return {};
        json::Json list = json::Json::array();
        for (const auto& root : roots) {
            // Checked while the list is still being built, so a name that is not UTF-8 fails
            // before the saved file is touched.
            if (!base::is_utf8(root)) return fail("Could not save the folder list");
            list.push_back(root);
        }
        if (!base::atomic_write(file_, json::compact(list), /*owner_only=*/true)) return fail("Could not save the folder list");
        return {};
    });
}

Result<fs::path> LinkedRoots::require(std::string_view path) const {
    // Resolved before the comparison, so a link inside a linked folder is judged by where it
    // leads.
    const auto canonical = paths::canonical(fs::path(std::string(path)));
    if (!canonical) return fail(std::string(kChooseAgain));
    return roots_.with(std::string(kListUnavailable), [&](std::set<std::string>& roots) -> Result<fs::path> {
        for (const auto& root : roots) {
            const fs::path folder(root);  // the file may hold anything: only absolute folders count
            // An empty entry has no components, so `is_inside` would accept every path for it; the
            // absolute check rules that out.
            if (folder.is_absolute() && paths::is_inside(folder, *canonical)) return *canonical;
        }
        return fail(std::string(kChooseAgain));
    });
}

void LinkedRoots::with_lock(const std::function<void(std::set<std::string>&)>& use) {
    (void)roots_.with(std::string(kListUnavailable), [&](std::set<std::string>& roots) -> Result<void> {
        use(roots);
        return {};
    });
}

}  // namespace talvoy::project::linked_roots
