// The secret store on the desktop's Secret Service (GNOME Keyring, KWallet), through libsecret.
// Items carry the attributes "service" and "account"; the secret is kept as raw bytes.
#pragma once

#include <memory>

#include "platform/secret_store.h"

namespace talvoy::platform {

class SecretServiceStore final : public SecretStore {
public:
    SecretRead get(std::string_view service, std::string_view account) override;
    SecretStatus set(std::string_view service, std::string_view account,
                     std::string_view secret) override;
    SecretStatus erase(std::string_view service, std::string_view account) override;
};

// The store the application uses: the Secret Service, or an in-memory store when the
// environment variable TALVOY_SECRET_STORE is "memory" (tests only; nothing then outlives the
// process).
std::unique_ptr<SecretStore> make_secret_store();

}  // namespace talvoy::platform
