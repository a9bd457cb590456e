// The linked project folder: files, icons, splash and app-link set-up, images.
#include "app/commands.h"
#include "app/placeholder.h"

namespace talvoy::app {

void add_project_commands(CommandTable& t) {
    t.add("choose_project_folder", Mode::Async, not_available());
    t.add("pick_project_folder", Mode::Async, not_available());
    t.add("pick_project_file", Mode::Async, not_available({text("root")}));
    t.add("find_project_icon", Mode::Async, not_available({text("root")}));
    t.add("find_splash_logo", Mode::Async, not_available({text("root"), text_list("preferred")}));
    t.add("scan_splash_setup", Mode::Async, not_available({text("root")}));
    t.add("read_app_manifests", Mode::Async, not_available({text("root")}));
    t.add("read_installer_configs", Mode::Async, not_available({text("root")}));
    t.add("write_splash_files", Mode::Async, not_available({text("root"), value_list("files")}));
    t.add("run_flutter_splash", Mode::Async, not_available({text("root"), text("appDir")}));
    t.add("read_project_file", Mode::Sync, not_available({text("root"), text("path")}));
    t.add("write_project_file", Mode::Sync, not_available({text("root"), text("path"), text("content")}));
    t.add("scan_app_link_files", Mode::Async, not_available({text("root")}));
    t.add("write_app_link_files", Mode::Async, not_available({text("root"), value_list("files")}));
    t.add("read_approved_project_files", Mode::Sync, not_available({text_list("paths")}));
    t.add("import_policy_file", Mode::Async, not_available());
    t.add("optimize_image", Mode::Async, raw_body_not_available("Image optimization expects a raw image body"));
}

}  // namespace talvoy::app
