/*
 * Sends one part of an approved file: it checks the URL, looks up the handle, works out the byte
 * range, reads it and uploads it.
 */
#include "media_import/part_upload.h"

#include "asc/guards.h"
#include "creative_video/part_upload.h"
#include "creative_video/transfer.h"

namespace talvoy::media_import {

Result<void> upload_media_part(const http::Client& client, Approvals& approvals, std::string_view handle,
                               std::uint64_t number, std::uint64_t part_size, const std::string& url) {
    TALVOY_CHECK(asc::safe_https_url(url));
    TALVOY_TRY(const Approved file, approvals.find(handle));
    std::uint64_t start = 0;
    // The test for 0 comes first because number - 1 would wrap. With 2,500,000 bytes and parts of
    // 1,000,000, part 3 starts at 2,000,000 and part 4 is refused.
    if (number < 1 || part_size < 1 || __builtin_mul_overflow(number - 1, part_size, &start) || start >= file.size) {
        return fail("Invalid upload part");
    }
    TALVOY_TRY(std::string bytes,
               creative_video::read_part(file.path, start, part_size, "The file is gone", "Cannot read the file"));
    bool cancelled = false;
    return creative_video::put_part(client, url, std::move(bytes), nullptr, {"Upload interrupted", "Upload failed"},
                                    cancelled);
}

}  // namespace talvoy::media_import
