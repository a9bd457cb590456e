// The credential vault: every secret of the application is one item of the secret store, named
// by a credential reference. Three primitives read, write and delete an item; four save
// operations check a new store or ad-network credential, store it under a fresh reference and
// return its summary. Failures are always one of the fixed sentences below; the store's own
// error and the secret never appear in them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "models/credential_summary.h"
#include "platform/secret_store.h"

namespace talvoy::vault {

// The service of every item: the bundle identifier followed by ".credentials".
inline constexpr std::string_view kCredentialService = "com.brenvaltiko.talvoy.credentials";

// Provider prefixes of credential references ("<prefix><uuid v4>").
inline constexpr std::string_view kAscPrefix = "asc:";
inline constexpr std::string_view kGooglePlayPrefix = "google_play:";
inline constexpr std::string_view kGoogleAdsPrefix = "google_ads:";
inline constexpr std::string_view kAppleAdsPrefix = "apple_ads:";
inline constexpr std::string_view kMcpPrefix = "mcp:";  // followed by a connection identifier

// Fixed references.
inline constexpr std::string_view kAuthSessionReference = "auth:session";
inline constexpr std::string_view kAuthPendingReference = "auth:pending";
inline constexpr std::string_view kAppleAdsPendingReference = "apple_ads_pending";

// Summary kinds.
inline constexpr std::string_view kAscKind = "app_store_connect";
inline constexpr std::string_view kGooglePlayKind = "google_play";
inline constexpr std::string_view kGoogleAdsKind = "google_ads";
inline constexpr std::string_view kAppleAdsKind = "apple_ads";

// `prefix` followed by a new random UUID in lower-case hyphenated form.
std::string new_reference(std::string_view prefix);
// True when `reference` begins with `prefix` exactly (letter case included).
bool has_prefix(std::string_view reference, std::string_view prefix);

// The failure when no keyring answers at all: the vault's sentence, then what to install.
inline constexpr std::string_view kNoKeyringAnswered =
    "Credential vault is unavailable. No system keyring answered: install gnome-keyring, keepassxc or "
    "kwalletmanager.";

// The item's secret text. Fails with "Credential vault is unavailable" when the item cannot be
// addressed (an empty reference; when the store is unreachable the message goes on to say what
// to install) and with "Credential is unavailable" when it cannot be read: no item, access
// refused, or a secret that is not valid UTF-8.
Result<std::string> get_secret(platform::SecretStore& store, std::string_view reference);
// Creates the item or replaces its secret. Fails with "Credential vault is unavailable" or
// "Could not save credential".
Result<void> set_secret(platform::SecretStore& store, std::string_view reference,
                        std::string_view secret);
// Deletes the item; a missing item counts as deleted. Fails with "Credential vault is
// unavailable" or "Could not delete credential".
Result<void> delete_secret(platform::SecretStore& store, std::string_view reference);

// Reads the secret of a reference that must be of one kind: a reference without `prefix` fails
// with `refusal` without touching the store; otherwise as get_secret.
Result<std::string> load_secret(platform::SecretStore& store, std::string_view reference,
                                std::string_view prefix, std::string_view refusal);

// Input of the App Store Connect key form.
struct AscCredentialInput {
    std::string label;
    std::string key_type;  // "team" or "individual", stored as received
    std::string key_id;
    std::optional<std::string> issuer_id;
    std::string private_key_pem;

    bool operator==(const AscCredentialInput&) const = default;
};

// Checks and stores an App Store Connect key. Fails with "Issuer ID is required for a team key",
// "Invalid .p8 private key" or the failure of set_secret; a failed save stores nothing.
Result<models::CredentialSummary> save_asc(platform::SecretStore& store,
                                           const AscCredentialInput& input);
// Checks and stores a Google service-account key text byte for byte. Fails with "Service account
// key is not valid JSON", "Service account key is missing client_email or token_uri", "Service
// account key is missing its private key" or the failure of set_secret.
Result<models::CredentialSummary> save_google_play(platform::SecretStore& store,
                                                   std::string_view label,
                                                   std::string_view key_text);
// Store the caller's secret document unchecked under a fresh reference.
Result<models::CredentialSummary> save_google_ads(platform::SecretStore& store,
                                                  std::string_view label,
                                                  std::string_view secret);
Result<models::CredentialSummary> save_apple_ads(platform::SecretStore& store,
                                                 std::string_view label,
                                                 std::string_view secret);

}  // namespace talvoy::vault
