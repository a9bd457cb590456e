// Whole-file reads and writes that never leave a half-written file behind.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace talvoy::base {

// Writes `bytes` to a temporary file in the target's folder (".Talvoy<random>.tmp"), flushes it
// to disk, then renames it over `target`. With `owner_only` the file gets mode 0600 before the
// rename. On any failure the temporary file is removed and the old content stays.
// Fails with "Could not write <file name>.".
Result<void> atomic_write(const std::filesystem::path& target, std::string_view bytes,
                          bool owner_only = false);

// The whole content of a file. Fails with "Could not read <file name>.".
Result<std::string> read_file(const std::filesystem::path& path);

// Like read_file, but a file that does not exist gives an empty optional instead of a failure.
Result<std::optional<std::string>> read_file_if_exists(const std::filesystem::path& path);

// Creates a new file that must not exist yet (O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC) and returns
// its open descriptor for writing; the caller closes it. Mode 0600 with `owner_only`, else 0644.
// Fails with "<file name> already exists." or "Could not create <file name>.".
Result<int> create_exclusive(const std::filesystem::path& path, bool owner_only);

// Writes all of `bytes` to `fd`, going on after interruptions. Answers 0, or the error number
// of the write that failed.
int write_all(int fd, std::string_view bytes);

// The folder of the running program's own file, where the files that ship beside it lie (the
// image and web process modules); empty when it cannot be read.
std::filesystem::path program_folder();

// Flushes a folder's entries (a rename or a new file in it) to disk; failures are ignored, as
// the change itself is already made.
void sync_folder(const std::filesystem::path& folder);

}  // namespace talvoy::base
