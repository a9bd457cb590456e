// Writes without end until it is killed, so a test can stop it at any moment:
//   project_write_probe document <project folder> <relative path> <size>
//     rewrites the linked document with <size> bytes of "a", then of "b", and so on;
//   project_write_probe link <data folder> <base folder>
//     makes the folders <base folder>/0, 1, 2, ... and links each into
//     <data folder>/linked-folders.json, so every save holds one folder more.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "project/linked_roots.h"
#include "project/project_files.h"

using namespace talvoy::project;

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "document" && argc == 5) {
        const std::size_t size = std::strtoull(argv[4], nullptr, 10);
        for (char fill = 'a';; fill = fill == 'a' ? 'b' : 'a') {
            if (!project_files::write(argv[2], argv[3], std::string(size, fill))) return 1;
        }
    }
    if (mode == "link" && argc == 4) {
        auto roots = linked_roots::LinkedRoots::load(std::filesystem::path(argv[2]) / "linked-folders.json");
        for (unsigned long i = 0;; ++i) {
            const std::filesystem::path folder = std::filesystem::path(argv[3]) / std::to_string(i);
            std::filesystem::create_directories(folder);
            if (!roots.approve(folder)) return 1;
        }
    }
    std::fputs("usage: project_write_probe document <root> <path> <size> | link <data folder> <base folder>\n", stderr);
    return 2;
}
