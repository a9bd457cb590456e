// Google Ads: connection, customers, project binding and campaigns.
#include "app/commands.h"
#include "app/native_state.h"
#include "app/placeholder.h"
#include "jobs/commands.h"
#include "models/inputs.h"

namespace talvoy::app {
namespace {

Result<Reply> unbind_google_ads_project(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::ProjectIdInput>("input", models::read_project_id_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    TALVOY_TRY(auto answer, jobs::commands::unbind_google_ads_project(state->jobs_db, input));
    return answer;
}

}  // namespace

void add_google_ads_commands(CommandTable& t) {
    t.add("connect_google_ads", Mode::Async, not_available({value("input")}));
    t.add("disconnect_google_ads", Mode::Async, not_available({record("input", models::read_credential_input)}));
    t.add("list_google_ads_customers", Mode::Async,
          not_available({record("input", models::read_credential_input)}));
    t.add("bind_google_ads_project", Mode::Sync,
          not_available({record("input", models::read_bind_google_ads_project_input)}));
    t.add("get_google_ads_project_credential", Mode::Sync,
          not_available({record("input", models::read_project_id_input)}));
    t.add("unbind_google_ads_project", Mode::Sync, unbind_google_ads_project);
    t.add("list_google_ads_campaigns", Mode::Async, not_available({value("input")}));
    t.add("create_google_ads_campaign", Mode::Async, not_available({value("input")}));
    t.add("update_google_ads_campaign", Mode::Async, not_available({value("input")}));
    t.add("set_google_ads_campaign_status", Mode::Async, not_available({value("input")}));
    t.add("get_google_ads_campaign_report", Mode::Async, not_available({value("input")}));
}

}  // namespace talvoy::app
