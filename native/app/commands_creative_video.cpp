// Media import and creative video.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/blocking_call.h"
#include "app/commands.h"
#include "app/native_state.h"
#include "creative_video/exports.h"
#include "creative_video/job_paths.h"
#include "creative_video/one_shot.h"
#include "creative_video/part_upload.h"
#include "creative_video/probe.h"
#include "creative_video/results.h"
#include "creative_video/source_cache.h"
#include "creative_video/transfer.h"
#include "media_import/approvals.h"
#include "media_import/part_upload.h"
#include "system/export_files.h"

namespace talvoy::app {
namespace {

namespace fs = std::filesystem;
using creative_video::Exports;
using creative_video::Transfers;
using media_import::Approvals;

// This text goes with the work sent through on_worker; the import and upload commands call
// blocking directly with messages of their own.
constexpr std::string_view kWorkerFailed = "Video export worker failed";

template <class F>
auto on_worker(Invocation& call, F work) -> std::invoke_result_t<F&> {
    // The return type is whatever the work itself returns, so a Result passes through and can be
    // unwrapped by the caller as if the work had run in place. The call comes back with that
    // value, which is why callers can capture locals by reference.
    return blocking(call, kWorkerFailed, std::move(work));
}

// Scene sources and music come through the source cache with the shared transfer client.
Result<creative_video::Download> source_download(Invocation& call, const fs::path& base) {
    // Getting the client can fail, and doing it here reports that before a render or stream
    // begins.
    TALVOY_TRY(auto transfers, call.state<Transfers>("transfers"));
    TALVOY_TRY(auto client, transfers->client());
    // The returned function owns its client pointer and its base folder, so it stays usable after
    // this helper returns. The base is fixed per call, while the address, target and marker are
    // supplied for each download.
    return creative_video::Download(
        [client = std::move(client), base](const std::string& url, const fs::path& target, const fs::path& marker) {
            return creative_video::cached_download(*client, url, base, target, marker);
        });
}

// A streamed export is spread over several commands: this one starts it under an id,
// push_creative_frame adds frames, and finish_creative_stream returns its record. All of them
// reach the same managed Exports object, and the id ties them together. Downloads use the base
// folder of that object.
Result<Reply> start_creative_stream(Invocation& call) {
    TALVOY_TRY(const auto id, call.arg<std::string>("id"));
    TALVOY_TRY(auto input, call.arg<json::Json>("input"));
    TALVOY_TRY(auto exports, call.state<Exports>("exports"));
    TALVOY_TRY(const auto download, source_download(call, exports->base()));
    TALVOY_CHECK(exports->start(id, std::move(input), download));
    return nullptr;
}

// The job id of a frame: header "x-video-id", only tab and visible ASCII.
Result<std::string> frame_job(const platform::Headers& headers) {
    auto id = headers.get("x-video-id");
    if (!id) return fail("The frame is missing its export");
    for (const char c : *id) {
        // Bytes from 0x20 to 0x7E and the tab pass. Bytes above ASCII are refused whether char is
        // signed or not: 0xC3 reads as -61 and fails the lower bound, or as 195 and fails the
        // upper one. 0x7F is refused too.
        if (c != '\t' && (c < 0x20 || c > 0x7E)) return fail("The frame is missing its export");
    }
    // The string is moved out of the optional, which is not used again.
    return std::move(*id);
}

Result<Reply> push_creative_frame(Invocation& call) {
    // A frame is the raw request body, which leaves no room for named arguments, so the export id
    // travels in a header. A payload of any other kind gives a null pointer here and is refused.
    const auto* body = std::get_if<platform::Bytes>(&call.payload());
    if (body == nullptr) return fail("A video frame is expected");
    TALVOY_TRY(const std::string id, frame_job(call.headers()));
    TALVOY_TRY(auto exports, call.state<Exports>("exports"));
    // The view points into the payload without copying the frame. It must not outlive this call,
    // which holds because on_worker returns only with the result of the push.
    const std::string_view frame(reinterpret_cast<const char*>(body->data()), body->size());
    TALVOY_CHECK(on_worker(call, [&] { return exports->push(id, frame); }));
    return nullptr;
}

// Finishing runs on a worker and returns a JSON record, whereas pushing a frame answers null.
Result<Reply> finish_creative_stream(Invocation& call) {
    TALVOY_TRY(const auto id, call.arg<std::string>("id"));
    TALVOY_TRY(auto exports, call.state<Exports>("exports"));
    TALVOY_TRY(json::Json record, on_worker(call, [&] { return exports->finish(id); }));
    return record;
}

// The whole render, waiting for its turn included, runs on the blocking pool, so no executor
// worker waits for another render.
Result<Reply> render_creative_video(Invocation& call) {
    TALVOY_TRY(const auto id, call.arg<std::string>("id"));
    TALVOY_TRY(auto input, call.arg<json::Json>("input"));
    TALVOY_TRY(auto renders, call.state<creative_video::OneShotRenders>("renders"));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    // A one-shot render uses the recovery folder as download base, where a stream uses the one
    // from Exports.
    TALVOY_TRY(const auto download, source_download(call, state->recovery_dir));
    // The input is moved out when the work runs, so the work can run just once; repeating it would
    // pass an emptied value.
    TALVOY_TRY(json::Json record, on_worker(call, [&] { return renders->render(id, std::move(input), download); }));
    return record;
}

// Cancelling goes through the same Exports object as start, push and finish, and runs on the
// calling thread instead of queueing behind work on the pool.
Result<Reply> cancel_creative_video(Invocation& call) {
    TALVOY_TRY(const auto id, call.arg<std::string>("id"));
    TALVOY_TRY(auto exports, call.state<Exports>("exports"));
    TALVOY_CHECK(exports->cancel(id));
    return nullptr;
}

Result<Reply> prepare_creative_video(Invocation& call) {
    TALVOY_TRY(const auto id, call.arg<std::string>("id"));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    TALVOY_CHECK(creative_video::prepare(state->recovery_dir, id));
    return nullptr;
}

Result<Reply> save_creative_video(Invocation& call) {
    TALVOY_TRY(const auto id, call.arg<std::string>("id"));
    TALVOY_TRY(const auto name, call.arg<std::string>("name"));
    TALVOY_TRY(const auto requested, call.optional_arg<std::string>("folder"));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    // The name is checked before a folder is chosen or a file is copied, so a refused name leaves
    // nothing behind.
    if (!creative_video::valid_export_name(name)) return fail("Invalid export name");
    std::optional<fs::path> folder;
    // An omitted folder stays an empty optional, and export_folders.target decides which folder
    // that means or whether the call fails.
    if (requested) folder = fs::path(*requested);
    TALVOY_TRY(const fs::path target, state->export_folders.target(folder));
    // The source is found from the export id under the recovery folder, so the caller never passes
    // its path. The name applies to the copy alone.
    TALVOY_TRY(const fs::path result, creative_video::result_path(state->recovery_dir, id));
    TALVOY_TRY(const fs::path saved, on_worker(call, [&] { return creative_video::save_copy(result, target, name); }));
    // The reply is the path save_copy reports, not one assembled here from folder and name, so it
    // is the one to show or open.
    return json::Json(system::path_text(saved));
}

Result<Reply> release_creative_video(Invocation& call) {
    TALVOY_TRY(const auto id, call.arg<std::string>("id"));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    TALVOY_CHECK(creative_video::release(state->recovery_dir, id));
    return nullptr;
}

Result<Reply> approve_media_file(Invocation& call) {
    TALVOY_TRY(const auto path, call.arg<std::string>("path"));
    TALVOY_TRY(auto approvals, call.state<Approvals>("approvals"));
    const char* home = std::getenv("HOME");
    // An empty HOME is treated like a missing one, since it would otherwise become an empty path
    // that names no folder.
    if (home == nullptr || *home == '\0') return fail("Home folder is unavailable");
    // The init-capture turns the environment string into a path of its own, so the work no longer
    // relies on the pointer from getenv. The remaining captures are references, valid because the
    // call waits for the result.
    TALVOY_TRY(json::Json record, blocking(call, "Import failed", [&, home = fs::path(home)] {
                   return approvals->approve(path, home, creative_video::probe);
               }));
    return record;
}

Result<Reply> release_media_file(Invocation& call) {
    TALVOY_TRY(const auto handle, call.arg<std::string>("handle"));
    TALVOY_TRY(auto approvals, call.state<Approvals>("approvals"));
    // Release reports no result, so the reply is null whatever the handle was.
    approvals->release(handle);
    return nullptr;
}

// The file is named by handle and looked up through Approvals, so this command takes no path; a
// path enters through approve_media_file. The part number and part size together tell the upload
// which piece to send.
Result<Reply> upload_media_file_part(Invocation& call) {
    TALVOY_TRY(const auto handle, call.arg<std::string>("handle"));
    TALVOY_TRY(const auto number, call.arg<std::uint64_t>("number"));
    TALVOY_TRY(const auto part_size, call.arg<std::uint64_t>("partSize"));
    TALVOY_TRY(const auto url, call.arg<std::string>("url"));
    TALVOY_TRY(auto approvals, call.state<Approvals>("approvals"));
    TALVOY_TRY(auto transfers, call.state<Transfers>("transfers"));
    // The client is obtained before the blocking work starts, so a failure to get one ends the
    // call without taking a pool thread.
    TALVOY_TRY(const auto client, transfers->client());
    TALVOY_CHECK(blocking(call, "Upload interrupted", [&] {
        return media_import::upload_media_part(*client, *approvals, handle, number, part_size, url);
    }));
    return nullptr;
}

// This differs from the media upload in two ways: the file is found from the export id under the
// recovery folder, and no part size is passed.
Result<Reply> upload_creative_video_part(Invocation& call) {
    TALVOY_TRY(const auto id, call.arg<std::string>("id"));
    TALVOY_TRY(const auto number, call.arg<std::uint64_t>("number"));
    TALVOY_TRY(const auto url, call.arg<std::string>("url"));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    TALVOY_TRY(auto transfers, call.state<Transfers>("transfers"));
    TALVOY_TRY(const auto client, transfers->client());
    TALVOY_CHECK(blocking(call, "Video upload interrupted", [&] {
        return creative_video::upload_result_part(*client, state->recovery_dir, id, number, url);
    }));
    return nullptr;
}

}  // namespace

// The listed names are those the handlers read, the optional "folder" included.
// push_creative_frame lists none because its data comes as body and header. The Sync commands are
// those that neither use the blocking pool nor need the transfer client.
void add_creative_video_commands(CommandTable& t) {
    t.add("approve_media_file", Mode::Async, approve_media_file, {"path"});
    t.add("upload_media_file_part", Mode::Async, upload_media_file_part, {"handle", "number", "partSize", "url"});
    t.add("release_media_file", Mode::Sync, release_media_file, {"handle"});
    t.add("render_creative_video", Mode::Async, render_creative_video, {"id", "input"});
    t.add("start_creative_stream", Mode::Async, start_creative_stream, {"id", "input"});
    t.add("push_creative_frame", Mode::Async, push_creative_frame);
    t.add("finish_creative_stream", Mode::Async, finish_creative_stream, {"id"});
    t.add("save_creative_video", Mode::Async, save_creative_video, {"folder", "id", "name"});
    t.add("release_creative_video", Mode::Sync, release_creative_video, {"id"});
    t.add("upload_creative_video_part", Mode::Async, upload_creative_video_part, {"id", "number", "url"});
    t.add("cancel_creative_video", Mode::Sync, cancel_creative_video, {"id"});
    t.add("prepare_creative_video", Mode::Sync, prepare_creative_video, {"id"});
}

}  // namespace talvoy::app
