// The export folder and exported files.
#include <string_view>

#include "app/commands.h"
#include "app/main_thread.h"
#include "app/native_state.h"
#include "system/export_files.h"
#include "system/user_dirs.h"

namespace talvoy::app {
namespace {

Result<Reply> choose_export_folder(Invocation& call) {
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    std::optional<std::string> window;
    if (auto label = call.calling_window()) window = *label;
    platform::Shell& shell = call.app();
    TALVOY_TRY(auto uri, on_main_thread<std::optional<std::string>>(
                             shell, "The folder picker closed unexpectedly", [&shell, window](auto done) {
                                 shell.choose_folder(window, std::move(done));
                             }));
    if (!uri) return nullptr;  // cancelled: the remembered folder stays
    const auto folder = system::local_path_from_uri(*uri);
    if (!folder) return fail("Selected folder is not a local filesystem path");
    state->export_folders.remember(*folder);
    return json::Json(system::path_text(*folder));
}

Result<Reply> use_downloads_export_folder(Invocation& call) {
    TALVOY_TRY(const auto parts, call.arg<std::vector<std::string>>("parts"));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    const auto downloads = system::downloads_folder(system::process_environment());
    if (!downloads) return fail("Could not find the Downloads folder");
    TALVOY_TRY(const auto folder, system::make_downloads_export_folder(*downloads, parts));
    state->export_folders.remember(folder);
    return json::Json(system::path_text(folder));
}

Result<Reply> write_export_file(Invocation& call) {
    const auto* body = std::get_if<platform::Bytes>(&call.payload());
    if (body == nullptr) return fail("Export expects a raw image body");
    TALVOY_TRY(const auto request, system::read_export_request(call.headers().get("x-export-name"),
                                                               call.headers().get("x-export-folder")));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    const std::string_view bytes(reinterpret_cast<const char*>(body->data()), body->size());
    TALVOY_TRY(const auto written, system::write_export_file(state->export_folders, request, bytes));
    return json::Json(system::path_text(written));
}

}  // namespace

void add_export_commands(CommandTable& t) {
    t.add("choose_export_folder", Mode::Async, choose_export_folder);
    t.add("use_downloads_export_folder", Mode::Sync, use_downloads_export_folder);
    t.add("write_export_file", Mode::Sync, write_export_file);
}

}  // namespace talvoy::app
