/*
 * Checks the export code against real files in a temporary folder, from numbering names to whole
 * exports. The fixture gives each of its tests an empty folder, and the tests then lay out files
 * and links, call the function and read the results back from disk. Header parsing, name numbering
 * and path text need no folder and run as plain tests. The expected error texts are compared word
 * for word, so changing a message in the code means changing it here.
 */
#include "system/export_files.h"

#include <fstream>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/encoding.h"

namespace talvoy::system {
namespace {

namespace fs = std::filesystem;
using ::testing::UnorderedElementsAre;

// The folder name holds a fresh UUID, so test runs going on at the same time do not see each
// other's files.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("talvoy-export-" + base::uuid_v4());
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The default text "old" lets a test tell a file that was there before from one written by the
    // code under test.
    static void touch(const fs::path& path, const std::string& text = "old") {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string b64(const std::string& text) { return base::base64_encode(text); }

    fs::path root_;
};

TEST(NumberedName, PutsTheNumberBeforeTheLastExtension) {
    EXPECT_EQ(numbered_name("archive.tar.gz", 2), "archive.tar (2).gz");
    EXPECT_EQ(numbered_name("notes", 2), "notes (2)");
    EXPECT_EQ(numbered_name(".png", 2), ".png (2)");
    EXPECT_EQ(numbered_name("Screenshot.png", 3), "Screenshot (3).png");
    // The dot is at index 1, so it counts as the start of an extension, and the lone "." is put
    // back after the number.
    EXPECT_EQ(numbered_name("a.", 2), "a (2).");
}

TEST_F(ExportTest, FreePathCountsUpPastTakenNames) {
    // free_path creates nothing, so the test has to touch each answer before the next number comes
    // up.
    EXPECT_EQ(*free_path(root_ / "Screenshot.png"), root_ / "Screenshot.png");
    touch(root_ / "Screenshot.png");
    EXPECT_EQ(*free_path(root_ / "Screenshot.png"), root_ / "Screenshot (2).png");
    touch(root_ / "Screenshot (2).png");
    EXPECT_EQ(*free_path(root_ / "Screenshot.png"), root_ / "Screenshot (3).png");
    // A dangling link is taken too: writing through it would land elsewhere.
    fs::create_symlink(root_ / "nowhere", root_ / "link.txt");
    EXPECT_EQ(*free_path(root_ / "link.txt"), root_ / "link (2).txt");
}

TEST_F(ExportTest, WritesNeverReplaceAFileOrFollowALink) {
    touch(root_ / "Screenshot.png");
    EXPECT_EQ(*write_new_file(root_, "Screenshot.png", "new"), root_ / "Screenshot (2).png");
    // The file written by the call before now holds number 2, so this one moves on to 3. The
    // different contents show which call wrote which file.
    EXPECT_EQ(*write_new_file(root_, "Screenshot.png", "newer"), root_ / "Screenshot (3).png");
    EXPECT_EQ(read(root_ / "Screenshot.png"), "old");
    EXPECT_EQ(read(root_ / "Screenshot (2).png"), "new");
    EXPECT_EQ(read(root_ / "Screenshot (3).png"), "newer");

    touch(root_ / "target", "keep");
    fs::create_symlink(root_ / "target", root_ / "link.txt");
    // The link exists as a directory entry, so exclusive creation refuses it and the next number
    // is used; "keep" shows that nothing was written through it.
    EXPECT_EQ(*write_new_file(root_, "link.txt", "x"), root_ / "link (2).txt");
    EXPECT_EQ(read(root_ / "target"), "keep");
}

TEST_F(ExportTest, WriteFailsWithTheSystemTextWhenEveryNameIsTaken) {
    touch(root_ / "a.txt");
    // With "a.txt" itself this fills all 999 names the search tries. The bound has to follow
    // kLastNumber in the code under test: if that grew, the write would succeed.
    for (int n = 2; n <= 999; ++n) touch(root_ / numbered_name("a.txt", n));
    auto written = write_new_file(root_, "a.txt", "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "Could not write a.txt: File exists");
    EXPECT_FALSE(free_path(root_ / "a.txt"));

    // Only a taken name leads to another try. A missing folder ends the search at the first open,
    // and the folder is not created.
    auto missing = write_new_file(root_ / "gone", "b.txt", "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Could not write b.txt: No such file or directory");
}

TEST_F(ExportTest, ConcurrentWritesOfOneNameGiveSeparateFiles) {
    constexpr int kWriters = 8;
    std::vector<std::thread> writers;
    // Sized before the threads start, so each thread assigns its own element without a lock and
    // the vector does not reallocate.
    std::vector<fs::path> written(kWriters);
    for (int i = 0; i < kWriters; ++i)
        writers.emplace_back([&, i] { written[i] = *write_new_file(root_, "same.png", std::to_string(i)); });
    for (auto& t : writers) t.join();
    std::set<fs::path> distinct(written.begin(), written.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kWriters));
    // Distinct paths alone would not show that the bytes went to the right place, so each file
    // must hold the index of the thread that was given its path.
    for (int i = 0; i < kWriters; ++i) EXPECT_EQ(read(written[i]), std::to_string(i));
}

TEST(ExportRequest, HeaderFailures) {
    struct Case {
        std::optional<std::string> name;
        std::string error;
    };
    // The cases follow the order of the checks: header characters first, then base64 and UTF-8,
    // then the rules for names. Each input passes the stages before the one it is meant to fail.
    const std::vector<Case> cases = {
        {std::nullopt, "Export is missing its file name"},
        {std::string("bmFtZQ==\xC3\xA9"), "Export is missing its file name"},  // not visible ASCII
        {std::string("not base64!"), "Export file name is not readable"},
        {std::string("bmFtZQ"), "Export file name is not readable"},  // padding missing
        {base::base64_encode("\xFF\xFE"), "Export file name is not readable"},
        {base::base64_encode(""), "Export file name is not allowed"},
        {base::base64_encode(".."), "Export file name is not allowed"},
        {base::base64_encode("."), "Export file name is not allowed"},
        {base::base64_encode("a/b.png"), "Export file name is not allowed"},
        {base::base64_encode("a\\b.png"), "Export file name is not allowed"},
        {base::base64_encode(std::string("a\0b", 3)), "Export file name is not allowed"},
        {base::base64_encode(".bashrc"), "Export file name is not allowed"},
        {base::base64_encode(".hidden.png"), "Export file name is not allowed"},
        {base::base64_encode("a\nb.png"), "Export file name is not allowed"},
        {base::base64_encode("a\x1b[31m.png"), "Export file name is not allowed"},
        {base::base64_encode("a\x7F.png"), "Export file name is not allowed"},
        {base::base64_encode("a\xC2\x85.png"), "Export file name is not allowed"},  // U+0085, a C1 control
    };
    for (const auto& c : cases) {
        auto request = read_export_request(c.name, std::nullopt);
        ASSERT_FALSE(request) << c.error;
        EXPECT_EQ(request.error(), c.error);
    }
}

TEST(ExportRequest, ReadsUnicodeNamesUntrimmedAndIgnoresAnUnreadableFolder) {
    auto request = read_export_request(base::base64_encode(" Übersicht 📱.png"), base::base64_encode("/tmp/x"));
    ASSERT_TRUE(request);
    // The leading space is kept. "Ü" is C3 9C in UTF-8: its second byte lies in the C1 range, but
    // only a lead byte of C2 makes that a control.
    EXPECT_EQ(request->name, " Übersicht 📱.png");
    EXPECT_EQ(request->folder, fs::path("/tmp/x"));

    // Three ways to have no usable folder: no header, text that is not base64, and valid base64
    // whose bytes are not UTF-8. None of them fails the request.
    for (const std::optional<std::string>& folder : {std::optional<std::string>(), std::optional<std::string>("%%%"),
                                                    std::optional<std::string>(base::base64_encode("\xC0\x80"))}) {
        auto without = read_export_request(base::base64_encode("a.png"), folder);
        ASSERT_TRUE(without);
        EXPECT_FALSE(without->folder);
    }
}

TEST_F(ExportTest, WritesOnlyIntoFoldersChosenDuringThisRun) {
    ExportFolders folders;
    const ExportRequest to_remembered{"a.png", std::nullopt};
    EXPECT_EQ(write_export_file(folders, to_remembered, "x").error(), "No export folder has been chosen");

    const fs::path chosen = root_ / "chosen";
    const fs::path other = root_ / "other";
    fs::create_directories(chosen);
    fs::create_directories(other);
    // The folder exists on disk, but that is not enough: it has not been remembered yet.
    EXPECT_EQ(write_export_file(folders, {"a.png", chosen}, "x").error(), "Choose the export folder again");

    folders.remember(chosen);
    folders.remember(other);
    // The folder remembered last takes exports that name none, while the one before it stays
    // approved for exports that ask for it.
    EXPECT_EQ(*write_export_file(folders, to_remembered, "1"), other / "a.png");
    EXPECT_EQ(*write_export_file(folders, {"a.png", chosen}, "2"), chosen / "a.png");
    // The same folder written with a trailing separator is still the chosen one.
    EXPECT_EQ(*write_export_file(folders, {"a.png", fs::path(chosen.string() + "/")}, "3"), chosen / "a (2).png");
    // Approval covers exactly the remembered folder; its parent is refused.
    EXPECT_EQ(write_export_file(folders, {"a.png", root_}, "x").error(), "Choose the export folder again");

    // A chosen folder that was removed is not made again.
    fs::remove_all(chosen);
    EXPECT_EQ(write_export_file(folders, {"a.png", chosen}, "x").error(),
              "Could not write a.png: No such file or directory");
    EXPECT_FALSE(fs::exists(chosen));
}

TEST_F(ExportTest, DownloadsExportFolderIsMadeUnderTalvoy) {
    const fs::path downloads = root_ / "Downloads";
    EXPECT_EQ(*make_downloads_export_folder(downloads, {}), downloads / "Talvoy");
    auto made = make_downloads_export_folder(downloads, {" My App ", "Media"});
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, downloads / "Talvoy" / "My App" / "Media");
    EXPECT_TRUE(fs::is_directory(*made));

