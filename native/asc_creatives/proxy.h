// The one restricted App Store Connect proxy of the creatives views: a fixed list of resources,
// relationships and methods, the path built here, collection pages gathered into one document.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "asc/client.h"
#include "base/json.h"
#include "base/result.h"

namespace talvoy::asc_creatives {

struct Request {
    std::string credential_id;
    std::string resource;
    std::optional<std::string> id;
    std::optional<std::string> relationship;
    std::optional<std::string> method;
    std::optional<json::Json> body;
    std::optional<std::map<std::string, std::string>> query;
};
Result<Request> read_request(const json::Json& value);

inline constexpr int kMaxFollowingPages = 100;

// The name when it is a permitted resource; else "Unsupported Apple creative resource".
Result<std::string> resource(std::string_view name);
// The method and the path below the API root, checked; nothing is sent.
Result<std::pair<std::string, std::string>> request_target(const Request& request);
// Sends the request with the key of "credentialId"; answers Apple's document (null when empty).
Result<json::Json> send(const asc::Environment& env, const Request& request);

}  // namespace talvoy::asc_creatives
