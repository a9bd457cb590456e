/*
 * Exercises the document functions against a real temporary tree with a project folder "app" and a
 * sibling "outside" that must stay unreachable. Most tests are tables of a path and the expected
 * content or message, so they fix the exact wording of the refusals as well as the outcome. Links
 * are made inside the project to point both within it and out of it. One test skips the public
 * functions and calls the file writer directly, to cover what happens after the checks.
 */
#include "project/project_files.h"

#include <gtest/gtest.h>

#include "project/paths.h"
#include "project/test_support.h"

namespace talvoy::project::project_files {
namespace {
using testing::TempTree;

class ProjectFilesTest : public TempTree {
protected:
    // Each test starts with one valid document inside the project and one file outside it; root_
    // is derived from base_, so it is set after the parent's SetUp.
    void SetUp() override {
        TempTree::SetUp();
        root_ = base_ / "app";
        put("app/docs/privacy.md", "# Privacy");
        put("outside/notes.md", "outside");
    }
    // The content read, "<missing>", or the failure.
    std::string read_text(std::string_view relative) {
        // Folding content, absence and failure into one string lets a single table cover all three
        // outcomes.
        const auto file = read(root_, relative);
        if (!file) return file.error();
        return file->exists ? *file->content : "<missing>";
    }
    fs::path root_;
};

TEST_F(ProjectFilesTest, ReadsDocumentsAndRefusesPathsThatLeaveOrAreNotDocuments) {
    // A folder with a document's extension passes the name check but cannot be opened as a file,
    // so it is expected to read as missing.
    fs::create_directories(root_ / "folder.md");
    link("app/inner-link.md", root_ / "docs/privacy.md");
    link("app/out-link.md", base_ / "outside/notes.md");
    link("app/shared", base_ / "outside");
    put("app/Notes.HTM", "<p>hi</p>");
    // Neither 0xff nor 0xfe can occur in UTF-8.
    put("app/bad.txt", "\xff\xfe");
    // docs/absent.md and shared/new.md both name files that do not exist, yet only the first is
    // "missing": the nearest existing part of the second is a link leading outside, so it is
    // refused.
    const std::pair<std::string_view, std::string> cases[] = {
        {"docs/privacy.md", "# Privacy"},
        {"  /docs/privacy.md ", "# Privacy"},
        {"./docs/privacy.md", "# Privacy"},
        {"Notes.HTM", "<p>hi</p>"},
        {"inner-link.md", "# Privacy"},
        {"docs/absent.md", "<missing>"},
        {"folder.md", "<missing>"},
        {" / ", "No file is linked to this page"},
        {"../outside/notes.md", "The file path must stay inside the project folder"},
        {"docs/../../outside/notes.md", "The file path must stay inside the project folder"},
        {"out-link.md", "The file path must stay inside the project folder"},
        {"shared/notes.md", "The file path must stay inside the project folder"},
        {"shared/new.md", "The file path must stay inside the project folder"},
        {"docs/terms.pdf", "Only .md, .txt and .html files can be linked"},
        {"docs/.md", "Only .md, .txt and .html files can be linked"},
        {"bad.txt", "The linked file is not UTF-8 text"},
    };
    for (const auto& [relative, expected] : cases) EXPECT_EQ(read_text(relative), expected) << relative;
    // The name a.md is valid, so the call gets as far as looking for the folder.
    EXPECT_EQ(read(base_ / "gone", "a.md").error(), "The project folder is no longer available");
}

TEST_F(ProjectFilesTest, SizeLimitsHoldAtTheBoundary) {
    // Sparse files read as zero bytes, which are valid UTF-8, so only the size can make these
    // fail: 2,097,152 bytes pass and 2,097,153 do not.
    sparse("app/exact.md", kDocumentLimit);
    sparse("app/over.md", kDocumentLimit + 1);
    EXPECT_EQ(read_text("exact.md").size(), kDocumentLimit);
    EXPECT_EQ(read_text("over.md"), "The linked file is larger than 2 MB");

    const auto exact = sparse("import/exact.txt", kImportLimit);
    const auto over = sparse("import/over.txt", kImportLimit + 1);
    EXPECT_EQ(import_policy(exact)->content.size(), kImportLimit);
    EXPECT_EQ(import_policy(over).error(), "The selected file is larger than 512 KB");
    // 0xc3 begins a two-byte sequence, and the file ends before the second byte.
    EXPECT_EQ(import_policy(put("import/bad.md", "\xc3")).error(), "The selected file is not readable UTF-8 text");
    EXPECT_EQ(import_policy(base_ / "import/none.md").error(), "Could not read the selected file");
    // Comparing the dumped text also fixes the order of the keys.
    EXPECT_EQ(import_policy(put("import/Policy.md", "text"))->to_json().dump(),
              R"({"fileName":"Policy.md","content":"text"})");
}

TEST_F(ProjectFilesTest, WritesReplaceWholeFilesKeepTheirModeAndMakeMissingFolders) {
    // Neither legal nor legal/en exists yet, and the leading slash must be taken as the project
    // folder.
    ASSERT_TRUE(write(root_, "/legal/en/terms.md", "Terms").ok());
    EXPECT_EQ(slurp(root_ / "legal/en/terms.md"), "Terms");

    // Since the document is replaced by a new file, its mode has to be carried over; 0640 shows
    // whether it was.
    fs::permissions(root_ / "docs/privacy.md", fs::perms(0640));
    ASSERT_TRUE(write(root_, "docs/privacy.md", "New").ok());
    EXPECT_EQ(slurp(root_ / "docs/privacy.md"), "New");
    EXPECT_EQ(mode_of(root_ / "docs/privacy.md"), 0640u);
    // Only privacy.md may remain; a temporary file left behind would make the count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "docs"), fs::directory_iterator()), 1);  // no leftovers

    // The containment check climbs from blocker/a.md to blocker, which exists inside the project,
    // and passes. The failure therefore comes from the later step that creates folders.
    put("app/blocker", "a file where a folder should be");
    EXPECT_EQ(write(root_, "blocker/a.md", "x").error(), "Could not create the folder for the linked file");
}

TEST_F(ProjectFilesTest, WritesNeverGoThroughALink) {
    link("app/inner-link.md", root_ / "docs/privacy.md");
    link("app/shared", base_ / "outside");
    link("app/docs-link", root_ / "docs");
    // The first link leads inside the project and is still refused, because it is the final
    // component. The other two are refused for where their folder leads.
    const std::pair<std::string_view, std::string> refused[] = {
        {"inner-link.md", "The file path must stay inside the project folder"},
        {"shared/notes.md", "The file path must stay inside the project folder"},
        {"shared/new/deeper.md", "The file path must stay inside the project folder"},
    };
    for (const auto& [relative, expected] : refused) EXPECT_EQ(write(root_, relative, "x").error(), expected) << relative;
    EXPECT_EQ(slurp(base_ / "outside/notes.md"), "outside");
    // The refusal must come before any folder is made through the link.
    EXPECT_FALSE(fs::exists(base_ / "outside/new"));
    // a link to a folder inside the project may be used
    ASSERT_TRUE(write(root_, "docs-link/cookies.md", "Cookies").ok());
    // Reading by the real folder proves that the write went through docs-link.
    EXPECT_EQ(slurp(root_ / "docs/cookies.md"), "Cookies");
}

TEST_F(ProjectFilesTest, ALinkSwappedInAfterTheCheckIsReplacedNotWrittenThrough) {
    // The writer itself refuses what a swap between the check and the write could bring.
    link("app/swapped.md", base_ / "outside/notes.md");
    // Calling the writer directly leaves out ensure_writable, which is the state of things when a
    // link appears just after that check.
    const auto refused = paths::replace_file(root_, "swapped.md", "x");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->stage, paths::WriteError::Stage::Outside);
    link("app/swapped-folder", base_ / "outside");
    // The same holds for a link in the middle of the path, not only for the last component.
    const auto through_folder = paths::replace_file(root_, "swapped-folder/notes.md", "x");
    ASSERT_TRUE(through_folder.has_value());
    EXPECT_EQ(through_folder->stage, paths::WriteError::Stage::Outside);
    EXPECT_EQ(slurp(base_ / "outside/notes.md"), "outside");
}

TEST_F(ProjectFilesTest, PickedFilesBecomeDocumentPaths) {
    put("app/Legal/Terms.TXT");
    put("app/icon.png");
    // The ".." in the second path is resolved before the comparison. gone.md has a valid extension
    // and lies in the right folder, but fails first because a missing file cannot be
    // canonicalised.
    const std::pair<fs::path, std::string> cases[] = {
        {root_ / "Legal/Terms.TXT", "Legal/Terms.TXT"},
        {root_ / "docs/../Legal/Terms.TXT", "Legal/Terms.TXT"},
        {base_ / "outside/notes.md", "Choose a file inside the project folder"},
        {root_ / "icon.png", "Only .md, .txt and .html files can be linked"},
        {root_ / "gone.md", "The selected file is no longer available"},
    };
    for (const auto& [file, expected] : cases) {
        const auto relative = relative_to(root_, file);
        EXPECT_EQ(relative ? *relative : relative.error(), expected) << file;
    }
}

TEST(ProjectFiles, DocumentExtensions) {
    // Only the part after the last dot counts, so a.b.Html passes. ".md" is a bare hidden name
    // without an extension, and the stray byte in the last name keeps it from matching md.
    const std::pair<const char*, bool> cases[] = {{"a.md", true},  {"a.MARKDOWN", true}, {"a.b.Html", true},
                                                  {"a.htm", true}, {"a.txt", true},      {".md", false},
                                                  {"md", false},   {"a.pdf", false},     {"a.md\xff", false}};
    for (const auto& [name, expected] : cases) EXPECT_EQ(has_document_extension(name), expected) << name;
}

}  // namespace
}  // namespace talvoy::project::project_files
