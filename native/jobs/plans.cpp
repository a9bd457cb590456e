/*
 * Keeps publish plans in two SQLite tables of the same shape, one for App Store plans and one for
 * Google Play plans, with the whole record as JSON text in the payload column. The public save and
 * load functions pick the table and hand over to the shared save and load, which open a connection
 * for that one operation. Saving checks the plan's header and fills the id and expiry columns from
 * it. Loading sends the payload through parse_stored_plan, which applies the same header check
 * again.
 */
#include "jobs/plans.h"

#include "base/record.h"
#include "jobs/clock.h"
#include "jobs/schema.h"
#include "models/publish_operation.h"

namespace talvoy::jobs {
namespace {

constexpr std::string_view kInvalid = "Stored publish plan is invalid";

struct PlanHeader {
    std::string id;
    std::int64_t expires_at = 0;
    std::optional<std::vector<models::PublishOperation>> operations;
};

Result<PlanHeader> read_plan_header(const json::Json& value) {
    // RecordReader can also take a record written as an array of its members in order, a form the
    // outer record may use. The plan may not, because plan_id and expires_at look its members up
    // by name.
    if (!value.is_object()) return json::invalid_type(value, "a map");
    json::RecordReader r(value, "PublishPlan", {"id", "expiresAt", "operations"});
    PlanHeader out;
    r.required("id", out.id);
    r.required("expiresAt", out.expires_at);
    r.optional("operations", out.operations, models::read_publish_operation);
    return r.finish(std::move(out));
}

Result<StoredPublishPlan> read_stored(const json::Json& value, std::string_view name) {
    json::RecordReader r(value, name, {"plan", "input", "remote"});
    StoredPublishPlan out;
    // The header is read only to check it. The plan goes back unchanged, so members that
    // PlanHeader does not know stay in the record and are written out again on the next save.
    r.required("plan", out.plan, [](const json::Json& plan) -> Result<json::Json> {
        TALVOY_TRY(auto header, read_plan_header(plan));
        (void)header;
        return plan;
    });
    r.required("input", out.input);
    r.required("remote", out.remote);
    return r.finish(std::move(out));
}

Result<void> save(const std::filesystem::path& db, std::string_view table, const StoredPublishPlan& stored) {
    // Checked before the database is opened, so a plan that could not be loaded again leaves the
    // stored row as it was.
    auto header = read_plan_header(stored.plan);
    if (!header) return fail("Could not encode publish plan");
    std::string text;
    try {
        text = json::compact(to_json(stored));
    } catch (const std::exception&) {
        return fail("Could not encode publish plan");
    }
    TALVOY_TRY(auto connection, open_store(db));
    constexpr std::string_view kPersist = "Could not persist publish plan";
    // A replaced row is written anew in full, so created_at holds the time of the latest save, not
    // of the first one. The table name is joined into the text because SQLite cannot bind it as a
    // parameter.
    TALVOY_TRY(auto insert,
               connection.prepare("INSERT OR REPLACE INTO " + std::string(table) +
                                      " (id, payload, expires_at, created_at) VALUES (?1, ?2, ?3, ?4)",
                                  kPersist));
    insert.bind(1, header->id).bind(2, text).bind(3, header->expires_at).bind(4, now_ms());
    return insert.run(kPersist);
}

Result<StoredPublishPlan> load(const std::filesystem::path& db, std::string_view table, const std::string& plan_id) {
    TALVOY_TRY(auto connection, open_store(db));
    constexpr std::string_view kRead = "Could not read publish plan";
    TALVOY_TRY(auto select,
               connection.prepare("SELECT payload FROM " + std::string(table) + " WHERE id = ?1", kRead));
    select.bind(1, plan_id);
    TALVOY_TRY(bool row, select.step(kRead));
    if (!row) return fail("The persisted publish plan is missing");
    auto text = select.text(0);
    // A row whose payload is not text, such as a blob, counts as a read failure and not as an
    // invalid plan.
    if (!text) return fail(std::string(kRead));
    return parse_stored_plan(*text);
}

}  // namespace

std::string StoredPublishPlan::plan_id() const {
    const auto it = plan.find("id");
    return it != plan.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::int64_t StoredPublishPlan::expires_at() const {
    const auto it = plan.find("expiresAt");
    return it != plan.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

Result<StoredPublishPlan> read_stored_publish_plan(const json::Json& value) {
    return read_stored(value, "StoredPublishPlan");
}

Result<StoredPlayPublishPlan> read_stored_play_publish_plan(const json::Json& value) {
    TALVOY_TRY(auto stored, read_stored(value, "StoredPlayPublishPlan"));
    return StoredPlayPublishPlan{std::move(stored)};
}

json::Json to_json(const StoredPublishPlan& stored) {
    json::Json out = json::Json::object();
    out["plan"] = stored.plan;
    out["input"] = stored.input;
    out["remote"] = stored.remote;
    return out;
}

Result<StoredPublishPlan> parse_stored_plan(std::string_view text) {
    auto value = json::parse(text);
    if (!value) return fail(std::string(kInvalid));
    auto stored = read_stored_publish_plan(*value);
    if (!stored) return fail(std::string(kInvalid));
    return stored;
}

Result<void> save_plan(const std::filesystem::path& db, const StoredPublishPlan& stored) {
    return save(db, "asc_publish_plans", stored);
}

Result<void> save_play_plan(const std::filesystem::path& db, const StoredPlayPublishPlan& stored) {
    return save(db, "play_publish_plans", stored);
}

Result<StoredPublishPlan> load_plan_for_job(const std::filesystem::path& db, const std::string& plan_id) {
    return load(db, "asc_publish_plans", plan_id);
}

Result<StoredPlayPublishPlan> load_play_plan_for_job(const std::filesystem::path& db, const std::string& plan_id) {
    TALVOY_TRY(auto stored, load(db, "play_publish_plans", plan_id));
    return StoredPlayPublishPlan{std::move(stored)};
}

}  // namespace talvoy::jobs
