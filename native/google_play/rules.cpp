/*
 * Checks package names and locales, encodes path segments, and turns refused Google Play calls
 * into sentences for the user. google_error reads the body through read_error, settles on a
 * message, then picks the sentence by status, asking permission_refused only about a 403.
 * final_step_error works on the finished sentence, so it depends on the prefix and the bracketed
 * detail that google_error writes.
 */
#include "google_play/rules.h"

#include <optional>
#include <regex>

#include "base/json.h"
#include "http/client.h"

namespace talvoy::google_play {
namespace {

// Fixed ASCII ranges keep the answer independent of the C locale, and bytes from 0x80 up never
// match.
bool ascii_alnum(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

std::string ascii_lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

struct ErrorParts {
    std::optional<std::string> reason;
    std::optional<std::string> message;
};

// Both fields stay empty unless the body parses to an object that holds an "error" object. The
// reason of the first "errors" entry wins; "status" is read only when that entry gives no string
// reason.
ErrorParts read_error(std::string_view body) {
    ErrorParts parts;
    auto parsed = json::parse(body);
    if (!parsed || !parsed->is_object()) return parts;
    const auto error = parsed->find("error");
    if (error == parsed->end() || !error->is_object()) return parts;
    const auto errors = error->find("errors");
    // The order of these tests matters: the array must be known to be non-empty before element 0
    // is touched.
    if (errors != error->end() && errors->is_array() && !errors->empty() && (*errors)[0].is_object() &&
        (*errors)[0].contains("reason") && (*errors)[0]["reason"].is_string()) {
        parts.reason = (*errors)[0]["reason"].get<std::string>();
    } else if (error->contains("status") && (*error)["status"].is_string()) {
        parts.reason = (*error)["status"].get<std::string>();
    }
    // permission_refused compares with lower-case words, so "PERMISSION_DENIED" has to become
    // "permission_denied" first.
    if (parts.reason) parts.reason = ascii_lower(*parts.reason);
    if (error->contains("message") && (*error)["message"].is_string())
        parts.message = (*error)["message"].get<std::string>();
    return parts;
}

bool permission_refused(const ErrorParts& parts, const std::string& message) {
    // A reason decides alone; the message is consulted only when there is none.
    if (parts.reason) {
        const std::string& r = *parts.reason;
        return contains(r, "permission") || r == "forbidden" || contains(r, "denied");
    }
    const std::string lower = ascii_lower(message);
    return contains(lower, "permission") || lower == "forbidden";
}

}  // namespace

Result<void> require_package_name(std::string_view name) {
    // The size counts bytes. The dot may stand anywhere, so "." alone passes.
    const bool valid = !name.empty() && name.size() <= 255 && contains(name, ".") &&
                       std::all_of(name.begin(), name.end(), [](unsigned char c) {
                           return ascii_alnum(c) || c == '_' || c == '.';
                       });
    if (!valid) return fail("Enter a valid package name such as com.example.app");
    return {};
}

Result<void> require_language_code(std::string_view locale) {
    // Compiled on the first call and then reused. regex_match must cover the whole text, so
    // trailing characters refuse it.
    static const std::regex pattern("[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*");
    if (!std::regex_match(locale.begin(), locale.end(), pattern))
        return fail(std::string(locale) + ": Use a Google Play language code such as en-US");
    return {};
}

std::string path_segment(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (ascii_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            // High half first: '/' is 0x2F, giving digits 2 and 15, so "%2F". The unsigned loop
            // variable keeps both indexes within 0 to 15.
            out += {'%', kHex[c >> 4], kHex[c & 15]};
        }
    }
    return out;
}

std::string google_error(std::uint16_t status, std::string_view body) {
    const ErrorParts parts = read_error(body);
    std::string message;
    if (parts.message) {
        // An empty message from Google is kept as it is; the reason phrase stands in only when
        // there is no string message.
        message = *parts.message;
    } else {
        const std::string_view phrase = http::reason_phrase(status);
        message = phrase.empty() ? "Request failed" : std::string(phrase);
    }
    if (status == 404)
        return "Google Play 404: app not found. If you just granted this service account access, Play can take a "
               "few minutes to apply it. Wait and try again. Otherwise check the package name and that the service "
               "account was invited to this developer account (" + message + ")";
    // A 403 for another reason, such as "quotaexceeded", falls through to the plain sentence at
    // the end.
    if (status == 403 && permission_refused(parts, message))
        return "Google Play 403: grant this service account access in Play Console \u2192 Users and permissions (" +
               message + ")";
    if (status == 401)
        return "Google Play 401: the service account key was rejected; verify the key is active (" + message + ")";
    return "Google Play " + std::to_string(status) + ": " + message;
}

std::string final_step_error(std::string_view message) {
    // The fixed text of the permission sentence has no bracket before its detail, so the first "("
    // opens the detail, and brackets inside the detail survive.
    const auto open = message.find('(');
    if (!message.starts_with("Google Play 403") || open == std::string_view::npos) return std::string(message);
    return "Google Play 403 at commit: the service account can edit but not publish this app " +
           std::string(message.substr(open));
}

}  // namespace talvoy::google_play
