/*
 * Creates screenshot sets, uploads screenshots and reorders sets through the App Store Connect
 * client. An upload reserves a screenshot, sends the file ranges named in the answer, commits with
 * a checksum and polls until processing ends. Each step needs the one before it, and the first
 * failure ends the upload with its message; nothing here undoes a reservation already made.
 */
#include "asc/screenshot_upload.h"

#include <algorithm>

#include "asc/guards.h"
#include "asc/screenshot_files.h"
#include "base/files.h"

namespace talvoy::asc {

namespace {

using json::Json;

// RFC 9110 token characters: methods and header names.
bool is_token(std::string_view text) {
    // The characters are taken as unsigned because std::isalnum is undefined for negative values,
    // which a plain char above 127 can have.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    });
}

// A line break would end the header early and let the rest of the value pass as another header. An
// empty value is allowed.
bool is_header_value(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

using json::member;

// One part of the file to the URL of an upload operation.
Result<void> send_part(const AscClient& client, const Json& operation, std::string_view file) {
    // Range, URL, method and headers come from the remote answer, so they are checked before the
    // request goes out; a refused operation sends nothing.
    TALVOY_TRY(const auto range, upload_operation_range(operation, file.size()));
    TALVOY_TRY(const auto url, safe_https_url(text(operation, "url")));
    const std::string method = text(operation, "method");
    if (!is_token(method)) return fail("Unsupported screenshot upload method");
    http::Request request;
    request.method = method;
    request.url = url.text;
    // The range was checked against this same file, so substr stays in bounds. The end is
    // exclusive: start 4 and end 8 send bytes 4 to 7.
    request.body = std::string(file.substr(range.start, range.end - range.start));
    // Missing headers, or a value that is not an array, mean that the part goes out without extra
    // ones.
    if (const Json* headers = member(operation, "requestHeaders"); headers && headers->is_array()) {
        for (const Json& header : *headers) {
            http::Header h{text(header, "name"), text(header, "value")};
            // A header that cannot be sent as given is a failed send, never a rewritten one.
            if (!is_token(h.name) || !is_header_value(h.value)) return fail("Screenshot part upload failed");
            request.headers.push_back(std::move(h));
        }
    }
    // The part goes through the plain HTTP layer and not client.json, with just the headers
    // collected above, so no Authorization header is added here.
    const http::Outcome outcome = client.http().send(request);
    if (!outcome.ok()) return fail("Screenshot part upload failed");
    const long status = outcome.response().status;
    if (status < 200 || status > 299) return fail("Screenshot part upload failed with HTTP " + std::to_string(status));
    return {};
}

// A missing level gives an empty state, which follow_delivery treats like an unfinished one and
// reads again.
std::string delivery_state(const Json& answer) {
    const Json* data = member(answer, "data");
    const Json* attributes = data ? member(*data, "attributes") : nullptr;
    const Json* delivery = attributes ? member(*attributes, "assetDeliveryState") : nullptr;
    return delivery ? text(*delivery, "state") : "";
}

Result<std::string> follow_delivery(const AscClient& client, const std::string& path, std::string_view file_name,
                                    const std::string& id) {
    // With 60 reads and 2 seconds after each unfinished one, the waits add up to 120 seconds, plus
    // the time of the requests. The last read is also followed by a wait before the timeout is
    // reported. A failed read returns at once and is not retried in this loop.
    for (int attempt = 1; attempt <= kDeliveryReads; ++attempt) {
        TALVOY_TRY(const Json answer, client.json("GET", path));
        const std::string state = delivery_state(answer);
        if (state == "COMPLETE") return id;
        if (state == "FAILED" || state == "REJECTED")
            return fail("App Store Connect rejected screenshot " + std::string(file_name));
        client.clock().sleep_for(kDeliveryWait);
    }
    return fail("Timed out while App Store Connect processed " + std::string(file_name));
}

}  // namespace

Result<std::string> create_screenshot_set(const AscClient& client, std::string_view version_localization_id,
                                          std::string_view display_type) {
    Json data = Json::object();
    data["type"] = "appScreenshotSets";
    data["attributes"] = {{"screenshotDisplayType", display_type}};
    data["relationships"] = {{"appStoreVersionLocalization",
                              {{"data", {{"type", "appStoreVersionLocalizations"}, {"id", version_localization_id}}}}}};
    TALVOY_TRY(const Json answer, client.json("POST", "/v1/appScreenshotSets", Json{{"data", std::move(data)}}));
    const Json* created = member(answer, "data");
    const Json* id = created ? member(*created, "id") : nullptr;
    // The id is needed to put screenshots into the set, so an answer without a string id is an
    // error even though the request itself succeeded.
    if (id == nullptr || !id->is_string()) return fail("App Store Connect did not return the new screenshot set ID");
    return id->get<std::string>();
}

Result<std::string> upload_screenshot(const AscClient& client, std::string_view set_id,
                                      const std::filesystem::path& staged_file, std::string_view file_name) {
    // The whole file is held in memory, so the reserved size, the parts and the checksum describe
    // the same bytes even if the staged file changes meanwhile.
    auto file = base::read_file(staged_file);
    if (!file) return fail("Could not read staged screenshot");
    Json data = Json::object();
    data["type"] = "appScreenshots";
    data["attributes"] = {{"fileSize", file->size()}, {"fileName", file_name}};
    data["relationships"] = {{"appScreenshotSet", {{"data", {{"type", "appScreenshotSets"}, {"id", set_id}}}}}};
    TALVOY_TRY(const Json reservation, client.json("POST", "/v1/appScreenshots", Json{{"data", std::move(data)}}));
    const Json* reserved = member(reservation, "data");
    if (reserved == nullptr) return fail("App Store Connect did not return a screenshot reservation");
    const std::string id = text(*reserved, "id");
    const Json* attributes = member(*reserved, "attributes");
    const Json* operations = attributes ? member(*attributes, "uploadOperations") : nullptr;
    if (operations == nullptr || !operations->is_array()) return fail("App Store Connect did not return upload operations");
    // Parts go out one after another in the order given. A failure returns before the commit,
    // though earlier parts may already have been sent. An empty array skips straight to the
    // commit.
    for (const Json& operation : *operations) TALVOY_CHECK(send_part(client, operation, *file));

    // One path serves both the commit and the delivery reads.
    TALVOY_TRY(const auto path, id_path("/v1/appScreenshots/", id));
    Json commit = {{"type", "appScreenshots"},
                   {"id", id},
                   {"attributes", {{"uploaded", true}, {"sourceFileChecksum", md5_hex(*file)}}}};
    TALVOY_CHECK(client.json("PATCH", path, Json{{"data", std::move(commit)}}));
    return follow_delivery(client, path, file_name, id);
}

// The list is sent as the complete new linkage, so its order is the order of the set; an empty
// vector sends an empty array.
Result<void> reorder_set(const AscClient& client, std::string_view set_id, const std::vector<std::string>& screenshot_ids) {
    TALVOY_TRY(const auto path, id_path("/v1/appScreenshotSets/", set_id, "/relationships/appScreenshots"));
    TALVOY_CHECK(client.json("PATCH", path, Json{{"data", reorder_items(screenshot_ids)}}));
    return {};
}

}  // namespace talvoy::asc
