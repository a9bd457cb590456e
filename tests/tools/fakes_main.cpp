// talvoy-fakes: serves the loopback fakes of the stores on 127.0.0.1 until standard input
// closes. Prints one JSON line first: the test authority's CA file and, per served host, its
// mapping in the form --connect-to and TALVOY_TEST_CONNECT_TO take. docs/testing.md shows a
// session; tests/tools/tools_test.py drives it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "base/encoding.h"
#include "base/files.h"
#include "base/hash.h"
#include "base/json.h"
#include "base/utf8.h"
#include "fakes/fake_app_store_connect.h"
#include "fakes/fake_apple_search_ads.h"
#include "fakes/fake_google_ads.h"
#include "fakes/fake_object_storage.h"
#include "fakes/fake_asset_uploads.h"
#include "fakes/fake_build_uploads.h"
#include "fakes/fake_google_play.h"
#include "fakes/test_authority.h"

namespace {

using namespace talvoy;
using json::Json;

struct Options {
    std::string state_file;
    std::string log_file;
    std::vector<std::pair<std::string, std::string>> holds;  // method, path pattern
    std::vector<std::pair<std::string, std::string>> applied_holds;  // Apple Search Ads only
    std::vector<std::pair<std::string, std::size_t>> lost_answers;  // Google Ads service, mutates before
    std::vector<std::pair<std::string, std::string>> holds_once;
};

Result<Options> read_options(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (i + 1 == args.size()) return fail("talvoy-fakes: option " + arg + " needs a value");
        const std::string& value = args[++i];
        if (arg == "--state") {
            options.state_file = value;
        } else if (arg == "--log") {
            options.log_file = value;
        } else if ((arg == "--hold" || arg == "--hold-once" || arg == "--apply-and-hold") &&
                   value.find(':') != std::string::npos) {
            const auto colon = value.find(':');
            (arg == "--hold" ? options.holds : arg == "--hold-once" ? options.holds_once : options.applied_holds)
                .emplace_back(value.substr(0, colon), value.substr(colon + 1));
        } else if (arg == "--lose-answer") {
            const auto colon = value.find(':');
            const std::string count = colon == std::string::npos ? "0" : value.substr(colon + 1);
            if (count.empty() || count.size() > 6 || count.find_first_not_of("0123456789") != std::string::npos)
                return fail("talvoy-fakes: --lose-answer needs SERVICE or SERVICE:COUNT, not " + value);
            options.lost_answers.emplace_back(value.substr(0, colon), std::stoul(count));
        } else {
            return fail("talvoy-fakes: unknown option " + arg + " " + value +
                        " (options: --state FILE, --log FILE, --hold METHOD:PATH-PATTERN, "
                        "--hold-once METHOD:PATH-PATTERN, --apply-and-hold METHOD:PATH-PATTERN, --lose-answer GOOGLE-ADS-SERVICE[:MUTATES-BEFORE])");
        }
    }
    return options;
}

Result<Json> read_state(const std::string& file) {
    if (file.empty()) return Json::object();
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("talvoy-fakes: cannot read the state file " + file);
    TALVOY_TRY(Json state, json::parse(std::string(std::istreambuf_iterator<char>(in), {})));
    if (!state.is_object()) return fail("talvoy-fakes: the state file is not a JSON object");
    return state;
}

std::string text(const Json& record, const char* key, std::string fallback = "") {
    return record.contains(key) ? record.at(key).get<std::string>() : fallback;
}

Json attributes(const Json& record) { return record.value("attributes", Json::object()); }

// The listing model: app infos and their localizations, version localizations, screenshot sets
// and screenshots, placements, library images, reference data and images served by the image host.
void seed_listing(fakes::FakeAppStoreConnect& fake, const Json& state) {
    for (const auto& i : state.value("app_infos", Json::array())) fake.add_app_info({text(i, "id"), text(i, "app_id")});
    for (const auto& l : state.value("app_info_localizations", Json::array()))
        fake.add_app_info_localization({text(l, "id"), text(l, "app_info_id"), attributes(l)});
    for (const auto& l : state.value("version_localizations", Json::array()))
        fake.add_version_localization({text(l, "id"), text(l, "version_id"), attributes(l)});
    for (const auto& set : state.value("screenshot_sets", Json::array()))
        fake.add_screenshot_set({text(set, "id"), text(set, "localization_id"), attributes(set)});
    for (const auto& shot : state.value("screenshots", Json::array()))
        fake.add_screenshot({text(shot, "id"), text(shot, "set_id"), attributes(shot), {}, {}});
    for (const auto& p : state.value("placements", Json::array()))
        fake.add_placement({text(p, "id"), text(p, "localization_id"), attributes(p),
                            p.contains("image_id") ? std::optional(text(p, "image_id")) : std::nullopt});
    for (const auto& image : state.value("library_images", Json::array()))
        fake.add_library_image({text(image, "id"), attributes(image)});
    if (state.contains("reference_data")) fake.set_reference_data(state.at("reference_data"));
    for (const auto& image : state.value("images", Json::array())) {
        auto bytes = base::base64_decode(text(image, "base64"));
        if (!bytes) throw std::invalid_argument("an image's base64 does not decode");
        fake.serve_image(text(image, "path"), *bytes);
    }
}

