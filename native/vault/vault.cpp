#include "vault/vault.h"

#include <nlohmann/json.hpp>

#include "apple_jwt/private_key.h"
#include "base/encoding.h"
#include "base/json.h"
#include "vault/secrets.h"

namespace talvoy::vault {
namespace {

using platform::SecretStatus;

constexpr std::string_view kVaultUnavailable = "Credential vault is unavailable";
constexpr std::string_view kCredentialUnavailable = "Credential is unavailable";

// The begin marker of an unencrypted PKCS #8 key in PEM form (RFC 7468).
constexpr std::string_view kPrivateKeyMarker = "BEGIN PRIVATE KEY";

bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t min = 0;
        char32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// An item cannot be addressed without an account name.
bool addressable(std::string_view reference) { return !reference.empty(); }

models::CredentialSummary summary_for(std::string reference, std::string_view kind,
                                      std::string_view label) {
    return models::CredentialSummary{std::move(reference), std::string(kind), std::string(label),
                                     true};
}

Result<models::CredentialSummary> store_new(platform::SecretStore& store, std::string_view prefix,
                                            std::string_view kind, std::string_view label,
                                            std::string_view secret) {
    auto reference = new_reference(prefix);
    TALVOY_CHECK(set_secret(store, reference, secret));
    return summary_for(std::move(reference), kind, label);
}

std::string asc_secret_document(const AscCredentialInput& input) {
    return json::compact(
        to_json(AscCredentialSecret{input.key_type, input.key_id, input.issuer_id, input.private_key_pem}));
}

const std::string* non_empty_string_member(const nlohmann::json& value, const char* key) {
    if (!value.is_object()) return nullptr;
    const auto it = value.find(key);
    if (it == value.end() || !it->is_string()) return nullptr;
    const auto* text = it->get_ptr<const std::string*>();
    return text->empty() ? nullptr : text;
}

}  // namespace

std::string new_reference(std::string_view prefix) {
    return std::string(prefix) + base::uuid_v4();
}

bool has_prefix(std::string_view reference, std::string_view prefix) {
    return reference.starts_with(prefix);
}

Result<std::string> get_secret(platform::SecretStore& store, std::string_view reference) {
    if (!addressable(reference)) return fail(std::string(kVaultUnavailable));
    auto read = store.get(kCredentialService, reference);
    if (read.status == SecretStatus::unavailable) return fail(std::string(kNoKeyringAnswered));
    if (read.status != SecretStatus::ok || !valid_utf8(read.secret)) {
        return fail(std::string(kCredentialUnavailable));
    }
    return std::move(read.secret);
}

Result<void> set_secret(platform::SecretStore& store, std::string_view reference,
                        std::string_view secret) {
    if (!addressable(reference)) return fail(std::string(kVaultUnavailable));
    switch (store.set(kCredentialService, reference, secret)) {
        case SecretStatus::ok:
            return {};
        case SecretStatus::unavailable:
            return fail(std::string(kNoKeyringAnswered));
        default:
            return fail("Could not save credential");
    }
}

Result<void> delete_secret(platform::SecretStore& store, std::string_view reference) {
    if (!addressable(reference)) return fail(std::string(kVaultUnavailable));
    switch (store.erase(kCredentialService, reference)) {
        case SecretStatus::ok:
        case SecretStatus::missing:
            return {};
        case SecretStatus::unavailable:
            return fail(std::string(kNoKeyringAnswered));
        default:
            return fail("Could not delete credential");
    }
}

Result<std::string> load_secret(platform::SecretStore& store, std::string_view reference,
                                std::string_view prefix, std::string_view refusal) {
    if (!has_prefix(reference, prefix)) return fail(std::string(refusal));
    return get_secret(store, reference);
}

Result<models::CredentialSummary> save_asc(platform::SecretStore& store,
                                           const AscCredentialInput& input) {
    if (input.key_type == "team" && (!input.issuer_id || input.issuer_id->empty())) {
        return fail("Issuer ID is required for a team key");
    }
    // The marker keeps out SEC1 and encrypted keys: App Store Connect issues plain PKCS #8.
    if (input.private_key_pem.find(kPrivateKeyMarker) == std::string::npos ||
        !apple_jwt::read_p256_private_key(input.private_key_pem)) {
        return fail("Invalid .p8 private key");
    }
    return store_new(store, kAscPrefix, kAscKind, input.label, asc_secret_document(input));
}

Result<models::CredentialSummary> save_google_play(platform::SecretStore& store,
                                                   std::string_view label,
                                                   std::string_view key_text) {
    const auto key = nlohmann::json::parse(key_text, nullptr, false);
    if (key.is_discarded()) return fail("Service account key is not valid JSON");
    if (!non_empty_string_member(key, "client_email") || !non_empty_string_member(key, "token_uri")) {
        return fail("Service account key is missing client_email or token_uri");
    }
    const auto it = key.find("private_key");
    const bool has_marker = it != key.end() && it->is_string() &&
                            it->get_ref<const std::string&>().find(kPrivateKeyMarker) !=
                                std::string::npos;
    if (!has_marker) return fail("Service account key is missing its private key");
    return store_new(store, kGooglePlayPrefix, kGooglePlayKind, label, key_text);
}

Result<models::CredentialSummary> save_google_ads(platform::SecretStore& store,
                                                  std::string_view label,
                                                  std::string_view secret) {
    return store_new(store, kGoogleAdsPrefix, kGoogleAdsKind, label, secret);
}

Result<models::CredentialSummary> save_apple_ads(platform::SecretStore& store,
                                                 std::string_view label,
                                                 std::string_view secret) {
    return store_new(store, kAppleAdsPrefix, kAppleAdsKind, label, secret);
}

}  // namespace talvoy::vault
