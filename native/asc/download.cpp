/*
 * Fetches one asset over the client's HTTP client, refusing it when its URL, status or size is not
 * acceptable. The command form loads a credential, passes that client's HTTP part to the byte
 * download and encodes the result as base64.
 */
#include "asc/download.h"

#include <charconv>

#include "asc/guards.h"
#include "base/encoding.h"

namespace talvoy::asc {

namespace {

constexpr const char* kTooLarge = "Asset exceeds the 30 MB limit";

// A missing or unreadable length, such as "12x", answers false and leaves the decision to the size
// that arrived. A number too large for 64 bits counts as above the cap.
bool declares_more_than_cap(const http::Response& response) {
    const std::string* length = response.header("Content-Length");
    if (length == nullptr) return false;
    std::uint64_t declared = 0;
    const auto [end, error] = std::from_chars(length->data(), length->data() + length->size(), declared);
    if (error == std::errc::result_out_of_range) return true;
    return error == std::errc() && end == length->data() + length->size() && declared > kMaxAssetBytes;
}

}  // namespace

Result<std::string> download_bytes(const http::Client& http, std::string_view url) {
    TALVOY_TRY(const auto checked, safe_https_url(url));
    http::Request request;
    // The parsed and rewritten text is sent, not the caller's, so the request uses the form that
    // the guard checked.
    request.url = checked.text;
    http::Outcome outcome = http.send(request);
    if (!outcome.ok()) {
        return fail(outcome.error().kind == http::TransportError::Kind::body_unreadable
                        ? "Could not read downloaded asset"
                        : "Could not download asset");
    }
    http::Response& response = outcome.response();
    if (response.status < 200 || response.status > 299)
        return fail("Asset download failed with HTTP " + std::to_string(response.status));
    // The client hands over whole bodies; the cap is checked on what was declared and on what
    // arrived.
    if (declares_more_than_cap(response) || response.body.size() > kMaxAssetBytes) return fail(kTooLarge);
    return std::move(response.body);
}

Result<std::string> download_screenshot(const Environment& env, const DownloadAscScreenshotInput& input) {
    // Loading comes first, so a bad credential fails before any download. The key signs nothing
    // here; the client is needed for its HTTP settings.
    TALVOY_TRY(const auto client, AscClient::load(env, input.credential_id));
    TALVOY_TRY(const auto bytes, download_bytes(client.http(), input.url));
    return base::base64_encode(bytes);
}

}  // namespace talvoy::asc
