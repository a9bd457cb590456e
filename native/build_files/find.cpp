/*
 * Searches a folder tree for recent build files and returns them inspected, newest first. Walk
 * goes breadth-first: list reads one folder, and look_at either queues a subfolder or keeps a file
 * as a candidate. Sorting and inspection start only after the walk ends, so inspect runs on at
 * most kMaxBuilds files.
 */
#include "build_files/find.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <string_view>
#include <utility>

#include "build_files/inspect.h"

namespace talvoy::build_files {
namespace {

namespace fs = std::filesystem;
using Nanos = std::chrono::nanoseconds;

constexpr std::array<std::string_view, 12> kSkippedFolders = {
    "tmp",      "Pods",     "kotlin",    "vendor",      "target",       "Library",
    "Carthage", "coverage", "generated", "DerivedData", "node_modules", "intermediates"};

// Applies to subfolders only; the root is queued directly and is searched whatever its name. The
// match is exact and case-sensitive.
bool enters(std::string_view name) {
    if (name.starts_with('.')) return false;
    return std::find(kSkippedFolders.begin(), kSkippedFolders.end(), name) == kSkippedFolders.end();
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

struct Candidate {
    Nanos modified;
    fs::path path;
};

struct Walk {
    // Held by reference, so the caller's optional must outlive the walk.
    const std::optional<std::string>& kind;
    int depth_limit;
    Nanos now;
    std::deque<std::pair<fs::path, int>> queue;
    std::vector<Candidate> candidates;
    std::size_t examined = 0;

    // The budget covers the whole walk, not one folder, and counts skipped files and folders too.
    bool full() const { return examined >= kMaxEntries; }

    void list(const fs::path& folder, int depth) {
        std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
        // A folder that cannot be opened is passed over and the walk goes on.
        if (!dir) return;
        while (!full()) {
            errno = 0;
            const dirent* entry = readdir(dir.get());
            if (entry == nullptr) return;  // the end, or an error that ends the listing
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            ++examined;
            look_at(dirfd(dir.get()), folder / std::string(name), name, depth);
        }
    }

    void look_at(int dir_fd, const fs::path& path, std::string_view name, int depth) {
        struct stat info {};
        if (fstatat(dir_fd, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
        // Links are not followed, so a link back to a parent folder cannot make the walk loop.
        if (S_ISLNK(info.st_mode)) return;
        if (S_ISDIR(info.st_mode)) {
            // The root has depth 0, so a limit of 1 lists the root and its direct subfolders and
            // nothing deeper.
            if (depth < depth_limit && enters(name)) queue.emplace_back(path, depth + 1);
            return;
        }
        const auto found = build_kind(path);
        if (!found || (kind && *kind != *found)) return;
        const Nanos modified = std::chrono::seconds(info.st_mtim.tv_sec) + Nanos(info.st_mtim.tv_nsec);
        // A modification time in the future counts as age zero, so the file is kept.
        const Nanos age = std::max(Nanos(0), now - modified);
        if (age > kMaxAge) return;
        candidates.push_back({modified, path});
    }
};

}  // namespace

std::vector<LocalBuild> find(const fs::path& root, const std::optional<std::string>& kind, int depth_limit,
                             std::chrono::system_clock::time_point now) {
    Walk walk{kind, depth_limit, std::chrono::duration_cast<Nanos>(now.time_since_epoch()), {}, {}, 0};
    walk.queue.emplace_back(root, 0);
    while (!walk.queue.empty() && !walk.full()) {
        // Taking from the front while look_at adds at the back visits shallow folders first; when
        // the budget runs out, the deeper ones are what is missed.
        auto [folder, depth] = std::move(walk.queue.front());
        walk.queue.pop_front();
        walk.list(folder, depth);
    }
    // Stable, so files with equal times stay in the order the walk met them.
    std::stable_sort(walk.candidates.begin(), walk.candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.modified > b.modified; });

    std::vector<LocalBuild> builds;
    // The limit counts candidates, so one that inspect fails on is not replaced by an older file
    // and the result can be shorter.
    for (std::size_t i = 0; i < walk.candidates.size() && i < kMaxBuilds; ++i) {
        auto build = inspect(walk.candidates[i].path);
        if (build) builds.push_back(std::move(*build));
    }
    return builds;
}

}  // namespace talvoy::build_files
