// A loopback fake of Google Play: the OAuth token endpoint of a service-account key
// (oauth2.googleapis.com/token, which checks the form and the RS256 assertion against the key's
// public half), the Developer API (androidpublisher.googleapis.com, bearer tokens it issued)
// with edits that see a copy of the app until they are committed, Google's image host and an
// artifact host. Deleted or committed edits answer 404; committing an edit opened before
// another commit fails. Scripted answers of the underlying server win over the model.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "fakes/fake_server.h"

namespace talvoy::fakes {

inline constexpr const char* kPlayApiHost = "androidpublisher.googleapis.com";
inline constexpr const char* kGoogleTokenHost = "oauth2.googleapis.com";
inline constexpr const char* kGoogleTokenUri = "https://oauth2.googleapis.com/token";
inline constexpr const char* kPlayImageHost = "play-lh.googleusercontent.com";
inline constexpr const char* kArtifactHost = "storage.example.net";

class FakeGooglePlay {
public:
    // What Google Play holds of one app. Listings by language; images by language and type
    // ({"id","url","sha1","sha256"}); tracks and bundles as Google writes them.
    struct App {
        json::Json details = json::Json::object();
        std::map<std::string, json::Json> listings;
        std::map<std::pair<std::string, std::string>, std::vector<json::Json>> images;
        std::vector<json::Json> tracks;
        std::vector<json::Json> bundles;
    };

    explicit FakeGooglePlay(const TestAuthority& authority);

    FakeServer& server() { return server_; }
    http::Network network() const { return server_.network(); }

    // Accepts assertions signed by this RSA key (PEM of the private or public half).
    void trust_key(const std::string& pem);
    // Lifetime the token endpoint answers in expires_in.
    void set_token_lifetime(json::Json expires_in);

    void set_app(const std::string& package_name, App app);
    App app(const std::string& package_name) const;
    // Bytes served by the artifact host and the image host at `path`.
    void put_file(const std::string& host, const std::string& path, std::string bytes);

    // Header and claims of every verified assertion, in arrival order.
    struct Assertion {
        json::Json header, claims;
        std::string text;
    };
    std::vector<Assertion> assertions() const;
    int commits() const;

    // The resumable bundle upload: the version code the next complete bundle gets (default: one
    // more than the app's highest), and a next chunk of which only the first `bytes` are kept.
    void set_bundle_version_code(json::Json version_code);
    void keep_of_next_chunk(std::uint64_t bytes);

private:
    struct Edit {
        std::string package_name;
        App app;
        int base_version = 0;
    };
    Answer token(const RecordedRequest& request);
    std::optional<Answer> check_bearer(const RecordedRequest& request);
    Answer api(const RecordedRequest& request);
    Answer in_edit(const std::string& method, Edit& edit, const std::vector<std::string>& rest,
                   const RecordedRequest& request);
    Answer finish_edit(const std::string& id, const std::string& action);
    Answer start_bundle_session(const std::string& edit_id, const RecordedRequest& request);
    Answer receive_chunk(const RecordedRequest& request);

    struct BundleSession {
        std::string edit_id;
        std::uint64_t size = 0;
        std::string received;
    };

    FakeServer server_;
    mutable std::mutex mutex_;
    std::vector<std::string> keys_;
    json::Json expires_in_ = 3599;
    std::vector<std::string> issued_;
    std::map<std::string, App> apps_;
    std::map<std::string, int> versions_;
    std::map<std::string, Edit> edits_;
    std::map<std::pair<std::string, std::string>, std::string> files_;
    std::vector<Assertion> assertions_;
    int next_id_ = 1;
    int commits_ = 0;
    std::map<std::string, BundleSession> sessions_;
    std::optional<json::Json> bundle_version_code_;
    std::optional<std::uint64_t> keep_of_next_chunk_;
};

// Google's error body: {"error":{"code","message","status","errors":[{"reason","message"}]}}.
Answer google_error_answer(int status, const std::string& message, const std::string& status_text,
                           const std::string& reason);

// Google Play's refusal of a release change for one issue kind ("draft_app",
// "managed_publishing", "version_code", "target_sdk", "permission"), worded as Google words it.
Answer play_refusal(const std::string& kind);

}  // namespace talvoy::fakes
