// A bounded look at a property list before libplist parses it. libplist recurses once per level
// of nesting and expands shared references of a binary list into copies (a string referenced a
// hundred thousand times is copied a hundred thousand times), so a crafted Info.plist could
// exhaust the stack or the memory; such lists are refused here without recursion, by what the
// parsed tree would cost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/result.h"

namespace talvoy::build_files {

inline constexpr std::size_t kMaxPlistDepth = 256;       // levels of arrays and dictionaries
inline constexpr std::size_t kMaxPlistValues = 200'000;  // values after shared references are expanded
// Bytes of the strings (keys included) and data of a binary list after shared references are
// expanded. An XML list cannot share: libplist's XML reader knows no entities of a document's own,
// and each it does know is longer than its text, so its strings never cost more than the entry.
inline constexpr std::uint64_t kMaxPlistBytes = 4'194'304;

inline constexpr std::string_view kPlistTooDeep = "The build's Info.plist is nested too deeply to read";
inline constexpr std::string_view kPlistTooLarge = "The build's Info.plist holds too many values to read";
inline constexpr std::string_view kPlistUnreadable = "The build's Info.plist is not readable";

// Nothing when libplist may parse `bytes` (binary when they begin with "bplist00", XML
// otherwise); kPlistTooDeep or kPlistTooLarge for a list beyond the limits, kPlistUnreadable
// for one whose structure is broken.
Result<void> check_plist(std::string_view bytes);

}  // namespace talvoy::build_files
