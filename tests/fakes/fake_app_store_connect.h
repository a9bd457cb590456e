// A loopback fake of the App Store Connect API (host api.appstoreconnect.apple.com) with a small
// stateful model: apps, App Store versions and bundle identifiers, paged the way Apple pages
// (opaque cursor, absolute links.next, meta.paging). Bearer tokens are checked when keys are
// trusted: ES256 signature by a known key id and the audience "appstoreconnect-v1"; otherwise
// the answer is 401 as Apple gives it. Scripted answers of the underlying server win over the
// model, so tests can inject statuses, Retry-After headers and broken bodies.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "fakes/fake_server.h"

namespace talvoy::fakes {

inline constexpr const char* kAscHost = "api.appstoreconnect.apple.com";
// Where the fake's upload operations send screenshot parts, and where its images are served.
inline constexpr const char* kAscPartHost = "asc-parts.example.com";
inline constexpr const char* kAscImageHost = "is1-ssl.mzstatic.com";

class FakeAppStoreConnect {
public:
    struct App {
        std::string id, name, bundle_id, sku, primary_locale = "en-US";
    };
    struct Version {
        std::string id, app_id, version_string, platform = "IOS", app_store_state, app_version_state,
            copyright, release_type = "MANUAL";
    };
    struct BundleId {
        std::string id, identifier, seed_id, name, platform = "IOS";
    };

    // The listing model. Attributes are kept as Apple sends them, so tests can leave members out
    // or give them other types.
    struct AppInfo {
        std::string id, app_id;
    };
    struct AppInfoLocalization {
        std::string id, app_info_id;
        json::Json attributes;  // locale, name, subtitle
    };
    struct VersionLocalization {
        std::string id, version_id;
        json::Json attributes;  // locale, description, keywords, promotionalText, ...
    };
    struct ScreenshotSet {
        std::string id, localization_id;
        json::Json attributes;  // screenshotDisplayType
    };
    struct Screenshot {
        std::string id, set_id;
        json::Json attributes;            // fileName, fileSize, imageAsset, sourceFileChecksum, ...
        std::string received;             // bytes of the parts, in part order
        std::vector<std::string> delivery;  // states answered in turn; the last one stays
    };
    struct Placement {
        std::string id, localization_id;
        json::Json attributes;  // placementType, placementGroup
        std::optional<std::string> image_id;
    };
    struct LibraryImage {
        std::string id;
        json::Json attributes;  // fileName, imageAsset {width, height, templateUrl}
    };

    // `extra_hosts` are served by the same server (for redirect targets and other services).
    explicit FakeAppStoreConnect(const TestAuthority& authority, std::vector<std::string> extra_hosts = {});

    FakeServer& server() { return server_; }
    http::Network network() const { return server_.network(); }

    // Accepts tokens signed by this key (the PEM of a private or public P-256 key) under `key_id`.
    void trust_key(const std::string& key_id, const std::string& pem);
    // Largest page the fake answers, whatever limit the request asks for (Apple's cap is 200).
    void set_page_size(std::size_t size);

    void add_app(App app);
    void add_version(Version version);
    void add_bundle_id(BundleId bundle);
    std::vector<Version> versions() const;

    void add_app_info(AppInfo info);
    void add_app_info_localization(AppInfoLocalization localization);
    void add_version_localization(VersionLocalization localization);
    void add_screenshot_set(ScreenshotSet set);
    void add_screenshot(Screenshot screenshot);
    void add_placement(Placement placement);
    void add_library_image(LibraryImage image);
    // The "attributes" of the one reference data resource; without them the answer has no data.
    void set_reference_data(std::optional<json::Json> attributes);
    // Bytes served at https://<kAscImageHost><path>.
    void serve_image(const std::string& path, std::string bytes);
    // Delivery states the next reserved screenshots answer (default: "COMPLETE").
    void set_delivery_states(std::vector<std::string> states);
    // Largest part of a reservation's upload operations.
    void set_part_size(std::size_t bytes);

    // Placements in listing order (the order Apple sorts by placement group position).
    std::vector<Placement> placements() const;
    std::vector<AppInfoLocalization> app_info_localizations() const;
    std::vector<VersionLocalization> version_localizations() const;
    std::vector<ScreenshotSet> screenshot_sets() const;
    // Screenshots in set order.
    std::vector<Screenshot> screenshots() const;

    // Header and claims of every verified token, in arrival order.
    struct Token {
        json::Json header, claims;
    };
    std::vector<Token> tokens() const;
    // `handler` behind the same token check as the fake's own routes, for models added on top.
    Handler guarded(Handler handler);
    // One page of `items` as Apple pages them ("limit", opaque "cursor", absolute links.next).
    Answer page(const RecordedRequest& request, const std::vector<json::Json>& items);
    std::vector<LibraryImage> library_images() const;

private:
    std::optional<Answer> check_token(const RecordedRequest& request);
    Answer list_apps(const RecordedRequest& request);
    Answer list_versions(const RecordedRequest& request);
    Answer create_version(const RecordedRequest& request);
    Answer list_bundle_ids(const RecordedRequest& request);
    Answer list_review_submissions(const RecordedRequest& request);
    void add_listing_routes();
    Answer reserve_screenshot(const RecordedRequest& request);
    static json::Json to_listing_resource(const AppInfo& info);
    static json::Json to_listing_resource(const AppInfoLocalization& localization);
    static json::Json to_listing_resource(const VersionLocalization& localization);
    static json::Json to_listing_resource(const ScreenshotSet& set);
    static json::Json to_listing_resource(const Screenshot& shot);
    static json::Json to_listing_resource(const Placement& placement);

    template <class T>
    Answer page_of(const RecordedRequest& request, const std::vector<T>& items,
                   const std::function<bool(const T&)>& keep);

    FakeServer server_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> keys_;  // key id -> public key PEM
    std::size_t page_size_ = 200;
    std::vector<App> apps_;
    std::vector<Version> versions_;
    std::vector<BundleId> bundle_ids_;
    std::vector<Token> tokens_;
    std::vector<AppInfo> app_infos_;
    std::vector<AppInfoLocalization> app_info_localizations_;
    std::vector<VersionLocalization> version_localizations_;
    std::vector<ScreenshotSet> screenshot_sets_;
    std::vector<Screenshot> screenshots_;
    std::vector<Placement> placements_;
    std::vector<LibraryImage> library_images_;
    std::optional<json::Json> reference_data_;
    std::map<std::string, std::string> images_;
    std::vector<std::string> delivery_states_ = {"COMPLETE"};
    std::size_t part_size_ = 1 << 20;
    int next_id_ = 1;
};

json::Json to_resource(const FakeAppStoreConnect::App& app);
json::Json to_resource(const FakeAppStoreConnect::Version& version);
json::Json to_resource(const FakeAppStoreConnect::BundleId& bundle);

}  // namespace talvoy::fakes
