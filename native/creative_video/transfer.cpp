/*
 * Builds a shared HTTP client on demand and sends single PUT uploads. Transfers turns its network
 * and times into settings at the first call and hands out the same client afterwards; put_part
 * works with whichever client it is given.
 */
#include "creative_video/transfer.h"

#include <new>

namespace talvoy::creative_video {

http::Settings transfer_settings(const http::Network& network, const TransferTimes& times) {
    http::Settings settings;
    settings.connect_timeout = times.connect;
    settings.total_timeout = times.request;
    settings.max_body_bytes = kTransferMaxBodyBytes;
    settings.redirects = nullptr;
    settings.network = network;
    return settings;
}

Result<std::shared_ptr<const http::Client>> Transfers::client() {
    std::lock_guard lock(mutex_);
    // The lock is held through the build, so two first callers cannot each make a client.
    if (!client_) {
        try {
            client_ = std::make_shared<const http::Client>(transfer_settings(network_, times_));
        } catch (const std::exception&) {
            return fail("Cannot start the network client");
        }
    }
    return client_;
}

Result<void> put_part(const http::Client& client, const std::string& url, std::string bytes,
                      const http::AbortCheck& abort, const PutWords& words, bool& cancelled) {
    // Cleared first, so a true left over from an earlier part is not read as an abort.
    cancelled = false;
    http::Request request{"PUT", url, {}, std::move(bytes)};
    http::Watch watch;
    watch.body_sink = [](std::string_view) { return true; };  // the answer's body is not kept
    watch.abort = abort;
    const auto outcome = client.send(request, watch);
    if (!outcome.ok()) {
        // An abort and a broken connection return the same words; only this flag tells them apart.
        cancelled = outcome.error().kind == http::TransportError::Kind::aborted;
        return fail(words.interrupted);
    }
    // A redirect stored nothing: it is no uploaded part.
    const long status = outcome.response().status;
    if (status >= 300 && status <= 599) return fail(words.failed);
    return {};
}

}  // namespace talvoy::creative_video
