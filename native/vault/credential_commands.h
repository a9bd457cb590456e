// Bodies of the commands that list the stored credentials and save a new App Store Connect or
// Google Play key. The command layer reads the arguments and hands over the store and the list.
#pragma once

#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "models/credential_summary.h"
#include "platform/secret_store.h"
#include "vault/credential_list.h"
#include "vault/vault.h"

namespace talvoy::vault {

struct GooglePlayCredentialInput {
    std::string label;
    std::string service_account_json;

    bool operator==(const GooglePlayCredentialInput&) const = default;
};

// {"label", "keyType", "keyId", "issuerId" (optional, null is none), "privateKeyPem"}
Result<AscCredentialInput> read_asc_credential_input(const json::Json& value);
// {"label", "serviceAccountJson"}
Result<GooglePlayCredentialInput> read_google_play_credential_input(const json::Json& value);

Result<std::vector<models::CredentialSummary>> list_credentials(const CredentialList& list);

// Stores the secret, appends the summary to the list and writes the list's file. When the
// list or its file fails, the stored secret stays (and the entry stays listed in memory).
Result<models::CredentialSummary> save_asc_credential(platform::SecretStore& store,
                                                      CredentialList& list,
                                                      const AscCredentialInput& input);
Result<models::CredentialSummary> save_google_play_credential(
    platform::SecretStore& store, CredentialList& list, const GooglePlayCredentialInput& input);

// The step every credential command takes after the vault stored a secret: append the summary,
// persist the list, answer the summary.
Result<models::CredentialSummary> add_credential(CredentialList& list,
                                                 models::CredentialSummary summary);
// The step after a credential's secret was deleted: drop its entries, persist the list.
Result<void> remove_credential(CredentialList& list, std::string_view id);

}  // namespace talvoy::vault
