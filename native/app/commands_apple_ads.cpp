// Apple Search Ads: keys, connection, organisations, project binding and campaigns.
#include <optional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/native_state.h"
#include "apple_ads/campaigns.h"
#include "apple_ads/credentials.h"
#include "apple_ads/keywords.h"
#include "jobs/commands.h"
#include "models/inputs.h"

namespace talvoy::app {
namespace {

// Runs `body` with the Apple Ads environment of the process on the blocking pool and waits for
// it: Apple Ads requests and their retry waits block their thread.
template <class T, class Body>
Result<T> with_apple_ads(Invocation& call, Body body) {
    // This copies the shared pointer instead of binding a reference, because it is moved into the
    // task below, which then co-owns the vault. A missing vault fails here, before anything is
    // queued, so a body can rely on having one.
    std::shared_ptr<platform::SecretStore> secrets = call.services().secret_store;
    if (!secrets) return fail("Credential vault is unavailable");
    Services& services = call.services();
    // The closure is built on the calling thread, so outside_network() is read here and the task
    // carries its value. Services is captured by reference, which works because get() holds this
    // call until the body has finished. Returning a future instead of waiting would need that
    // capture reconsidered. The body's own Result comes back through get(), so its error reaches
    // the command unchanged.
    return services.executor
        .run_blocking([secrets = std::move(secrets), network = services.outside_network(), &services,
                       body = std::move(body)]() -> Result<T> {
            // The environment is built inside the task from the captured pointer, so the vault it
            // is made from stays alive for the whole body. It is a local of the task, so a body
            // must not keep a reference to it after returning.
            const apple_ads::Environment env{*secrets, network, services.clock};
            return body(env);
        })
        .get();
}

// This runs on the calling thread without with_apple_ads, because generating the key takes the
// vault alone and needs neither the network nor the clock.
Result<Reply> generate_apple_ads_key(Invocation& call) {
    const auto& secrets = call.services().secret_store;
    if (!secrets) return fail("Credential vault is unavailable");
    TALVOY_TRY(auto answer, apple_ads::generate_key(*secrets));
    return answer;
}

Result<Reply> pending_apple_ads_key(Invocation& call) {
    const auto& secrets = call.services().secret_store;
    // With no vault the answer is JSON null instead of the error generate_apple_ads_key gives, so
    // asking for a pending key does not fail on a process without one.
    if (!secrets) return json::Json(nullptr);
    return apple_ads::pending_key(*secrets);
}

// The input is parsed and the state looked up before the task is queued, so a malformed request
// costs no blocking-pool thread. The body gets the vault through the environment and the
// credential list through the state.
Result<Reply> save_apple_ads_credential(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<apple_ads::AppleAdsCredentialInput>("input", apple_ads::read_credential_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    // The closure copies the state pointer, not a reference to state->credentials, so it shares
    // ownership of the object that holds the credential list while the task uses it.
    TALVOY_TRY(auto summary, with_apple_ads<models::CredentialSummary>(
                                 call, [input, state](const apple_ads::Environment& env) {
                                     return apple_ads::save_credential(env, state->credentials, input);
                                 }));
    return models::to_json(summary);
}

// Unlike saving, disconnecting builds no Apple Ads environment and runs on the calling thread. It
// needs three stores at once: the vault, the credential list and the jobs database.
Result<Reply> disconnect_apple_ads(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::CredentialInput>("input", models::read_credential_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    const auto& secrets = call.services().secret_store;
    if (!secrets) return fail("Credential vault is unavailable");
    TALVOY_CHECK(apple_ads::disconnect(*secrets, state->credentials, state->jobs_db, input.credential_id));
    // Success carries no data, so the reply is null; a failure has already left through the check
    // above.
    return json::Json(nullptr);
}

Result<Reply> get_apple_ads_project_credential(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::ProjectIdInput>("input", models::read_project_id_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    TALVOY_TRY(auto bound, apple_ads::project_credential(state->jobs_db, input.project_id));
    // An unbound project is an ordinary answer, given as null, while a failed lookup has already
    // returned as an error. The value may be dereferenced only after this test.
    if (!bound) return json::Json(nullptr);
    return json::Json(*bound);
}

// Only the credential id goes into the task, since the body uses nothing else from the input. The
// typed list comes back to this thread and is turned into JSON here, unlike in the helpers below,
// which convert inside the task.
Result<Reply> list_apple_ads_orgs(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::CredentialInput>("input", models::read_credential_input));
    TALVOY_TRY(auto orgs, with_apple_ads<std::vector<apple_ads::AppleAdsOrg>>(
                              call, [id = input.credential_id](const apple_ads::Environment& env) {
                                  return apple_ads::list_orgs(env, id);
                              }));
    return apple_ads::to_json(orgs);
}

// A command whose body needs the Apple Ads environment and answers JSON.
template <class Input, class Body>
Result<Reply> apple_ads_call(Invocation& call, Result<Input> (*reader)(const json::Json&), Body body) {
    // Input is deduced from the reader's signature, so a command passes just a reader and a body.
    // An argument the reader rejects ends the call before the blocking pool is involved.
    TALVOY_TRY(auto input, call.arg<Input>("input", reader));
    // The parsed input is moved into the closure, which is not mutable, so the body sees it as
    // const and has to take it by value or const reference. The body must return something that
    // converts to a JSON result, because with_apple_ads is fixed to json::Json here.
    TALVOY_TRY(auto answer, with_apple_ads<json::Json>(call, [input = std::move(input), body](
                                                                  const apple_ads::Environment& env) {
                   return body(env, input);
               }));
    return answer;
}

// The same for the resumable operations, which also keep their progress in the jobs store.
template <class Input, class Operation>
Result<Reply> apple_ads_operation(Invocation& call, Result<Input> (*reader)(const json::Json&), Operation operation) {
    TALVOY_TRY(auto input, call.arg<Input>("input", reader));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    // The closure takes its own copy of the database path, so it does not have to hold the state
    // while the operation runs. The operation receives the environment, the path and the input in
    // that order.
    TALVOY_TRY(auto answer, with_apple_ads<json::Json>(
                                call, [input = std::move(input), db = state->jobs_db, operation](
                                          const apple_ads::Environment& env) -> Result<json::Json> {
                                    // An operation returns its own typed result and the conversion
                                    // happens here, so a type used with this helper needs an
                                    // apple_ads::to_json overload. A failed operation leaves
                                    // before the conversion.
                                    TALVOY_TRY(auto result, operation(env, db, input));
                                    return apple_ads::to_json(result);
                                }));
    return answer;
}

// The lambda adapts a typed result to the JSON that apple_ads_call expects. Its return type is
// spelled out because the body returns both a propagated error and a JSON value, which would not
// deduce to one type.
Result<Reply> list_apple_ads_campaigns(Invocation& call) {
    return apple_ads_call(call, apple_ads::read_list_input,
                          [](const apple_ads::Environment& env, const apple_ads::AppleAdsListInput& input)
                              -> Result<json::Json> {
                              TALVOY_TRY(auto campaigns, apple_ads::list_campaigns(env, input));
                              return apple_ads::to_json(campaigns);
                          });
}

Result<Reply> set_apple_ads_campaign_status(Invocation& call) {
    return apple_ads_call(call, apple_ads::read_status_input,
                          [](const apple_ads::Environment& env, const apple_ads::AppleAdsStatusInput& input)
                              -> Result<json::Json> {
                              // Setting the status yields no value, so success is reported as null
                              // and only an error carries detail.
                              TALVOY_CHECK(apple_ads::set_campaign_status(env, input));
                              return json::Json(nullptr);
                          });
}

Result<Reply> get_apple_ads_campaign_report(Invocation& call) {
    return apple_ads_call(call, apple_ads::read_report_input,
                          [](const apple_ads::Environment& env, const apple_ads::AppleAdsReportInput& input)
                              -> Result<json::Json> {
                              TALVOY_TRY(auto days, apple_ads::report(env, input));
                              // The report rows are converted by the models overload of to_json,
                              // while the campaign list uses the one in apple_ads.
                              return models::to_json(days);
                          });
}

Result<Reply> sync_apple_ads_keywords(Invocation& call) {
    // The function is passed directly, without an adapting lambda, so it has to keep the
    // environment-then-input parameter order and a result that converts to JSON. Changing either
    // breaks this call at compile time.
    return apple_ads_call(call, apple_ads::read_keyword_sync_input, apple_ads::sync_keywords);
}

Result<Reply> set_apple_ads_keyword_status(Invocation& call) {
    return apple_ads_call(call, apple_ads::read_keyword_status_input, apple_ads::set_keyword_status);
}

// Creation goes through apple_ads_operation instead of apple_ads_call because it also needs the
// path of the jobs database, where its progress is kept. The lambda returns the typed result and
// leaves JSON to the helper.
Result<Reply> create_apple_ads_campaign(Invocation& call) {
    return apple_ads_operation(call, apple_ads::read_campaign_draft,
                               [](const apple_ads::Environment& env, const std::filesystem::path& db,
                                  const apple_ads::AppleAdsCampaignDraft& draft) {
                                   return apple_ads::create_campaign(env, db, draft);
                               });
}

// This takes the same route as creation, with the jobs database path as second argument, so both
// share one conversion and one way of waiting.
Result<Reply> update_apple_ads_campaign(Invocation& call) {
    return apple_ads_operation(call, apple_ads::read_campaign_update_input,
                               [](const apple_ads::Environment& env, const std::filesystem::path& db,
                                  const apple_ads::AppleAdsCampaignUpdateInput& input) {
                                   return apple_ads::update_campaign(env, db, input);
                               });
}

// Binding is handed just the jobs database path and the input, so it does not require a vault and
// does not wait on the blocking pool. The reader is specific to Apple Ads, though the input type
// is shared with the App Store Connect binding.
Result<Reply> bind_apple_ads_project(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::BindProjectInput>("input", models::read_bind_apple_ads_project_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    TALVOY_TRY(auto answer, jobs::commands::bind_apple_ads_project(state->jobs_db, input));
    return answer;
}

// The project id alone identifies the binding to remove; no credential id is asked for.
Result<Reply> unbind_apple_ads_project(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::ProjectIdInput>("input", models::read_project_id_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    TALVOY_TRY(auto answer, jobs::commands::unbind_apple_ads_project(state->jobs_db, input));
    return answer;
}

}  // namespace

// Each name in braces has to match the name the handler passes to call.arg, here "input". The two
// key commands read no arguments and list none. Commands that go through with_apple_ads are
// registered as Async because they hold their thread until the request ends; a new command using
// that helper should follow suit.
void add_apple_ads_commands(CommandTable& t) {
    t.add("generate_apple_ads_key", Mode::Sync, generate_apple_ads_key);
    t.add("pending_apple_ads_key", Mode::Sync, pending_apple_ads_key);
    t.add("save_apple_ads_credential", Mode::Async, save_apple_ads_credential, {"input"});
    t.add("disconnect_apple_ads", Mode::Async, disconnect_apple_ads, {"input"});
    t.add("list_apple_ads_orgs", Mode::Async, list_apple_ads_orgs, {"input"});
    t.add("bind_apple_ads_project", Mode::Sync, bind_apple_ads_project, {"input"});
    t.add("get_apple_ads_project_credential", Mode::Sync, get_apple_ads_project_credential, {"input"});
    t.add("unbind_apple_ads_project", Mode::Sync, unbind_apple_ads_project, {"input"});
    t.add("list_apple_ads_campaigns", Mode::Async, list_apple_ads_campaigns, {"input"});
    t.add("create_apple_ads_campaign", Mode::Async, create_apple_ads_campaign, {"input"});
    t.add("update_apple_ads_campaign", Mode::Async, update_apple_ads_campaign, {"input"});
    t.add("set_apple_ads_campaign_status", Mode::Async, set_apple_ads_campaign_status, {"input"});
    t.add("sync_apple_ads_keywords", Mode::Async, sync_apple_ads_keywords, {"input"});
    t.add("set_apple_ads_keyword_status", Mode::Async, set_apple_ads_keyword_status, {"input"});
    t.add("get_apple_ads_campaign_report", Mode::Async, get_apple_ads_campaign_report, {"input"});
}

}  // namespace talvoy::app
