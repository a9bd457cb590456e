// The list of stored credentials that the interface sees: summaries only, never a secret,
// mirrored in "credentials.json" in the application data folder.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "models/credential_summary.h"

namespace talvoy::vault {

inline constexpr std::string_view kCredentialsFileName = "credentials.json";

// Thread-safe: every read and change happens under the list's own mutex, which is never held
// while the secret store or the network works. When an operation is abandoned by an exception
// while holding the mutex, the list is marked broken and every later operation fails with
// "Credential state is unavailable".
class CredentialList {
public:
    CredentialList(std::filesystem::path file, std::vector<models::CredentialSummary> entries = {});
    CredentialList(const CredentialList&) = delete;
    CredentialList& operator=(const CredentialList&) = delete;

    // Reads the list from `file` leniently: a missing or unreadable file, or a text that is not
    // an array of complete summaries, gives an empty list, silently. The file is not touched.
    static CredentialList load(const std::filesystem::path& file);

    // A copy of every summary, in the order added.
    Result<std::vector<models::CredentialSummary>> list() const;

    // Appends a copy of `summary` at the end. Does not write the file.
    Result<void> add(const models::CredentialSummary& summary);
    // Removes every entry whose id equals `id` (none is fine). Does not write the file.
    Result<void> remove(std::string_view id);
    // Runs `change` on the entries under the lock. An exception thrown by it breaks the list.
    Result<void> update(const std::function<void(std::vector<models::CredentialSummary>&)>& change);

    // Writes the whole list to the file as one compact JSON array (no line break at the end),
    // through a temporary file and a rename. Takes the lock itself: callers must not hold it.
    // Fails with "Credential state is unavailable", "Could not encode credential metadata" or
    // "Could not persist credential metadata".
    Result<void> save_metadata() const;

    const std::filesystem::path& file() const { return file_; }

private:
    template <class F>
    auto locked(F&& body) const -> decltype(body());

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    mutable bool broken_ = false;
    std::vector<models::CredentialSummary> entries_;
};

}  // namespace talvoy::vault
