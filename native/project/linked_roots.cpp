#include "project/linked_roots.h"

#include "base/files.h"
#include "base/json.h"
#include "base/record.h"

namespace talvoy::project::linked_roots {

LinkedRoots LinkedRoots::load(const std::filesystem::path& file) {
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

LinkedRoots::LinkedRoots(std::filesystem::path file, std::set<std::string> roots)
    : file_(std::move(file)), roots_(std::move(roots)) {}

LinkedRoots::LinkedRoots(LinkedRoots&& other) noexcept
    : file_(std::move(other.file_)), roots_(std::move(other.roots_)) {}

std::set<std::string> LinkedRoots::roots() const {
    std::lock_guard lock(mutex_);
    return roots_;
}

}  // namespace talvoy::project::linked_roots
