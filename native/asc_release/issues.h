// Turning a refused App Store Connect call into release issues, one per kind of problem.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "models/release_issue.h"

namespace talvoy::asc_release {

using models::ReleaseIssue;

// (key under which an error was found among associated errors, or "" at the top; the error).
using ErrorPair = std::pair<std::string, const json::Json*>;

// Appends the leaves of the error's meta.associatedErrors, or the error itself.
void collect_errors(const json::Json& error, const std::string& key, std::vector<ErrorPair>& out);
// The first error's "detail", else its "title", else "".
std::string detail_text(std::string_view body);
ReleaseIssue issue(std::string kind, std::string detail);

// Never empty; 403 is always one "permission" issue.
std::vector<ReleaseIssue> classify_apple_issues(std::uint16_t status, std::string_view body);

}  // namespace talvoy::asc_release