// {"keys": [{"key_id", "pem"}], "apps": [...], "versions": [...], "bundle_ids": [...], "page_size",
//  and the listing model of seed_listing}
void seed_app_store_connect(fakes::FakeAppStoreConnect& fake, const Json& state) {
    for (const auto& key : state.value("keys", Json::array())) fake.trust_key(text(key, "key_id"), text(key, "pem"));
    for (const auto& app : state.value("apps", Json::array()))
        fake.add_app({text(app, "id"), text(app, "name"), text(app, "bundle_id"), text(app, "sku"),
                      text(app, "primary_locale", "en-US")});
    for (const auto& v : state.value("versions", Json::array()))
        fake.add_version({text(v, "id"), text(v, "app_id"), text(v, "version_string"), text(v, "platform", "IOS"),
                          text(v, "app_store_state"), text(v, "app_version_state"), text(v, "copyright"),
                          text(v, "release_type", "MANUAL")});
    for (const auto& b : state.value("bundle_ids", Json::array()))
        fake.add_bundle_id({text(b, "id"), text(b, "identifier"), text(b, "seed_id"), text(b, "name"),
                            text(b, "platform", "IOS")});
    if (state.contains("page_size")) fake.set_page_size(state.at("page_size").get<std::size_t>());
    seed_listing(fake, state);
}

// {"creatives": [{"path", "base64"}], "asset_part_size": N}
void seed_asset_uploads(fakes::FakeAssetUploads& fake, const Json& state) {
    for (const auto& creative : state.value("creatives", Json::array()))
        fake.serve(text(creative, "path"), base::base64_decode(text(creative, "base64")).value_or(""));
    if (state.contains("asset_part_size")) fake.set_part_size(state.at("asset_part_size").get<std::uint64_t>());
}
// {"clients": [{"client_id", "team_id", "key_id", "public_key_pem"}], "acls": [...], "token_lifetime"}
void seed_apple_search_ads(fakes::FakeAppleSearchAds& fake, const Json& state) {
    for (const auto& c : state.value("clients", Json::array()))
        fake.register_client({text(c, "client_id"), text(c, "team_id"), text(c, "key_id"), text(c, "public_key_pem")});
    for (const auto& entry : state.value("acls", Json::array())) fake.add_acl(entry);
    if (state.contains("token_lifetime")) fake.set_token_lifetime(state.at("token_lifetime").get<std::int64_t>());
}

// {"developer_token", "oauth_client": {"client_id", "client_secret"}, "refresh_tokens": [...],
//  "customers": [{"id", "descriptive_name", "manager", "test_account", "clients": [...]}]}
void seed_google_ads(fakes::FakeGoogleAds& fake, const Json& state) {
    if (state.contains("developer_token")) fake.set_developer_token(text(state, "developer_token"));
    if (state.contains("oauth_client"))
        fake.set_oauth_client(text(state.at("oauth_client"), "client_id"), text(state.at("oauth_client"), "client_secret"));
    for (const auto& token : state.value("refresh_tokens", Json::array())) fake.add_refresh_token(token.get<std::string>());
    for (const auto& c : state.value("customers", Json::array())) {
        fakes::FakeGoogleAds::Customer customer;
        customer.id = text(c, "id");
        customer.descriptive_name = text(c, "descriptive_name", customer.descriptive_name);
        customer.manager = c.value("manager", false);
        customer.test_account = c.value("test_account", true);
        customer.clients = c.value("clients", std::vector<std::string>{});
        fake.add_customer(std::move(customer));
    }
}

