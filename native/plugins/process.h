// The file of a running program, for restarting it. After an update has renamed a new file over
// the program, the kernel names the old, unlinked file "<path> (deleted)"; the path without that
// mark is the new version, which a restart must execute.
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "base/result.h"

namespace talvoy::plugins {

// The program file of process `pid` (this process by default), as its path now reads.
Result<std::filesystem::path> running_program_path(pid_t pid = 0);

}  // namespace talvoy::plugins
