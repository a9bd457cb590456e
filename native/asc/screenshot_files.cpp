/*
 * Turns App Store screenshot data into comparable, sendable forms without touching the network or
 * the disk. The order of a pull feeds its digest: remote_fingerprint hashes the vectors as they
 * stand, so call sort_pull first if two pulls of the same content are to match. The remaining
 * functions stand alone and serve downloads, part uploads and reordering.
 */
#include "asc/screenshot_files.h"

#include <algorithm>
#include <optional>

#include "asc/guards.h"
#include "base/hash.h"

namespace talvoy::asc {

namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement that contained the placeholder
    // would not be expanded again or loop forever.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A non-negative JSON integer, as Apple sends offsets and lengths.
std::optional<std::uint64_t> unsigned_integer(const json::Json& operation, const char* key) {
    if (!operation.is_object()) return std::nullopt;
    const auto found = operation.find(key);
    // A missing key gives the same nullopt as an operation that is not an object; the caller
    // decides whether that means a default or an error.
    return found == operation.end() ? std::nullopt : unsigned_value(*found);
}

}  // namespace

void sort_pull(std::vector<models::PulledLocalization>& localizations,
               std::vector<models::RemoteScreenshot>& screenshots) {
    std::stable_sort(localizations.begin(), localizations.end(),
                     [](const auto& a, const auto& b) { return a.listing.locale < b.listing.locale; });
    std::stable_sort(screenshots.begin(), screenshots.end(), [](const auto& a, const auto& b) {
        if (a.locale != b.locale) return a.locale < b.locale;
        return a.order < b.order;
    });
}

Result<std::string> remote_fingerprint(const std::vector<models::PulledLocalization>& localizations,
                                       const std::vector<models::RemoteScreenshot>& screenshots) {
    json::Json document = json::Json::object();
    document["localizations"] = models::to_json(localizations);
    // The reference points into the document, and both keys exist before the loop starts, so no
    // later insertion disturbs it.
    json::Json& shots = document["screenshots"] = json::Json::array();
    for (const auto& s : screenshots) {
        json::Json item = json::Json::object();
        item["id"] = s.id;
        item["setId"] = s.set_id;
        item["locale"] = s.locale;
        item["displayType"] = s.display_type;
        item["fileName"] = s.file_name;
        item["width"] = s.width;
        item["height"] = s.height;
        item["order"] = s.order;
        shots.push_back(std::move(item));
    }
    // The writer cannot fail (ill-formed UTF-8 is written as U+FFFD), so neither can this.
    return base::sha256_hex(json::compact(document));
}

std::string resolve_image_url(std::string_view template_url, std::uint64_t width, std::uint64_t height) {
    std::string out(template_url);
    replace_all(out, "{w}", std::to_string(width));
    replace_all(out, "{h}", std::to_string(height));
    replace_all(out, "{f}", "png");
    return out;
}

std::string md5_hex(std::string_view bytes) { return base::md5_hex(bytes); }

Result<ByteRange> upload_operation_range(const json::Json& operation, std::uint64_t file_size) {
    const std::uint64_t start = unsigned_integer(operation, "offset").value_or(0);
    const auto length = unsigned_integer(operation, "length");
    if (!length) return fail("Upload operation has no length");
    // Subtracting avoids overflow. With size 100, length 2 and the largest 64-bit offset, start +
    // length would wrap to 1 and pass, while start > 98 refuses it. The length test comes first so
    // that the subtraction cannot wrap either.
    if (*length > file_size || start > file_size - *length) return fail("Upload operation exceeds the file size");
    return ByteRange{start, start + *length};
}

json::Json reorder_items(const std::vector<std::string>& screenshot_ids) {
    json::Json out = json::Json::array();
    for (const auto& id : screenshot_ids) out.push_back({{"type", "appScreenshots"}, {"id", id}});
    return out;
}

}  // namespace talvoy::asc
