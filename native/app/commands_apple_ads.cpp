// Apple Search Ads: keys, connection, organisations, project binding and campaigns.
#include "app/commands.h"
#include "app/native_state.h"
#include "app/placeholder.h"
#include "jobs/commands.h"
#include "models/inputs.h"

namespace talvoy::app {
namespace {

Result<Reply> bind_apple_ads_project(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::BindProjectInput>("input", models::read_bind_apple_ads_project_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    TALVOY_TRY(auto answer, jobs::commands::bind_apple_ads_project(state->jobs_db, input));
    return answer;
}

Result<Reply> unbind_apple_ads_project(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::ProjectIdInput>("input", models::read_project_id_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    TALVOY_TRY(auto answer, jobs::commands::unbind_apple_ads_project(state->jobs_db, input));
    return answer;
}

}  // namespace

void add_apple_ads_commands(CommandTable& t) {
    t.add("generate_apple_ads_key", Mode::Sync, not_available());
    t.add("pending_apple_ads_key", Mode::Sync, not_available());
    t.add("save_apple_ads_credential", Mode::Async, not_available({value("input")}));
    t.add("disconnect_apple_ads", Mode::Async, not_available({record("input", models::read_credential_input)}));
    t.add("list_apple_ads_orgs", Mode::Async, not_available({record("input", models::read_credential_input)}));
    t.add("bind_apple_ads_project", Mode::Sync, bind_apple_ads_project);
    t.add("get_apple_ads_project_credential", Mode::Sync,
          not_available({record("input", models::read_project_id_input)}));
    t.add("unbind_apple_ads_project", Mode::Sync, unbind_apple_ads_project);
    t.add("list_apple_ads_campaigns", Mode::Async, not_available({value("input")}));
    t.add("create_apple_ads_campaign", Mode::Async, not_available({value("input")}));
    t.add("update_apple_ads_campaign", Mode::Async, not_available({value("input")}));
    t.add("set_apple_ads_campaign_status", Mode::Async, not_available({value("input")}));
    t.add("sync_apple_ads_keywords", Mode::Async, not_available({value("input")}));
    t.add("set_apple_ads_keyword_status", Mode::Async, not_available({value("input")}));
    t.add("get_apple_ads_campaign_report", Mode::Async, not_available({value("input")}));
}

}  // namespace talvoy::app
