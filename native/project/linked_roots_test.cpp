/*
 * Exercises the linked folder list against real files in temporary folders: lenient loading,
 * saving on approval, path checks, failed saves and a broken lock. The fixture creates the data
 * folder before loading, and each test then compares what the object answers with what the list
 * file holds. Links, names that are not UTF-8 and hand-written list files supply the edge cases.
 */
#include "project/linked_roots.h"

#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "base/testing.h"
#include "project/test_support.h"

namespace talvoy::project::linked_roots {
namespace {
namespace fs = std::filesystem;
using testing::TempTree;

TEST(LinkedRoots, LoadsAnArrayOfPathsAndFallsBackToEmpty) {
    const base::testing::TempFolder folder;
    const fs::path path = folder / "linked-folders.json";
    // Duplicates collapse in the set, and one element of the wrong type empties the whole result:
    // `["/a", 3]` gives nothing, not "/a".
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
    // With the file gone, loading must still succeed and give the empty set.
    fs::remove(path);
    EXPECT_TRUE(LinkedRoots::load(path).roots().empty());
}

class LinkedRootsTest : public TempTree {
protected:
    fs::path list() const { return base_ / "data" / "linked-folders.json"; }
    LinkedRoots roots() {
        // The list's folder has to exist before `approve` writes the temporary file and renames it
        // there.
        fs::create_directories(list().parent_path());
        return LinkedRoots::load(list());
    }
};

TEST_F(LinkedRootsTest, ApprovingSavesTheCanonicalFolderAndRequireComparesWholeComponents) {
    put("app/lib/main.dart");
    put("app-old/x.txt");
    put("outside/secret.txt");
    // This link sits inside the approved folder but leads out of it, so a path through it must be
    // refused although its text starts with the right prefix.
    link("app/out", base_ / "outside");
    link("via-link", base_ / "app");
    auto linked = roots();
    // Approved through a link, yet the saved entry must be the real folder; the expected strings
    // therefore rely on `base_` itself being canonical.
    ASSERT_TRUE(linked.approve(base_ / "via-link").ok());
    const std::string app = (base_ / "app").native();
    EXPECT_EQ(slurp(list()), "[\"" + app + "\"]");
    EXPECT_EQ(fs::status(list()).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    // "app-old" shares the characters of "app" but is a different component, and a missing file
    // has no canonical form, so both get the same refusal as a path outside.
    const std::pair<fs::path, std::string> cases[] = {
        {base_ / "app", app},
        {base_ / "app/lib/main.dart", app + "/lib/main.dart"},
        {base_ / "via-link/lib/../lib/main.dart", app + "/lib/main.dart"},
        {base_ / "app-old/x.txt", std::string(kChooseAgain)},
        {base_ / "app/out/secret.txt", std::string(kChooseAgain)},
        {base_ / "app/missing.txt", std::string(kChooseAgain)},
        {"", std::string(kChooseAgain)},
    };
    for (const auto& [path, expected] : cases) {
        const auto required = linked.require(path.native());
        EXPECT_EQ(required ? required->native() : required.error(), expected) << path;
    }
    EXPECT_EQ(linked.approve(base_ / "nowhere").error(), "Could not access the selected folder");
}

TEST_F(LinkedRootsTest, ApprovingAgainLeavesTheFileAloneAndGarbageIsReplaced) {
    put("app/a.txt");
    // An object is valid JSON but not an array of strings, so it loads as empty and the first
    // approval overwrites it.
    put("data/linked-folders.json", "{}");
    auto linked = roots();
    ASSERT_TRUE(linked.approve(base_ / "app").ok());
    EXPECT_EQ(slurp(list()), "[\"" + (base_ / "app").native() + "\"]");
    const auto before = fs::last_write_time(list());
    // Moving the time back an hour makes a rewrite visible even where file times are coarse.
    fs::last_write_time(list(), before - std::chrono::hours(1));
    // "app/." has the same canonical form as "app", so the set does not grow and no save follows.
    ASSERT_TRUE(linked.approve(base_ / "app/.").ok());
    EXPECT_EQ(fs::last_write_time(list()), before - std::chrono::hours(1));
    // only the list file and no temporary file beside it
    EXPECT_EQ(std::distance(fs::directory_iterator(list().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(LinkedRootsTest, AFailedSaveKeepsTheFolderLinkedAndTheOldFileWhole) {
    put("app/a.txt");
    put("bad\xff/a.txt");  // a name that is not UTF-8 cannot be saved
    auto linked = roots();
    ASSERT_TRUE(linked.approve(base_ / "app").ok());
    const std::string saved = slurp(list());
    EXPECT_EQ(linked.approve(base_ / "bad\xff").error(), "Could not save the folder list");
    EXPECT_EQ(slurp(list()), saved);
    // The folder was inserted before the save failed, so this object accepts it, while a fresh
    // load below sees just the one saved folder.
    EXPECT_TRUE(linked.require((base_ / "bad\xff/a.txt").native()).ok());
    EXPECT_EQ(LinkedRoots::load(list()).roots().size(), 1u);
}

TEST_F(LinkedRootsTest, ABrokenLockAnswersItsMessage) {
    put("app/a.txt");
    auto linked = roots();
    ASSERT_TRUE(linked.approve(base_ / "app").ok());
    // The exception must pass through `with_lock` to the caller and also leave the lock broken for
    // the calls that follow.
    EXPECT_THROW(linked.with_lock([](std::set<std::string>&) { throw std::runtime_error("half done"); }),
                 std::runtime_error);
    EXPECT_EQ(linked.require((base_ / "app").native()).error(), kListUnavailable);
    EXPECT_EQ(linked.approve(base_ / "app").error(), kListUnavailable);
}

TEST_F(LinkedRootsTest, OnlyAbsoluteFoldersOfTheFileCount) {
    put("app/a.txt");
    put("data/linked-folders.json", R"(["", "app"])");
    const auto linked = LinkedRoots::load(list());
    // Loading keeps both entries as they are; it is `require` that disregards them because neither
    // is absolute.
    ASSERT_EQ(linked.roots().size(), 2u);
    EXPECT_EQ(linked.require((base_ / "app/a.txt").native()).error(), kChooseAgain);
}

}  // namespace
}  // namespace talvoy::project::linked_roots
