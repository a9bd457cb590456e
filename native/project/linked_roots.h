// The project folders the user linked on this computer, kept in "linked-folders.json".
#pragma once

#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace talvoy::project::linked_roots {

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
    std::set<std::string> roots() const;

private:
    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::set<std::string> roots_;
};

}  // namespace talvoy::project::linked_roots
