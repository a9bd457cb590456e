// Google Ads: connection, customers, project binding and campaigns.
#include <memory>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/native_state.h"
#include "google_ads/campaigns.h"
#include "google_ads/connection.h"
#include "google_ads/creation.h"
#include "google_ads/customers.h"
#include "google_ads/update.h"
#include "jobs/bindings.h"
#include "jobs/commands.h"
#include "models/inputs.h"

namespace talvoy::app {
namespace {

// Runs `body` with the Google Ads environment of the process on the blocking pool and waits
// for it: the client's requests and the OAuth callback wait block their thread.
template <class T, class Body>
Result<T> with_google_ads(Invocation& call, Body body) {
    // The state handle is looked up here and then copied into the task, so a missing state fails
    // the command before anything reaches the pool.
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    std::shared_ptr<platform::SecretStore> secrets = state->secrets;
    // The null test has to come before the task is built, since the task dereferences `secrets` to
    // make the environment.
    if (!secrets) return fail("Credential vault is unavailable");
    Services& services = call.services();
    // `services` is captured by reference, which holds because the closing `get` keeps this frame
    // waiting until the task has ended. `secrets` and `body` are moved in, so the task owns what
    // it uses, and the network settings are read once, before the task starts.
    return services.executor
        .run_blocking([secrets = std::move(secrets), network = services.outside_network(), &services, state,
                       body = std::move(body)]() -> Result<T> {
            // The environment lives on the task's stack and refers to the secret store by
            // reference. A body may use it during its own run but must not keep it for later.
            const google_ads::Environment env{*secrets, network, services.clock};
            return body(env, *state);
        })
        .get();
}

// Turns an outcome without a value into JSON null, so that such a call can serve as a
// `with_google_ads<json::Json>` body and give TALVOY_TRY something to bind. A failure passes
// through as it is.
Result<json::Json> null_on_success(const Result<void>& done) {
    if (!done) return done.failure();
    return json::Json(nullptr);
}

// Works in two stages: the authorization runs as a pool task, and once its summary is back the
// credential list is updated here, after the wait. A failed authorization returns before the list
// is touched.
Result<Reply> connect_google_ads(Invocation& call) {
    TALVOY_TRY(auto input,
               call.arg<google_ads::GoogleAdsCredentialInput>("input", google_ads::read_google_ads_credential_input));
    // The return type is spelled out because the lambda has two kinds of return, a `fail` and the
    // result of `connect`, from which no single type could be deduced.
    TALVOY_TRY(auto summary, with_google_ads<models::CredentialSummary>(
                                 call, [input](const google_ads::Environment& env, NativeState& state)
                                           -> Result<models::CredentialSummary> {
                                     // Without an opener the authorization page cannot be shown,
                                     // and the next line dereferences it, so this is settled
                                     // before `connect` starts.
                                     if (!state.opener) return fail("Could not open Google authorization in the browser");
                                     return google_ads::connect(env, *state.opener, input);
                                 }));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    // The summary must be in the list before the metadata is saved, otherwise the save would miss
    // the new credential.
    TALVOY_CHECK(state->credentials.add(summary));
    TALVOY_CHECK(state->credentials.save_metadata());
    return models::to_json(summary);
}

// Runs the whole clean-up as one pool task, with the local steps following the one at Google. Each
// step runs only if the one before it succeeded.
Result<Reply> disconnect_google_ads(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::CredentialInput>("input", models::read_credential_input));
    TALVOY_TRY(auto done, with_google_ads<json::Json>(
                              call, [id = input.credential_id](const google_ads::Environment& env, NativeState& state)
                                        -> Result<json::Json> {
                                  // This comes first on purpose for the steps below: if it fails,
                                  // the credential is not removed from the list and its project
                                  // bindings are left alone, so the command can be tried again.
                                  TALVOY_CHECK(google_ads::disconnect(env, id));
                                  TALVOY_CHECK(state.credentials.remove(id));
                                  TALVOY_CHECK(jobs::unbind_ad_credential(state.jobs_db, id));
                                  // The result of the save is the answer of the command: null once
                                  // the list is written, or the failure of the save.
                                  return null_on_success(state.credentials.save_metadata());
                              }));
    return done;
}

Result<Reply> list_google_ads_customers(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::CredentialInput>("input", models::read_credential_input));
    // Only the credential id is copied into the task. The state parameter has no name because this
    // query needs nothing but the environment.
    TALVOY_TRY(auto customers, with_google_ads<std::vector<google_ads::GoogleAdsCustomer>>(
                                   call, [id = input.credential_id](const google_ads::Environment& env, NativeState&) {
                                       return google_ads::list_customers(env, id);
                                   }));
    return google_ads::to_json(customers);
}