// {"keys": [RSA PEM], "apps": {"<package>": {"details", "listings": [..], "images": [{"locale",
// "imageType", "image"}], "tracks": [..], "bundles": [..]}}, "token_lifetime"}
void seed_google_play(fakes::FakeGooglePlay& fake, const Json& state) {
    for (const auto& key : state.value("keys", Json::array())) fake.trust_key(key.get<std::string>());
    const Json apps = state.value("apps", Json::object());
    for (const auto& [package_name, seed] : apps.items()) {
        fakes::FakeGooglePlay::App app;
        app.details = seed.value("details", Json::object());
        for (const auto& listing : seed.value("listings", Json::array()))
            app.listings[listing.at("language").get<std::string>()] = listing;
        for (const auto& image : seed.value("images", Json::array()))
            app.images[{text(image, "locale"), text(image, "imageType")}].push_back(image.at("image"));
        for (const auto& track : seed.value("tracks", Json::array())) app.tracks.push_back(track);
        for (const auto& bundle : seed.value("bundles", Json::array())) app.bundles.push_back(bundle);
        fake.set_app(package_name, std::move(app));
    }
    if (state.contains("token_lifetime")) fake.set_token_lifetime(state.at("token_lifetime"));
    for (const auto& file : state.value("files", Json::array()))
        fake.put_file(text(file, "host"), text(file, "path"), *base::base64_decode(text(file, "base64")));
}

// One line per request; headers stay out, so no bearer token reaches the file.
// One JSON line per request, appended with a single write of the line and its line break, so a
// reader that takes only lines ending in a line break never sees a record half written. A write
// that fails (a full disk) is said on standard error rather than leaving a silent torn line.
class RequestLog {
public:
    explicit RequestLog(const std::string& file) {
        if (!file.empty()) fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
        failed_ = !file.empty() && fd_ < 0;
    }
    ~RequestLog() {
        if (fd_ >= 0) ::close(fd_);
    }
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;
    bool failed() const { return failed_; }
    void write(const fakes::RecordedRequest& request) {
        if (fd_ < 0) return;
        Json line = {{"method", request.method}, {"host", request.host}, {"path", request.path},
                     {"query", request.query}, {"body", request.body}};
        // Tells the window's page (WebKit's agent) from the program's own clients.
        if (const std::string agent = request.header("User-Agent"); !agent.empty()) line["user_agent"] = agent;
        if (!base::is_utf8(request.body)) {  // uploaded parts are bytes
            line.erase("body");
            line["body_base64"] = base::base64_encode(request.body);
        }
        if (request.held) {
            line["held"] = true;
        } else {
            line["status"] = request.answered_status;
        }
        const std::string text = json::compact(line) + "\n";
        std::lock_guard lock(mutex_);
        if (const int error = base::write_all(fd_, text); error != 0)
            std::fprintf(stderr, "talvoy-fakes: cannot write the log: %s\n", std::strerror(error));
    }

private:
    std::mutex mutex_;
    int fd_ = -1;
    bool failed_ = false;
};

// The App Store listing as the fake holds it now: localizations, screenshot sets and their
// screenshots in the order the set lists them, the asset library's placements in their order and
// the images uploaded into the library, each with the size and SHA-256 of the bytes it received.
Json app_store_listing(const fakes::FakeAppStoreConnect& fake, const fakes::FakeAssetUploads& library) {
    Json out = {{"app_info_localizations", Json::array()}, {"version_localizations", Json::array()},
                {"screenshot_sets", Json::array()}, {"screenshots", Json::array()},
                {"placements", Json::array()}, {"library_uploads", Json::array()}};
    for (const auto& l : fake.app_info_localizations())
        out["app_info_localizations"].push_back({{"id", l.id}, {"app_info_id", l.app_info_id}, {"attributes", l.attributes}});
    for (const auto& l : fake.version_localizations())
        out["version_localizations"].push_back({{"id", l.id}, {"version_id", l.version_id}, {"attributes", l.attributes}});
    for (const auto& set : fake.screenshot_sets())
        out["screenshot_sets"].push_back({{"id", set.id}, {"localization_id", set.localization_id}, {"attributes", set.attributes}});
    for (const auto& shot : fake.screenshots())
        out["screenshots"].push_back({{"id", shot.id}, {"set_id", shot.set_id}, {"attributes", shot.attributes}});
    for (const auto& p : fake.placements())
        out["placements"].push_back({{"id", p.id}, {"localization_id", p.localization_id}, {"attributes", p.attributes},
                                     {"image_id", p.image_id ? Json(*p.image_id) : Json()}});
    for (const auto& asset : library.assets()) {
        std::string bytes;
        for (const auto& [index, part] : asset.parts) bytes += part;
        out["library_uploads"].push_back({{"id", asset.id}, {"video", asset.video}, {"state", asset.state},
                                          {"committed", asset.committed}, {"attributes", asset.attributes},
                                          {"size", bytes.size()}, {"sha256", base::sha256_hex(bytes)}});
    }
    return out;
}

