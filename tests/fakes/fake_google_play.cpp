/*
 * Answers Google's token endpoint and the Android Publisher v3 edits API from in-memory state,
 * plus file downloads from two further hosts. A client first trades an RS256-signed assertion for
 * an access token at token(). It then sends that token to api(), which opens an edit as a private
 * copy of an app, passes changes to in_edit() and publishes the copy through finish_edit() on
 * commit. Test setters and getters share this state with the request handlers under mutex_, so a
 * key has to be trusted and an app set before requests can succeed.
 */
#include "fakes/fake_google_play.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include <memory>
#include <sstream>

#include "base/encoding.h"

namespace talvoy::fakes {
namespace {

using Json = json::Json;

// Accepts a public or a private key in PEM form, so a test can trust whichever half it holds. The
// result is null when neither parse works, and callers must check for that.
std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> read_key(const std::string& pem) {
    // The memory BIO reads straight from pem without copying it, so pem has to outlive the BIO.
    auto bio = std::unique_ptr<BIO, decltype(&BIO_free)>(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                         BIO_free);
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
    if (key == nullptr) {
        // The failed first parse has already consumed the BIO, so the second attempt needs a fresh
        // one over the same text.
        bio.reset(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
        key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
    }
    return {key, EVP_PKEY_free};
}

// Checks an RSA signature with SHA-256 over input. An unreadable key or one of another type counts
// as a failed check, so one bad entry in keys_ doesn't stop the others from being tried.
bool verify_rs256(const std::string& pem, std::string_view input, const std::string& signature) {
    auto key = read_key(pem);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // OpenSSL returns 1 only for success and may return negative values for errors, so the results
    // are compared with 1 rather than used as booleans.
    return EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
}

Answer token_error(const std::string& error, const std::string& description) {
    return Answer::json(400, Json{{"error", error}, {"error_description", description}});
}

// Splits a path at slashes and drops empty parts: "/a//b/" gives "a" and "b". The leading slash
// therefore adds no empty first part, and api() can count from index 0.
std::vector<std::string> segments(const std::string& path) {
    std::vector<std::string> out;
    std::istringstream in(path);
    for (std::string part; std::getline(in, part, '/');)
        if (!part.empty()) out.push_back(part);
    return out;
}

Answer not_found() { return google_error_answer(404, "Requested entity was not found.", "NOT_FOUND", "notFound"); }

std::string sha256_hex(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return base::hex_lower(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

Json listing_list(const FakeGooglePlay::App& app) {
    Json listings = Json::array();
    for (const auto& [locale, listing] : app.listings) listings.push_back(listing);
    return Json{{"kind", "androidpublisher#listingsListResponse"}, {"listings", listings}};
}

}  // namespace

// Builds Google's error body, with the status both as the HTTP status and as "code". An empty
// reason leaves out the "errors" array, as check_bearer does for its 401.
Answer google_error_answer(int status, const std::string& message, const std::string& status_text,
                           const std::string& reason) {
    Json error = {{"code", status}, {"message", message}, {"status", status_text}};
    if (!reason.empty())
        error["errors"] = Json::array({Json{{"message", message}, {"domain", "global"}, {"reason", reason}}});
    return Answer::json(status, Json{{"error", error}});
}

// Maps a short test name to a complete refusal with fixed text: the numbers in the messages don't
// depend on any app's state. An unknown kind falls through to the 403 permission answer.
Answer play_refusal(const std::string& kind) {
    if (kind == "draft_app")
        return google_error_answer(400, "Only releases with status draft may be created on draft app.",
                                   "INVALID_ARGUMENT", "badRequest");
    if (kind == "managed_publishing")
        return google_error_answer(400,
                                   "Changes cannot be sent for review automatically. Please set the query parameter "
                                   "changesNotSentForReview to true.",
                                   "FAILED_PRECONDITION", "badRequest");
    if (kind == "version_code")
        return google_error_answer(403, "Version code 3 has already been used.", "PERMISSION_DENIED", "forbidden");
    if (kind == "target_sdk")
        return google_error_answer(400,
                                   "Your app currently targets API level 30 and must target at least API level 34.",
                                   "INVALID_ARGUMENT", "badRequest");
    return google_error_answer(403, "The caller does not have permission", "PERMISSION_DENIED", "forbidden");
}

// The handlers capture this, so the object must stay at one address for as long as the server can
// call them.
FakeGooglePlay::FakeGooglePlay(const TestAuthority& authority)
    : server_(authority, {kPlayApiHost, kGoogleTokenHost, kPlayImageHost, kArtifactHost}) {
    server_.route("POST", "/token", [this](const RecordedRequest& r) { return token(r); }, kGoogleTokenHost);
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"})
        server_.route(method, "*", [this](const RecordedRequest& r) { return api(r); }, kPlayApiHost);
    for (const char* host : {kPlayImageHost, kArtifactHost}) {
        // Each handler keeps its own std::string copy of the host, which forms the files_ key
        // together with the request path. A path stored for one host is thus not found on the
        // other.
        server_.route("GET", "*", [this, host = std::string(host)](const RecordedRequest& r) {
            std::lock_guard lock(mutex_);
            const auto file = files_.find({host, r.path});
            if (file == files_.end()) return Answer::empty(404);
            Answer answer;
            answer.body = file->second;
            answer.content_type = "image/png";
            return answer;
        }, host);
    }
}

void FakeGooglePlay::trust_key(const std::string& pem) {
    std::lock_guard lock(mutex_);
    keys_.push_back(pem);
}

// Sets the "expires_in" value that token() reports. It is Json so that a test can also send a
// value that isn't a number. It doesn't end any token, since check_bearer compares no times.
void FakeGooglePlay::set_token_lifetime(Json expires_in) {
    std::lock_guard lock(mutex_);
    expires_in_ = std::move(expires_in);
}

// Replaces the whole published app. Edits that are already open keep the copy they were given when
// they were created.
void FakeGooglePlay::set_app(const std::string& package_name, App app) {
    std::lock_guard lock(mutex_);
    apps_[package_name] = std::move(app);
}

// Returns a copy of the published state, so changes in an uncommitted edit don't show here. An
// unknown package gives a default App rather than an error.
FakeGooglePlay::App FakeGooglePlay::app(const std::string& package_name) const {
    std::lock_guard lock(mutex_);
    const auto found = apps_.find(package_name);
    return found == apps_.end() ? App{} : found->second;
}

void FakeGooglePlay::put_file(const std::string& host, const std::string& path, std::string bytes) {
    std::lock_guard lock(mutex_);
    files_[{host, path}] = std::move(bytes);
}

// Holds the accepted assertions only, because token() records one after its signature has been
// verified.
std::vector<FakeGooglePlay::Assertion> FakeGooglePlay::assertions() const {
    std::lock_guard lock(mutex_);
    return assertions_;
}

int FakeGooglePlay::commits() const {
    std::lock_guard lock(mutex_);
    return commits_;
}

// Checks run from the outside in: form encoding, grant type, JWT shape, header, claims, then
// signature. Each step relies on the earlier ones, and nothing is recorded or issued until all
// have passed.
Answer FakeGooglePlay::token(const RecordedRequest& request) {
    if (!request.header("Content-Type").starts_with("application/x-www-form-urlencoded"))
        return token_error("invalid_request", "Bad Request");
    // The form's fields in order: grant_type, then assertion.
    if (!request.body.starts_with("grant_type=")) return token_error("invalid_request", "Bad Request");
    std::string grant, assertion;
    std::istringstream in(request.body);
    // Splits the form at "&" and decodes the values but not the names. A field without "=" gets an
    // empty value, and a repeated field keeps its last one.
    for (std::string field; std::getline(in, field, '&');) {
        const auto eq = field.find('=');
        const std::string name = field.substr(0, eq);
        std::string value = eq == std::string::npos ? "" : field.substr(eq + 1);
        std::string decoded_value;
        for (std::size_t i = 0; i < value.size(); ++i) {
            // "%3A" becomes ":" and the index skips the two digits. The bound keeps a cut-off
            // escape at the end, such as "%3", as literal text.
            if (value[i] == '%' && i + 2 < value.size()) {
                decoded_value.push_back(static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else {
                decoded_value.push_back(value[i] == '+' ? ' ' : value[i]);
            }
        }
        if (name == "grant_type") grant = decoded_value;
        if (name == "assertion") assertion = decoded_value;
    }
    if (grant != "urn:ietf:params:oauth:grant-type:jwt-bearer")
        return token_error("unsupported_grant_type", "Invalid grant_type: " + grant);

    // A compact JWT is header.claims.signature, so two dots are needed. For "ab.cd.ef" first is 2
    // and second is 5, which makes the claims substr(3, 2), "cd".
    const auto first = assertion.find('.');
    const auto second = assertion.find('.', first == std::string::npos ? 0 : first + 1);
    if (first == std::string::npos || second == std::string::npos)
        return token_error("invalid_grant", "Invalid JWT Signature.");
    auto header_text = base::base64url_decode(std::string_view(assertion).substr(0, first));
    auto claims_text = base::base64url_decode(std::string_view(assertion).substr(first + 1, second - first - 1));
    auto signature = base::base64url_decode(std::string_view(assertion).substr(second + 1));
    if (!header_text || !claims_text || !signature) return token_error("invalid_grant", "Invalid JWT Signature.");
    auto header = json::parse(*header_text);
    auto claims = json::parse(*claims_text);
    if (!header || !claims || *header != Json{{"alg", "RS256"}, {"typ", "JWT"}})
        return token_error("invalid_grant", "Invalid JWT header.");
    // The claims must be exactly these five in this order, so an extra, missing or reordered claim
    // is refused. This depends on Json keeping keys in the order they were written. It runs first
    // in the condition, so the lookups after it find every key present.
    std::vector<std::string> order;
    for (const auto& [key, value] : claims->items()) order.push_back(key);
    if (order != std::vector<std::string>{"iss", "scope", "aud", "iat", "exp"} ||
        (*claims)["aud"] != kGoogleTokenUri || !(*claims)["iat"].is_number_integer() ||
        !(*claims)["exp"].is_number_integer() ||
        (*claims)["exp"].get<std::int64_t>() - (*claims)["iat"].get<std::int64_t>() != 3600 ||
        (*claims)["scope"] != "https://www.googleapis.com/auth/androidpublisher")
        return token_error("invalid_grant", "Invalid JWT claims.");

    std::lock_guard lock(mutex_);
    // The signature covers the encoded header and claims with the dot between them, not the
    // decoded JSON: for "ab.cd.ef" that is "ab.cd".
    const std::string input = assertion.substr(0, second);
    bool verified = false;
    // One matching key is enough, so several can be trusted side by side. With no trusted key,
    // every assertion is refused.
    for (const auto& key : keys_) verified = verified || verify_rs256(key, input, *signature);
    if (!verified) return token_error("invalid_grant", "Invalid JWT Signature.");
    assertions_.push_back({*header, *claims, assertion});
    // next_id_ also numbers edits and images, so ids don't repeat across these kinds and a single
    // kind can have gaps.
    const std::string access_token = "ya29.fake-" + std::to_string(next_id_++);
    issued_.push_back(access_token);
    return Answer::json(200, Json{{"access_token", access_token}, {"expires_in", expires_in_}, {"token_type", "Bearer"}});
}

// Returns nothing when the token was issued by token(), otherwise the 401 to send. Its lock is
// released on return, which lets api() take the same mutex afterwards.
std::optional<Answer> FakeGooglePlay::check_bearer(const RecordedRequest& request) {
    const std::string authorization = request.header("Authorization");
    std::lock_guard lock(mutex_);
    if (authorization.starts_with("Bearer ") &&
        std::find(issued_.begin(), issued_.end(), authorization.substr(7)) != issued_.end())
        return std::nullopt;
    return google_error_answer(401, "Request had invalid authentication credentials.", "UNAUTHENTICATED", "");
}

Answer FakeGooglePlay::api(const RecordedRequest& request) {
    // A session's chunks carry no token: the session address is the credential.
    if (request.method == "PUT" && !request.param("upload_id").empty()) return receive_chunk(request);
    if (auto refused = check_bearer(request)) return *refused;
    auto parts = segments(request.path);
    const bool upload = !parts.empty() && parts[0] == "upload";
    // Upload addresses carry one extra leading part. Dropping it lets both forms use the same
    // indexes below, while the flag remembers the difference.
    if (upload) parts.erase(parts.begin());
    if (parts.size() < 5 || parts[0] != "androidpublisher" || parts[1] != "v3" || parts[2] != "applications")
        return not_found();
    const std::string package_name = parts[3];
    std::lock_guard lock(mutex_);
    // This check has to come before the operator[] lookups below, which would otherwise create an
    // app for an unknown package.
    if (!apps_.contains(package_name)) return not_found();
    if (parts.size() == 5 && parts[4] == "edits" && request.method == "POST" && !upload) {
        const std::string id = "edit-" + std::to_string(next_id_++);
        // The edit gets its own copy of the app and the package's current version number. Changes
        // stay in that copy, and finish_edit compares the number at commit.
        edits_[id] = Edit{package_name, apps_[package_name], versions_[package_name]};
        return Answer::json(200, Json{{"id", id}, {"expiryTimeSeconds", "1900000000"}});
    }
    if (parts.size() < 6 || parts[4] != "edits") return not_found();
    std::string id = parts[5];
    std::string action;
    // An action is attached to the id with a colon: "edit-7:commit" gives the action "commit" and
    // the id "edit-7".
    if (const auto colon = id.find(':'); colon != std::string::npos) {
        action = id.substr(colon + 1);
        id = id.substr(0, colon);
    }
    const auto edit = edits_.find(id);
    // An edit is reachable only under the package it was opened for, even if the id itself exists.
    if (edit == edits_.end() || edit->second.package_name != package_name) return not_found();
    if (!action.empty()) {
        if (request.method != "POST" || parts.size() != 6) return not_found();
        return finish_edit(id, action);
    }
    if (parts.size() == 6 && request.method == "DELETE") {
        // Discarding the edit drops its copy; the published app was never touched.
        edits_.erase(edit);
        return Answer::empty(204);
    }
    if (parts.size() == 6 && request.method == "GET")
        return Answer::json(200, Json{{"id", id}, {"expiryTimeSeconds", "1900000000"}});
    // What remains is the path inside the edit, for example "listings", "en-US", "icon".
    std::vector<std::string> rest(parts.begin() + 6, parts.end());
    if (upload && rest == std::vector<std::string>{"bundles"} && request.method == "POST" &&
        request.param("uploadType") == "resumable")
        return start_bundle_session(id, request);
    // Apart from bundle sessions, the upload form is accepted inside an edit only for posting an
    // image, whose path has three parts.
    if (upload && !(rest.size() == 3 && rest[0] == "listings" && request.method == "POST")) return not_found();
    return in_edit(request.method, edit->second, rest, request);
}

// Called by api() with mutex_ held and an id that it has already found, so at() can't miss.
// Validate changes nothing and leaves the edit open.
Answer FakeGooglePlay::finish_edit(const std::string& id, const std::string& action) {
    Edit& edit = edits_.at(id);
    if (action == "validate") return Answer::json(200, Json{{"id", id}});
    if (action != "commit") return not_found();
    // Only the first of several overlapping edits can commit. If two are opened at version 0, the
    // first commit raises the version to 1, and the second still carries 0 and is refused instead
    // of overwriting the first.
    if (versions_[edit.package_name] != edit.base_version)
        return google_error_answer(400, "This Edit has been deleted.", "FAILED_PRECONDITION", "editAlreadyCommitted");
    apps_[edit.package_name] = edit.app;
    ++versions_[edit.package_name];
    ++commits_;
    // This destroys the object that edit refers to, so the reference must not be used after it.
    // Later requests with this id get a 404.
    edits_.erase(id);
    return Answer::json(200, Json{{"id", id}});
}

// Reads and changes the edit's copy of the app, never apps_. The caller holds mutex_, so locking
// it again here would deadlock.
Answer FakeGooglePlay::in_edit(const std::string& method, Edit& edit, const std::vector<std::string>& rest,
                               const RecordedRequest& request) {
    App& app = edit.app;
    const Json body = request.json();
    if (rest == std::vector<std::string>{"details"} && method == "GET") return Answer::json(200, app.details);
    if (rest.empty() || rest[0] == "details") return not_found();
    if (rest[0] == "listings") {
        if (rest.size() == 1 && method == "GET") return Answer::json(200, listing_list(app));
        const std::string& locale = rest[1];
        if (rest.size() == 2 && method == "GET") {
            const auto found = app.listings.find(locale);
            return found == app.listings.end() ? not_found() : Answer::json(200, found->second);
        }
        if (rest.size() == 2 && (method == "PUT" || method == "PATCH")) {
            // PATCH starts from the stored listing and PUT from an empty one. With a stored title
            // and video, sending only a new title keeps the video under PATCH and drops it under
            // PUT.
            Json listing = method == "PATCH" && app.listings.contains(locale) ? app.listings[locale] : Json::object();
            listing["language"] = locale;
            for (const char* key : {"title", "shortDescription", "fullDescription", "video"})
                if (body.is_object() && body.contains(key)) listing[key] = body[key];
            app.listings[locale] = listing;
            return Answer::json(200, listing);
        }
        if (rest.size() != 3) return not_found();
        // Images are kept per locale and image type. The lookup creates an empty list on first
        // use, so an unknown pair reads as having no images rather than as a 404.
        auto& images = app.images[{locale, rest[2]}];
        if (method == "GET") {
            Json list = Json::array();
            for (const auto& image : images) list.push_back(image);
            return Answer::json(200, images.empty() ? Json::object() : Json{{"images", list}});
        }
        if (method == "DELETE") {
            // The images are copied before the list is cleared, because the answer has to name
            // what was removed. Their bytes stay in files_, so the old addresses still answer.
            Json deleted = Json::array();
            for (const auto& image : images) deleted.push_back(image);
            images.clear();
            return Answer::json(200, deleted.empty() ? Json::object() : Json{{"deleted", deleted}});
        }
        if (method == "POST") {
            const std::string image_id = "img-" + std::to_string(next_id_++);
            const std::string path = "/" + image_id;
            // The bytes go to files_ at once, so the returned address can be fetched before the
            // edit is committed.
            files_[{kPlayImageHost, path}] = request.body;
            Json image = {{"id", image_id}, {"url", std::string("https://") + kPlayImageHost + path},
                          {"sha1", ""}, {"sha256", sha256_hex(request.body)}};
            images.push_back(image);
            return Answer::json(200, Json{{"image", image}});
        }
        return not_found();
    }
    if (rest[0] == "tracks") {
        if (rest.size() == 1 && method == "GET") {
            Json tracks = Json::array();
            for (const auto& track : app.tracks) tracks.push_back(track);
            return Answer::json(200, Json{{"kind", "androidpublisher#tracksListResponse"}, {"tracks", tracks}});
        }
        if (rest.size() != 2) return not_found();
        auto track = std::find_if(app.tracks.begin(), app.tracks.end(),
                                  [&](const Json& t) { return t.value("track", "") == rest[1]; });
        if (method == "GET") return track == app.tracks.end() ? not_found() : Answer::json(200, *track);
        if (method == "PUT" || method == "PATCH") {
            // PUT and PATCH both replace the whole track. The name comes from the path and only
            // "releases" is taken from the body; without it the track ends up with an empty list.
            Json written = {{"track", rest[1]}, {"releases", body.is_object() ? body.value("releases", Json::array())
                                                                               : Json::array()}};
            // Writing to a track that doesn't exist yet creates it.
            if (track == app.tracks.end()) {
                app.tracks.push_back(written);
            } else {
                *track = written;
            }
            return Answer::json(200, written);
        }
        return not_found();
    }
    // Bundles can only be listed here, as the edit sees them; api() sends their uploads to
    // start_bundle_session before this method is reached.
    if (rest == std::vector<std::string>{"bundles"} && method == "GET") {
        Json bundles = Json::array();
        for (const auto& bundle : app.bundles) bundles.push_back(bundle);
        return Answer::json(200, Json{{"kind", "androidpublisher#bundlesListResponse"}, {"bundles", bundles}});
    }
    return not_found();
}

}  // namespace talvoy::fakes
