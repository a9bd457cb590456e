/*
 * Turns a found build into a JSON object, and the JSON of a search command into a checked
 * FindLocalBuildsInput.
 */
#include "build_files/local_build.h"

#include "base/record.h"

namespace talvoy::build_files {

json::Json to_json(const LocalBuild& build) {
    json::Json out = json::Json::object();
    out["path"] = build.path;
    out["fileName"] = build.file_name;
    out["kind"] = build.kind;
    out["size"] = build.size;
    out["modifiedAt"] = build.modified_at;
    json::set_optional(out, "versionName", build.info.version_name);
    json::set_optional(out, "buildNumber", build.info.build_number);
    json::set_optional(out, "appId", build.info.app_id);
    json::set_optional(out, "usesNonExemptEncryption", build.info.uses_non_exempt_encryption);
    return out;
}

Result<FindLocalBuildsInput> read_find_local_builds_input(const json::Json& value) {
    json::RecordReader r(value, "FindLocalBuildsInput", {"root", "downloads", "kind"});
    FindLocalBuildsInput out;
    r.optional("root", out.root);
    r.required("downloads", out.downloads);
    r.optional("kind", out.kind);
    // What the three reads above return is not looked at, so a missing downloads or a bad field
    // can come out only through the Result of finish.
    return r.finish(std::move(out));
}

}  // namespace talvoy::build_files
