// Stored build uploads: one JSON record per upload that outlives the process, so an
// interrupted upload resumes with the same file and, once known, the same remote upload.
// The record's shape belongs to the build upload domain; here it is stored and returned as is.
#pragma once

#include <filesystem>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "jobs/database.h"
#include "models/native_job.h"

namespace talvoy::jobs {

// Stores a new upload record and returns its new id (a version 4 UUID).
Result<std::string> save_build_upload(const std::filesystem::path& db, const json::Json& record);
// The stored record, members in their stored order.
Result<json::Json> load_build_upload(const std::filesystem::path& db, const std::string& upload_id);
// Replaces the record of an upload; an unknown id changes nothing and succeeds.
Result<void> update_build_upload(const std::filesystem::path& db, const std::string& upload_id,
                                 const json::Json& record);

// The same on an open connection, so a caller can join them to its own transaction.
Result<std::string> insert_build_upload(Connection& connection, const json::Json& record);
Result<json::Json> load_build_upload(Connection& connection, const std::string& upload_id);

}  // namespace talvoy::jobs
