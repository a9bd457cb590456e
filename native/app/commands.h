// The command table: every command the page can call, wired one domain per file
// (commands_<domain>.cpp). Each handler reads its arguments and calls its domain's function.
#pragma once

#include <memory>

#include "app/command.h"

namespace talvoy::app {

void add_creative_video_commands(CommandTable& table);
void add_release_commands(CommandTable& table);
void add_system_commands(CommandTable& table);
void add_project_commands(CommandTable& table);
void add_export_commands(CommandTable& table);
void add_credential_commands(CommandTable& table);
void add_google_ads_commands(CommandTable& table);
void add_apple_ads_commands(CommandTable& table);
void add_asc_commands(CommandTable& table);
void add_google_play_commands(CommandTable& table);
// The "play_publish" job executor: runs a job on the blocking pool with the process's secret
// store (none: keys cannot be read), outside network and clock.
JobExecutors::TwoArgs play_publish_executor(base::Executor& executor, base::Clock& clock,
                                            std::shared_ptr<platform::SecretStore> secrets,
                                            std::function<http::Network()> network);
void add_jobs_commands(CommandTable& table);
void add_auth_commands(CommandTable& table);
void add_mcp_commands(CommandTable& table);

std::shared_ptr<const CommandTable> build_command_table();

}  // namespace talvoy::app
