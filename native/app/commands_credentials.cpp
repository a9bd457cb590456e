// The credential list and the App Store Connect and Google Play key forms.
#include "app/commands.h"
#include "app/native_state.h"
#include "models/credential_summary.h"
#include "vault/credential_commands.h"

namespace talvoy::app {
namespace {

constexpr const char* kVaultUnavailable = "Credential vault is unavailable";

// Listing reads the credential list and not the vault, so it still works when no vault is
// available.
Result<Reply> list_credentials(Invocation& call) {
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    TALVOY_TRY(auto summaries, vault::list_credentials(state->credentials));
    return models::to_json(summaries);
}

Result<Reply> save_asc_credential(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<vault::AscCredentialInput>("input", vault::read_asc_credential_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    // The store is bound by reference and tested before it is dereferenced below. Because the
    // input is read first, a malformed form is reported ahead of a missing vault.
    auto& store = call.services().secret_store;
    if (!store) return fail(kVaultUnavailable);
    // Saving takes both the vault and the credential list, and the reply is the summary it
    // returns, not the submitted input, so key material from the form is not echoed by this
    // handler.
    TALVOY_TRY(auto summary, vault::save_asc_credential(*store, state->credentials, input));
    return models::to_json(summary);
}

// The steps and their order match save_asc_credential; the input type, its reader and the vault
// function differ. Both reply with a summary converted by models::to_json.
Result<Reply> save_google_play_credential(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<vault::GooglePlayCredentialInput>(
                               "input", vault::read_google_play_credential_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    auto& store = call.services().secret_store;
    if (!store) return fail(kVaultUnavailable);
    TALVOY_TRY(auto summary, vault::save_google_play_credential(*store, state->credentials, input));
    return models::to_json(summary);
}

}  // namespace

// The listing takes no arguments, so it names none; the two save commands read "input".
void add_credential_commands(CommandTable& t) {
    t.add("save_asc_credential", Mode::Sync, save_asc_credential, {"input"});
    t.add("list_credentials", Mode::Sync, list_credentials);
    t.add("save_google_play_credential", Mode::Sync, save_google_play_credential, {"input"});
}

}  // namespace talvoy::app
