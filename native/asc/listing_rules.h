// Pure rules over one listing localization: the store's limits, equality, a half-applied mix of
// two versions, the differences a plan lists and the version attributes a patch sends.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "models/listing.h"

namespace talvoy::asc {

using models::ListingLocale;

// The first broken limit as "<locale>: <sentence>" (lengths in code points after trimming
// Unicode white space; URLs by the WHATWG parser, http or https with a host).
Result<void> validate_listing(const ListingLocale& listing);

// All nine texts equal byte for byte, the locale included.
bool same_listing(const ListingLocale& a, const ListingLocale& b);

// Every text of `current` equals the same text of `first` or of `second`.
bool listing_is_partial(const ListingLocale& first, const ListingLocale& second, const ListingLocale& current);

struct ListingFieldDiff {
    std::string label, before, after;
    bool operator==(const ListingFieldDiff&) const = default;
};

// The eight texts (the locale excepted) that differ, in label order; an absent previous listing
// counts as empty texts.
std::vector<ListingFieldDiff> listing_field_diffs(const std::optional<ListingLocale>& previous,
                                                  const ListingLocale& next);

// The version localization attributes to send: changed texts only, empty URLs as null, an
// empty "whatsNew" left out when there is no previous listing.
json::Json version_metadata_attributes(const std::optional<ListingLocale>& previous, const ListingLocale& next);

}  // namespace talvoy::asc
