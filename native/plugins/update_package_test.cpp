/*
 * Checks that reading a package returns names, bytes and execute bits, that unfit archives are
 * refused with a message fit to show, and that installing either replaces the files or leaves the
 * folder as it was. Archives are built in memory with make_zip and handed to read_package. The
 * install tests skip the archive: they build the file list by hand and run install_package on a
 * real temporary folder, then look at contents, modes and the list of names.
 */
#include "plugins/update_package.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "base/files.h"
#include "plugins/test_support.h"

namespace talvoy::plugins {
namespace {

using testing::make_zip;
using testing::ZipEntry;

// A folder of its own for one test, so tests running side by side don't see each other's files.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string rather
        // than a constant.
        std::string pattern = (std::filesystem::temp_directory_path() / "talvoy-package-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    // Recursive, since a test may create a folder inside this one.
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

    void write(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary, so the file is flushed and closed before write returns.
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    // A file that can't be read gives a marker text, so a comparison fails with a readable
    // message.
    std::string read(const std::string& name) const { return base::read_file(path_ / name).value_or("<missing>"); }
    std::vector<std::string> names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
        // Directory iteration has no fixed order. Sorting by bytes puts capitals first, hence
        // LICENSE before clipwright in the expected lists.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path path_;
};

TEST(UpdatePackage, ReadsFilesWithTheirExecuteBit) {
    const auto files = read_package(make_zip({{"talvoy", "new talvoy", true}, {"README", "notes", false}}), "talvoy");
    ASSERT_TRUE(files.ok()) << files.error();
    ASSERT_EQ(files->size(), 2u);
    EXPECT_EQ((*files)[0].name, "talvoy");
    EXPECT_EQ((*files)[0].bytes, "new talvoy");
    EXPECT_TRUE((*files)[0].executable);
    EXPECT_FALSE((*files)[1].executable);
}

TEST(UpdatePackage, RefusesUnsafeOrIncompleteArchives) {
    const std::string not_plain = "The update package is damaged: the entry \"";
    const struct {
        std::string archive;
        // Compared as a prefix: the archive cut to 60 bytes loses the directory at its end, and
        // the wording after "is damaged" is left open for it.
        std::string message_start;
    } cases[] = {
        {make_zip({{"talvoy", "x"}, {"../evil", "x"}}), not_plain + "../evil\""},
        {make_zip({{"talvoy", "x"}, {"lib/evil.so", "x"}}), not_plain + "lib/evil.so\""},
        {make_zip({{"talvoy", "x"}, {".bashrc", "x"}}), not_plain + ".bashrc\""},
        {make_zip({{"talvoy", "x"}, {"/etc/passwd", "x"}}), not_plain + "/etc/passwd\""},
        {make_zip({{"clipwright", "x"}}), "The update package holds no talvoy program."},
        {"not a zip at all", "The update package is damaged: it is not a zip archive."},
        {make_zip({{"talvoy", std::string(4096, 'a')}}).substr(0, 60), "The update package is damaged"},
    };
    for (const auto& c : cases) {
        const auto files = read_package(c.archive, "talvoy");
        ASSERT_FALSE(files.ok());
        EXPECT_TRUE(files.error().starts_with(c.message_start)) << files.error();
    }
}

TEST(UpdatePackage, InstallReplacesFilesAndKeepsOthers) {
    TempFolder folder;
    folder.write("talvoy", "old talvoy");
    folder.write("clipwright", "old clipwright");
    folder.write("settings.txt", "mine");
    // LICENSE isn't in the folder beforehand, so this also covers adding a file, while
    // settings.txt covers one the package doesn't name.
    const std::vector<PackageFile> files = {{"talvoy", "new talvoy", true}, {"clipwright", "new clipwright", true},
                                            {"LICENSE", "text", false}};
    const auto installed = install_package(files, folder.path());
    ASSERT_TRUE(installed.ok()) << installed.error();
    EXPECT_EQ(folder.read("talvoy"), "new talvoy");
    EXPECT_EQ(folder.read("clipwright"), "new clipwright");
    EXPECT_EQ(folder.read("settings.txt"), "mine");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"LICENSE", "clipwright", "settings.txt", "talvoy"}));
    struct stat info;
    ASSERT_EQ(::stat((folder.path() / "talvoy").c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    ASSERT_EQ(::stat((folder.path() / "LICENSE").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(UpdatePackage, FailedInstallLeavesTheOldVersion) {
    TempFolder folder;
    folder.write("talvoy", "old talvoy");
    std::filesystem::create_directory(folder.path() / "clipwright");  // cannot be replaced by a file
    // The replaceable file comes first, so an install that swapped files one by one without
    // undoing would leave the new talvoy behind.
    const std::vector<PackageFile> files = {{"talvoy", "new talvoy", true}, {"clipwright", "new", true}};
    const auto installed = install_package(files, folder.path());
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error(), "Could not install the update: clipwright is not a regular file.");
    EXPECT_EQ(folder.read("talvoy"), "old talvoy");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"clipwright", "talvoy"}));  // nothing left behind

    // Here the folder itself doesn't exist, so the first file of the list is the one named in the
    // error.
    const auto missing = install_package(files, folder.path() / "gone");
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().starts_with("Could not install the update: talvoy could not be written"));
}

}  // namespace
}  // namespace talvoy::plugins
