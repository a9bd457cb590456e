// The content security policy the window's start page is served with: the fixed policy text,
// extended each time an HTML page is served with the hashes of the interface's scripts and a
// fresh nonce for every nonce placeholder in the page.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvoy::assets {

// The policy as built into the program: eleven directives separated by "; ".
std::string_view base_policy();

// Whether frame-src lets a frame show `url`: an https address on the default port whose host
// the directive names ("https://host" or "https://*.domain"). Nothing else passes.
bool frame_source_allows(std::string_view url);

// Placeholders a page may carry where a fresh nonce is to be written.
inline constexpr std::string_view script_nonce_placeholder = "__TALVOY_SCRIPT_NONCE__";
inline constexpr std::string_view style_nonce_placeholder = "__TALVOY_STYLE_NONCE__";

using Directives = std::vector<std::pair<std::string, std::vector<std::string>>>;

Directives parse_policy(std::string_view policy);
std::string policy_text(const Directives& directives);

// The header value for one HTML page. Replaces each nonce placeholder in `html` with a fresh
// random number and adds its "'nonce-<n>'" source; adds the script hashes to script-src
// (with 'self' put in front when it is missing).
std::string policy_for_page(std::string_view policy, const std::vector<std::string_view>& script_hashes,
                            std::string& html);

}  // namespace talvoy::assets
