// One run of a build-upload job: for a new job, one resumed at start-up and one retried. Every
// outcome is written into the job row.
#pragma once

#include <filesystem>
#include <string>

#include "asc/client.h"
#include "base/result.h"
#include "build_files/local_build.h"
#include "build_upload/stored_upload.h"

namespace talvoy::build_upload {

void execute_job(const asc::Environment& env, const std::filesystem::path& jobs_db, const std::string& job_id);

}  // namespace talvoy::build_upload
