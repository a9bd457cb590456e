// The library publish: every rendered screenshot is uploaded once into the app's asset library,
// then each version localization's placement groups are replaced group by group, then the texts
// are patched and verified. The journal in the job's folder lets a resumed run carry on without
// uploading again, and lets the retry of a failed job put every group back.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "asc/client.h"
#include "asc_creatives/upload.h"
#include "base/json.h"
#include "base/result.h"

namespace talvoy::asc {

// Puts one creative into the app's asset library and answers Apple's document of the processed
// asset (data.id is its id): asc_creatives::upload in the application, a stand-in in tests.
// `base_folder` is where the upload keeps its staged files.
using UploadCreative = std::function<Result<json::Json>(const std::filesystem::path& base_folder,
                                                        const asc_creatives::Upload& upload)>;

// The screenshot limit of a placement group in the reference data; 0 when it names none.
std::uint64_t group_limit(const json::Json& catalog, std::string_view group);

Result<void> execute_library_job(const Environment& env, const UploadCreative& upload,
                                 const std::filesystem::path& jobs_db, const std::filesystem::path& recovery_root,
                                 const std::string& job_id);

}  // namespace talvoy::asc
