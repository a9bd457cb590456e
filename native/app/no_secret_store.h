// Stands in for the secret store of a process that has none, so that the operations still make
// their own checks first and word the failure of reading a key themselves.
#pragma once

#include <string_view>

#include "platform/secret_store.h"

namespace talvoy::app {

class NoSecretStore final : public platform::SecretStore {
public:
    platform::SecretRead get(std::string_view, std::string_view) override {
        return {platform::SecretStatus::unavailable, {}};
    }
    platform::SecretStatus set(std::string_view, std::string_view, std::string_view) override {
        return platform::SecretStatus::unavailable;
    }
    platform::SecretStatus erase(std::string_view, std::string_view) override {
        return platform::SecretStatus::unavailable;
    }
};

}  // namespace talvoy::app
