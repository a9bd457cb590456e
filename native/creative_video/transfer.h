// The one network client of video work, shared by part uploads and source downloads: no
// redirect is followed (a 3xx is the answer), 30 s to connect, 120 s for a whole request.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/result.h"
#include "http/client.h"

namespace talvoy::creative_video {

// The largest body this client takes: a cached source's limit. Upload answers are not kept.
inline constexpr std::uint64_t kTransferMaxBodyBytes = 524'288'000;

struct TransferTimes {
    std::chrono::milliseconds connect{std::chrono::seconds(30)};
    std::chrono::milliseconds request{std::chrono::seconds(120)};
};

// The settings of the transfer client; every value of it is stated here.
http::Settings transfer_settings(const http::Network& network, const TransferTimes& times = {});

// Builds the client at its first use and shares it afterwards.
class Transfers {
public:
    explicit Transfers(http::Network network, TransferTimes times = {})
        : network_(std::move(network)), times_(times) {}

    // Fails with "Cannot start the network client" when it cannot be built (then the next call
    // tries again).
    Result<std::shared_ptr<const http::Client>> client();

private:
    std::mutex mutex_;
    const http::Network network_;
    const TransferTimes times_;
    std::shared_ptr<const http::Client> client_;
};

// How one PUT of a part ended, in the caller's words.
struct PutWords {
    std::string interrupted;  // no complete answer
    std::string failed;       // a 3xx, 4xx or 5xx answer
};

// PUTs `bytes` to `url` unchanged and reads no answer body. An abort check that fires answers
// the transport's "aborted" kind to the caller through `cancelled`.
Result<void> put_part(const http::Client& client, const std::string& url, std::string bytes,
                      const http::AbortCheck& abort, const PutWords& words, bool& cancelled);

}  // namespace talvoy::creative_video
