// The listing half of the App Store Connect fake: app infos, version localizations, screenshot
// sets and the reserve / upload / commit protocol, and the asset library's reference data,
// placements and images; screenshot parts and images are served on hosts of their own.
#include <algorithm>

#include "fakes/fake_app_store_connect.h"

namespace talvoy::fakes {

namespace {

using Json = json::Json;

// Prefix of the absolute links in the resources. kAscHost is a constexpr pointer, so it has its
// value before this global string is built at start-up.
const std::string kBase = std::string("https://") + kAscHost;

// Builds the JSON:API envelope shared by the listing resources. The self link is put together from
// type and id, so type has to be the path segment of the collection: "appScreenshots" with id
// "fake-shot-3" links to /v1/appScreenshots/fake-shot-3.
Json resource(const std::string& type, const std::string& id, const Json& attributes) {
    Json out = Json::object();
    out["type"] = type;
    out["id"] = id;
    out["attributes"] = attributes;
    out["links"] = {{"self", kBase + "/v1/" + type + "/" + id}};
    return out;
}

// The document's self link is lifted from the resource in data, which is why callers pass
// something built by resource(). Without links it becomes an empty string rather than an error.
Answer single(const Json& data) {
    Json body = Json::object();
    body["data"] = data;
    body["links"] = {{"self", data.value("links", Json::object()).value("self", "")}};
    return Answer::json(200, body);
}

// Same body as single(); the status alone tells a client that the resource is new.
Answer created(const Json& data) {
    Answer answer = single(data);
    answer.status = 201;
    return answer;
}

// The "data" object of a JSON:API request body, or null when the body has none.
Json request_data(const RecordedRequest& request) {
    // The contains test has to come first: operator[] on a const Json must not be asked for a
    // missing key. Callers get null for a body that is no object, and merge() and related_id()
    // both accept that null.
    const Json body = request.json();
    return body.is_object() && body.contains("data") ? body["data"] : Json();
}

// Follows relationships / name / data / id and gives the id of a to-one relationship. With
// {"relationships": {"image": {"data": {"id": "img-1"}}}} and "image" the result is "img-1". A
// missing level, a null linkage or a to-many array gives an empty string, so callers need no
// checks of their own.
std::string related_id(const Json& data, const char* relationship) {
    if (!data.is_object() || !data.contains("relationships")) return {};
    const Json& rel = data["relationships"];
    if (!rel.is_object() || !rel.contains(relationship) || !rel[relationship].is_object()) return {};
    const Json linkage = rel[relationship].value("data", Json());
    return linkage.is_object() ? linkage.value("id", "") : "";
}

// Finds the first element with this id, or null. The pointer leads into the vector itself, so it
// is good for changes in place but holds only while mutex_ is held and nothing is inserted into or
// erased from that vector.
template <class T>
T* find_id(std::vector<T>& items, const std::string& id) {
    const auto found = std::find_if(items.begin(), items.end(), [&](const T& item) { return item.id == id; });
    return found == items.end() ? nullptr : &*found;
}

Answer not_found(const std::string& type, const std::string& id) {
    return Answer::error(404, "There is no resource of type '" + type + "' with id '" + id + "'");
}

// Applies the attributes of a request body; null clears a text, which then is left out.
void merge(Json& attributes, const Json& data) {
    // A body without an attributes object changes nothing, so such a PATCH answers the resource as
    // it stands. Members not named keep their value: {"name": "A", "subtitle": null} sets name,
    // removes subtitle and leaves locale alone. The loop runs over the request's object while the
    // erasing happens in the stored one, so the iteration is not disturbed.
    if (!data.is_object() || !data.contains("attributes") || !data["attributes"].is_object()) return;
    for (const auto& [key, value] : data["attributes"].items()) {
        if (value.is_null()) {
            attributes.erase(key);
        } else {
            attributes[key] = value;
        }
    }
}

// The delivery state is a parameter because it depends on the step of the protocol, not on the
// stored attributes. It is written into a copy, so a state answered once does not stick to the
// screenshot.
Json screenshot_resource(const FakeAppStoreConnect::Screenshot& shot, const std::string& state) {
    Json attributes = shot.attributes;
    attributes["assetDeliveryState"] = {{"state", state}, {"errors", Json::array()}, {"warnings", Json::array()}};
    return resource("appScreenshots", shot.id, attributes);
}

}  // namespace

// Filters one of the model's vectors and answers a page of the matches. items is passed by
// reference without the lock and first read below, under it. T has to be named by the caller,
// since it cannot be deduced from a lambda handed over as a std::function.
template <class T>
Answer FakeAppStoreConnect::page_of(const RecordedRequest& request, const std::vector<T>& items,
                                    const std::function<bool(const T&)>& keep) {
    std::vector<Json> kept;
    {
        // Callers must not hold mutex_ already, as a std::mutex cannot be locked twice by one
        // thread. The block ends the lock once the matches are copied to JSON, before page() is
        // called.
        std::lock_guard lock(mutex_);
        for (const auto& item : items)
            if (keep(item)) kept.push_back(to_listing_resource(item));
    }
    return page(request, kept);
}

// Registers the listing endpoints with the server. Handlers keep this, so the object must stay at
// its address while the server can call them. Those that answer through page_of() leave locking to
// it; the others that touch the model take mutex_ for themselves.
void FakeAppStoreConnect::add_listing_routes() {
    // Wraps a handler so that the token check comes first and a refused request leaves the model
    // unchanged. The check runs before the handler takes mutex_. The handler is captured by value
    // because the wrapper is kept by the server after this function has returned.
    auto guarded = [this](std::function<Answer(const RecordedRequest&)> handler) {
        return [this, handler](const RecordedRequest& request) {
            if (auto refused = check_token(request)) return *refused;
            return handler(request);
        };
    };
    // Binds a path to the API host behind the token check. Each * in the path becomes an entry of
    // request.captures, in order, so captures[0] is the id in the path.
    auto get = [&](const std::string& path, std::function<Answer(const RecordedRequest&)> handler) {
        server_.route("GET", path, guarded(std::move(handler)), kAscHost);
    };
    auto write = [&](const std::string& method, const std::string& path,
                     std::function<Answer(const RecordedRequest&)> handler) {
        server_.route(method, path, guarded(std::move(handler)), kAscHost);
    };

    get("/v1/appAssetLibraryRefData", [this](const RecordedRequest& request) {
        std::lock_guard lock(mutex_);
        Json data = Json::array();
        // The data member is an array even for this single resource: one element when reference
        // data is set, empty otherwise.
        if (reference_data_) data.push_back(resource("appAssetLibraryRefData", "ref-1", *reference_data_));
        Json body = {{"data", data}, {"links", {{"self", kBase + request.path}}}};
        return Answer::json(200, body);
    });
    get("/v1/apps/*/appInfos", [this](const RecordedRequest& r) {
        // The filter reads the request by reference, which is fine because page_of() has finished
        // with it before the handler returns. An unknown app id matches nothing and gives an empty
        // page instead of a 404.
        return page_of<AppInfo>(r, app_infos_, [&](const AppInfo& i) { return i.app_id == r.captures[0]; });
    });
    get("/v1/appInfos/*/appInfoLocalizations", [this](const RecordedRequest& r) {
        return page_of<AppInfoLocalization>(r, app_info_localizations_,
                                            [&](const auto& l) { return l.app_info_id == r.captures[0]; });
    });
    get("/v1/appStoreVersions/*/appStoreVersionLocalizations", [this](const RecordedRequest& r) {
        return page_of<VersionLocalization>(r, version_localizations_,
                                            [&](const auto& l) { return l.version_id == r.captures[0]; });
    });
    get("/v1/appStoreVersions/*", [this](const RecordedRequest& r) {
        std::lock_guard lock(mutex_);
        // Versions belong to the other half of the model, so their shape comes from to_resource()
        // rather than from to_listing_resource().
        if (auto* version = find_id(versions_, r.captures[0])) return single(to_resource(*version));
        return not_found("appStoreVersions", r.captures[0]);
    });
    get("/v1/appStoreVersionLocalizations/*/placements", [this](const RecordedRequest& r) {
        return page_of<Placement>(r, placements_, [&](const auto& p) { return p.localization_id == r.captures[0]; });
    });
    get("/v1/appAssetLibraryImages/*", [this](const RecordedRequest& r) {
        std::lock_guard lock(mutex_);
        if (auto* image = find_id(library_images_, r.captures[0]))
            return single(resource("appAssetLibraryImages", image->id, image->attributes));
        return not_found("appAssetLibraryImages", r.captures[0]);
    });
    get("/v1/appStoreVersionLocalizations/*/appScreenshotSets", [this](const RecordedRequest& r) {
        return page_of<ScreenshotSet>(r, screenshot_sets_,
                                      [&](const auto& s) { return s.localization_id == r.captures[0]; });
    });
    get("/v1/appScreenshotSets/*/appScreenshots", [this](const RecordedRequest& r) {
        return page_of<Screenshot>(r, screenshots_, [&](const auto& s) { return s.set_id == r.captures[0]; });
    });
    get("/v1/appScreenshots/*", [this](const RecordedRequest& r) {
        std::lock_guard lock(mutex_);
        auto* shot = find_id(screenshots_, r.captures[0]);
        if (shot == nullptr) return not_found("appScreenshots", r.captures[0]);
        // Reading a single screenshot moves its delivery on by one step. With {"UPLOAD_COMPLETE",
        // "COMPLETE"} the first GET answers UPLOAD_COMPLETE and drops it, and the second and later
        // ones answer COMPLETE, because the last entry is kept. The state has to be copied before
        // the erase. Listing a set goes through to_listing_resource() and uses up no state.
        const std::string state = shot->delivery.empty() ? "COMPLETE" : shot->delivery.front();
        if (shot->delivery.size() > 1) shot->delivery.erase(shot->delivery.begin());
        return single(screenshot_resource(*shot, state));
    });

    write("POST", "/v1/appStoreVersionLocalizations", [this](const RecordedRequest& r) {
        const Json data = request_data(r);
        std::lock_guard lock(mutex_);
        // Ids of the different kinds come from one counter, so a version localization "fake-vl-1"
        // may be followed by an app info localization "fake-ail-2". Tests should not expect the
        // numbers of one kind to be consecutive.
        VersionLocalization made{"fake-vl-" + std::to_string(next_id_++), related_id(data, "appStoreVersion"),
                                 Json::object()};
        merge(made.attributes, data);
        version_localizations_.push_back(made);
        return created(to_listing_resource(made));
    });
    write("PATCH", "/v1/appStoreVersionLocalizations/*", [this](const RecordedRequest& r) {
        std::lock_guard lock(mutex_);
        auto* found = find_id(version_localizations_, r.captures[0]);
        if (found == nullptr) return not_found("appStoreVersionLocalizations", r.captures[0]);
        // Changes the stored element through the pointer, so the answer below and later listings
        // show the merged attributes.
        merge(found->attributes, request_data(r));
        return single(to_listing_resource(*found));
    });
    write("POST", "/v1/appInfoLocalizations", [this](const RecordedRequest& r) {
        const Json data = request_data(r);
        std::lock_guard lock(mutex_);
        AppInfoLocalization made{"fake-ail-" + std::to_string(next_id_++), related_id(data, "appInfo"), Json::object()};
        merge(made.attributes, data);
        app_info_localizations_.push_back(made);
        return created(to_listing_resource(made));
    });
    write("PATCH", "/v1/appInfoLocalizations/*", [this](const RecordedRequest& r) {
        std::lock_guard lock(mutex_);
        auto* found = find_id(app_info_localizations_, r.captures[0]);
        if (found == nullptr) return not_found("appInfoLocalizations", r.captures[0]);
        merge(found->attributes, request_data(r));
        return single(to_listing_resource(*found));
    });
    write("POST", "/v1/appScreenshotSets", [this](const RecordedRequest& r) {
        const Json data = request_data(r);
        std::lock_guard lock(mutex_);
        // Starts without screenshots; reserve_screenshot() attaches them by this id, so the set
        // has to be created first.
        ScreenshotSet made{"fake-set-" + std::to_string(next_id_++), related_id(data, "appStoreVersionLocalization"),
                           Json::object()};
        merge(made.attributes, data);
        screenshot_sets_.push_back(made);
        return created(to_listing_resource(made));
    });
    write("POST", "/v1/appScreenshots", [this](const RecordedRequest& r) { return reserve_screenshot(r); });
    // The commit step, sent once the parts are uploaded. It merges the request's attributes, turns
    // the received bytes into an image asset if they are a PNG, and answers UPLOAD_COMPLETE
    // without using up a delivery state; polling with GET does that.
    write("PATCH", "/v1/appScreenshots/*", [this](const RecordedRequest& r) {
        std::lock_guard lock(mutex_);
        auto* shot = find_id(screenshots_, r.captures[0]);
        if (shot == nullptr) return not_found("appScreenshots", r.captures[0]);
        merge(shot->attributes, request_data(r));
        // The flag belongs to the commit request. merge() has just stored it with the rest, so it
        // is removed again to keep it out of later answers.
        shot->attributes.erase("uploaded");
        // A committed PNG becomes an image asset of its own size, served by the image host.
        const std::string& png = shot->received;
        // A PNG has "PNG" in bytes 1 to 3 of its signature. After the 8 signature bytes and the
        // length and type of the IHDR chunk, the width stands at 16 to 19 and the height at 20 to
        // 23, so 24 bytes are the least that can be read. Other content is committed without an
        // image asset.
        if (png.size() >= 24 && png.compare(1, 3, "PNG") == 0) {
            auto be32 = [&](std::size_t at) {
                std::uint32_t v = 0;
                // Big-endian, so the first byte ends up highest: 00 00 04 D8 gives 1240. The cast
                // to unsigned char is needed because a byte such as D8 may be negative as a plain
                // char and would then set all the higher bits.
                for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
                return v;
            };
            const std::uint32_t w = be32(16), h = be32(20);
            shot->attributes["imageAsset"] = {
                {"templateUrl", std::string("https://") + kAscImageHost + "/shots/" + shot->id + "/{w}x{h}bb.{f}"},
                {"width", w},
                {"height", h}};
            // Stores the bytes under the path a client gets by filling in the template with the
            // full size and png. For fake-shot-7 at 1242 by 2688 that is
            // /shots/fake-shot-7/1242x2688bb.png. The image host looks up exact paths, so another
            // size or format of the template is not found.
            images_["/shots/" + shot->id + "/" + std::to_string(w) + "x" + std::to_string(h) + "bb.png"] = png;
        }
        return single(screenshot_resource(*shot, "UPLOAD_COMPLETE"));
    });
    write("DELETE", "/v1/appScreenshots/*", [this](const RecordedRequest& r) {
        std::lock_guard lock(mutex_);
        const auto before = screenshots_.size();
        // An unchanged element count means that no screenshot had the id, which is how the line
        // below tells a 404 from a deletion.
        std::erase_if(screenshots_, [&](const Screenshot& s) { return s.id == r.captures[0]; });
        return before == screenshots_.size() ? not_found("appScreenshots", r.captures[0]) : Answer::empty(204);
    });
    write("PATCH", "/v1/appScreenshotSets/*/relationships/appScreenshots", [this](const RecordedRequest& r) {
        const Json data = r.json().is_object() ? r.json().value("data", Json()) : Json();
        if (!data.is_array()) return Answer::error(422, "The request entity is not valid");
        std::lock_guard lock(mutex_);
        // The listed screenshots move to the front of their set in the given order.
        std::vector<Screenshot> ordered, rest;
        // Ids that match no screenshot are skipped. Elements are copied, not moved, because
        // screenshots_ is searched again for the rest below.
        for (const Json& item : data)
            if (auto* shot = find_id(screenshots_, item.value("id", ""))) ordered.push_back(*shot);
        // The vector holds the screenshots of all sets, so those not listed follow in their old
        // relative order and other sets keep theirs. With a, b and c in one set and x in another,
        // stored as a, b, x, c, the list c, a gives c, a, b, x.
        for (const auto& shot : screenshots_)
            if (std::none_of(ordered.begin(), ordered.end(), [&](const Screenshot& o) { return o.id == shot.id; }))
                rest.push_back(shot);
        ordered.insert(ordered.end(), rest.begin(), rest.end());
        screenshots_ = std::move(ordered);
        return Answer::empty(204);
    });

    write("DELETE", "/v1/appScreenshotSets/*", [this](const RecordedRequest& r) {
        std::lock_guard lock(mutex_);
        const auto before = screenshot_sets_.size();
        std::erase_if(screenshot_sets_, [&](const ScreenshotSet& s) { return s.id == r.captures[0]; });
        if (before == screenshot_sets_.size()) return not_found("appScreenshotSets", r.captures[0]);
        // Screenshots go with their set, but not before the set is known to have existed;
        // otherwise they would stay in the model with a set_id that leads nowhere.
        std::erase_if(screenshots_, [&](const Screenshot& s) { return s.set_id == r.captures[0]; });
        return Answer::empty(204);
    });
    write("DELETE", "/v1/appStoreVersionLocalizations/*", [this](const RecordedRequest& r) {
        std::lock_guard lock(mutex_);
        const auto before = version_localizations_.size();
        std::erase_if(version_localizations_, [&](const VersionLocalization& l) { return l.id == r.captures[0]; });
        return before == version_localizations_.size() ? not_found("appStoreVersionLocalizations", r.captures[0])
                                                       : Answer::empty(204);
    });
    write("DELETE", "/v1/appInfoLocalizations/*", [this](const RecordedRequest& r) {
        std::lock_guard lock(mutex_);
        const auto before = app_info_localizations_.size();
        std::erase_if(app_info_localizations_, [&](const AppInfoLocalization& l) { return l.id == r.captures[0]; });
        return before == app_info_localizations_.size() ? not_found("appInfoLocalizations", r.captures[0])
                                                        : Answer::empty(204);
    });
    write("POST", "/v1/appAssetLibraryPlacements", [this](const RecordedRequest& r) {
        const Json data = request_data(r);
        std::lock_guard lock(mutex_);
        // The new placement goes to the end of placements_, which is also the last place of its
        // group, as the order of the vector is the listing order.
        Placement made{"fake-placement-" + std::to_string(next_id_++), related_id(data, "appStoreVersionLocalization"),
                       Json::object(), related_id(data, "image")};
        merge(made.attributes, data);
        placements_.push_back(made);
        return created(to_listing_resource(made));
    });
    write("DELETE", "/v1/appAssetLibraryPlacements/*", [this](const RecordedRequest& r) {
        std::lock_guard lock(mutex_);
        const auto before = placements_.size();
        std::erase_if(placements_, [&](const Placement& p) { return p.id == r.captures[0]; });
        return before == placements_.size() ? not_found("appAssetLibraryPlacements", r.captures[0])
                                            : Answer::empty(204);
    });
    // The listed placements of the group take the group's places in the given order.
    write("POST", "/v1/appAssetLibraryPlacementOrderingRequests", [this](const RecordedRequest& r) {
        const Json data = request_data(r);
        const std::string localization = related_id(data, "appStoreVersionLocalization");
        const std::string group = data.is_object() ? data.value("attributes", Json::object()).value("placementGroup", "") : "";
        const Json ordered = data.is_object() ? data.value("relationships", Json::object())
                                                    .value("orderedPlacements", Json::object())
                                                    .value("data", Json::array())
                                              : Json::array();
        std::lock_guard lock(mutex_);
        // places collects the vector positions of the listed placements and listed their copies.
        // Both are filled completely before anything is written, so a 409 for one item leaves the
        // old order untouched.
        std::vector<std::size_t> places;
        std::vector<Placement> listed;
        for (const Json& item : ordered) {
            auto* found = find_id(placements_, item.value("id", ""));
            // An item must belong to the localization and the group of the request. Otherwise its
            // place would be mixed with those of another group.
            if (found == nullptr || found->localization_id != localization ||
                found->attributes.value("placementGroup", "") != group)
                return Answer::error(409, "The placement is not part of this group");
            listed.push_back(*found);
            // The distance from the start of the vector is the index of the element. It stays
            // valid up to the writes because placements_ does not change size in between.
            places.push_back(static_cast<std::size_t>(found - placements_.data()));
        }
        // Sorting the places while listed keeps the requested order is what does the reordering.
        // With p1, q, p2, p3 stored, q in another group, and p3, p1 requested, places 3, 0 become
        // 0, 3 and the result is p3, q, p2, p1. The copies are needed since the writes overwrite
        // elements that are still to be placed.
        std::sort(places.begin(), places.end());
        for (std::size_t i = 0; i < places.size(); ++i) placements_[places[i]] = listed[i];
        // The ordering request is not kept in the model, so a fixed id is enough and the counter
        // stays as it is.
        Json answer = resource("appAssetLibraryPlacementOrderingRequests", "fake-ordering",
                               Json::object());
        return created(answer);
    });

    // Takes the uploads that reserve_screenshot() announced: the first capture is the screenshot
    // id, the second the part number. The route is added without the token wrapper, matching the
    // upload operations, whose only listed header is Content-Type.
    server_.route("PUT", "/parts/*/*", [this](const RecordedRequest& r) {
        std::lock_guard lock(mutex_);
        auto* shot = find_id(screenshots_, r.captures[0]);
        if (shot == nullptr) return Answer::empty(404);
        // Bodies are joined in order of arrival, so a client has to send the parts in sequence for
        // received to become the file again.
        shot->received += r.body;
        return Answer::empty(200);
    }, kAscPartHost);
    // Serves both the committed screenshots and the bytes given to serve_image(), since the two
    // share images_.
    server_.route("GET", "*", [this](const RecordedRequest& r) {
        std::lock_guard lock(mutex_);
        const auto found = images_.find(r.path);
        if (found == images_.end()) return Answer::empty(404);
        Answer answer = Answer::empty(200);
        answer.body = found->second;
        answer.content_type = "image/png";
        return answer;
    }, kAscImageHost);
}

// First step of an upload: validates the request, stores a screenshot without bytes and answers
// the operations by which the client sends the parts. Uploads and the commit then find the
// screenshot by the id made here.
Answer FakeAppStoreConnect::reserve_screenshot(const RecordedRequest& request) {
    const Json data = request_data(request);
    const Json attributes = data.is_object() ? data.value("attributes", Json::object()) : Json::object();
    // fileSize has to be a non-negative integer because the parts are computed from it; text, a
    // fraction or a negative number is refused. These checks need no model and so run before the
    // lock.
    if (!attributes.is_object() || !attributes.contains("fileSize") || !attributes["fileSize"].is_number_unsigned() ||
        !attributes.contains("fileName") || !attributes["fileName"].is_string())
        return Answer::error(422, "You must provide a value for the attribute 'fileSize' with this request");
    std::lock_guard lock(mutex_);
    const std::string set_id = related_id(data, "appScreenshotSet");
    if (find_id(screenshot_sets_, set_id) == nullptr) return not_found("appScreenshotSets", set_id);
    // Takes a copy of the delivery states, so a later set_delivery_states() does not affect
    // screenshots that are already reserved.
    Screenshot shot{"fake-shot-" + std::to_string(next_id_++), set_id, attributes, {}, delivery_states_};
    const std::uint64_t size = attributes["fileSize"].get<std::uint64_t>();
    Json operations = Json::array();
    // Cuts the size into parts of part_size_, the last one taking what is left. With parts of
    // 1048576 bytes, a file of 2500000 gets offsets 0, 1048576 and 2097152 and lengths 1048576,
    // 1048576 and 402848. Part numbers start at 1, and a size of 0 yields no operations.
    for (std::uint64_t offset = 0, part = 1; offset < size; offset += part_size_, ++part) {
        Json operation = Json::object();
        operation["method"] = "PUT";
        operation["url"] = std::string("https://") + kAscPartHost + "/parts/" + shot.id + "/" + std::to_string(part);
        // The type is named because std::size_t and std::uint64_t may be different types, from
        // which std::min could not deduce one.
        operation["length"] = std::min<std::uint64_t>(part_size_, size - offset);
        operation["offset"] = offset;
        operation["requestHeaders"] = Json::array({{{"name", "Content-Type"}, {"value", "image/png"}}});
        operations.push_back(std::move(operation));
    }
    screenshots_.push_back(shot);
    Json answer = screenshot_resource(shot, "AWAITING_UPLOAD");
    // The operations go into the answer alone. The stored screenshot has been saved without them,
    // so later reads do not offer the upload again.
    answer["attributes"]["uploadOperations"] = std::move(operations);
    return created(answer);
}

Json FakeAppStoreConnect::to_listing_resource(const AppInfo& info) {
    // AppInfo carries no attributes, so each one reports the same editable state.
    return resource("appInfos", info.id, {{"appStoreState", "PREPARE_FOR_SUBMISSION"}});
}
Json FakeAppStoreConnect::to_listing_resource(const AppInfoLocalization& localization) {
    return resource("appInfoLocalizations", localization.id, localization.attributes);
}
Json FakeAppStoreConnect::to_listing_resource(const VersionLocalization& localization) {
    return resource("appStoreVersionLocalizations", localization.id, localization.attributes);
}
Json FakeAppStoreConnect::to_listing_resource(const ScreenshotSet& set) {
    return resource("appScreenshotSets", set.id, set.attributes);
}
Json FakeAppStoreConnect::to_listing_resource(const Screenshot& shot) {
    return resource("appScreenshots", shot.id, shot.attributes);
}
Json FakeAppStoreConnect::to_listing_resource(const Placement& placement) {
    Json out = resource("appAssetLibraryPlacements", placement.id, placement.attributes);
    Json image = Json::object();
    // The linkage is written as an explicit null when the placement has no image, so clients find
    // the relationship in either case.
    image["data"] = Json();
    if (placement.image_id) image["data"] = {{"type", "appAssetLibraryImages"}, {"id", *placement.image_id}};
    out["relationships"] = {{"image", image}};
    return out;
}

// The add functions store what the test gives them, with its own ids and without checking parents.
// Ids should be unique within a kind, because find_id() stops at the first match.
void FakeAppStoreConnect::add_app_info(AppInfo info) {
    std::lock_guard lock(mutex_);
    app_infos_.push_back(std::move(info));
}
void FakeAppStoreConnect::add_app_info_localization(AppInfoLocalization localization) {
    std::lock_guard lock(mutex_);
    app_info_localizations_.push_back(std::move(localization));
}
void FakeAppStoreConnect::add_version_localization(VersionLocalization localization) {
    std::lock_guard lock(mutex_);
    version_localizations_.push_back(std::move(localization));
}
void FakeAppStoreConnect::add_screenshot_set(ScreenshotSet set) {
    std::lock_guard lock(mutex_);
    screenshot_sets_.push_back(std::move(set));
}
void FakeAppStoreConnect::add_screenshot(Screenshot screenshot) {
    std::lock_guard lock(mutex_);
    screenshots_.push_back(std::move(screenshot));
}
void FakeAppStoreConnect::add_placement(Placement placement) {
    std::lock_guard lock(mutex_);
    placements_.push_back(std::move(placement));
}
void FakeAppStoreConnect::add_library_image(LibraryImage image) {
    std::lock_guard lock(mutex_);
    library_images_.push_back(std::move(image));
}
std::vector<FakeAppStoreConnect::LibraryImage> FakeAppStoreConnect::library_images() const {
    std::lock_guard lock(mutex_);
    return library_images_;
}
void FakeAppStoreConnect::set_reference_data(std::optional<Json> attributes) {
    std::lock_guard lock(mutex_);
    // Passing nullopt takes the resource away again.
    reference_data_ = std::move(attributes);
}
// The path must be spelled as it will be requested, with its leading slash. A second call for the
// same path replaces the bytes.
void FakeAppStoreConnect::serve_image(const std::string& path, std::string bytes) {
    std::lock_guard lock(mutex_);
    images_[path] = std::move(bytes);
}
void FakeAppStoreConnect::set_delivery_states(std::vector<std::string> states) {
    std::lock_guard lock(mutex_);
    // An empty list is allowed: screenshots reserved with it answer COMPLETE.
    delivery_states_ = std::move(states);
}
// Must be above zero, since the loop in reserve_screenshot() advances by this amount.
void FakeAppStoreConnect::set_part_size(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    part_size_ = bytes;
}
// Like the other getters, returns a copy made under the lock, so a test can look through it while
// further requests change the model.
std::vector<FakeAppStoreConnect::Placement> FakeAppStoreConnect::placements() const {
    std::lock_guard lock(mutex_);
    return placements_;
}
std::vector<FakeAppStoreConnect::AppInfoLocalization> FakeAppStoreConnect::app_info_localizations() const {
    std::lock_guard lock(mutex_);
    return app_info_localizations_;
}
std::vector<FakeAppStoreConnect::VersionLocalization> FakeAppStoreConnect::version_localizations() const {
    std::lock_guard lock(mutex_);
    return version_localizations_;
}
std::vector<FakeAppStoreConnect::ScreenshotSet> FakeAppStoreConnect::screenshot_sets() const {
    std::lock_guard lock(mutex_);
    return screenshot_sets_;
}
// Each copy also carries the bytes received so far and the delivery states not yet used up.
std::vector<FakeAppStoreConnect::Screenshot> FakeAppStoreConnect::screenshots() const {
    std::lock_guard lock(mutex_);
    return screenshots_;
}

}  // namespace talvoy::fakes
