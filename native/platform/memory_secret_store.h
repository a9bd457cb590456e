// A secret store in memory, for tests. Switches make it behave like a store that cannot be
// reached ("unavailable") or that denies every operation ("refused"); a counter tells how
// often secrets were read.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/secret_store.h"

namespace talvoy::platform {

class MemorySecretStore final : public SecretStore {
public:
    SecretRead get(std::string_view service, std::string_view account) override;
    SecretStatus set(std::string_view service, std::string_view account,
                     std::string_view secret) override;
    SecretStatus erase(std::string_view service, std::string_view account) override;

    void set_unavailable(bool on) { unavailable_ = on; }
    void set_refused(bool on) { refused_ = on; }
    // Calls of get() so far, whatever their outcome.
    std::size_t reads() const { return reads_; }
    // The stored secret, bypassing the switches and the counter.
    std::optional<std::string> peek(std::string_view service, std::string_view account) const;
    std::size_t size() const;

private:
    std::optional<SecretStatus> blocked() const;

    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> items_;
    std::atomic<bool> unavailable_{false};
    std::atomic<bool> refused_{false};
    std::atomic<std::size_t> reads_{0};
};

}  // namespace talvoy::platform
