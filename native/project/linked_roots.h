// The project folders the user linked on this computer, kept in "linked-folders.json". Every
// command that works on a local project passes its folder through `require` first.
#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "base/poisonable.h"
#include "base/result.h"

namespace talvoy::project::linked_roots {

inline constexpr std::string_view kListUnavailable = "Folder list is unavailable";
inline constexpr std::string_view kChooseAgain = "Choose the app folder again on this computer";

class LinkedRoots {
public:
    // Reads the folder list leniently: a missing or unreadable file, or content that is not a
    // JSON array of strings, gives an empty set. The file is never touched here.
    static LinkedRoots load(const std::filesystem::path& file);

    LinkedRoots(std::filesystem::path file, std::set<std::string> roots);
    LinkedRoots(LinkedRoots&& other) noexcept;
    LinkedRoots(const LinkedRoots&) = delete;
    LinkedRoots& operator=(const LinkedRoots&) = delete;

    const std::filesystem::path& file() const { return file_; }
    // The linked folders; empty when the list is unavailable.
    std::set<std::string> roots() const;

    // Links a folder by its canonical form and saves the list (only when it grew), through a
    // temporary file and a rename. A failed save keeps the folder linked in memory.
    Result<void> approve(const std::filesystem::path& folder);

    // The canonical form of `path` when it exists and lies inside (or is) a linked folder.
    Result<std::filesystem::path> require(std::string_view path) const;

    // Runs `use` under the list's lock; an exception breaks the lock for good (tests use it to
    // break the lock the way a failing operation would).
    void with_lock(const std::function<void(std::set<std::string>&)>& use);

private:
    std::filesystem::path file_;
    mutable base::Poisonable<std::set<std::string>> roots_;
};

}  // namespace talvoy::project::linked_roots
