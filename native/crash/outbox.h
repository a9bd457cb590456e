// Reports waiting to be sent: one file per report in a folder of their own, so a report made
// while the process dies is sent at the next start. Envelopes ("<event id>.envelope") are ready
// to send; signal records ("<pid>-<random>.signal") are what a fatal signal could write and
// become events when they are sent.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "crash/dsn.h"
#include "http/client.h"

namespace talvoy::crash {

inline constexpr std::size_t kMaxPendingReports = 30;

class Outbox {
public:
    explicit Outbox(std::filesystem::path folder) : folder_(std::move(folder)) {}

    const std::filesystem::path& folder() const { return folder_; }

    // Creates the folder (owner only) when missing.
    Result<void> prepare() const;
    // Stores an envelope atomically, owner-only.
    Result<std::filesystem::path> store(std::string_view event_id, std::string_view envelope) const;
    // A fresh path for a signal record of this process.
    std::filesystem::path new_signal_record_path() const;
    // Waiting reports, oldest first; beyond kMaxPendingReports the oldest are deleted, and so are
    // signal records that other processes left unfinished.
    std::vector<std::filesystem::path> pending() const;

private:
    std::filesystem::path folder_;
};

enum class Delivery { delivered, rejected, retry_later };

// Posts one envelope. 2xx: delivered. 429, 5xx or no answer: retry later. Anything else: the
// service refuses it for good.
Delivery deliver(const http::Client& client, const Dsn& dsn, std::string_view envelope);

}  // namespace talvoy::crash
