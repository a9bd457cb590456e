// App Store Connect: connection, apps, versions, project binding, listing and publishing.
#include "app/commands.h"
#include "app/native_state.h"
#include "app/placeholder.h"
#include "jobs/commands.h"
#include "models/inputs.h"

namespace talvoy::app {
namespace {

Result<Reply> bind_asc_project(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::BindProjectInput>("input", models::read_bind_asc_project_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    TALVOY_TRY(auto answer, jobs::commands::bind_asc_project(state->jobs_db, input));
    return answer;
}

Result<Reply> get_asc_project_credential(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<models::ProjectIdInput>("input", models::read_project_id_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    TALVOY_TRY(auto answer, jobs::commands::get_asc_project_credential(state->jobs_db, input));
    return answer;
}

}  // namespace

void add_asc_commands(CommandTable& t) {
    t.add("test_asc_connection", Mode::Async, not_available({record("input", models::read_credential_input)}));
    t.add("list_asc_apps", Mode::Async, not_available({record("input", models::read_credential_input)}));
    t.add("asc_team_id", Mode::Async, not_available({value("input")}));
    t.add("list_asc_versions", Mode::Async, not_available({value("input")}));
    t.add("create_asc_version", Mode::Async, not_available({value("input")}));
    t.add("bind_asc_project", Mode::Sync, bind_asc_project);
    t.add("get_asc_project_credential", Mode::Sync, get_asc_project_credential);
    t.add("pull_asc_project", Mode::Async, not_available({value("input")}));
    t.add("download_asc_screenshot", Mode::Async, not_available({value("input")}));
    t.add("plan_asc_publish", Mode::Async, not_available({value("input")}));
    t.add("execute_asc_publish", Mode::Sync, not_available({record("input", models::read_publish_input)}));
}

}  // namespace talvoy::app
