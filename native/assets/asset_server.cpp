/*
 * Answers a request path from the embedded table without keeping any state of its own. serve
 * decodes the path, turns it into a list of table keys and takes the first one that yields bytes.
 * An HTML file then gets its security policy, and the content type is chosen last, by the leading
 * bytes and otherwise by the extension of the key that answered.
 */
#include "assets/asset_server.h"

#include <algorithm>
#include <array>

#include "assets/content_security_policy.h"
#include "base/encoding.h"
#include "base/utf8.h"

namespace talvoy::assets {
namespace {

std::string key_of(std::string_view path) {
    std::string key = "/" + std::string(path);
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

bool starts_with_bytes(std::string_view bytes, std::string_view signature, std::size_t at = 0) {
    return bytes.size() >= at + signature.size() && bytes.substr(at, signature.size()) == signature;
}

std::string_view type_by_signature(std::string_view bytes) {
    using namespace std::string_view_literals;
    if (starts_with_bytes(bytes, "wOFF"sv) || starts_with_bytes(bytes, "wOF2"sv)) return "application/font-woff";
    // The sv suffix keeps the length of the literal. Without it this signature would end at its
    // first zero byte, become empty and match every file.
    if (starts_with_bytes(bytes, "\x00\x01\x00\x00\x00"sv) || starts_with_bytes(bytes, "OTTO"sv))
        return "application/font-sfnt";
    if (starts_with_bytes(bytes, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
    if (starts_with_bytes(bytes, "RIFF"sv) && starts_with_bytes(bytes, "WEBP"sv, 8)) return "image/webp";
    if (starts_with_bytes(bytes, "\xFF\xD8\xFF"sv)) return "image/jpeg";
    if (starts_with_bytes(bytes, "GIF87a"sv) || starts_with_bytes(bytes, "GIF89a"sv)) return "image/gif";
    return {};
}

// Only a page served with its policy is HTML: a file of another or no extension is bytes.
std::string_view type_by_extension(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    const std::string_view extension = path.substr(dot + 1);
    if (extension == "js") return "text/javascript";
    if (extension == "css") return "text/css";
    if (extension == "html") return "text/html";
    if (extension == "json") return "application/json";
    return "application/octet-stream";
}

bool is_html(std::string_view key) { return key.ends_with(".html"); }

}  // namespace

// Escapes are joined as bytes before UTF-8 is checked, because one character can span several of
// them: %C3%A9 is a single letter.
std::string percent_decode(std::string_view text) { return base::utf8_lossy(base::percent_decode_bytes(text)); }

std::string content_type_for(std::string_view path, std::string_view bytes) {
    const std::string_view by_signature = type_by_signature(bytes);
    return std::string(by_signature.empty() ? type_by_extension(path) : by_signature);
}

Result<AssetResponse> serve(const AssetTable& table, std::string_view raw_path) {
    if (raw_path.ends_with('/')) raw_path.remove_suffix(1);
    std::string path = percent_decode(raw_path);
    // The first character is dropped unchecked, so a non-empty path has to begin with "/", which
    // key_of puts back.
    if (path.empty()) path = "index.html";
    else path.erase(0, 1);

    const std::array<std::string, 4> candidates = {key_of(path), key_of(path + ".html"),
                                                   key_of(path + "/index.html"), "/index.html"};
    for (const auto& key : candidates) {
        // get gives nothing for a missing key and for a stream that does not decode, so both move
        // on to the next candidate.
        auto bytes = table.get(key);
        if (!bytes) continue;
        AssetResponse response;
        response.key = key;
        if (is_html(key)) {
            std::string html = base::utf8_lossy(*bytes);
            // policy_for_page writes the nonces into html and names them in the header, so the
            // body may be moved out only after this call.
            response.content_security_policy = policy_for_page(base_policy(), table.script_hashes(key), html);
            response.bytes = std::move(html);
        } else {
            response.bytes = std::move(*bytes);
        }
        // The type follows the file that answered, so a fallback page is never labelled
        // as the script or stylesheet that was asked for.
        response.content_type = content_type_for(key, response.bytes);
        return response;
    }
    return fail("The page " + path + " is not part of the application.");
}

}  // namespace talvoy::assets
