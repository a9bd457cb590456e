#include "build_files/inspect.h"

#include <malloc.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <plist/plist.h>

#include "base/utf8.h"
#include "build_files/archive.h"
#include "build_files/plist_guard.h"
#include "build_files/proto.h"

namespace talvoy::build_files {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNotABuild = "Choose an .ipa or .aab file";
constexpr std::string_view kManifestEntry = "base/manifest/AndroidManifest.xml";

std::string lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::int64_t modified_ms(const struct stat& info) {
    if (info.st_mtim.tv_sec < 0) return 0;
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
}

// "Payload/<name>.app/Info.plist", with a bundle name of at least one character.
bool is_app_info_plist(std::string_view name) {
    constexpr std::string_view kPayload = "Payload/";
    constexpr std::string_view kInfo = "/Info.plist";
    if (!name.starts_with(kPayload) || !name.ends_with(kInfo)) return false;
    const auto app = name.substr(kPayload.size(), name.size() - kPayload.size() - kInfo.size());
    return app.size() >= 4 && app.ends_with(".app") && app.find('/') == std::string_view::npos;
}

struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};

// plist_get_string_val asserts (and aborts) on a string holding a NUL; the text ends there, and
// the length libplist keeps may count bytes past it that its buffer does not hold.
std::optional<std::string> plist_string(plist_t dict, const char* key) {
    plist_t node = plist_dict_get_item(dict, key);
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    std::uint64_t length = 0;
    const char* value = plist_get_string_ptr(node, &length);
    if (value == nullptr) return std::nullopt;
    return std::string(value, ::strnlen(value, static_cast<std::size_t>(length)));
}

std::optional<bool> plist_bool(plist_t dict, const char* key) {
    plist_t node = plist_dict_get_item(dict, key);
    if (node == nullptr || plist_get_node_type(node) != PLIST_BOOLEAN) return std::nullopt;
    std::uint8_t value = 0;
    plist_get_bool_val(node, &value);
    return value != 0;
}

// The first field `number` of `message` that carries bytes; the whole message is decoded, so a
// fault after it still fails.
Result<std::optional<std::string_view>> first_bytes(std::string_view message, std::uint64_t number) {
    std::optional<std::string_view> found;
    TALVOY_CHECK(for_each_field(message, [&](std::uint64_t n, const Proto& value) {
        if (const auto* bytes = std::get_if<std::string_view>(&value); bytes != nullptr && n == number && !found)
            found = *bytes;
    }));
    return found;
}

// The integer of an attribute's compiled value: its primitive's decimal or hexadecimal field.
std::optional<std::int32_t> compiled_integer(std::string_view compiled) {
    const auto primitive_bytes = first_bytes(compiled, 7);
    if (!primitive_bytes || !*primitive_bytes) return std::nullopt;
    std::optional<std::int32_t> integer;
    const auto decoded = for_each_field(**primitive_bytes, [&](std::uint64_t n, const Proto& value) {
        if (const auto* number = std::get_if<std::uint64_t>(&value); number != nullptr && (n == 6 || n == 7) && !integer)
            integer = static_cast<std::int32_t>(static_cast<std::uint32_t>(*number));
    });
    return decoded ? integer : std::nullopt;
}

struct Attribute {
    std::string name;
    std::optional<std::string> text;
};

Result<Attribute> read_attribute(std::string_view bytes) {
    std::optional<std::string_view> name;
    std::optional<std::string_view> value;
    std::optional<std::string_view> compiled;
    TALVOY_CHECK(for_each_field(bytes, [&](std::uint64_t n, const Proto& field) {
        const auto* slice = std::get_if<std::string_view>(&field);
        if (slice == nullptr) return;
        if (n == 2) name = *slice;
        else if (n == 3) value = *slice;
        else if (n == 6) compiled = *slice;
    }));
    Attribute out{name ? base::utf8_lossy(*name) : std::string(), std::nullopt};
    if (value && !value->empty()) {
        out.text = base::utf8_lossy(*value);
    } else if (compiled) {
        if (const auto number = compiled_integer(*compiled)) out.text = std::to_string(*number);
    }
    return out;
}

