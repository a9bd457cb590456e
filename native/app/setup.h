// The setup hook: runs once on the main thread after the window exists and before any
// command is answered. It prepares the data folder, opens the jobs store, registers the
// managed state and restarts unfinished jobs.
#pragma once

#include <filesystem>

#include "app/command.h"
#include "base/result.h"
#include "platform/shell.h"

namespace talvoy::app {

inline constexpr const char* kCredentialsFile = "credentials.json";
inline constexpr const char* kJobsFile = "native-jobs.sqlite3";
inline constexpr const char* kMcpFile = "mcp.json";
inline constexpr const char* kLinkedFoldersFile = "linked-folders.json";
inline constexpr const char* kWorkDir = "asc-recovery";

// Fails with the menu error, the data-folder error, a folder's system error, the sweep
// thread's "failed to spawn thread: ..." or the jobs store's message.
Result<void> setup(platform::Shell& shell, Services& services);

}  // namespace talvoy::app
