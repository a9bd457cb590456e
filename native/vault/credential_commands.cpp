#include "vault/credential_commands.h"

#include "base/record.h"

namespace talvoy::vault {

Result<AscCredentialInput> read_asc_credential_input(const json::Json& value) {
    json::RecordReader r(value, "AscCredentialInput",
                         {"label", "keyType", "keyId", "issuerId", "privateKeyPem"});
    AscCredentialInput out;
    r.required("label", out.label);
    r.required("keyType", out.key_type);
    r.required("keyId", out.key_id);
    r.optional("issuerId", out.issuer_id);
    r.required("privateKeyPem", out.private_key_pem);
    return r.finish(std::move(out));
}

Result<GooglePlayCredentialInput> read_google_play_credential_input(const json::Json& value) {
    json::RecordReader r(value, "GooglePlayCredentialInput", {"label", "serviceAccountJson"});
    GooglePlayCredentialInput out;
    r.required("label", out.label);
    r.required("serviceAccountJson", out.service_account_json);
    return r.finish(std::move(out));
}

Result<std::vector<models::CredentialSummary>> list_credentials(const CredentialList& list) {
    return list.list();
}

Result<models::CredentialSummary> add_credential(CredentialList& list,
                                                 models::CredentialSummary summary) {
    TALVOY_CHECK(list.add(summary));
    TALVOY_CHECK(list.save_metadata());
    return summary;
}

Result<void> remove_credential(CredentialList& list, std::string_view id) {
    TALVOY_CHECK(list.remove(id));
    return list.save_metadata();
}

Result<models::CredentialSummary> save_asc_credential(platform::SecretStore& store,
                                                      CredentialList& list,
                                                      const AscCredentialInput& input) {
    TALVOY_TRY(auto summary, save_asc(store, input));
    return add_credential(list, std::move(summary));
}

Result<models::CredentialSummary> save_google_play_credential(
    platform::SecretStore& store, CredentialList& list, const GooglePlayCredentialInput& input) {
    TALVOY_TRY(auto summary, save_google_play(store, input.label, input.service_account_json));
    return add_credential(list, std::move(summary));
}

}  // namespace talvoy::vault
