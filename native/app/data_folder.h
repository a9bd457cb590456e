// The application data folder is the owner's alone: it holds the credential list, the MCP
// settings with its connections, and the jobs store with the MCP journal.
#pragma once

#include <filesystem>

#include "base/result.h"

namespace talvoy::app {

// Creates the folder 0700 (missing parents as usual), or takes the existing one; fails with
// the system's error.
Result<void> create_data_folder(const std::filesystem::path& folder);

// Creates an empty file 0600 when it is missing, so that a database made in it (and the side
// files SQLite gives the database's mode) is never readable by others. Fails with the system's error.
Result<void> create_private_file(const std::filesystem::path& file);

// Takes group and other access away from the folder and from each file and folder directly in
// it (links are left alone). A folder left wider by an older version or by hand is tightened
// at every start; what cannot be changed is left as it is.
void tighten_data_folder(const std::filesystem::path& folder);

}  // namespace talvoy::app