    // The last entry is U+3000, the ideographic space, which is trimmed away and leaves an empty
    // part.
    for (const char* bad : {"   ", "..", ".", "a/b", "a\\b", "", "\xE3\x80\x80"}) {
        auto refused = make_downloads_export_folder(root_ / "Fresh", {"ok", bad});
        ASSERT_FALSE(refused) << bad;
        EXPECT_EQ(refused.error(), "Export folder name is not allowed");
    }
    // The valid "ok" came before each bad part, so this shows that all parts are checked before
    // the first folder is made.
    EXPECT_FALSE(fs::exists(root_ / "Fresh"));

    // A regular file stands where the downloads folder should be, so no folder can be created
    // below it. Only the start of the message is compared, as the rest is the system's text.
    touch(root_ / "file");
    auto blocked = make_downloads_export_folder(root_ / "file", {});
    ASSERT_FALSE(blocked);
    EXPECT_THAT(blocked.error(), ::testing::StartsWith("Could not create the export folder: "));
}

TEST(PathText, ReplacesBytesThatAreNotUtf8) {
    EXPECT_EQ(path_text("/tmp/caf\xC3\xA9"), "/tmp/caf\xC3\xA9");
    // One bad byte becomes the three bytes of U+FFFD. The literals are split because "b" is a
    // hexadecimal digit and would otherwise be read as part of the escape.
    EXPECT_EQ(path_text("/tmp/a\xFF" "b"), "/tmp/a\xEF\xBF\xBD" "b");
}

}  // namespace
}  // namespace talvoy::system
