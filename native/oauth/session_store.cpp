/*
 * Keeps the session and the pending sign-in in the secret store as compact JSON, with the
 * session's text also cached in memory. The cache starts unread, is filled by the first load or
 * preload, and after that changes only through save_session and forget_session; nothing sets it
 * back to unread. Pending items bypass the cache and go to the store on each call.
 */
#include "oauth/session_store.h"

#include "base/blocking.h"
#include "oauth/checks.h"
#include "vault/vault.h"

namespace talvoy::oauth {

SessionStore::SessionStore(platform::SecretStore& secrets, base::Clock& clock)
    : secrets_(secrets), clock_(clock) {}

std::uint64_t SessionStore::now_seconds() { return oauth::now_seconds(clock_); }

void SessionStore::fill_cache(std::optional<std::string> text) {
    std::lock_guard lock(cache_mutex_);
    // A save or forget that ran during the slow read left newer state, so the read's outcome is
    // dropped then.
    if (cache_ != Cache::unread) return;
    cache_ = text ? Cache::present : Cache::absent;
    cached_text_ = text ? std::move(*text) : std::string();
}

Result<std::optional<StoredSession>> SessionStore::load_session() {
    std::string text;
    {
        std::unique_lock lock(cache_mutex_);
        if (cache_ == Cache::unread) {
            // The store is read with the mutex released, since the read may block and other
            // callers need the lock meanwhile. After fill_cache the state can't be unread, so one
            // pass is enough.
            lock.unlock();
            auto read = vault::get_secret(secrets_, vault::kAuthSessionReference);
            fill_cache(read ? std::optional<std::string>(std::move(*read)) : std::nullopt);
            lock.lock();
        }
        if (cache_ == Cache::absent) return std::optional<StoredSession>();
        text = cached_text_;
    }
    // Damaged text stays cached, so each load fails the same way until a save or forget replaces
    // it.
    auto value = json::parse(text);
    if (!value) return fail("Stored authentication session is invalid");
    auto session = read_stored_session(*value);
    if (!session) return fail("Stored authentication session is invalid");
    return std::optional<StoredSession>(std::move(*session));
}

Result<void> SessionStore::save_session(const StoredSession& session) {
    std::string text;
    try {
        text = json::compact(to_json(session));
    } catch (...) {
        return fail("Could not encode authentication session");
    }
    // Store first, cache second: when the write fails, this returns with the earlier cached
    // session still in force.
    TALVOY_CHECK(vault::set_secret(secrets_, vault::kAuthSessionReference, text));
    std::lock_guard lock(cache_mutex_);
    cache_ = Cache::present;
    cached_text_ = std::move(text);
    return {};
}

Result<void> SessionStore::forget_session() {
    {
        std::lock_guard lock(cache_mutex_);
        cache_ = Cache::absent;
        cached_text_.clear();
    }
    return vault::delete_secret(secrets_, vault::kAuthSessionReference);
}

void SessionStore::preload_session() {
    const auto filled = [this] {
        std::lock_guard lock(cache_mutex_);
        return cache_ != Cache::unread;
    };
    if (filled()) return;
    base::BlockingScope waiting;
    std::lock_guard reading(preload_mutex_);
    // Another preload may have filled the cache while this one waited for preload_mutex_; without
    // this second look the store would be read again.
    if (filled()) return;
    auto read = vault::get_secret(secrets_, vault::kAuthSessionReference);
    fill_cache(read ? std::optional<std::string>(std::move(*read)) : std::nullopt);
}

Result<void> SessionStore::save_pending(const PendingAuth& pending) {
    std::string text;
    try {
        text = json::compact(to_json(pending));
    } catch (...) {
        return fail("Could not encode the sign-in attempt");
    }
    return vault::set_secret(secrets_, vault::kAuthPendingReference, text);
}

std::optional<PendingAuth> SessionStore::take_pending() {
    auto text = vault::get_secret(secrets_, vault::kAuthPendingReference);
    if (!text) return std::nullopt;
    auto value = json::parse(*text);
    if (!value) return std::nullopt;
    auto pending = read_pending_auth(*value);
    if (!pending) return std::nullopt;
    (void)vault::delete_secret(secrets_, vault::kAuthPendingReference);
    const std::uint64_t now = now_seconds();
    // The first test keeps the unsigned subtraction from wrapping when created_at lies ahead of
    // the clock; such an item counts as fresh. Created at 1700000000, an item is given at
    // 1700000599 and dropped at 1700000600.
    if (pending->created_at <= now && now - pending->created_at >= kPendingLifetimeSeconds)
        return std::nullopt;
    return std::move(*pending);
}

Result<void> SessionStore::delete_pending() {
    return vault::delete_secret(secrets_, vault::kAuthPendingReference);
}

}  // namespace talvoy::oauth
