// What a build file is: its kind by extension, its size and time, and the identity read from
// inside it (the Info.plist of an .ipa, the compiled manifest of an .aab).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "build_files/local_build.h"

namespace talvoy::build_files {

// "ipa", "aab" (by the extension, ASCII case ignored) or nothing.
std::optional<std::string> build_kind(const std::filesystem::path& path);

// Fails when the file is no build or its metadata cannot be read, and when its identity is
// refused as beyond the readers' limits (an over-deep or over-large Info.plist, an archive
// claiming too many entries); an otherwise unreadable identity leaves the identity fields empty.
Result<LocalBuild> inspect(const std::filesystem::path& path);

// The identity readers; only their refusals leave `inspect`.
Result<BuildInfo> read_ipa_info(const std::filesystem::path& path);
Result<BuildInfo> read_aab_info(const std::filesystem::path& path);
// The identity in an Info.plist (XML or binary).
Result<BuildInfo> read_info_plist(std::string_view bytes);
// The identity in a bundle's compiled manifest (the protocol-buffer XML node of aapt2).
Result<BuildInfo> read_manifest_info(std::string_view manifest);

}  // namespace talvoy::build_files
