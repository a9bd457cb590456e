/*
 * Turns the body of a refused call into a short list of issues by searching the errors for known
 * words. The body is parsed, each error is followed down to its innermost associated errors, and
 * the text around each of those is lower-cased and matched against a table of keywords. Issues of
 * the same kind are then merged, in the order in which the kinds first appear. The collected
 * errors are pointers into the parsed document, so that document has to outlive them.
 */
#include "asc_release/issues.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <initializer_list>

#include "base/utf8.h"

namespace talvoy::asc_release {
namespace {

using json::Json;

// Keywords are matched as substrings of lower-cased text, so they have to be written in lower case
// themselves.
struct Row {
    std::initializer_list<std::string_view> keywords;
    std::string_view kind;
};

// The first matching row wins, so the order of rows is part of the behavior. An error that
// mentions both encryption and a build becomes export_compliance, because the build row stands
// further down. Shortened words such as territor cover both territory and territories.
const std::array<Row, 10> kRows = {{
    {{"appdatausage", "privacy"}, "app_privacy"},
    {{"ageratingdeclaration", "age rating"}, "age_rating"},
    {{"contentrightsdeclaration", "content rights"}, "content_rights"},
    {{"usesnonexemptencryption", "export compliance", "encryption"}, "export_compliance"},
    {{"pricepoint", "pricing", "appprice", "availability", "territor"}, "pricing"},
    {{"primarycategory", "category"}, "category"},
    {{"screenshot", "appscreenshotset", "apppreview"}, "screenshots"},
    {{"appstorereviewdetail", "contact", "demo account", "review information"}, "review_contact"},
    {{"build"}, "build_invalid"},
    {{"appstoreversionlocalization", "appinfolocalization", "description", "keywords", "whatsnew", "supporturl",
      "copyright"},
     "listing_text"},
}};

// A body that is not JSON, such as an HTML page, becomes a null value, which the callers treat
// like a body without errors.
Json parse_lenient(std::string_view body) {
    auto parsed = json::parse(body);
    return parsed ? *parsed : Json();
}

// The member's value when it is a non-empty string, else "".
std::string text(const Json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

// An empty detail counts as missing, so the title is used for it too.
std::string detail_of(const Json& error) {
    std::string detail = text(error, "detail");
    return detail.empty() ? text(error, "title") : detail;
}

std::string lower(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(base::utf8_lossy(text)).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

// The returned view points into the table's literals, so it stays valid after the searched text is
// gone.
std::string_view kind_of(const std::string& haystack) {
    for (const auto& row : kRows)
        for (const auto keyword : row.keywords)
            if (haystack.find(keyword) != std::string::npos) return row.kind;
    return "other";
}

void merge(std::vector<ReleaseIssue>& issues, std::string_view kind, const std::string& detail) {
    for (auto& existing : issues) {
        if (existing.kind != kind) continue;
        // This is a substring test, so a detail that is contained in a longer one already noted is
        // dropped as well.
        if (!detail.empty() && existing.detail.find(detail) == std::string::npos)
            existing.detail = std::string(base::trim_white_space(existing.detail + "\n" + detail));
        return;
    }
    issues.push_back(issue(std::string(kind), detail));
}

}  // namespace

void collect_errors(const Json& error, const std::string& key, std::vector<ErrorPair>& out) {
    const Json* associated = nullptr;
    // Each level is checked before it is indexed, because reading a missing key of a const object
    // is undefined in this JSON library.
    if (error.is_object() && error.contains("meta") && error["meta"].is_object() &&
        error["meta"].contains("associatedErrors"))
        associated = &error["meta"]["associatedErrors"];
    std::vector<std::pair<std::string, const Json*>> leaves;
    if (associated && associated->is_object())
        for (const auto& [name, value] : associated->items())
            if (value.is_array())
                for (const auto& element : value) leaves.emplace_back(name, &element);
    // With nothing nested, the error stands for itself under the key where it was found, so each
    // call adds at least one pair.
    if (leaves.empty()) {
        out.emplace_back(key, &error);
        return;
    }
    // The nested name replaces the outer key, and an error that has associated errors is not
    // listed itself.
    for (const auto& [name, element] : leaves) collect_errors(*element, name, out);
}

std::string detail_text(std::string_view body) {
    const Json parsed = parse_lenient(body);
    if (!parsed.is_object() || !parsed.contains("errors") || !parsed["errors"].is_array() || parsed["errors"].empty())
        return {};
    return detail_of(parsed["errors"][0]);
}

ReleaseIssue issue(std::string kind, std::string detail) { return ReleaseIssue{std::move(kind), std::move(detail)}; }

std::vector<ReleaseIssue> classify_apple_issues(std::uint16_t status, std::string_view body) {
    // The status alone decides here; a 403 that mentions pricing is still a permission issue.
    if (status == 403) return {issue("permission", detail_text(body))};
    const Json parsed = parse_lenient(body);
    std::vector<ErrorPair> pairs;
    if (parsed.is_object() && parsed.contains("errors") && parsed["errors"].is_array())
        for (const auto& error : parsed["errors"]) collect_errors(error, "", pairs);

    std::vector<ReleaseIssue> issues;
    for (const auto& [key, error] : pairs) {
        const std::string detail = detail_of(*error);
        std::string pointer;
        if (error->is_object() && error->contains("source")) pointer = text((*error)["source"], "pointer");
        // The key is searched too, so an error under /v1/appScreenshotSets/1 is a screenshots
        // issue even if its own text names no subject.
        const std::string haystack = lower(key + " " + text(*error, "code") + " " + pointer + " " + detail);
        merge(issues, kind_of(haystack), detail);
    }
    // An issue without kind or detail tells nothing beside others. Merging leaves at most one of
    // kind other, so the list cannot become empty here.
    if (issues.size() > 1)
        std::erase_if(issues, [](const ReleaseIssue& i) { return i.kind == "other" && i.detail.empty(); });
    // Reached only when the body held no errors at all.
    if (issues.empty()) return {issue("other", detail_text(body))};
    return issues;
}

}  // namespace talvoy::asc_release
