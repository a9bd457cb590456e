// The one-shot render: a whole film made by the renderer from downloaded sources and text layers
// sent as pictures, without frames from the page. One render at a time, in order of arrival.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "creative_video/exports.h"
#include "creative_video/film.h"

namespace talvoy::creative_video {

inline constexpr std::size_t kMaxTextLayerChars = 12'582'912;

// A lock taken in the order of arrival. A wait on an executor worker hands the worker's place
// to another thread.
class ArrivalLock {
public:
    void lock();
    void unlock();

private:
    std::mutex mutex_;
    std::condition_variable turn_;
    std::uint64_t next_ticket_ = 0;
    std::uint64_t serving_ = 0;
};

// The film of a one-shot render for the job folder: sources of every scene that is not a card
// and the music downloaded, text layers ("overlay", "background", "foreground" as standard
// base64 PNG) written beside them, a cancel marker looked for before each scene.
Result<json::Json> one_shot_film(json::Json input, const std::filesystem::path& folder, const Download& download);

class OneShotRenders {
public:
    OneShotRenders(std::filesystem::path base, Exports::Emit emit, Exports::FindRenderer find_renderer = {});

    // Waits for the renders before it, then prepares, renders and keeps the result; the job
    // folder is gone afterwards whatever the outcome. Blocking.
    Result<json::Json> render(std::string_view id, json::Json input, const Download& download);

private:
    Result<json::Json> run_renderer(std::string_view id, const std::filesystem::path& job,
                                    const std::filesystem::path& film);

    const std::filesystem::path base_;
    const Exports::Emit emit_;
    const Exports::FindRenderer find_renderer_;
    ArrivalLock lock_;
};

}  // namespace talvoy::creative_video
