// Frame streams: a page-drawn video sent frame by frame to the renderer. One table of running
// streams by job id; its lock is held only to look up, enter, remove or hand over a stream's
// input, never while a frame is written, the renderer is awaited or a film is prepared.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/json.h"
#include "base/poisonable.h"
#include "base/result.h"
#include "creative_video/film.h"

namespace talvoy::creative_video {

struct Stream;

class Exports {
public:
    // Sends one progress payload {"id", "progress"} to the page; failures are the sender's own.
    using Emit = std::function<void(const json::Json& payload)>;
    // Where the renderer is; defaults to renderer().
    using FindRenderer = std::function<Result<std::filesystem::path>()>;

    Exports(std::filesystem::path base, base::Clock& clock, Emit emit, FindRenderer find_renderer = {});
    ~Exports();
    Exports(const Exports&) = delete;
    Exports& operator=(const Exports&) = delete;

    // Prepares the film (sources through `download`), starts the renderer and enters the stream.
    // A stream idle for more than 60 s is ended first; any other refuses the start.
    Result<void> start(std::string_view id, json::Json input, const Download& download);
    // Writes one frame record; blocks while the renderer's pipe is full. Blocking work.
    Result<void> push(std::string_view id, std::string_view frame);
    // Closes the input, waits for the renderer and keeps its output. Blocking work.
    Result<json::Json> finish(std::string_view id);
    // Ends a running stream of the job and leaves the cancel marker in its folder.
    Result<void> cancel(std::string_view id);

    const std::filesystem::path& base() const { return base_; }

private:
    using Table = std::map<std::string, std::shared_ptr<Stream>, std::less<>>;

    Result<std::shared_ptr<Stream>> launch(std::string_view id, const std::filesystem::path& folder,
                                   const std::filesystem::path& film);

    const std::filesystem::path base_;
    base::Clock& clock_;
    const Emit emit_;
    const FindRenderer find_renderer_;
    base::Poisonable<Table> streams_;
};

// Reads the renderer's progress lines from `fd` until it ends and sends {"id", "progress"} for
// each line that is JSON ("progress" null when the line has none). Closes `fd`.
void read_progress(int fd, const std::string& id, const Exports::Emit& emit);

}  // namespace talvoy::creative_video
