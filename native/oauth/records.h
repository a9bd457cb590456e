// The records of sign-in: what is kept in the secret store (the pending sign-in, the stored
// session with its user), the profile the backend answers, and the backend's token answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::oauth {

// The signed-in user as the interface sees it.
struct AuthUser {
    std::string id;
    std::string email;         // "" when the backend has none
    std::string display_name;  // "displayName"
    std::optional<std::string> avatar_url;  // "avatarUrl", left out when absent
    bool operator==(const AuthUser&) const = default;
};

// Item "auth:session". Snake-case keys; "expires_at" in whole Unix seconds.
struct StoredSession {
    std::string access_token;
    std::string refresh_token;
    std::uint64_t expires_at = 0;
    AuthUser user;
    bool operator==(const StoredSession&) const = default;
};

// Item "auth:pending": the sign-in started in the browser and not yet completed.
struct PendingAuth {
    std::string verifier;
    std::uint64_t created_at = 0;  // "createdAt", whole Unix seconds
    bool operator==(const PendingAuth&) const = default;
};

// The profile that "users:me" answers.
struct ConvexUser {
    std::string id;  // "_id"
    std::optional<std::string> email;
    std::optional<std::string> name;
    std::optional<std::string> image;
};

// The backend's answer when a sign-in starts.
struct BeginResponse {
    std::string redirect;
    std::string verifier;
};

struct TokenPair {
    std::string token;
    std::string refresh_token;  // "refreshToken"
};

json::Json to_json(const AuthUser& user);
json::Json to_json(const StoredSession& session);
json::Json to_json(const PendingAuth& pending);

Result<AuthUser> read_auth_user(const json::Json& value);
Result<StoredSession> read_stored_session(const json::Json& value);
Result<PendingAuth> read_pending_auth(const json::Json& value);
Result<ConvexUser> read_convex_user(const json::Json& value);
Result<BeginResponse> read_begin_response(const json::Json& value);
Result<TokenPair> read_token_pair(const json::Json& value);
// {"tokens": TokenPair}: the answer of a code exchange or a refresh.
Result<TokenPair> read_token_response(const json::Json& value);

// The product's name followed by " user", for a profile with neither name nor e-mail.
inline constexpr const char* kFallbackDisplayName = "Talvoy user";
AuthUser user_from_profile(const ConvexUser& profile);

}  // namespace talvoy::oauth
