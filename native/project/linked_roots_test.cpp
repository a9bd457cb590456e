#include "project/linked_roots.h"

#include <fstream>

#include <gtest/gtest.h>

#include "base/testing.h"

namespace talvoy::project::linked_roots {
namespace {
namespace fs = std::filesystem;

TEST(LinkedRoots, LoadsAnArrayOfPathsAndFallsBackToEmpty) {
    const base::testing::TempFolder folder;
    const fs::path path = folder / "linked-folders.json";
    const std::pair<const char*, std::set<std::string>> cases[] = {
        {R"(["/a/b","/c","/a/b"])", {"/a/b", "/c"}},
        {R"(["/a", 3])", {}},
        {R"({"roots":["/a"]})", {}},
        {R"(["/a")", {}},
    };
    for (const auto& [text, expected] : cases) {
        std::ofstream(path, std::ios::binary) << text;
        EXPECT_EQ(LinkedRoots::load(path).roots(), expected) << text;
        std::ifstream in(path);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);  // untouched
    }
    fs::remove(path);
    EXPECT_TRUE(LinkedRoots::load(path).roots().empty());
}

}  // namespace
}  // namespace talvoy::project::linked_roots
