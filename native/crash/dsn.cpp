/*
 * Parses a DSN and builds from it the URL and the authentication header for posting envelopes.
 * parse_dsn cuts the text from the left, scheme, key, then host and project, and gives nothing at
 * the first part that does not fit, so a Dsn it returns has had its key, host and project checked.
 */
#include "crash/dsn.h"

#include <algorithm>
#include <cctype>

namespace talvoy::crash {
namespace {

std::string_view trim(std::string_view text) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// An empty text fails, which is how a missing key, port or project is rejected. The cast matters:
// the ctype functions are undefined for negative char values.
bool all_of(std::string_view text, int (*test)(int)) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

bool valid_host(std::string_view host) {
    const auto colon = host.rfind(':');
    std::string_view name = host.substr(0, colon);
    if (colon != std::string_view::npos) {
        const std::string_view port = host.substr(colon + 1);
        // The order matters: digits only and at most five of them, so stoi can neither throw nor
        // overflow.
        if (!all_of(port, ::isdigit) || port.size() > 5 || std::stoi(std::string(port)) > 65535) return false;
    }
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
    });
}

}  // namespace

std::string Dsn::envelope_url() const { return "https://" + host + "/api/" + project_id + "/envelope/"; }

std::string Dsn::auth_header(std::string_view client) const {
    return "Sentry sentry_version=7, sentry_key=" + public_key + ", sentry_client=" + std::string(client);
}

std::optional<Dsn> parse_dsn(std::string_view text) {
    Dsn dsn;
    text = trim(text);
    dsn.text = std::string(text);
    constexpr std::string_view scheme = "https://";
    if (!text.starts_with(scheme)) return std::nullopt;
    text.remove_prefix(scheme.size());
    const auto at = text.find('@');
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view key = text.substr(0, at);
    if (const auto colon = key.find(':'); colon != std::string_view::npos) key = key.substr(0, colon);  // legacy secret
    if (!all_of(key, ::isalnum)) return std::nullopt;
    text.remove_prefix(at + 1);
    const auto slash = text.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = text.substr(0, text.find('/'));
    const std::string_view project = text.substr(slash + 1);
    if (!valid_host(host) || !all_of(project, ::isdigit)) return std::nullopt;
    // A path between host and project is kept as part of the host's prefix.
    dsn.public_key = std::string(key);
    dsn.host = std::string(text.substr(0, slash));
    dsn.project_id = std::string(project);
    return dsn;
}

}  // namespace talvoy::crash
