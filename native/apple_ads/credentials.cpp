/*
 * Manages the key pair and the credential that connect an Apple Ads account. generate_key parks a
 * new pair in the secret store under one pending reference, and pending_key shows its public half
 * again. save_credential takes a typed key or the parked one, has connect try it against Apple and
 * store it, then drops the parked pair and lists the summary. disconnect undoes this: secret, list
 * entry, project bindings, then the metadata.
 */
#include "apple_ads/credentials.h"

#include "apple_ads/key_pair.h"
#include "apple_ads/search_ads.h"
#include "base/record.h"
#include "base/utf8.h"
#include "jobs/bindings.h"
#include "vault/credential_commands.h"
#include "vault/vault.h"

namespace talvoy::apple_ads {
namespace {

// Shared by generate_key and pending_key so both answer alike; the private half is left out.
json::Json generated_key(std::string_view public_key_pem) {
    json::Json out = json::Json::object();
    out["keyRef"] = vault::kAppleAdsPendingReference;
    out["publicKeyPem"] = public_key_pem;
    return out;
}

// A non-empty text member of the pending item, when the item reads as a JSON object.
std::optional<std::string> pending_member(const std::string& text, const char* key) {
    // Text that does not parse, a non-object and a missing or non-string member all give none. An
    // empty string is returned as it is, so callers test for it.
    auto value = json::parse(text);
    if (!value || !value->is_object()) return std::nullopt;
    const auto found = value->find(key);
    if (found == value->end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

Result<std::string> chosen_key(platform::SecretStore& secrets, const AppleAdsCredentialInput& input) {
    // A typed key wins over the pending one; a field with nothing but white space counts as not
    // filled in.
    if (input.private_key_pem && !base::trim_white_space(*input.private_key_pem).empty())
        return *input.private_key_pem;
    auto stored = vault::get_secret(secrets, vault::kAppleAdsPendingReference);
    if (!stored) return fail("No generated key found. Click Generate key first.");
    auto key = pending_member(*stored, "privateKeyPem");
    if (!key || base::trim_white_space(*key).empty()) return fail("The generated key is unreadable");
    return std::move(*key);
}

}  // namespace

Result<AppleAdsCredentialInput> read_credential_input(const json::Json& value) {
    json::RecordReader r(value, "AppleAdsCredentialInput", {"label", "clientId", "teamId", "keyId", "privateKeyPem"});
    AppleAdsCredentialInput out;
    r.required("label", out.label);
    r.required("clientId", out.client_id);
    r.required("teamId", out.team_id);
    r.required("keyId", out.key_id);
    // May be absent, in which case chosen_key falls back to the pending key.
    r.optional("privateKeyPem", out.private_key_pem);
    return r.finish(std::move(out));
}

Result<json::Json> generate_key(platform::SecretStore& secrets) {
    TALVOY_TRY(const KeyPair pair, generate_key_pair());
    json::Json pending = json::Json::object();
    pending["privateKeyPem"] = pair.private_key_pem;
    pending["publicKeyPem"] = pair.public_key_pem;
    // Stored before the public key is handed out: if storing fails, the caller gets no public key
    // whose private half is lost.
    TALVOY_CHECK(vault::set_secret(secrets, vault::kAppleAdsPendingReference, json::compact(pending)));
    return generated_key(pair.public_key_pem);
}

json::Json pending_key(platform::SecretStore& secrets) {
    auto stored = vault::get_secret(secrets, vault::kAppleAdsPendingReference);
    // Null covers both a failed lookup and an unreadable item, so the caller sees simply that
    // there is no key to show.
    if (!stored) return nullptr;
    auto key = pending_member(*stored, "publicKeyPem");
    if (!key || key->empty()) return nullptr;
    return generated_key(*key);
}

Result<models::CredentialSummary> connect(const Environment& env, std::string_view label,
                                          std::string_view client_id, std::string_view team_id,
                                          std::string_view key_id, std::string_view key_text) {
    AppleAdsSecret secret;
    secret.client_id = base::trim_white_space(client_id);
    secret.team_id = base::trim_white_space(team_id);
    secret.key_id = base::trim_white_space(key_id);
    if (secret.client_id.empty() || secret.team_id.empty() || secret.key_id.empty())
        return fail("Fill in the Client ID, Team ID and Key ID");
    TALVOY_TRY(secret.private_key_pem, normalize_private_key_pem(key_text));
    // secret is moved away here; from now on auth owns the values.
    TALVOY_TRY(auto auth, AppleAdsAuth::verifying(env, std::move(secret)));
    TALVOY_TRY(const auto acls, get_acls(auth));
    // A token alone is not enough: without an organisation there would be no account to work in.
    if (acls.empty()) return fail("This Apple Ads credential has no organizations");
    std::string text;
    try {
        // Encodes the secret held by auth, not the local one, which has been moved from.
        text = json::compact(vault::to_json(auth.secret()));
    } catch (const std::exception&) {
        return fail("Could not encode the Apple Ads credential");
    }
    return vault::save_apple_ads(env.secrets, label, text);
}

Result<models::CredentialSummary> save_credential(const Environment& env, vault::CredentialList& list,
                                                  const AppleAdsCredentialInput& input) {
    TALVOY_TRY(const std::string key, chosen_key(env.secrets, input));
    // The pending key is dropped only after this succeeds, so a mistyped ID leaves the generated
    // key available for another try. Afterwards it is dropped even if a typed key was used, and a
    // failed deletion is ignored because the credential is already stored.
    TALVOY_TRY(auto summary, connect(env, input.label, input.client_id, input.team_id, input.key_id, key));
    (void)vault::delete_secret(env.secrets, vault::kAppleAdsPendingReference);
    return vault::add_credential(list, std::move(summary));
}

Result<void> disconnect(platform::SecretStore& secrets, vault::CredentialList& list,
                        const std::filesystem::path& jobs_db, std::string_view reference) {
    // The prefix test keeps this command from deleting secrets stored under other kinds of
    // reference.
    if (!reference.starts_with(vault::kAppleAdsPrefix)) return fail("Invalid Apple Ads credential");
    // The secret goes first: if it cannot be deleted, the list and the bindings stay untouched and
    // the credential remains visible for another attempt.
    TALVOY_CHECK(vault::delete_secret(secrets, reference));
    TALVOY_CHECK(list.remove(reference));
    TALVOY_CHECK(jobs::unbind_ad_credential(jobs_db, std::string(reference)));
    return list.save_metadata();
}

Result<std::optional<std::string>> project_credential(const std::filesystem::path& jobs_db,
                                                      const std::string& project_id) {
    return jobs::ad_project_credential(jobs_db, jobs::kAppleAds, project_id);
}

Result<std::vector<AppleAdsOrg>> list_orgs(const Environment& env, std::string_view reference) {
    TALVOY_TRY(auto auth, AppleAdsAuth::load(env, reference));
    TALVOY_TRY(const auto acls, get_acls(auth));
    std::vector<AppleAdsOrg> orgs;
    orgs.reserve(acls.size());
    // One organisation per entry, in Apple's order.
    for (const auto& entry : acls) orgs.push_back(parse_org(entry));
    return orgs;
}

}  // namespace talvoy::apple_ads
