// Media import and creative video.
#include "app/commands.h"
#include "app/placeholder.h"

namespace talvoy::app {

void add_creative_video_commands(CommandTable& t) {
    t.add("approve_media_file", Mode::Async, not_available({text("path")}));
    t.add("upload_media_file_part", Mode::Async,
          not_available({text("handle"), u64("number"), u64("partSize"), text("url")}));
    t.add("release_media_file", Mode::Sync, not_available({text("handle")}));
    t.add("render_creative_video", Mode::Async, not_available({text("id"), value("input")}));
    t.add("start_creative_stream", Mode::Async, not_available({text("id"), value("input")}));
    t.add("push_creative_frame", Mode::Async, raw_body_not_available("A video frame is expected"));
    t.add("finish_creative_stream", Mode::Async, not_available({text("id")}));
    t.add("save_creative_video", Mode::Async, not_available({text("id"), text("name"), optional(text("folder"))}));
    t.add("release_creative_video", Mode::Sync, not_available({text("id")}));
    t.add("upload_creative_video_part", Mode::Async, not_available({text("id"), u64("number"), text("url")}));
    t.add("cancel_creative_video", Mode::Sync, not_available({text("id")}));
    t.add("prepare_creative_video", Mode::Sync, not_available({text("id")}));
}

}  // namespace talvoy::app
