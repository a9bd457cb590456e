// The film description handed to the renderer: the page's input with the staged sources' paths,
// the output, the cancel marker and the stream flag set. Every other key stays as it came, in
// its order.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::creative_video {

// Fetches `url` into `target`, giving up when `cancel_marker` appears; its failure text is
// passed on unchanged.
using Download = std::function<Result<void>(const std::string& url, const std::filesystem::path& target,
                                            const std::filesystem::path& cancel_marker)>;

// The film of a frame stream for the job folder `folder`. "scenes" must be an array of 1 to 30
// entries ("Missing scenes", "Video needs 1 to 30 scenes"); each "video" scene's source and an
// object "music" are downloaded beside it through `download`. An input that is not an object
// gives "Missing scenes".
Result<json::Json> stream_film(json::Json input, const std::filesystem::path& folder, const Download& download);

// The steps both kinds of film share.
// The input's "scenes" (an input of null counts as an empty object): an array of 1 to 30
// objects, else "Missing scenes" or "Video needs 1 to 30 scenes".
Result<json::Json*> scenes_of(json::Json& input);
// Downloads `url` to `stem` with the URL's extension added and answers that path.
Result<std::filesystem::path> stage_source(const std::string& url, std::filesystem::path stem,
                                           const std::filesystem::path& folder, const Download& download);
// Stages an object "music" as <folder>/music.<extension> and sets its "path" ("Missing music URL").
Result<void> stage_music(json::Json& input, const std::filesystem::path& folder, const Download& download);

// Writes the film's compact JSON to <folder>/film.json, replacing any ("Cannot save film").
Result<std::filesystem::path> write_film(const json::Json& film, const std::filesystem::path& folder);

}  // namespace talvoy::creative_video
