/*
 * Builds the fixed policy text once, then works on it as a list of directives, each a name with
 * its sources. For a page, the text is parsed, nonces are written into the HTML, nonces and script
 * hashes join their directives, and the list is joined into one header value. The check for frames
 * parses the same fixed text, so the header and the check follow one list of hosts.
 */
#include "assets/content_security_policy.h"

#include <algorithm>
#include <cctype>
#include <random>

#include "assets/policy_hosts.h"

namespace talvoy::assets {
namespace {

// Hosts the interface reaches: App Store artwork, the hosted backend's deployment (HTTPS and
// its WebSocket protocol), the object storage's public bucket and signed-upload API, our upload
// host, the crash-report ingestion and the hosted websites previewed in frames. Each service is
// named by its exact host from the build settings, never by a wildcard over a shared service.
std::string build_policy() {
    const auto source = [](std::string_view scheme, std::string_view host) {
        return host.empty() ? std::string() : " " + std::string(scheme) + "://" + std::string(host);
    };
    // This list serves both img-src and media-src, so a host added here is opened for both.
    const std::string images = "'self' data: blob: https://*.mzstatic.com" +
                               source("https", policy_hosts::kDeployment) +
                               source("https", policy_hosts::kStoragePublic) + " https://uploads.talvoy.app";
    const std::string connections = "'self' ipc:" + source("https", policy_hosts::kDeployment) +
                                    source("wss", policy_hosts::kDeployment) +
                                    source("https", policy_hosts::kStorageApi) +
                                    source("https", policy_hosts::kStoragePublic) + " https://uploads.talvoy.app" +
                                    source("https", policy_hosts::kCrashIngest);
    return "default-src 'self'; "
           "img-src " + images + "; "
           "style-src 'self' 'unsafe-inline'; "
           "font-src 'self' data:; "
           "connect-src " + connections + "; "
           "script-src 'self'; "
           "object-src 'none'; "
           "frame-src https://*.talvoy.app; "
           "base-uri 'self'; "
           "form-action 'none'; "
           "media-src " + images;
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // A missing separator is clamped to the end of the text, so the last part is taken too and
    // start then moves past the size, which ends the loop. Blank parts are dropped: "a; b;" split
    // at ';' gives "a" and "b".
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        std::string_view part = text.substr(start, end - start);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        if (!part.empty()) parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

// Finds the first directive of that name or appends an empty one. The reference points into the
// vector, so it holds only until another directive is added.
std::vector<std::string>& sources_of(Directives& directives, std::string_view name) {
    for (auto& [directive, sources] : directives)
        if (directive == name) return sources;
    return directives.emplace_back(std::string(name), std::vector<std::string>{}).second;
}

// Replaces every placeholder with its own fresh nonce; returns the nonce sources.
std::vector<std::string> write_nonces(std::string& html, std::string_view placeholder) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::vector<std::string> nonces;
    for (std::size_t at = html.find(placeholder); at != std::string::npos;
         at = html.find(placeholder, at)) {
        const std::string nonce = std::to_string(random());
        html.replace(at, placeholder.size(), nonce);
        // The search goes on behind the digits just written, whose length differs from the
        // placeholder's.
        at += nonce.size();
        nonces.push_back("'nonce-" + nonce + "'");
    }
    return nonces;
}

void add_sources(Directives& directives, std::string_view name, const std::vector<std::string>& nonces,
                 const std::vector<std::string_view>& hashes) {
    // With nothing to add, the directive must stay as it is: a nonce in style-src makes browsers
    // ignore 'unsafe-inline', so a page without style placeholders keeps its inline styles.
    if (nonces.empty() && hashes.empty()) return;
    auto& sources = sources_of(directives, name);
    // A directive created here no longer falls back to default-src, so without 'self' the
    // interface's own files would be blocked.
    if (std::find(sources.begin(), sources.end(), "'self'") == sources.end())
        sources.insert(sources.begin(), "'self'");
    sources.insert(sources.end(), nonces.begin(), nonces.end());
    for (const auto hash : hashes) sources.emplace_back(hash);
}

// The host of an https address, lower-cased, or empty when it is not one on the default port.
std::string https_host(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    // The length test comes first because the comparison reads as many characters of the address
    // as the scheme has.
    if (url.size() <= scheme.size() ||
        !std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) { return a == std::tolower(b); }))
        return {};
    std::string_view authority = url.substr(scheme.size());
    authority = authority.substr(0, authority.find_first_of("/?#\\"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // "host:443" becomes "host", while "host:8443" and "host:" give an empty result.
    if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
        if (authority.substr(colon + 1) != "443") return {};
        authority = authority.substr(0, colon);
    }
    std::string host(authority);
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return host;
}

}  // namespace

std::string_view base_policy() {
    // Built on the first call and kept until the program exits, so the returned view stays valid.
    static const std::string policy = build_policy();
    return policy;
}

bool frame_source_allows(std::string_view url) {
    const std::string host = https_host(url);
    if (host.empty()) return false;
    static const Directives directives = parse_policy(base_policy());
    for (const auto& [name, sources] : directives) {
        if (name != "frame-src") continue;
        for (const std::string_view source : sources) {
            if (!source.starts_with("https://")) continue;
            const std::string_view pattern = source.substr(8);
            // For "*.talvoy.app" the host must end with ".talvoy.app" and be longer than those 11
            // characters: "a.talvoy.app" passes, "talvoy.app" and "nottalvoy.app" don't.
            if (pattern.starts_with("*.") ? host.size() > pattern.size() - 1 && host.ends_with(pattern.substr(1))
                                          : host == pattern)
                return true;
        }
    }
    return false;
}

// Keeps the order of directives and any repeated names; a directive without sources gets an empty
// list.
Directives parse_policy(std::string_view text) {
    Directives directives;
    for (const auto& directive : split(text, ';')) {
        auto words = split(directive, ' ');
        if (words.empty()) continue;
        std::string name = std::move(words.front());
        words.erase(words.begin());
        directives.emplace_back(std::move(name), std::move(words));
    }
    return directives;
}

std::string policy_text(const Directives& directives) {
    std::string text;
    for (const auto& [name, sources] : directives) {
        if (!text.empty()) text += "; ";
        text += name;
        for (const auto& source : sources) text += " " + source;
    }
    return text;
}

// The page is changed in place, and its nonces match only the header returned by the same call, so
// the two must be served together.
std::string policy_for_page(std::string_view policy_source, const std::vector<std::string_view>& script_hashes,
                            std::string& html) {
    Directives directives = parse_policy(policy_source);
    add_sources(directives, "script-src", write_nonces(html, script_nonce_placeholder), script_hashes);
    add_sources(directives, "style-src", write_nonces(html, style_nonce_placeholder), {});
    return policy_text(directives);
}

}  // namespace talvoy::assets
