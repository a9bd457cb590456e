// The one bounded walk over a linked project folder: breadth first, at most 40,000 entries and
// six folder levels, never into dependency, build or hidden folders, never through a symbolic
// link. Visitors collect what they look for.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace talvoy::project::project_walk {

namespace fs = std::filesystem;

inline constexpr std::size_t kEntryLimit = 40'000;
inline constexpr int kDeepestLevel = 6;

// Folder names never entered besides every name that begins with ".".
inline constexpr std::string_view kSkippedFolders[] = {"node_modules", "Pods", "Carthage", "DerivedData",
                                                       "Generated", "build", "dist", "out",
                                                       "coverage", "fastlane", "target", "vendor"};

struct Entry {
    fs::path path;       // the listed folder joined with the entry's name
    std::string name;    // the name as text, ill-formed bytes replaced
    std::string raw;     // the name's bytes
    int depth = 0;       // depth of the folder that holds the entry (root: 0)
    bool folder = false; // a real folder (a link to one is not)
};

struct Visitor {
    std::function<void(const Entry&)> file;
    // Consulted for every folder before the folder rules; true claims it (it is not entered).
    std::function<bool(const Entry&)> folder;
    // Set by the visitor to end the walk after the current entry.
    bool stop = false;
};

struct Rules {
    std::vector<std::string_view> skipped{std::begin(kSkippedFolders), std::end(kSkippedFolders)};
};

void walk(const fs::path& root, Visitor& visitor, const Rules& rules = {});

// `path` relative to `root` (whole components; the whole path when it is not below), as text
// with "/" separators and no leading "/".
std::string relative(const fs::path& root, const fs::path& path);

}  // namespace talvoy::project::project_walk
