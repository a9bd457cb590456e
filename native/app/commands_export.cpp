// The export folder and exported files.
#include "app/commands.h"
#include "app/placeholder.h"

namespace talvoy::app {

void add_export_commands(CommandTable& t) {
    t.add("choose_export_folder", Mode::Async, not_available());
    t.add("use_downloads_export_folder", Mode::Sync, not_available({text_list("parts")}));
    t.add("write_export_file", Mode::Sync, raw_body_not_available("Export expects a raw image body"));
}

}  // namespace talvoy::app
