// A loopback fake of the App Store Connect API (host api.appstoreconnect.apple.com) with a small
// stateful model: apps, App Store versions and bundle identifiers, paged the way Apple pages
// (opaque cursor, absolute links.next, meta.paging). Bearer tokens are checked when keys are
// trusted: ES256 signature by a known key id and the audience "appstoreconnect-v1"; otherwise
// the answer is 401 as Apple gives it. Scripted answers of the underlying server win over the
// model, so tests can inject statuses, Retry-After headers and broken bodies.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "fakes/fake_server.h"

namespace talvoy::fakes {

inline constexpr const char* kAscHost = "api.appstoreconnect.apple.com";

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

    // Header and claims of every verified token, in arrival order.
    struct Token {
        json::Json header, claims;
    };
    std::vector<Token> tokens() const;
    // `handler` behind the same token check as the fake's own routes, for models added on top.
    Handler guarded(Handler handler);

private:
    std::optional<Answer> check_token(const RecordedRequest& request);
    Answer list_apps(const RecordedRequest& request);
    Answer list_versions(const RecordedRequest& request);
    Answer create_version(const RecordedRequest& request);
    Answer list_bundle_ids(const RecordedRequest& request);
    Answer page(const RecordedRequest& request, const std::vector<json::Json>& items);

    FakeServer server_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> keys_;  // key id -> public key PEM
    std::size_t page_size_ = 200;
    std::vector<App> apps_;
    std::vector<Version> versions_;
    std::vector<BundleId> bundle_ids_;
    std::vector<Token> tokens_;
    int next_id_ = 1;
};

json::Json to_resource(const FakeAppStoreConnect::App& app);
json::Json to_resource(const FakeAppStoreConnect::Version& version);
json::Json to_resource(const FakeAppStoreConnect::BundleId& bundle);

}  // namespace talvoy::fakes
