/*
 * Plays the asset-library part of App Store Connect on a server shared with another fake, covering
 * the upload cycle end to end. A reservation answers with upload operations, PUTs to a separate
 * part host fill the asset's parts, and a commit joins them, checks the total size and moves the
 * asset to PROCESSING. Later single reads count down until the configured final state appears.
 * Handlers and test setters share the asset list and settings under one mutex, so a test can
 * change states while a client is polling.
 */
#include "fakes/fake_asset_uploads.h"

#include <algorithm>

namespace talvoy::fakes {
namespace {

using json::Json;

const std::string kBase = std::string("https://") + kAscHost;

// Walks nested keys and answers a null Json as soon as a step is missing or is not an object.
// Callers can therefore test a malformed body with is_string() or a comparison, with no separate
// presence checks.
Json at(const Json& value, std::initializer_list<const char*> keys) {
    const Json* current = &value;
    for (const char* key : keys) {
        if (!current->is_object() || !current->contains(key)) return Json();
        current = &(*current)[key];
    }
    return *current;
}

const char* type_of(bool video) { return video ? "appAssetLibraryVideos" : "appAssetLibraryImages"; }

Answer not_found(bool video, const std::string& id) {
    return Answer::error(404, std::string("There is no resource of type '") + type_of(video) + "' with id '" + id + "'");
}

}  // namespace

// The routes registered here capture this, so the object must stay alive at the same address for
// as long as the server can call them.
FakeAssetUploads::FakeAssetUploads(FakeAppStoreConnect& asc) : asc_(asc) {
    auto& server = asc.server();
    server.route("GET", "/v1/apps/*/assetLibrary", asc.guarded([](const RecordedRequest& r) {
        const std::string id = library_id(r.captures.at(0));
        return Answer::json(200, {{"data", {{"type", "appAssetLibraries"}, {"id", id}}},
                                  {"links", {{"self", kBase + r.path}}}});
    }), kAscHost);
    // Each pass registers one kind's routes. The lambdas copy the loop variable because it is gone
    // by the time a request arrives.
    for (const bool video : {false, true}) {
        const std::string type = type_of(video);
        server.route("GET", std::string("/v1/appAssetLibraries/*/") + (video ? "videos" : "images"),
                     asc.guarded([this, video](const RecordedRequest& r) { return list(r, video); }), kAscHost);
        server.route("POST", "/v1/" + type,
                     asc.guarded([this, video](const RecordedRequest& r) { return reserve(r, video); }), kAscHost);
        // Before the listing model's own image reads, which answer the images it was seeded with.
        server.route_first("GET", "/v1/" + type + "/*",
                           asc.guarded([this, video](const RecordedRequest& r) { return read(r, video); }), kAscHost);
        server.route("PATCH", "/v1/" + type + "/*",
                     asc.guarded([this](const RecordedRequest& r) { return commit(r); }), kAscHost);
    }
    // Registered without the guarded wrapper the API routes use, so the part handler sees every
    // PUT directly.
    server.route("PUT", "/assets/*/*", [this](const RecordedRequest& r) { return receive_part(r); }, kAssetPartHost);
    server.route("GET", "*", [this](const RecordedRequest& r) {
        std::lock_guard lock(mutex_);
        const auto found = served_.find(r.path);
        if (found == served_.end()) return Answer::empty(404);
        Answer answer = Answer::empty(200);
        answer.body = found->second;
        answer.content_type = "application/octet-stream";
        return answer;
    }, kCreativeHost);
}

void FakeAssetUploads::set_part_size(std::uint64_t size) {
    std::lock_guard lock(mutex_);
    // At least 1, because resource() advances its offset by this value and a zero step would never
    // end the loop.
    part_size_ = std::max<std::uint64_t>(1, size);
}

// The poll count is copied into an asset at commit, but the final state and details are read when
// needed, so a later call still changes them for assets already processing.
void FakeAssetUploads::set_processing(int pending_polls, std::string final_state, Json state_details) {
    std::lock_guard lock(mutex_);
    pending_polls_ = pending_polls;
    final_state_ = std::move(final_state);
    final_details_ = std::move(state_details);
}

std::string FakeAssetUploads::add_asset(Asset asset) {
    std::lock_guard lock(mutex_);
    if (asset.id.empty()) asset.id = "asset-" + std::to_string(next_id_++);
    assets_.push_back(asset);
    return asset.id;
}

// Leaves polls_left alone: an asset put back to PROCESSING after its countdown ran out turns final
// on the next read. An unknown id changes nothing.
void FakeAssetUploads::set_state(const std::string& id, std::string state) {
    std::lock_guard lock(mutex_);
    for (auto& asset : assets_)
        if (asset.id == id) asset.state = state;
}

void FakeAssetUploads::remove_asset(const std::string& id) {
    std::lock_guard lock(mutex_);
    std::erase_if(assets_, [&](const Asset& asset) { return asset.id == id; });
}

void FakeAssetUploads::serve(const std::string& path, std::string bytes) {
    std::lock_guard lock(mutex_);
    served_[path] = std::move(bytes);
}

std::vector<FakeAssetUploads::Asset> FakeAssetUploads::assets() const {
    std::lock_guard lock(mutex_);
    return assets_;
}

// Id and kind must both match, so a video's id asked for as an image is not found. Call with
// mutex_ held, and drop the pointer before assets_ grows or shrinks.
FakeAssetUploads::Asset* FakeAssetUploads::find(const std::string& id, bool video) {
    const auto found = std::find_if(assets_.begin(), assets_.end(),
                                    [&](const Asset& asset) { return asset.id == id && asset.video == video; });
    return found == assets_.end() ? nullptr : &*found;
}

// Builds the API object from current settings on every call, so the caller must hold mutex_.
Json FakeAssetUploads::resource(const Asset& asset) const {
    const std::string type = type_of(asset.video);
    Json attributes = asset.attributes;
    // Overwrites any state the client sent among its reservation attributes.
    attributes["state"] = asset.state;
    if (asset.state == "FAILED" || asset.state == "REJECTED") attributes["stateDetails"] = final_details_;
    if (asset.state == "AWAITING_UPLOAD") {
        Json operations = Json::array();
        const std::uint64_t size = attributes.value("fileSize", std::uint64_t{0});
        // With fileSize 10 and a part size of 4 this gives offsets 0, 4 and 8 with lengths 4, 4
        // and 2. A missing or zero fileSize gives an empty list.
        for (std::uint64_t offset = 0, index = 0; offset < size; offset += part_size_, ++index) {
            operations.push_back(
                {{"method", "PUT"},
                 {"url", std::string("https://") + kAssetPartHost + "/assets/" + asset.id + "/" + std::to_string(index)},
                 {"length", std::min(part_size_, size - offset)},
                 {"offset", offset},
                 {"requestHeaders", Json::array({{{"name", "Content-Type"}, {"value", "application/octet-stream"}}})}});
        }
        attributes["uploadOperations"] = operations;
    }
    return {{"type", type},
            {"id", asset.id},
            {"attributes", attributes},
            {"relationships", {{"assetLibrary", {{"data", {{"type", "appAssetLibraries"}, {"id", asset.library_id}}}}}}},
            {"links", {{"self", kBase + "/v1/" + type + "/" + asset.id}}}};
}

Answer FakeAssetUploads::list(const RecordedRequest& request, bool video) {
    std::vector<Json> items;
    {
        // The lock covers only the copying; paging works on the finished items after it is
        // released.
        std::lock_guard lock(mutex_);
        for (const auto& asset : assets_)
            if (asset.video == video && asset.library_id == request.captures.at(0)) items.push_back(resource(asset));
    }
    return asc_.page(request, items);
}

Answer FakeAssetUploads::reserve(const RecordedRequest& request, bool video) {
    const Json data = at(request.json(), {"data"});
    const Json attributes = at(data, {"attributes"});
    Asset asset;
    asset.video = video;
    asset.library_id = at(data, {"relationships", "assetLibrary", "data", "id"}).is_string()
                           ? at(data, {"relationships", "assetLibrary", "data", "id"}).get<std::string>()
                           : std::string();
    // Checked before an id is taken, so a refused reservation leaves no asset behind. Negative or
    // fractional sizes fail the unsigned test.
    if (at(data, {"type"}) != type_of(video) || asset.library_id.empty() || !at(attributes, {"fileSize"}).is_number_unsigned() ||
        !at(attributes, {"fileName"}).is_string() || !at(attributes, {"category"}).is_string())
        return Answer::error(422, "The asset reservation is invalid.");
    asset.attributes = attributes;
    std::lock_guard lock(mutex_);
    asset.id = "asset-" + std::to_string(next_id_++);
    assets_.push_back(asset);
    return Answer::json(201, {{"data", resource(asset)}});
}

Answer FakeAssetUploads::read(const RecordedRequest& request, bool video) {
    const std::string& id = request.captures.at(0);
    std::lock_guard lock(mutex_);
    Asset* asset = find(id, video);
    if (asset == nullptr) {
        // Images seeded in the other fake are not in assets_, so they are looked up there before
        // answering 404. Videos have no such fallback.
        if (!video)
            for (const auto& image : asc_.library_images())
                if (image.id == id)
                    return Answer::json(200, {{"data", {{"type", type_of(false)}, {"id", id}, {"attributes", image.attributes}}},
                                              {"links", {{"self", kBase + request.path}}}});
        return not_found(video, id);
    }
    // The old count is tested, then lowered, and only while PROCESSING. With 2 pending polls, two
    // reads answer PROCESSING and the third the final state; with 0 the first read is already
    // final. Listing does not count.
    if (asset->state == "PROCESSING" && asset->polls_left-- <= 0) asset->state = final_state_;
    return Answer::json(200, {{"data", resource(*asset)}, {"links", {{"self", kBase + request.path}}}});
}

Answer FakeAssetUploads::commit(const RecordedRequest& request) {
    const Json body = request.json();
    std::lock_guard lock(mutex_);
    // One handler serves both PATCH routes, so the body's type picks the kind; anything but the
    // video type is looked up as an image.
    Asset* asset = find(request.captures.at(0), at(body, {"data", "type"}) == type_of(true));
    if (asset == nullptr || at(body, {"data", "id"}) != asset->id) return Answer::error(404, "The asset was not found.");
    std::string joined;
    // The result is the original file only if parts iterates by ascending index.
    for (const auto& [index, bytes] : asset->parts) joined += bytes;
    // A refusal changes nothing, so the client can send the missing parts and commit again.
    if (at(body, {"data", "attributes", "uploaded"}) != true ||
        joined.size() != asset->attributes.value("fileSize", std::uint64_t{0}))
        return Answer::error(409, "The uploaded file is incomplete.");
    asset->committed = true;
    asset->state = "PROCESSING";
    // A committed PNG image becomes an image asset of its size, served by the image host.
    if (!asset->video && joined.size() >= 24 && joined.compare(1, 3, "PNG") == 0) {
        // Reads a big-endian number: bytes 00 00 04 00 give 1024. Without the unsigned cast, bytes
        // from 0x80 up could sign-extend and spoil the higher bits.
        auto be32 = [&](std::size_t at) {
            std::uint32_t v = 0;
            for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(joined[at + i]);
            return v;
        };
        // A PNG has its 8-byte signature, then the IHDR length and type, which puts width at byte
        // 16 and height at 20. Hence the 24-byte minimum above.
        const std::uint32_t w = be32(16), h = be32(20);
        asset->attributes["imageAsset"] = {
            {"templateUrl", std::string("https://") + kAscImageHost + "/assets/" + asset->id + "/{w}x{h}bb.{f}"},
            {"width", w},
            {"height", h}};
        // The path is the template filled with the image's own size, such as 1024x512bb.png, so it
        // must change together with templateUrl.
        asc_.serve_image("/assets/" + asset->id + "/" + std::to_string(w) + "x" + std::to_string(h) + "bb.png", joined);
    }
    asset->polls_left = pending_polls_;
    return Answer::json(200, {{"data", resource(*asset)}});
}

Answer FakeAssetUploads::receive_part(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    for (auto& asset : assets_) {
        if (asset.id != request.captures.at(0)) continue;
        if (asset.committed) return Answer::empty(409);
        // Keyed by index, so a repeated PUT replaces its part instead of adding bytes. Length is
        // not compared with the operation here; commit checks only the total.
        asset.parts[std::stoul(request.captures.at(1))] = request.body;
        return Answer::empty(200);
    }
    return Answer::empty(404);
}

}  // namespace talvoy::fakes
