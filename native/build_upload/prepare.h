// The checks before a build upload is stored, and the job that carries it.
#pragma once

#include <string>

#include "base/result.h"
#include "build_upload/stored_upload.h"

namespace talvoy::build_upload {

struct Prepared {
    StoredBuildUpload upload;
    std::string job_type;  // "asc_build_upload" or "play_bundle_upload"
};

// Inspects the build, checks that it is an archive of the store's kind, its identity and its
// digest, and makes the record. Blocks: run it on the blocking pool.
Result<Prepared> prepare(const StartBuildUploadInput& input);

}  // namespace talvoy::build_upload
