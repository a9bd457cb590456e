#include "asc/inputs.h"

#include "base/record.h"

namespace talvoy::asc {

Result<TeamIdInput> read_team_id_input(const json::Json& value) {
    json::RecordReader r(value, "TeamIdInput", {"credentialId", "bundleId"});
    TeamIdInput out;
    r.required("credentialId", out.credential_id);
    r.required("bundleId", out.bundle_id);
    return r.finish(std::move(out));
}

Result<VersionsInput> read_versions_input(const json::Json& value) {
    json::RecordReader r(value, "VersionsInput", {"credentialId", "appId"});
    VersionsInput out;
    r.required("credentialId", out.credential_id);
    r.required("appId", out.app_id);
    return r.finish(std::move(out));
}

Result<CreateAscVersionInput> read_create_asc_version_input(const json::Json& value) {
    json::RecordReader r(value, "CreateAscVersionInput",
                         {"credentialId", "appId", "versionString", "copyright"});
    CreateAscVersionInput out;
    r.required("credentialId", out.credential_id);
    r.required("appId", out.app_id);
    r.required("versionString", out.version_string);
    r.required("copyright", out.copyright);
    return r.finish(std::move(out));
}

Result<PullAscProjectInput> read_pull_asc_project_input(const json::Json& value) {
    json::RecordReader r(value, "PullAscProjectInput", {"credentialId", "appId", "versionId"});
    PullAscProjectInput out;
    r.required("credentialId", out.credential_id);
    r.required("appId", out.app_id);
    r.required("versionId", out.version_id);
    return r.finish(std::move(out));
}

Result<DownloadAscScreenshotInput> read_download_asc_screenshot_input(const json::Json& value) {
    json::RecordReader r(value, "DownloadAscScreenshotInput", {"credentialId", "url"});
    DownloadAscScreenshotInput out;
    r.required("credentialId", out.credential_id);
    r.required("url", out.url);
    return r.finish(std::move(out));
}

}  // namespace talvoy::asc
