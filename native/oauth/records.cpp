/*
 * Converts the sign-in records to and from JSON, and turns a backend profile into the user shown
 * in the interface. Each reader gives a RecordReader the record's name and field list, fills a
 * fresh struct field by field, and lets finish decide between the struct and an error, so callers
 * get a whole record or none. Readers nest: the session reader passes on the user reader, the
 * token response reader the pair reader.
 */
#include "oauth/records.h"

#include "base/record.h"

namespace talvoy::oauth {

json::Json to_json(const AuthUser& user) {
    json::Json out = json::Json::object();
    out["id"] = user.id;
    out["email"] = user.email;
    out["displayName"] = user.display_name;
    // An absent picture leaves the key out instead of writing null; read_auth_user accepts either.
    if (user.avatar_url) out["avatarUrl"] = *user.avatar_url;
    return out;
}

json::Json to_json(const StoredSession& session) {
    json::Json out = json::Json::object();
    out["access_token"] = session.access_token;
    out["refresh_token"] = session.refresh_token;
    out["expires_at"] = session.expires_at;
    out["user"] = to_json(session.user);
    return out;
}

json::Json to_json(const PendingAuth& pending) {
    json::Json out = json::Json::object();
    out["verifier"] = pending.verifier;
    out["createdAt"] = pending.created_at;
    return out;
}

Result<AuthUser> read_auth_user(const json::Json& value) {
    // A record may also come as an array, with its values taken by position: ["u1","","Ada",null]
    // is id, email, displayName, avatarUrl. Keep the field list and the calls below in that order.
    json::RecordReader r(value, "AuthUser", {"id", "email", "displayName", "avatarUrl"});
    AuthUser out;
    r.required("id", out.id);
    r.required("email", out.email);
    r.required("displayName", out.display_name);
    r.optional("avatarUrl", out.avatar_url);
    return r.finish(std::move(out));
}

Result<StoredSession> read_stored_session(const json::Json& value) {
    json::RecordReader r(value, "StoredSession", {"access_token", "refresh_token", "expires_at", "user"});
    StoredSession out;
    r.required("access_token", out.access_token);
    r.required("refresh_token", out.refresh_token);
    r.required("expires_at", out.expires_at);
    r.required("user", out.user, read_auth_user);
    return r.finish(std::move(out));
}

Result<PendingAuth> read_pending_auth(const json::Json& value) {
    json::RecordReader r(value, "PendingAuth", {"verifier", "createdAt"});
    PendingAuth out;
    r.required("verifier", out.verifier);
    r.required("createdAt", out.created_at);
    return r.finish(std::move(out));
}

Result<ConvexUser> read_convex_user(const json::Json& value) {
    json::RecordReader r(value, "ConvexUser", {"_id", "email", "name", "image"});
    ConvexUser out;
    r.required("_id", out.id);
    r.optional("email", out.email);
    r.optional("name", out.name);
    r.optional("image", out.image);
    return r.finish(std::move(out));
}

Result<BeginResponse> read_begin_response(const json::Json& value) {
    json::RecordReader r(value, "BeginResponse", {"redirect", "verifier"});
    BeginResponse out;
    r.required("redirect", out.redirect);
    r.required("verifier", out.verifier);
    return r.finish(std::move(out));
}

Result<TokenPair> read_token_pair(const json::Json& value) {
    json::RecordReader r(value, "TokenPair", {"token", "refreshToken"});
    TokenPair out;
    r.required("token", out.token);
    r.required("refreshToken", out.refresh_token);
    return r.finish(std::move(out));
}

Result<TokenPair> read_token_response(const json::Json& value) {
    json::RecordReader r(value, "TokenResponse", {"tokens"});
    TokenPair out;
    // The pair is read straight into the result, so the outer "tokens" wrapper needs no struct of
    // its own.
    r.required("tokens", out, read_token_pair);
    return r.finish(std::move(out));
}

AuthUser user_from_profile(const ConvexUser& profile) {
    AuthUser user;
    user.id = profile.id;
    user.email = profile.email.value_or("");
    // Presence decides, not content: a name of "" is kept as an empty display name, and the e-mail
    // steps in only when the name is missing or null.
    if (profile.name) user.display_name = *profile.name;
    else if (profile.email) user.display_name = *profile.email;
    else user.display_name = kFallbackDisplayName;
    user.avatar_url = profile.image;
    return user;
}

}  // namespace talvoy::oauth
