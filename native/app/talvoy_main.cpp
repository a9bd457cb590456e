/*
 * Builds the shell and the application's options and hands both to run, whose result becomes the
 * exit status. A command line that has an answer of its own is served first, before any GTK call.
 * After that the order matters: the process-wide choices come first, then the dialogs, then the
 * shell that is constructed with them. A failure of the dialogs or of the test network is printed
 * to stderr and ends the process with kStartupFailureStatus.
 */
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/startup.h"
#include "config/app_config.h"
#include "app/test_network.h"
#include "assets/embedded_assets.h"
#include "crash/crash_reports.h"
#include "gtk/shell/gtk_shell.h"
#include "gtk/shell/page_painting.h"
#include "gtk/shell/web_process_memory.h"
#include "platform/secret_service/secret_service_store.h"
#include "gtk/dialogs/gtk_dialogs.h"

int main(int argc, char** argv) {
    if (auto answer = talvoy::app::answer_command_line(std::vector<std::string>(argv, argv + argc),
                                                       talvoy::config::app_config().version)) {
        std::fputs(answer->text.c_str(), stdout);
        return answer->status;
    }
    // Before any thread starts: it sets a variable of the environment the web process inherits.
    talvoy::gtk::choose_page_painting();
    talvoy::gtk::choose_web_process_allocator();
    auto dialogs = talvoy::gtk::dialogs::process_dialogs();
    if (!dialogs.ok()) {
        std::fprintf(stderr, "%s\n", dialogs.error().c_str());
        return talvoy::app::kStartupFailureStatus;
    }
    // Shared, because the shell and the options are both given the same dialogs object.
    std::shared_ptr<talvoy::plugins::Dialogs> shared_dialogs = std::move(*dialogs);
    talvoy::gtk::GtkShell shell(talvoy::assets::embedded_assets(),
                                          std::vector<std::string>(argv, argv + argc), shared_dialogs);
    talvoy::app::StartupOptions options;
    // The predicate is stored here, not called, so the shell is asked again each time the network
    // is requested.
    auto test_network = talvoy::app::test_network_setting([&shell] { return shell.driven_by_webdriver(); });
    if (!test_network.ok()) {
        std::fprintf(stderr, "%s\n", test_network.error().c_str());
        return talvoy::app::kStartupFailureStatus;
    }
    options.network = std::move(*test_network);
    if (talvoy::app::automation_requested())
        options.resume_when = [&shell](std::function<void()> start) { shell.when_driven_by_webdriver(std::move(start)); };
    options.dialogs = shared_dialogs;
    options.secret_store = talvoy::platform::make_secret_store();
    auto crash_client = std::make_shared<talvoy::crash::Guard>();
    // This callback and the next share one Guard through crash_client, so a command fault is
    // reported through whatever init has put there by then.
    options.start_crash_reporting = [crash_client](const std::string& version) -> std::shared_ptr<void> {
        *crash_client = talvoy::crash::init(version);
        return *crash_client;
    };
    options.report_command_fault = [crash_client](std::string_view command) {
        talvoy::crash::Client::report_command_fault(*crash_client, command);
    };
    return talvoy::app::run(shell, std::move(options));
}
