#include "vault/credential_list.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "base/files.h"
#include "base/json.h"

namespace talvoy::vault {
namespace {

constexpr std::string_view kStateUnavailable = "Credential state is unavailable";

std::vector<models::CredentialSummary> read_entries(const std::filesystem::path& file) {
    auto text = base::read_file(file);
    if (!text) return {};
    auto value = json::parse(*text);
    if (!value) return {};
    auto entries = models::read_credential_summaries(*value);
    if (!entries) return {};
    return std::move(*entries);
}

}  // namespace

CredentialList::CredentialList(std::filesystem::path file,
                               std::vector<models::CredentialSummary> entries)
    : file_(std::move(file)), entries_(std::move(entries)) {}

CredentialList CredentialList::load(const std::filesystem::path& file) {
    return CredentialList(file, read_entries(file));
}

// Runs `body` under the mutex. An exception escaping it leaves the entries in an unknown
// state, so the list is marked broken instead of being trusted again.
template <class F>
auto CredentialList::locked(F&& body) const -> decltype(body()) {
    std::lock_guard lock(mutex_);
    if (broken_) return fail(std::string(kStateUnavailable));
    try {
        return body();
    } catch (...) {
        broken_ = true;
        return fail(std::string(kStateUnavailable));
    }
}

Result<std::vector<models::CredentialSummary>> CredentialList::list() const {
    return locked([&]() -> Result<std::vector<models::CredentialSummary>> { return entries_; });
}

Result<void> CredentialList::update(
    const std::function<void(std::vector<models::CredentialSummary>&)>& change) {
    return locked([&]() -> Result<void> {
        change(entries_);
        return {};
    });
}

Result<void> CredentialList::add(const models::CredentialSummary& summary) {
    return update([&](auto& entries) { entries.push_back(summary); });
}

Result<void> CredentialList::remove(std::string_view id) {
    return update([&](auto& entries) {
        std::erase_if(entries, [&](const auto& entry) { return entry.id == id; });
    });
}

Result<void> CredentialList::save_metadata() const {
    return locked([&]() -> Result<void> {
        std::string text;
        try {
            text = json::compact(models::to_json(entries_));
        } catch (const std::exception&) {
            return fail("Could not encode credential metadata");
        }
        // Whole-file replacement: an interrupted write leaves the previous list, never a
        // shortened file that would read as empty at the next start.
        if (!base::atomic_write(file_, text, /*owner_only=*/true)) return fail("Could not persist credential metadata");
        return {};
    });
}

}  // namespace talvoy::vault