// A build whose identity was refused as hostile, not merely unreadable: it is answered as a
// failure of its own so that no scan, dialog or upload goes on with it.
bool is_refused(const Failure& failure) {
    return failure.message == kPlistTooDeep || failure.message == kPlistTooLarge ||
           failure.message == kTooManyEntries;
}

// One identity is read at a time in the process. Each read is bounded in memory, so scans that
// run at once (the upload dialog, the release page, an agent's tools) stay within that bound
// together instead of adding up.
std::mutex& identity_reading() {
    static std::mutex reading;
    return reading;
}

}  // namespace

std::optional<std::string> build_kind(const fs::path& path) {
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    const std::string extension = name.substr(dot + 1);
    if (!base::is_utf8(extension)) return std::nullopt;
    std::string kind = lower_ascii(extension);
    if (kind == "ipa" || kind == "aab") return kind;
    return std::nullopt;
}

Result<LocalBuild> inspect(const fs::path& path) {
    const auto kind = build_kind(path);
    if (!kind) return fail(std::string(kNotABuild));
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return fail("Could not read the build file");
    if (!S_ISREG(info.st_mode)) return fail(std::string(kNotABuild));

    LocalBuild build;
    build.path = base::utf8_lossy(path.string());
    build.file_name = base::utf8_lossy(path.filename().string());
    build.kind = *kind;
    build.size = static_cast<std::uint64_t>(info.st_size);
    build.modified_at = modified_ms(info);
    auto identity = [&] {
        const std::lock_guard one_at_a_time(identity_reading());
        auto read = *kind == "ipa" ? read_ipa_info(path) : read_aab_info(path);
        // The entry's megabytes go back to the system: kept in the arena of each thread that
        // scanned, they would add up across threads after all.
        ::malloc_trim(0);
        return read;
    }();
    if (identity) build.info = std::move(*identity);
    else if (is_refused(identity.failure())) return identity.failure();
    return build;
}

Result<BuildInfo> read_ipa_info(const fs::path& path) {
    TALVOY_TRY(auto archive, open_zip(path));
    std::optional<std::string> entry;
    for (auto& name : entry_names(*archive)) {
        if (is_app_info_plist(name)) {
            entry = std::move(name);
            break;
        }
    }
    if (!entry) return fail("The build has no Info.plist");
    TALVOY_TRY(const auto bytes, read_entry(*archive, *entry));
    return read_info_plist(bytes);
}

Result<BuildInfo> read_info_plist(std::string_view bytes) {
    TALVOY_CHECK(check_plist(bytes));
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    const std::unique_ptr<void, PlistFree> owned(root);
    if (root == nullptr || plist_get_node_type(root) != PLIST_DICT) return fail(std::string(kPlistUnreadable));

    BuildInfo info;
    info.version_name = plist_string(root, "CFBundleShortVersionString");
    info.build_number = plist_string(root, "CFBundleVersion");
    info.app_id = plist_string(root, "CFBundleIdentifier");
    info.uses_non_exempt_encryption = plist_bool(root, "ITSAppUsesNonExemptEncryption");
    return info;
}

Result<BuildInfo> read_aab_info(const fs::path& path) {
    TALVOY_TRY(auto archive, open_zip(path));
    TALVOY_TRY(const auto manifest, read_entry(*archive, std::string(kManifestEntry)));
    return read_manifest_info(manifest);
}

Result<BuildInfo> read_manifest_info(std::string_view manifest) {
    TALVOY_TRY(const auto element, first_bytes(manifest, 1));
    if (!element) return fail("The bundle manifest has no root element");

    BuildInfo info;
    std::optional<Failure> failure;
    TALVOY_CHECK(for_each_field(*element, [&](std::uint64_t n, const Proto& field) {
        const auto* slice = std::get_if<std::string_view>(&field);
        if (n != 4 || slice == nullptr || failure) return;
        auto attribute = read_attribute(*slice);
        if (!attribute) {
            failure = attribute.failure();
        } else if (attribute->name == "versionCode") {
            info.build_number = std::move(attribute->text);
        } else if (attribute->name == "versionName") {
            info.version_name = std::move(attribute->text);
        } else if (attribute->name == "package") {
            info.app_id = std::move(attribute->text);
        }
    }));
    if (failure) return *failure;
    return info;
}

}  // namespace talvoy::build_files
