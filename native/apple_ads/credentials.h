// The Apple Ads account connection: the pending key pair in the keyring, saving a credential
// once Apple gave it a token and at least one organisation, disconnecting, the credential bound
// to a project, and the organisations a credential reaches.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apple_ads/auth.h"
#include "apple_ads/records.h"
#include "base/json.h"
#include "base/result.h"
#include "models/credential_summary.h"
#include "vault/credential_list.h"

namespace talvoy::apple_ads {

// The connection form: {"label", "clientId", "teamId", "keyId", "privateKeyPem" (optional)}.
struct AppleAdsCredentialInput {
    std::string label;
    std::string client_id;
    std::string team_id;
    std::string key_id;
    std::optional<std::string> private_key_pem;
};
Result<AppleAdsCredentialInput> read_credential_input(const json::Json& value);

// Makes a key pair, keeps it as the pending key (replacing any earlier one) and answers
// {"keyRef": "apple_ads_pending", "publicKeyPem"}.
Result<json::Json> generate_key(platform::SecretStore& secrets);
// The pending key's {"keyRef", "publicKeyPem"}, or null when there is no usable one.
json::Json pending_key(platform::SecretStore& secrets);

// Checks the credential against Apple (a token and at least one organisation) without storing
// anything, then stores the secret with the token under a new reference.
Result<models::CredentialSummary> connect(const Environment& env, std::string_view label,
                                          std::string_view client_id, std::string_view team_id,
                                          std::string_view key_id, std::string_view key_text);
// The save command: the key from the input or the pending item, connect, drop the pending key,
// list the summary and write "credentials.json".
Result<models::CredentialSummary> save_credential(const Environment& env, vault::CredentialList& list,
                                                  const AppleAdsCredentialInput& input);
// Deletes the secret, its summaries and the project bindings naming it.
Result<void> disconnect(platform::SecretStore& secrets, vault::CredentialList& list,
                        const std::filesystem::path& jobs_db, std::string_view reference);
Result<std::optional<std::string>> project_credential(const std::filesystem::path& jobs_db,
                                                      const std::string& project_id);

Result<std::vector<AppleAdsOrg>> list_orgs(const Environment& env, std::string_view reference);

}  // namespace talvoy::apple_ads
