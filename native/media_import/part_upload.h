// Uploads of an approved media file in parts of the size the backend gives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "http/client.h"
#include "media_import/approvals.h"

namespace talvoy::media_import {

// Sends part `number` (from 1) of `part_size` bytes of the file behind `handle` to `url`.
// The part's start is computed without overflow; it must lie before the size at approval.
Result<void> upload_media_part(const http::Client& client, Approvals& approvals, std::string_view handle,
                               std::uint64_t number, std::uint64_t part_size, const std::string& url);

}  // namespace talvoy::media_import
