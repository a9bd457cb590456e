// The system's store of secrets: generic-password items addressed by a service name and an
// account name. The Secret Service (libsecret) implementation lives in platform/secret_service/;
// MemorySecretStore keeps items in memory for tests. Callers turn the status into their own
// sentences; a store never puts a secret into a status or a log line.
#pragma once

#include <string>
#include <string_view>

namespace talvoy::platform {

enum class SecretStatus {
    ok,
    missing,      // no item under this service and account
    unavailable,  // the store cannot be reached or the item cannot be addressed
    refused,      // the store answered but denied the operation (locked, access refused)
    failed,       // any other failure of the store
};

struct SecretRead {
    SecretStatus status = SecretStatus::failed;
    std::string secret;  // the stored bytes when status is ok, else empty
};

class SecretStore {
public:
    virtual ~SecretStore() = default;

    virtual SecretRead get(std::string_view service, std::string_view account) = 0;
    // Creates the item or replaces the secret of an existing one.
    virtual SecretStatus set(std::string_view service, std::string_view account,
                             std::string_view secret) = 0;
    // `missing` when there was no item to delete.
    virtual SecretStatus erase(std::string_view service, std::string_view account) = 0;
};

}  // namespace talvoy::platform
