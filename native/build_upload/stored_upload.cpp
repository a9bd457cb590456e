/*
 * Converts build uploads between JSON and their structs. The two readers name the keys they
 * accept, fill a struct field by field and let finish decide between the struct and an error, so
 * problems surface at the end and not at the field that caused them. The writer and the stored
 * reader share the same nine keys, so a record written before a restart can be read after it; a
 * key changed in one must change in the other.
 */
#include "build_upload/stored_upload.h"

#include "base/record.h"

namespace talvoy::build_upload {
using json::or_null;

Result<StartBuildUploadInput> read_start_build_upload_input(const json::Json& value) {
    json::RecordReader r(value, "StartBuildUploadInput",
                         {"credentialId", "store", "app", "expectedId", "expectedSha256", "path", "track"});
    StartBuildUploadInput out;
    r.required("credentialId", out.credential_id);
    r.required("store", out.store);
    r.required("app", out.app);
    r.optional("expectedId", out.expected_id);
    r.optional("expectedSha256", out.expected_sha256);
    r.required("path", out.path);
    r.optional("track", out.track);
    return r.finish(std::move(out));
}

json::Json to_json(const StoredBuildUpload& upload) {
    json::Json out = json::Json::object();
    out["store"] = upload.store;
    out["credentialId"] = upload.credential_id;
    out["app"] = upload.app;
    out["expectedId"] = or_null(upload.expected_id);
    out["expectedSha256"] = or_null(upload.expected_sha256);
    out["path"] = upload.path;
    out["size"] = upload.size;
    out["track"] = or_null(upload.track);
    out["remoteId"] = or_null(upload.remote_id);
    return out;
}

Result<StoredBuildUpload> read_stored_build_upload(const json::Json& value) {
    json::RecordReader r(value, "StoredBuildUpload",
                         {"store", "credentialId", "app", "expectedId", "expectedSha256", "path", "size", "track",
                          "remoteId"});
    StoredBuildUpload out;
    r.required("store", out.store);
    r.required("credentialId", out.credential_id);
    r.required("app", out.app);
    r.optional("expectedId", out.expected_id);
    r.optional("expectedSha256", out.expected_sha256);
    r.required("path", out.path);
    // Marked required although the struct defaults it to 0, so that a missing size is not taken
    // for an empty file.
    r.required("size", out.size);
    r.optional("track", out.track);
    r.optional("remoteId", out.remote_id);
    auto read = r.finish(std::move(out));
    // Replaces the reader's own message, so callers see one fixed text whichever field was bad.
    if (!read) return fail("The stored upload is invalid");
    return read;
}

}  // namespace talvoy::build_upload
