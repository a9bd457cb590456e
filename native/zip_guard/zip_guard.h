// The check that every ZIP archive the program reads (build files, update packages) passes
// before libzip sees it. libzip reads the whole central directory into memory when it opens an
// archive, once for every end record it finds in the file's last 64 KiB, and it trusts the
// ZIP64 end record whenever a ZIP64 locator precedes the classic one. So the check takes the
// entry count, the directory's size and its offset from the same records, refuses an archive
// whose records disagree (the classic record against the ZIP64 one, or the count against the
// entries the directory really holds), and refuses one whose directories would cost more memory
// than a fixed budget. Nothing larger than one directory entry is held while checking.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace talvoy::zip_guard {

// At most this many entries in all the directories libzip would read.
inline constexpr std::uint64_t kMaxEntries = 200'000;
// At most this many bytes of memory for what libzip keeps of those directories.
inline constexpr std::uint64_t kMaxDirectoryMemory = 40ull << 20;

enum class Verdict {
    readable,    // libzip may open it (it may still find the archive damaged)
    disagreeing, // end records or directory contradict one another
    too_large,   // more entries, or a larger directory, than the limits
};

// Up to `size` bytes of the archive from `offset`; fewer where it ends.
using ReadAt = std::function<std::string(std::uint64_t offset, std::size_t size)>;

Verdict check(const ReadAt& read, std::uint64_t archive_size);
// The archive in an open file (read with pread; the file offset does not move).
Verdict check_file(int fd);
// The archive in memory.
Verdict check_bytes(std::string_view archive);

}  // namespace talvoy::zip_guard