// "METHOD:PATH-PATTERN" as its two parts; both empty without a colon.
std::pair<std::string, std::string> method_and_path(const std::string& match) {
    const auto colon = match.find(':');
    if (colon == std::string::npos) return {};
    return {match.substr(0, colon), match.substr(colon + 1)};
}

// The servers that serve `host`, in the order the mappings list them (the first one owns it).
std::vector<fakes::FakeServer*> serving(const std::vector<fakes::FakeServer*>& servers, const std::string& host) {
    std::vector<fakes::FakeServer*> found;
    for (auto* server : servers)
        if (std::find(server->hosts().begin(), server->hosts().end(), host) != server->hosts().end())
            found.push_back(server);
    return found;
}

// A line of standard input: {"hold_nth": N, "host": H, "apply": bool, "match": "METHOD:PATH"} holds
// the N-th request (matching, with "match") from now on at the server of host H; {"release": true} lets every held request go on;
// {"answer_next": {"status": N, "body": JSON}, "host": H, "match": "METHOD:PATH"} answers the next
// request to H that matches with that status and body (an App Store Connect-style error when the
// body is left out), once, before the service's model sees it;
// {"apple_search_ads_client": {...}} registers an Apple Ads client key; {"app_store_listing": true}
// answers the App Store listing under "listing". Other lines are ignored.
// Answers the acknowledgement: {"ok": true} and what was asked for, or {"error": complaint}.
Json control(const std::vector<fakes::FakeServer*>& servers, const fakes::FakeAppStoreConnect& app_store_connect,
             const fakes::FakeAssetUploads& asset_uploads, fakes::FakeAppleSearchAds& apple_search_ads,
             const std::string& line) {
    Json answer = {{"ok", true}};
    auto command = json::parse(line);
    if (!command || !command->is_object()) return answer;
    try {
        if (command->value("app_store_listing", false)) {
            answer["listing"] = app_store_listing(app_store_connect, asset_uploads);
        } else if (command->contains("apple_search_ads_client")) {
            // A key the program generated after the fakes started, as a user uploads it to Apple.
            const Json& client = command->at("apple_search_ads_client");
            apple_search_ads.register_client(
                {text(client, "client_id"), text(client, "team_id"), text(client, "key_id"), text(client, "public_key_pem")});
        } else if (command->contains("hold_nth")) {
            // "match": "METHOD:PATH-PATTERN" counts only the matching requests.
            const auto [method, path] = method_and_path(text(*command, "match"));
            for (auto* server : serving(servers, text(*command, "host")))
                server->hold_nth(command->at("hold_nth").get<std::size_t>(), command->value("apply", false), method, path);
        } else if (command->contains("answer_next")) {
            const auto [method, path] = method_and_path(text(*command, "match"));
            if (method.empty()) throw std::invalid_argument("answer_next needs \"match\": \"METHOD:PATH-PATTERN\"");
            const Json& given = command->at("answer_next");
            const int status = given.at("status").get<int>();
            const fakes::Answer answer = given.contains("body") ? fakes::Answer::json(status, given.at("body"))
                                                                : fakes::Answer::error(status, "answered so by the test");
            const std::string host = text(*command, "host");
            const auto at = serving(servers, host);
            if (at.empty()) throw std::invalid_argument("no fake serves " + host);
            at.front()->script(method, path, answer, host);
        } else if (command->value("release", false)) {
            for (auto* server : servers) server->release_held();
        }
    } catch (const std::exception& error) {
        const std::string complaint = std::string("talvoy-fakes: cannot follow ") + line + ": " + error.what();
        std::fprintf(stderr, "%s\n", complaint.c_str());
        return {{"error", complaint}};
    }
    return answer;
}

// One mapping per host: the first server that serves a host keeps it.
Json mappings(const std::vector<const fakes::FakeServer*>& servers) {
    Json list = Json::array();
    std::set<std::string> mapped;
    for (const auto* server : servers)
        for (const auto& m : server->network().connect_to)
            if (mapped.insert(m.host + ":" + std::to_string(m.port)).second)
                list.push_back(m.host + ":" + std::to_string(m.port) + ":" + m.address + ":" + std::to_string(m.to_port));
    return list;
}

