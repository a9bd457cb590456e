/*
 * Reads and writes one change of a publish plan, and writes a list of them in the order given. The
 * plan templates in the header use this reader for the elements of "operations" and the list
 * writer for the whole member. What the writer leaves out the reader takes as absent, so an
 * operation survives a round trip.
 */
#include "models/publish_operation.h"

#include "base/record.h"

namespace talvoy::models {

Result<PublishOperation> read_publish_operation(const json::Json& value) {
    json::RecordReader r(value, "PublishOperation",
                         {"id", "kind", "locale", "destructive", "summary", "field", "before", "after"});
    PublishOperation out;
    r.required("id", out.id);
    r.required("kind", out.kind);
    r.required("locale", out.locale);
    // Required although the struct defaults to false: an operation that does not state it is
    // refused, not taken as harmless.
    r.required("destructive", out.destructive);
    r.required("summary", out.summary);
    r.optional("field", out.field);
    r.optional("before", out.before);
    r.optional("after", out.after);
    return r.finish(std::move(out));
}

json::Json to_json(const PublishOperation& operation) {
    json::Json out = json::Json::object();
    out["id"] = operation.id;
    out["kind"] = operation.kind;
    out["locale"] = operation.locale;
    out["destructive"] = operation.destructive;
    out["summary"] = operation.summary;
    // An empty text is still written; only an absent one is dropped.
    if (operation.field) out["field"] = *operation.field;
    if (operation.before) out["before"] = *operation.before;
    if (operation.after) out["after"] = *operation.after;
    return out;
}

json::Json to_json(const std::vector<PublishOperation>& operations) {
    json::Json out = json::Json::array();
    for (const auto& operation : operations) out.push_back(to_json(operation));
    return out;
}

}  // namespace talvoy::models
