#include "vault/secrets.h"

#include "base/record.h"

namespace talvoy::vault {
namespace {

// The reader's own reason may quote a value of the document, so it never leaves here.
template <class T>
Result<T> hide_reason(Result<T> read) {
    if (!read) return fail("Stored credential is invalid");
    return read;
}

Result<AscCredentialSecret> asc_record(std::string_view text) {
    TALVOY_TRY(auto value, json::parse(text));
    json::RecordReader r(value, "AscCredentialSecret", {"keyType", "keyId", "issuerId", "privateKeyPem"});
    AscCredentialSecret out;
    r.required("keyType", out.key_type);
    r.required("keyId", out.key_id);
    r.optional("issuerId", out.issuer_id);
    r.required("privateKeyPem", out.private_key_pem);
    return r.finish(std::move(out));
}

Result<GoogleAdsSecret> google_ads_record(std::string_view text) {
    TALVOY_TRY(auto value, json::parse(text));
    json::RecordReader r(value, "GoogleAdsSecret",
                         {"developerToken", "clientId", "clientSecret", "tokenUri", "refreshToken",
                          "accessToken", "expiresAt"});
    GoogleAdsSecret out;
    r.required("developerToken", out.developer_token);
    r.required("clientId", out.client_id);
    r.required("clientSecret", out.client_secret);
    r.required("tokenUri", out.token_uri);
    r.required("refreshToken", out.refresh_token);
    r.required("accessToken", out.access_token);
    r.required("expiresAt", out.expires_at);
    return r.finish(std::move(out));
}

Result<AppleAdsSecret> apple_ads_record(std::string_view text) {
    TALVOY_TRY(auto value, json::parse(text));
    json::RecordReader r(value, "AppleAdsSecret",
                         {"clientId", "teamId", "keyId", "privateKeyPem", "accessToken", "expiresAt"});
    AppleAdsSecret out;
    r.required("clientId", out.client_id);
    r.required("teamId", out.team_id);
    r.required("keyId", out.key_id);
    r.required("privateKeyPem", out.private_key_pem);
    // A credential without a token yet reads as one whose token has run out.
    r.defaulted("accessToken", out.access_token, std::string());
    r.defaulted("expiresAt", out.expires_at, std::int64_t{0});
    return r.finish(std::move(out));
}

}  // namespace

json::Json to_json(const AscCredentialSecret& secret) {
    json::Json out = json::Json::object();
    out["keyType"] = secret.key_type;
    out["keyId"] = secret.key_id;
    out["issuerId"] = json::or_null(secret.issuer_id);
    out["privateKeyPem"] = secret.private_key_pem;
    return out;
}

json::Json to_json(const GoogleAdsSecret& secret) {
    json::Json out = json::Json::object();
    out["developerToken"] = secret.developer_token;
    out["clientId"] = secret.client_id;
    out["clientSecret"] = secret.client_secret;
    out["tokenUri"] = secret.token_uri;
    out["refreshToken"] = secret.refresh_token;
    out["accessToken"] = secret.access_token;
    out["expiresAt"] = secret.expires_at;
    return out;
}

json::Json to_json(const AppleAdsSecret& secret) {
    json::Json out = json::Json::object();
    out["clientId"] = secret.client_id;
    out["teamId"] = secret.team_id;
    out["keyId"] = secret.key_id;
    out["privateKeyPem"] = secret.private_key_pem;
    out["accessToken"] = secret.access_token;
    out["expiresAt"] = secret.expires_at;
    return out;
}

Result<AscCredentialSecret> read_asc_credential_secret(std::string_view text) {
    return hide_reason(asc_record(text));
}

Result<GoogleAdsSecret> read_google_ads_secret(std::string_view text) {
    return hide_reason(google_ads_record(text));
}

Result<AppleAdsSecret> read_apple_ads_secret(std::string_view text) {
    return hide_reason(apple_ads_record(text));
}

}  // namespace talvoy::vault