int serve(const Options& options) {
    auto state = read_state(options.state_file);
    if (!state) return std::fprintf(stderr, "%s\n", state.error().c_str()), 1;
    RequestLog log(options.log_file);
    if (log.failed()) return std::fprintf(stderr, "talvoy-fakes: cannot write %s\n", options.log_file.c_str()), 1;

    fakes::TestAuthority authority;
    fakes::FakeAppStoreConnect app_store_connect(
        authority, {fakes::kAscUploadHost, fakes::kAssetPartHost, fakes::kCreativeHost});
    fakes::FakeBuildUploads build_uploads(app_store_connect);  // its parts go to the upload host
    fakes::FakeAssetUploads asset_uploads(app_store_connect);  // and the asset library's to theirs
    fakes::FakeGooglePlay google_play(authority);
    fakes::FakeAppleSearchAds apple_search_ads(authority);
    fakes::FakeGoogleAds google_ads(authority);
    try {
        seed_app_store_connect(app_store_connect, state->value("app_store_connect", Json::object()));
        seed_asset_uploads(asset_uploads, state->value("app_store_connect", Json::object()));
        seed_google_play(google_play, state->value("google_play", Json::object()));
        seed_apple_search_ads(apple_search_ads, state->value("apple_search_ads", Json::object()));
        seed_google_ads(google_ads, state->value("google_ads", Json::object()));
        for (const auto& [service, after] : options.lost_answers) {
            fakes::Answer never = fakes::Answer::json(200, Json::object());
            never.delay = fakes::Answer::never;
            google_ads.answer_after_apply(service, never, after);
        }
    } catch (const std::exception& error) {
        return std::fprintf(stderr, "talvoy-fakes: the state file does not fit: %s\n", error.what()), 1;
    }
    // Object storage: {"generated": [{"path", "length"}]} serves bodies of any length.
    fakes::FakeObjectStorage object_storage(authority);
    for (const auto& entry : state->value("object_storage", Json::object()).value("generated", Json::array()))
        object_storage.generate(text(entry, "path"), entry.at("length").get<std::uint64_t>());
    // Google Play and Google Ads both take tokens at oauth2.googleapis.com; the first mapping of a
    // host wins, so a state that seeds Google Ads without Google Play gets the Google Ads fake there.
    const bool ads_first = state->contains("google_ads") && !state->contains("google_play");
    std::vector<fakes::FakeServer*> servers = {&app_store_connect.server(), &google_play.server(),
                                               &apple_search_ads.server(), &google_ads.server(),
                                               &object_storage.server()};
    if (ads_first) std::swap(servers[1], servers[3]);
    for (auto* server : servers) {
        for (const auto& [method, path] : options.holds) server->hold(method, path);
        for (const auto& [method, path] : options.holds_once) server->hold_once(method, path);
        server->on_request([&log](const fakes::RecordedRequest& request) { log.write(request); });
    }
    // Applied by the model, then never answered: a reply lost after the change was made.
    for (const auto& [method, path] : options.applied_holds) {
        fakes::Answer never;
        never.delay = fakes::Answer::never;
        apple_search_ads.replace_reply(method, path, never);
    }
    apple_search_ads.on_replaced([&log](const fakes::RecordedRequest& request) {
        fakes::RecordedRequest held = request;
        held.held = true;
        log.write(held);
    });

    const Json ready = {{"ca_file", authority.ca_file().string()},
                        {"connect_to", mappings({servers.begin(), servers.end()})}};
    std::printf("%s\n", json::compact(ready).c_str());
    std::fflush(stdout);
    // Each control line is answered on standard output once it is in force, so a test can wait
    // for it before starting the requests it counts.
    for (std::string line; std::getline(std::cin, line);) {
        std::printf("%s\n", json::compact(control(servers, app_store_connect, asset_uploads, apple_search_ads, line)).c_str());
        std::fflush(stdout);
    }
    for (auto* server : servers) server->on_request(nullptr);
    apple_search_ads.on_replaced(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    auto options = read_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        std::fprintf(stderr, "%s\n", options.error().c_str());
        return 1;
    }
    try {
        return serve(*options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "talvoy-fakes: %s\n", error.what());
        return 1;
    }
}
