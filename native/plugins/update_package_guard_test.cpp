// The update package passes the same archive guard as build files, from memory and from a file.
#include <gtest/gtest.h>

#include <cstdio>

#include "plugins/update_package.h"
#include "zip_guard/test_archives.h"
#include "zip_guard/zip_guard.h"

namespace talvoy::plugins {
namespace {

using zip_guard::testing::archive;
using zip_guard::testing::entries;

TEST(UpdatePackageGuard, ArchivesTheGuardRefusesAreNotRead) {
    const struct {
        std::string bytes;
        std::string error;
    } cases[] = {
        {archive(entries(1000).with_zip64().with_classic_entries(1)),
         "The update package is damaged: it is not a zip archive."},
        {archive(entries(0).with_zip64().with_classic_entries(0xFFFF).with_zip64_entries(zip_guard::kMaxEntries + 1)),
         "The update package is too large."},
        // Readable to the guard: libzip reads it and finds no program.
        {archive(entries(1000).with_zip64()), "The update package holds no talvoy program."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_package(c.bytes, "talvoy").error(), c.error);
        FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(c.bytes.data(), 1, c.bytes.size(), file), c.bytes.size());
        std::fflush(file);
        EXPECT_EQ(read_package_file(fileno(file), "talvoy").error(), c.error);
        std::fclose(file);
    }
}

}  // namespace
}  // namespace talvoy::plugins
