#include "apple_ads/keywords.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <charconv>

#include "apple_ads/validation.h"
#include "base/utf8.h"

namespace talvoy::apple_ads {
namespace {

using json::Json;

KeywordKind kind_of(bool negative) { return negative ? KeywordKind::negative : KeywordKind::targeting; }

std::optional<std::int64_t> parse_i64(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

Json change_row(const AppleAdsKeywordRemote& remote, const AppleAdsKeywordInput& wanted, std::string_view currency,
                bool send_bid) {
    Json row = Json::object();
    row["id"] = parse_i64(remote.id).value_or(0);
    row["status"] = wanted.status;
    if (send_bid) row["bidAmount"] = money(*wanted.bid_amount, currency);
    return row;
}

Result<std::vector<AppleAdsKeywordRemote>> read_keywords(AppleAdsAuth& auth, const AdGroupRef& group, bool negative) {
    TALVOY_TRY(const auto rows, list_keywords(auth, group.org_id, group.campaign_id, group.ad_group_id, kind_of(negative)));
    std::vector<AppleAdsKeywordRemote> out;
    out.reserve(rows.size());
    for (const auto& row : rows) out.push_back(parse_keyword(row));
    return out;
}

}  // namespace

std::string keyword_key(std::string_view text, std::string_view match_type) {
    const std::string_view trimmed = base::trim_white_space(text);
    std::string lowered;
    icu::UnicodeString::fromUTF8(icu::StringPiece(trimmed.data(), static_cast<int32_t>(trimmed.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lowered);
    lowered += '\x1f';
    lowered += match_type;
    return lowered;
}

Json keyword_create_row(const AppleAdsKeywordInput& keyword, std::string_view currency, bool negative) {
    Json row = Json::object();
    row["text"] = std::string(base::trim_white_space(keyword.text));
    row["matchType"] = keyword.match_type;
    row["status"] = keyword.status;
    if (!negative && keyword.bid_amount) row["bidAmount"] = money(*keyword.bid_amount, currency);
    return row;
}

KeywordDifference keyword_difference(const std::vector<AppleAdsKeywordRemote>& existing,
                                     const std::vector<AppleAdsKeywordInput>& wanted, std::string_view currency,
                                     bool negative) {
    std::vector<std::string> keys;
    keys.reserve(existing.size());
    for (const auto& remote : existing) keys.push_back(remote.deleted ? std::string() : keyword_key(remote.text, remote.match_type));

    KeywordDifference out;
    for (const auto& keyword : wanted) {
        const std::string key = keyword_key(keyword.text, keyword.match_type);
        const AppleAdsKeywordRemote* match = nullptr;
        for (std::size_t i = 0; i < existing.size() && !match; ++i)
            if (!existing[i].deleted && keys[i] == key) match = &existing[i];
        if (!match) {
            out.creates.push_back(keyword_create_row(keyword, currency, negative));
            continue;
        }
        const bool bid_differs = !negative && match->bid_amount != keyword.bid_amount;
        if (match->status != keyword.status || bid_differs)
            out.changes.push_back(change_row(*match, keyword, currency, bid_differs && keyword.bid_amount));
    }
    return out;
}

Result<std::vector<AppleAdsKeywordRemote>> sync_keyword_kind(AppleAdsAuth& auth, const AdGroupRef& group,
                                                             std::string_view currency,
                                                             const std::vector<AppleAdsKeywordInput>& wanted,
                                                             bool negative) {
    TALVOY_TRY(const auto existing, read_keywords(auth, group, negative));
    const KeywordDifference difference = keyword_difference(existing, wanted, currency, negative);
    if (!difference.creates.empty()) {
        TALVOY_CHECK(bulk_create_keywords(auth, group.org_id, group.campaign_id, group.ad_group_id, kind_of(negative),
                                          difference.creates));
    }
    if (!difference.changes.empty()) {
        TALVOY_CHECK(bulk_update_keywords(auth, group.org_id, group.campaign_id, group.ad_group_id, kind_of(negative),
                                          difference.changes));
    }
    return read_keywords(auth, group, negative);
}

Result<Json> sync_keywords(const Environment& env, const AppleAdsKeywordSyncInput& input) {
    TALVOY_CHECK(validate_keywords(input.keywords, input.negative_keywords));
    TALVOY_TRY(auto auth, AppleAdsAuth::load(env, input.credential_id));
    const AdGroupRef group{input.org_id, input.campaign_id, input.ad_group_id};
    TALVOY_TRY(const auto keywords, sync_keyword_kind(auth, group, input.currency, input.keywords, false));
    TALVOY_TRY(const auto negative, sync_keyword_kind(auth, group, input.currency, input.negative_keywords, true));
    Json out = Json::object();
    out["keywords"] = to_json(keywords);
    out["negativeKeywords"] = to_json(negative);
    return out;
}

Result<Json> set_keyword_status(const Environment& env, const AppleAdsKeywordStatusInput& input) {
    if (input.status != "ACTIVE" && input.status != "PAUSED") return fail("Invalid keyword status");
    const auto id = parse_i64(input.keyword_id);
    if (!id) return fail("The Apple Ads keyword ID must be numeric");
    TALVOY_TRY(auto auth, AppleAdsAuth::load(env, input.credential_id));
    Json row = Json::object();
    row["id"] = *id;
    row["status"] = input.status;
    TALVOY_CHECK(bulk_update_keywords(auth, input.org_id, input.campaign_id, input.ad_group_id, KeywordKind::targeting,
                                      Json::array({row})));
    return Json(nullptr);
}

}  // namespace talvoy::apple_ads
