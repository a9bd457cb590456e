/*
 * Decides which addresses, providers and callbacks sign-in accepts, and reads the issuer and
 * expiry out of access tokens. The validators return a value or a fixed message, and none of them
 * keeps state. The token readers share one payload decoder and treat an unreadable token as saying
 * nothing: issued_for then answers true and jwt_expiry gives no value, leaving the fallback to the
 * caller.
 */
#include "oauth/checks.h"

#include "base/encoding.h"
#include "base/record.h"
#include "url/url.h"

namespace talvoy::oauth {
namespace {

// Demands at least one character and a dot before the domain. "convex.cloud" itself fails on
// length, and "evilconvex.cloud" fails because index 16 - 12 - 1 = 3 holds an "l" instead of a
// dot.
bool has_domain_suffix(std::string_view host, std::string_view domain) {
    return host.size() > domain.size() + 1 && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.';
}

// The deployment name of a URL under either backend domain: the host's first label.
std::optional<std::string> deployment_name(std::string_view url) {
    auto parsed = url::parse_url(url);
    if (!parsed || !parsed->host) return std::nullopt;
    const std::string& host = *parsed->host;
    if (!has_domain_suffix(host, kSiteDomain) && !has_domain_suffix(host, kCloudDomain))
        return std::nullopt;
    // "happy-otter-123.convex.site" and "happy-otter-123.convex.cloud" both give
    // "happy-otter-123", which lets an issuer be compared with a client address.
    return host.substr(0, host.find('.'));
}

std::optional<json::Json> token_payload(std::string_view token) {
    const auto first = token.find('.');
    if (first == std::string_view::npos) return std::nullopt;
    const auto second = token.find('.', first + 1);
    // Takes the segment between the first two dots; with a single dot it runs to the end of the
    // token.
    const auto piece = token.substr(first + 1, second == std::string_view::npos ? second : second - first - 1);
    auto bytes = base::base64url_decode(piece);
    if (!bytes) return std::nullopt;
    auto payload = json::parse(*bytes);
    if (!payload) return std::nullopt;
    return std::move(*payload);
}

}  // namespace

Result<AuthConfig> read_auth_config(const json::Json& value) {
    json::RecordReader r(value, "struct AuthConfig", {"deploymentUrl"});
    AuthConfig out;
    r.required("deploymentUrl", out.deployment_url);
    return r.finish(std::move(out));
}

Result<std::string> validate_config(const AuthConfig& config) {
    std::string_view text = config.deployment_url;
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    auto url = url::parse_url(text);
    if (!url) return fail("Convex deployment URL is invalid");
    if (!url->host || url->host->empty()) return fail("Convex deployment URL has no host");
    // The suffix is tested on the parsed host rather than the raw text, so a domain name placed in
    // the path or query does not count.
    if (url->scheme != "https" || !has_domain_suffix(*url->host, kCloudDomain))
        return fail("Convex deployment URL is not allowed");
    // The result serves as the connection's identity and as the prefix for paths that begin with a
    // slash, hence one spelling and no slash at the end.
    std::string normalised = url->href();
    while (!normalised.empty() && normalised.back() == '/') normalised.pop_back();
    return normalised;
}

Result<void> check_provider(std::string_view provider) {
    if (provider == "google" || provider == "github" || provider == "apple") return {};
    return fail("Unsupported authentication provider");
}

Result<void> validate_authorization_url(std::string_view url) {
    auto parsed = url::parse_url(url);
    if (!parsed) return fail("Authorization URL is invalid");
    if (parsed->scheme != "https") return fail("Authorization URL must use HTTPS");
    return {};
}

Result<std::string> validate_callback(std::string_view url) {
    auto parsed = url::parse_url(url);
    if (!parsed) return fail("Invalid OAuth callback");
    if (parsed->scheme != kUrlScheme || parsed->host != "auth" || parsed->has_opaque_path ||
        parsed->pathname() != "/callback")
        return fail("Unexpected OAuth callback origin");
    std::optional<std::string> code;
    bool error = false;
    // The whole query is read before deciding, so an error wins even when it follows a code. A
    // repeated code keeps its last value: "code=a&code=b" gives "b".
    for (auto& [name, value] : url::parse_form(parsed->query.value_or(""))) {
        if (name == "error") error = true;
        if (name == "code") code = std::move(value);
    }
    if (error) return fail("Sign-in was not completed. Try again.");
    // Tests presence, not content: "code=" passes and returns an empty string.
    if (!code) return fail("OAuth authorization code is missing");
    return std::move(*code);
}

bool issued_for(std::string_view access_token, std::string_view deployment_url) {
    const auto payload = token_payload(access_token);
    if (!payload || !payload->is_object()) return true;
    const auto iss = payload->find("iss");
    if (iss == payload->end() || !iss->is_string()) return true;
    const auto issuer = deployment_name(iss->get<std::string>());
    const auto deployment = deployment_name(deployment_url);
    // Without a deployment name on both sides there is nothing to compare, so only two readable,
    // differing names give false.
    if (!issuer || !deployment) return true;
    return *issuer == *deployment;
}

std::optional<std::uint64_t> jwt_expiry(std::string_view access_token) {
    const auto payload = token_payload(access_token);
    if (!payload || !payload->is_object()) return std::nullopt;
    const auto exp = payload->find("exp");
    // Negative, fractional and quoted values are not unsigned numbers, so they read as no expiry.
    if (exp == payload->end() || !exp->is_number_unsigned()) return std::nullopt;
    return exp->get<std::uint64_t>();
}

std::uint64_t now_seconds(base::Clock& clock) {
    const std::int64_t ms = clock.now_ms();
    // The sign is tested before the cast, as a negative count would wrap to a huge unsigned one.
    // The division drops the rest: 1999 ms gives 1.
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms / 1000);
}

}  // namespace talvoy::oauth
