// App Store creatives, build upload and the App Store release.
#include "app/commands.h"
#include "app/placeholder.h"

namespace talvoy::app {

void add_release_commands(CommandTable& t) {
    t.add("asc_creative_request", Mode::Async, not_available({value("input")}));
    t.add("upload_asc_creative", Mode::Async, not_available({value("input")}));
    t.add("get_apple_release_status", Mode::Async, not_available({value("input")}));
    t.add("submit_apple_review", Mode::Async, not_available({value("input")}));
    t.add("cancel_apple_review", Mode::Async, not_available({value("input")}));
    t.add("release_apple_version", Mode::Async, not_available({value("input")}));
    t.add("find_local_builds", Mode::Async, not_available({value("input")}));
    t.add("pick_build_file", Mode::Async, not_available({text("kind"), optional(text("root"))}));
    t.add("start_build_upload", Mode::Async, not_available({value("input")}));
    t.add("mcp_build_digest", Mode::Async, not_available({text("path")}));
}

}  // namespace talvoy::app
