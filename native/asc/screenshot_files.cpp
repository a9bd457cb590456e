#include "asc/screenshot_files.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include <vips/vips8>

#include "asc/guards.h"
#include "base/hash.h"

namespace talvoy::asc {

namespace {

void start_vips() {
    static std::once_flag once;
    std::call_once(once, [] { VIPS_INIT("talvoy"); });
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A non-negative JSON integer, as Apple sends offsets and lengths.
std::optional<std::uint64_t> unsigned_integer(const json::Json& operation, const char* key) {
    if (!operation.is_object()) return std::nullopt;
    const auto found = operation.find(key);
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

Result<std::string> normalize_png(std::string_view bytes, std::uint32_t width, std::uint32_t height) {
    start_vips();
    vips::VImage image;
    try {
        // The loader is chosen by the bytes' signature; other formats libvips knows are refused.
        const char* loader = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
        const std::string_view name = loader ? loader : "";
        if (name != "VipsForeignLoadPngBuffer" && name != "VipsForeignLoadJpegBuffer" &&
            name != "VipsForeignLoadWebpBuffer")
            return fail("Publish artifact is not a readable PNG or JPEG image");
        image = vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "");
        (void)image.avg();  // decode now, so a damaged body is refused here
    } catch (const vips::VError&) {
        vips_error_clear();
        return fail("Publish artifact is not a readable PNG or JPEG image");
    }
    if (image.width() != static_cast<int>(width) || image.height() != static_cast<int>(height))
        return fail("Publish screenshots must be exactly " + std::to_string(width) + " × " +
                    std::to_string(height));
    try {
        if (image.has_alpha()) image = image.extract_band(0, vips::VImage::option()->set("n", image.bands() - 1));
        image = image.colourspace(VIPS_INTERPRETATION_sRGB).cast(VIPS_FORMAT_UCHAR);
        if (image.bands() == 1) image = image.bandjoin({image, image});
        void* data = nullptr;
        std::size_t size = 0;
        image.write_to_buffer(".png", &data, &size,
                              vips::VImage::option()
                                  ->set("compression", 1)
                                  ->set("filter", VIPS_FOREIGN_PNG_FILTER_ALL)
                                  ->set("strip", true));
        std::string png(static_cast<const char*>(data), size);
        g_free(data);
        return png;
    } catch (const vips::VError&) {
        vips_error_clear();
        return fail("Could not remove screenshot alpha channel");
    }
}

std::string md5_hex(std::string_view bytes) { return base::md5_hex(bytes); }

Result<ByteRange> upload_operation_range(const json::Json& operation, std::uint64_t file_size) {
    const std::uint64_t start = unsigned_integer(operation, "offset").value_or(0);
    const auto length = unsigned_integer(operation, "length");
    if (!length) return fail("Upload operation has no length");
    if (*length > file_size || start > file_size - *length) return fail("Upload operation exceeds the file size");
    return ByteRange{start, start + *length};
}

json::Json reorder_items(const std::vector<std::string>& screenshot_ids) {
    json::Json out = json::Json::array();
    for (const auto& id : screenshot_ids) out.push_back({{"type", "appScreenshots"}, {"id", id}});
    return out;
}

}  // namespace talvoy::asc
