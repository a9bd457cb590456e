/*
 * Works through a queue of pending folders and hands the entries it lists to the visitor's
 * callbacks, which may claim a folder or set `stop`. The walk reports no errors: a folder that
 * cannot be opened and an entry whose type cannot be told are passed over, and reaching the entry
 * limit simply ends it. `relative` turns the paths handed out into text for the callers.
 */
#include "project/project_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <deque>

#include "base/utf8.h"
#include "project/paths.h"

namespace talvoy::project::project_walk {
namespace {

bool skipped(const Rules& rules, std::string_view name) {
    return name.starts_with('.') || std::find(rules.skipped.begin(), rules.skipped.end(), name) != rules.skipped.end();
}

// The entry's own type (a link is not followed); nothing when it cannot be told.
std::optional<bool> is_folder(DIR* dir, const dirent& entry) {
    switch (entry.d_type) {
        case DT_DIR: return true;
        case DT_UNKNOWN: break;
        default: return false;
    }
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return S_ISDIR(info.st_mode);
}

}  // namespace

void walk(const fs::path& root, Visitor& visitor, const Rules& rules) {
    std::deque<std::pair<fs::path, int>> queue{{root, 0}};
    std::size_t count = 0;
    while (!queue.empty()) {
        auto [folder, depth] = std::move(queue.front());
        queue.pop_front();
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) continue;
        while (const dirent* listed = ::readdir(dir)) {
            const std::string_view raw = listed->d_name;
            if (raw == "." || raw == "..") continue;
            // Counts over the whole walk, not per folder: entry 40,000 is still handled and the
            // next one ends it.
            if (++count > kEntryLimit) {
                ::closedir(dir);
                return;
            }
            const auto folder_entry = is_folder(dir, *listed);
            if (!folder_entry) continue;
            Entry entry{folder / std::string(raw), base::utf8_lossy(raw), std::string(raw), depth, *folder_entry};
            if (!entry.folder) {
                if (visitor.file) visitor.file(entry);
            } else if (!(visitor.folder && visitor.folder(entry)) && !skipped(rules, raw) && depth + 1 <= kDeepestLevel) {
                queue.emplace_back(std::move(entry.path), depth + 1);
            }
            if (visitor.stop) break;
        }
        ::closedir(dir);
        if (visitor.stop) return;
    }
}

std::string relative(const fs::path& root, const fs::path& path) {
    fs::path rest = path;
    if (paths::is_inside(root, path)) {
        rest.clear();
        auto p = path.begin();
        // A root written with a trailing slash ends in an empty component. Counting it would drop
        // the first component below the root.
        for (auto r = root.begin(); r != root.end(); ++r)
            if (!r->empty()) ++p;
        for (; p != path.end(); ++p) rest /= *p;
    }
    std::string text = paths::text(rest);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

}  // namespace talvoy::project::project_walk