// Works on the jobs database alone, so unlike the commands that go through `with_google_ads` it
// does not ask for the secret store and can answer without one.
Result<Reply> bind_google_ads_project(Invocation& call) {
    TALVOY_TRY(auto input,
               call.arg<models::BindProjectInput>("input", models::read_bind_google_ads_project_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    // The provider key must be the same one that `get_google_ads_project_credential` passes, or a
    // binding written here would not be found there.
    TALVOY_TRY(auto answer, null_on_success(jobs::bind_ad_project(state->jobs_db, jobs::kGoogleAds, input.project_id,
                                                                  input.credential_id)));
    return answer;
}

Result<Reply> get_google_ads_project_credential(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::ProjectIdInput>("input", models::read_project_id_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    TALVOY_TRY(auto bound, jobs::ad_project_credential(state->jobs_db, jobs::kGoogleAds, input.project_id));
    // A project without a binding is a normal case and answers null, so callers can tell it from a
    // failed lookup, which returns a failure above.
    if (!bound) return nullptr;
    return json::Json(*bound);
}

Result<Reply> create_google_ads_campaign(Invocation& call) {
    TALVOY_TRY(auto input,
               call.arg<models::GoogleAdsCampaignDraft>("input", models::read_google_ads_campaign_draft));
    // The jobs database goes along with the draft, which is why this body takes the state as well
    // as the environment. The draft is copied into the lambda, so the task does not lean on this
    // frame for it.
    TALVOY_TRY(auto result, with_google_ads<google_ads::GoogleAdsCampaignResult>(
                                call, [input](const google_ads::Environment& env, NativeState& state) {
                                    return google_ads::create_campaign(env, state.jobs_db, input);
                                }));
    return google_ads::to_json(result);
}

// Follows the same path as `create_google_ads_campaign` and answers with the same result type, so
// a caller can handle both replies alike.
Result<Reply> update_google_ads_campaign(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::GoogleAdsCampaignUpdateInput>(
                               "input", models::read_google_ads_campaign_update_input));
    TALVOY_TRY(auto result, with_google_ads<google_ads::GoogleAdsCampaignResult>(
                                call, [input](const google_ads::Environment& env, NativeState& state) {
                                    return google_ads::update_campaign(env, state.jobs_db, input);
                                }));
    return google_ads::to_json(result);
}

Result<Reply> list_google_ads_campaigns(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<google_ads::GoogleAdsListInput>("input", google_ads::read_google_ads_list_input));
    // The template argument names the type the task must return, here a list, which `to_json` then
    // turns into the reply.
    TALVOY_TRY(auto campaigns, with_google_ads<std::vector<google_ads::GoogleAdsCampaignRemote>>(
                                   call, [input](const google_ads::Environment& env, NativeState&) {
                                       return google_ads::list_campaigns(env, input);
                                   }));
    return google_ads::to_json(campaigns);
}

Result<Reply> set_google_ads_campaign_status(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<google_ads::GoogleAdsStatusInput>("input", google_ads::read_google_ads_status_input));
    // There is no data to send back, so the outcome is mapped to null inside the task, and the
    // JSON type is what `with_google_ads` carries.
    TALVOY_TRY(auto done, with_google_ads<json::Json>(call, [input](const google_ads::Environment& env, NativeState&) {
                   return null_on_success(google_ads::set_campaign_status(env, input));
               }));
    return done;
}

Result<Reply> get_google_ads_campaign_report(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<google_ads::GoogleAdsReportInput>("input", google_ads::read_google_ads_report_input));
    // The rows are of a type from `models`, so the reply is built by the `models` overload of
    // `to_json`, not the `google_ads` one used for campaigns.
    TALVOY_TRY(auto rows, with_google_ads<std::vector<models::GoogleAdsMetric>>(
                              call, [input](const google_ads::Environment& env, NativeState&) {
                                  return google_ads::campaign_report(env, input);
                              }));
    return models::to_json(rows);
}

Result<Reply> unbind_google_ads_project(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::ProjectIdInput>("input", models::read_project_id_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    // The jobs command builds the answer itself, so no `null_on_success` is needed here as it is
    // for binding.
    TALVOY_TRY(auto answer, jobs::commands::unbind_google_ads_project(state->jobs_db, input));
    return answer;
}

}  // namespace

// Commands that wait for the pool through `with_google_ads` are Async, while the three that just
// use the jobs database are Sync. A handler moved from one group to the other needs its mode
// changed too. The braces list the argument each handler reads.
void add_google_ads_commands(CommandTable& t) {
    t.add("connect_google_ads", Mode::Async, connect_google_ads, {"input"});
    t.add("disconnect_google_ads", Mode::Async, disconnect_google_ads, {"input"});
    t.add("list_google_ads_customers", Mode::Async, list_google_ads_customers, {"input"});
    t.add("bind_google_ads_project", Mode::Sync, bind_google_ads_project, {"input"});
    t.add("get_google_ads_project_credential", Mode::Sync, get_google_ads_project_credential, {"input"});
    t.add("unbind_google_ads_project", Mode::Sync, unbind_google_ads_project, {"input"});
    t.add("list_google_ads_campaigns", Mode::Async, list_google_ads_campaigns, {"input"});
    t.add("create_google_ads_campaign", Mode::Async, create_google_ads_campaign, {"input"});
    t.add("update_google_ads_campaign", Mode::Async, update_google_ads_campaign, {"input"});
    t.add("set_google_ads_campaign_status", Mode::Async, set_google_ads_campaign_status, {"input"});
    t.add("get_google_ads_campaign_report", Mode::Async, get_google_ads_campaign_report, {"input"});
}

}  // namespace talvoy::app
