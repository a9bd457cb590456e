/*
 * Turns the text of an update manifest into a checked record for one platform, and compares
 * version numbers. Parsing stops at the first fault and returns its reason, so a caller gets
 * either a complete manifest or an error, never a half-filled one. The platform name chosen at
 * compile time is a key to look up in the manifest, and the comparison takes versions already
 * parsed.
 */
#include "plugins/update_manifest.h"

#include <tuple>

#include "base/encoding.h"
#include "plugins/call_args.h"

namespace talvoy::plugins {
namespace {

Failure invalid(std::string_view reason) {
    return fail("The update manifest is not valid: " + std::string(reason) + ".");
}

}  // namespace

std::string current_platform() {
#if defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#else
    return "linux-unknown";
#endif
}

Result<UpdateManifest> parse_manifest(std::string_view text, std::string_view platform) {
    auto parsed = json::parse(text);
    if (!parsed.ok()) return invalid(parsed.error());
    const json::Json& raw = *parsed;
    if (!raw.is_object()) return invalid("it is not a JSON object");

    UpdateManifest manifest;
    const json::Json* version = member(raw, "version");
    if (version == nullptr || !version->is_string()) return invalid("`version` is missing");
    std::string_view version_text = version->get_ref<const std::string&>();
    // Drops one leading v: "v0.5.0" gives "0.5.0". The view points into `parsed`, which outlives
    // it, and is copied once it has passed.
    if (version_text.starts_with('v')) version_text.remove_prefix(1);
    auto semver = config::parse_semver(version_text);
    if (!semver.ok()) return invalid("`version` is not a version number");
    manifest.version = *semver;
    manifest.version_text = std::string(version_text);

    if (const json::Json* notes = member(raw, "notes")) {
        if (!notes->is_string()) return invalid("`notes` is not a text");
        manifest.notes = notes->get<std::string>();
    }
    if (const json::Json* date = member(raw, "pub_date")) {
        if (!date->is_string()) return invalid("`pub_date` is not a text");
        manifest.date = date->get<std::string>();
    }

    const json::Json* platforms = member(raw, "platforms");
    if (platforms == nullptr || !platforms->is_object()) return invalid("`platforms` is missing");
    // Only the requested platform's entry is examined; faults in other entries do not matter.
    const json::Json* entry = member(*platforms, platform);
    if (entry == nullptr || !entry->is_object())
        return invalid("it offers no package for " + std::string(platform));
    const json::Json* url = member(*entry, "url");
    const json::Json* signature = member(*entry, "signature");
    if (url == nullptr || !url->is_string() || url->get_ref<const std::string&>().empty())
        return invalid("the package address is missing");
    if (signature == nullptr || !signature->is_string()) return invalid("the package signature is missing");
    // Base64 is all that is checked here; the decoded text is not parsed as a signature.
    auto signature_text = base::base64_decode(signature->get_ref<const std::string&>());
    if (!signature_text.ok()) return invalid("the package signature is not base64");
    manifest.url = url->get<std::string>();
    manifest.signature = std::move(*signature_text);
    manifest.raw = raw;
    return manifest;
}

bool is_newer(const config::SemVer& candidate, const config::SemVer& current) {
    // Tuples compare from the left: 0.5.0 beats 0.4.9 because 5 > 4 decides before the patch is
    // looked at. Equal versions are not newer.
    return std::tie(candidate.major, candidate.minor, candidate.patch) >
           std::tie(current.major, current.minor, current.patch);
}

}  // namespace talvoy::plugins
