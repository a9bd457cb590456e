/*
 * Builds small archives in memory with archive() and checks which Verdict the guard gives them.
 * Most tests are tables of a label and a shape, run through check_bytes in one loop, with the
 * label printed when an expectation fails. The last test sends the same kind of bytes through a
 * temporary file and check_file, so both ways of reading are covered.
 */
#include "zip_guard/zip_guard.h"

#include <gtest/gtest.h>

#include "zip_guard/test_archives.h"

namespace talvoy::zip_guard {
namespace {

using testing::archive;
using testing::ArchiveShape;
using testing::entries;

// A stored archive of its own as the last entry's data: its end record lies in the outer file's
// last 64 KiB, where it is found first, and points at nothing of the outer archive.
std::string inner_archive() { return archive(entries(2)); }

// `count` empty extra fields (a header of 4 bytes each).
std::string empty_extra_fields(std::size_t count) { return std::string(4 * count, '\0'); }

TEST(ZipGuard, ArchivesWhoseRecordsAgreeAreReadable) {
    // The count modulo 65536 is 4464 for 70,000 entries, and walk compares only the low 16 bits
    // behind a classic record. The inner archive's end record announces a directory at offset 64,
    // where the outer file has the local header of "f2", so walk gives up on it and the search
    // goes on to the outer record.
    const struct {
        const char* what;
        ArchiveShape shape;
    } cases[] = {
        {"a plain archive", entries(3)},
        {"an empty archive", entries(0)},
        {"ZIP64 records with the classic fields the same", entries(3).with_zip64()},
        {"ZIP64 records with the classic fields marked", entries(3).with_zip64().with_classic_entries(0xFFFF)},
        {"more than 65535 entries behind ZIP64 records", entries(70'000).with_zip64()},
        {"more than 65535 entries counted modulo 65536", entries(70'000).with_classic_entries(70'000 - 65'536)},
        {"an archive whose last entry holds another archive", entries(3).with_last_entry(inner_archive())},
    };
    for (const auto& c : cases) EXPECT_EQ(check_bytes(archive(c.shape)), Verdict::readable) << c.what;
}

TEST(ZipGuard, RecordsThatDisagreeAreRefused) {
    // Two stages refuse these. The ZIP64 count of 1001 already differs from the classic 1000, so
    // announced() stops there. The count of 999 hides behind a classic 0xFFFF, which agrees with
    // anything, so only walk, which finds 1000 entries, notices it.
    const struct {
        const char* what;
        ArchiveShape shape;
    } cases[] = {
        {"a classic count of 1 before a ZIP64 record of 1000 real entries",
         entries(1000).with_zip64().with_classic_entries(1)},
        {"a classic directory size other than the ZIP64 one", entries(10).with_zip64().with_classic_size(46)},
        {"a ZIP64 count above the entries the directory holds", entries(1000).with_zip64().with_zip64_entries(1001)},
        {"a ZIP64 count below them", entries(1000).with_zip64().with_classic_entries(0xFFFF).with_zip64_entries(999)},
        {"a classic count below them", entries(10).with_classic_entries(1)},
    };
    for (const auto& c : cases) EXPECT_EQ(check_bytes(archive(c.shape)), Verdict::disagreeing) << c.what;
}

TEST(ZipGuard, DirectoriesBeyondTheBudgetAreRefusedBeforeTheyAreRead) {
    const struct {
        const char* what;
        ArchiveShape shape;
    } cases[] = {
        {"a ZIP64 count above the limit, with no directory behind it",
         entries(0).with_zip64().with_classic_entries(0xFFFF).with_zip64_entries(kMaxEntries + 1)},
        {"more real entries than the limit behind a classic record",
         entries(kMaxEntries + 1).with_classic_entries((kMaxEntries + 1) & 0xFFFF)},
        {"entries whose extra fields libzip would keep one by one",
         entries(64).with_extra(empty_extra_fields(16'383))},
    };
    for (const auto& c : cases) EXPECT_EQ(check_bytes(archive(c.shape)), Verdict::too_large) << c.what;
    // Each such entry costs 320 + 2 + 65,532 + 64 * 16,383 = 1,114,366 bytes of budget. Eight fit
    // easily in 40 MiB, while the 64 above run out at the 38th.
    EXPECT_EQ(check_bytes(archive(entries(8).with_extra(empty_extra_fields(16'383)))), Verdict::readable);
}

TEST(ZipGuard, TheFileCheckReadsTheSameRecords) {
    const std::string bytes = archive(entries(1000).with_zip64().with_classic_entries(1));
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    // check_file reads through the descriptor, so bytes still in the stdio buffer would be missing
    // from what it sees.
    std::fflush(file);
    EXPECT_EQ(check_file(fileno(file)), Verdict::disagreeing);
    std::fclose(file);
    EXPECT_EQ(check_bytes(bytes.substr(0, 10)), Verdict::readable);  // no records: libzip's own failure
}

}  // namespace
}  // namespace talvoy::zip_guard
