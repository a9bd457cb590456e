#include "app/commands.h"

namespace talvoy::app {

std::shared_ptr<const CommandTable> build_command_table() {
    auto table = std::make_shared<CommandTable>();
    add_creative_video_commands(*table);
    add_release_commands(*table);
    add_system_commands(*table);
    add_project_commands(*table);
    add_export_commands(*table);
    add_credential_commands(*table);
    add_google_ads_commands(*table);
    add_apple_ads_commands(*table);
    add_asc_commands(*table);
    add_google_play_commands(*table);
    add_jobs_commands(*table);
    add_auth_commands(*table);
    add_mcp_commands(*table);
    return table;
}

}  // namespace talvoy::app
