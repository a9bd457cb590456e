// The export folder and exported files.
#include <filesystem>
#include <string_view>

#include "app/commands.h"
#include "app/native_state.h"
#include "plugins/dialogs.h"
#include "system/export_files.h"
#include "system/user_dirs.h"

namespace talvoy::app {
namespace {

Result<Reply> choose_export_folder(Invocation& call) {
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    const auto& dialogs = call.services().dialogs;
    if (!dialogs) return fail("The folder picker is not available");
    platform::Shell& shell = call.app();
    plugins::PickRequest request;
    request.folder = true;
    TALVOY_TRY(const auto picked,
               plugins::await_pick(*dialogs, [&shell](std::function<void()> task) { shell.post_to_main(std::move(task)); },
                                   std::move(request), "The folder picker closed unexpectedly"));
    if (!picked || picked->empty()) return nullptr;  // cancelled: the remembered folder stays
    // Only the first picked path is used; the test above guarantees there is one.
    const std::filesystem::path& folder = picked->front();
    if (!folder.is_absolute()) return fail("Selected folder is not a local filesystem path");
    // The folder is remembered only after it proved absolute, so a refused choice leaves the
    // earlier one in place. Saved videos and written export files use the same export_folders.
    state->export_folders.remember(folder);
    return json::Json(system::path_text(folder));
}

Result<Reply> use_downloads_export_folder(Invocation& call) {
    TALVOY_TRY(const auto parts, call.arg<std::vector<std::string>>("parts"));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    const auto downloads = system::downloads_folder(system::process_environment());
    if (!downloads) return fail("Could not find the Downloads folder");
    // The parts describe the folder to make under Downloads. It is remembered only if making it
    // succeeds.
    TALVOY_TRY(const auto folder, system::make_downloads_export_folder(*downloads, parts));
    state->export_folders.remember(folder);
    return json::Json(system::path_text(folder));
}

Result<Reply> write_export_file(Invocation& call) {
    // The image is the request body itself, so name and folder come from headers. Any other
    // payload is refused before the headers are read.
    const auto* body = std::get_if<platform::Bytes>(&call.payload());
    if (body == nullptr) return fail("Export expects a raw image body");
    TALVOY_TRY(const auto request, system::read_export_request(call.headers().get("x-export-name"),
                                                               call.headers().get("x-export-folder")));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    // This view avoids copying the image; the payload belongs to the call and outlives the write.
    const std::string_view bytes(reinterpret_cast<const char*>(body->data()), body->size());
    TALVOY_TRY(const auto written, system::write_export_file(state->export_folders, request, bytes));
    return json::Json(system::path_text(written));
}

}  // namespace

// Choosing a folder is Async because it waits for the user.
void add_export_commands(CommandTable& t) {
    t.add("choose_export_folder", Mode::Async, choose_export_folder);
    t.add("use_downloads_export_folder", Mode::Sync, use_downloads_export_folder, {"parts"});
    t.add("write_export_file", Mode::Sync, write_export_file);
}

}  // namespace talvoy::app
