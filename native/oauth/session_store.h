// The sign-in items of the secret store and the process's cache of the stored session. The
// session text is read from the store at most once per process (the store may block while the
// desktop asks the user for access); later loads parse the cached text again. One instance
// serves the whole process.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/result.h"
#include "oauth/records.h"
#include "platform/secret_store.h"

namespace talvoy::oauth {

// A pending sign-in older than this is dropped when it is taken.
inline constexpr std::uint64_t kPendingLifetimeSeconds = 600;

class SessionStore {
public:
    SessionStore(platform::SecretStore& secrets, base::Clock& clock);

    // No session (nothing stored, or the store could not be read), the stored session, or
    // "Stored authentication session is invalid".
    Result<std::optional<StoredSession>> load_session();
    Result<void> save_session(const StoredSession& session);
    // The cache becomes absent first, whatever the store answers.
    Result<void> forget_session();
    // Fills the cache from the store unless it is filled already. One preload reads at a time;
    // run it off the threads that must stay responsive.
    void preload_session();

    Result<void> save_pending(const PendingAuth& pending);
    // The pending sign-in, used at most once: the item is deleted when it parses; it is given
    // only while younger than kPendingLifetimeSeconds.
    std::optional<PendingAuth> take_pending();
    // Deletes the pending item; a missing item counts as deleted.
    Result<void> delete_pending();

    base::Clock& clock() { return clock_; }
    std::uint64_t now_seconds();

private:
    enum class Cache { unread, absent, present };
    // Stores a read's outcome unless another caller filled the cache first.
    void fill_cache(std::optional<std::string> text);

    platform::SecretStore& secrets_;
    base::Clock& clock_;
    std::mutex cache_mutex_;
    Cache cache_ = Cache::unread;
    std::string cached_text_;
    std::mutex preload_mutex_;
};

}  // namespace talvoy::oauth
