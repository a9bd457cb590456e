/*
 * Keeps secrets in a map keyed by service and account. The get, set and erase calls first ask
 * blocked() whether a switch overrides them, then lock the map; peek() and size() skip the
 * switches so a test can inspect what is really stored.
 */
#include "platform/memory_secret_store.h"

namespace talvoy::platform {
namespace {

// A pair keeps the two names apart: ("ab", "c") and ("a", "bc") stay different entries, which
// joined text would not ensure.
std::pair<std::string, std::string> key(std::string_view service, std::string_view account) {
    return {std::string(service), std::string(account)};
}

}  // namespace

std::optional<SecretStatus> MemorySecretStore::blocked() const {
    // When both switches are on, unavailable wins.
    if (unavailable_) return SecretStatus::unavailable;
    if (refused_) return SecretStatus::refused;
    return std::nullopt;
}

SecretRead MemorySecretStore::get(std::string_view service, std::string_view account) {
    // Counted before the switches are checked, so blocked and missing reads are included.
    ++reads_;
    if (auto status = blocked()) return {*status, {}};
    std::lock_guard lock(mutex_);
    const auto it = items_.find(key(service, account));
    if (it == items_.end()) return {SecretStatus::missing, {}};
    return {SecretStatus::ok, it->second};
}

SecretStatus MemorySecretStore::set(std::string_view service, std::string_view account,
                                    std::string_view secret) {
    if (auto status = blocked()) return *status;
    std::lock_guard lock(mutex_);
    // An existing secret for the same names is overwritten.
    items_[key(service, account)] = std::string(secret);
    return SecretStatus::ok;
}

SecretStatus MemorySecretStore::erase(std::string_view service, std::string_view account) {
    if (auto status = blocked()) return *status;
    std::lock_guard lock(mutex_);
    // The map's erase returns the number removed, 0 or 1, which tells missing from ok.
    return items_.erase(key(service, account)) ? SecretStatus::ok : SecretStatus::missing;
}

std::optional<std::string> MemorySecretStore::peek(std::string_view service,
                                                   std::string_view account) const {
    std::lock_guard lock(mutex_);
    const auto it = items_.find(key(service, account));
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

std::size_t MemorySecretStore::size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

}  // namespace talvoy::platform
