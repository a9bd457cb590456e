// The server entry in Codex's "config.toml", edited without disturbing the rest of the file:
// comments, order, spacing and line endings stay; one value is replaced in place, one key is
// inserted, or new standard tables are appended. Every edit is parsed again and must hold
// exactly the old data plus or minus the entry, or it is refused.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace talvoy::mcp::toml_entry {

// Whether `mcp_servers.talvoy` holds exactly this URL and Authorization value. False for text
// that does not parse.
bool points_here(std::string_view text, std::string_view url, std::string_view authorization);

// The text with the entry added or refreshed (remove false) or taken out (remove true). Fails
// with "SETUP_INVALID" or "SETUP_CONFLICT" (an entry of another connection; removing then
// answers the text unchanged).
Result<std::string> merge(std::string_view text, std::string_view url, std::string_view authorization, bool remove);

}  // namespace talvoy::mcp::toml_entry
