// The update manifest ("latest.json") that the update endpoint publishes: the newest version
// with its notes and date, and per platform the package address and its minisign signature.
//
//   {"version": "0.5.0", "notes": "...", "pub_date": "2026-12-01T10:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...zip", "signature": "<base64 of .minisig>"}}}
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "config/app_config.h"

namespace talvoy::plugins {

struct UpdateManifest {
    config::SemVer version;
    std::string version_text;          // as published, without a leading "v"
    std::string notes;                 // empty when absent
    std::optional<std::string> date;   // "pub_date", when given
    std::string url;                   // this platform's package
    std::string signature;             // the signature file's text, decoded from base64
    json::Json raw;                    // the whole manifest
};

// The platform key of this build: "linux-x86_64", "linux-aarch64", ...
std::string current_platform();

// Reads a manifest and the entry of `platform`. Fails with "The update manifest is not valid: "
// and the reason.
Result<UpdateManifest> parse_manifest(std::string_view text, std::string_view platform);

// True when `candidate` is a higher version than `current`.
bool is_newer(const config::SemVer& candidate, const config::SemVer& current);

}  // namespace talvoy::plugins
