/*
 * Turns the page's input into the film description the renderer reads and saves it as film.json.
 * stream_film first has scenes_of check the scenes, then gives each a path, fetching the source of
 * video scenes, stages the music and sets the keys for output, cancelling and streaming. The first
 * error ends the work and goes to the caller; sources fetched by then stay in the folder.
 */
#include "creative_video/film.h"

#include "base/files.h"
#include "creative_video/job_paths.h"

namespace talvoy::creative_video {
namespace fs = std::filesystem;

// The answer points into `input`, which must outlive it. A null input becomes an object without
// scenes and so still fails.
Result<json::Json*> scenes_of(json::Json& input) {
    if (input.is_null()) input = json::Json::object();
    if (!input.is_object()) return fail("Missing scenes");
    // Indexing adds a null for a missing key, which the array check then refuses.
    json::Json& scenes = input["scenes"];
    if (!scenes.is_array()) return fail("Missing scenes");
    if (scenes.empty() || scenes.size() > 30) return fail("Video needs 1 to 30 scenes");
    for (const auto& scene : scenes) {
        // Later steps look up and set keys in each scene, which needs objects; checking here
        // refuses a bad scene before any download.
        if (!scene.is_object()) return fail("Missing scenes");
    }
    return &scenes;
}

Result<fs::path> stage_source(const std::string& url, fs::path stem, const fs::path& folder, const Download& download) {
    // Appends to the name instead of replacing an extension: source-0 and clip.MOV give
    // source-0.MOV.
    stem += "." + media_extension(url);
    TALVOY_CHECK(download(url, stem, folder / "cancel"));
    return stem;
}

Result<void> stage_music(json::Json& input, const fs::path& folder, const Download& download) {
    const auto music = input.find("music");
    if (music == input.end() || !music->is_object()) return {};
    const auto url = music->find("url");
    if (url == music->end() || !url->is_string()) return fail("Missing music URL");
    TALVOY_TRY(const fs::path path, stage_source(url->get<std::string>(), folder / "music", folder, download));
    (*music)["path"] = path.string();
    return {};
}

Result<json::Json> stream_film(json::Json input, const fs::path& folder, const Download& download) {
    TALVOY_TRY(json::Json* scenes, scenes_of(input));
    for (std::size_t i = 0; i < scenes->size(); ++i) {
        json::Json& scene = (*scenes)[i];
        fs::path path = folder / ("source-" + std::to_string(i));
        const auto kind = scene.find("kind");
        // Scenes of another kind get a bare path such as source-1, without a file being fetched
        // for it.
        if (kind != scene.end() && *kind == "video") {
            const auto url = scene.find("url");
            if (url == scene.end() || !url->is_string()) return fail("Missing source URL");
            TALVOY_TRY(path, stage_source(url->get<std::string>(), path, folder, download));
        }
        scene["path"] = path.string();
    }
    TALVOY_CHECK(stage_music(input, folder, download));
    // These three replace whatever the page sent under the same names.
    input["output"] = (folder / "creative.mp4").string();
    input["cancel"] = (folder / "cancel").string();
    input["stream"] = true;
    return input;
}

Result<fs::path> write_film(const json::Json& film, const fs::path& folder) {
    std::string text;
    try {
        text = json::compact(film);
    } catch (const std::exception&) {
        return fail("Invalid film");
    }
    const fs::path path = folder / "film.json";
    // The text is complete before the file is touched, so a film that cannot be serialised leaves
    // an earlier film.json as it was.
    if (!base::atomic_write(path, text)) return fail("Cannot save film");
    return path;
}

}  // namespace talvoy::creative_video
