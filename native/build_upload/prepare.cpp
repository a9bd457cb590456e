/*
 * Turns a request to upload a build into a record that can be stored, together with the type of
 * job that will carry it. The checks stop at the first failure, whose message is the result, and
 * the digest comes last.
 */
#include "build_upload/prepare.h"

#include <fcntl.h>
#include <unistd.h>

#include "asc/guards.h"
#include "build_files/archive.h"
#include "build_files/inspect.h"
#include "build_upload/helpers.h"
#include "google_play/rules.h"
#include "jobs/native_jobs.h"

namespace talvoy::build_upload {
namespace {

// The store's own checks; answers the job type.
Result<std::string> check_store(const StartBuildUploadInput& input, const std::string& kind) {
    if (input.store == "apple") {
        if (kind != "ipa") return fail("The App Store takes an .ipa file");
        TALVOY_CHECK(asc::require_id(input.app));
        return std::string(jobs::kAscBuildUpload);
    }
    // A store that is neither "apple" nor "google_play" ends here too and gets the Google Play
    // message. Track names are compared exactly, so "Beta" and an empty text are refused, while no
    // track at all is accepted.
    if (input.store != "google_play" || kind != "aab") return fail("Google Play takes an .aab file");
    const auto& track = input.track;
    if (track && *track != "beta" && *track != "alpha" && *track != "internal" && *track != "production")
        return fail("Invalid track");
    TALVOY_CHECK(google_play::require_package_name(input.app));
    return std::string(jobs::kPlayBundleUpload);
}

}  // namespace

Result<Prepared> prepare(const StartBuildUploadInput& input) {
    TALVOY_TRY(const auto build, build_files::inspect(input.path));
    // Opened just to see whether the file can be read; otherwise the archive check below would
    // report an unreadable file as damaged.
    const int fd = ::open(input.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail("Could not read the build file");
    ::close(fd);
    if (!build_files::open_zip(input.path))
        return fail("This ." + build.kind + " file is damaged or not a real build. Build it again.");
    TALVOY_TRY(auto job_type, check_store(input, build.kind));
    TALVOY_CHECK(check_identity(build, input.expected_id));
    TALVOY_CHECK(check_digest(input.path, input.expected_sha256));

    StoredBuildUpload upload{input.store, input.credential_id, input.app, input.expected_id, input.expected_sha256,
                             input.path, build.size, input.track, std::nullopt};
    return Prepared{std::move(upload), std::move(job_type)};
}

}  // namespace talvoy::build_upload
