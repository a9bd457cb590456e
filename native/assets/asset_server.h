// Turns a request path of the window into a response from the embedded table: the path
// rules and fallbacks, the content type, and for HTML pages the security policy header.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "assets/asset_table.h"
#include "base/result.h"

namespace talvoy::assets {

struct AssetResponse {
    std::string key;           // the table key that answered
    std::string bytes;         // decoded file
    std::string content_type;  // "text/javascript", "image/png", ...
    std::optional<std::string> content_security_policy;  // HTML pages only
};

// Percent-decodes as UTF-8; invalid sequences become U+FFFD.
std::string percent_decode(std::string_view text);

// The content type by the file's signature, else by the extension of the requested path.
std::string content_type_for(std::string_view path, std::string_view bytes);

// Serves one request path ("/", "", "/assets/index-1a2B3c4D.js"). An unknown path falls back
// to path + ".html", path + "/index.html", then the start page. Fails only when even the
// start page is missing or does not decode.
Result<AssetResponse> serve(const AssetTable& table, std::string_view path);

}  // namespace talvoy::assets
