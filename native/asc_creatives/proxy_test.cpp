/*
 * Tests the creatives proxy on two levels. ProxyTargetTest calls request_target alone and compares
 * the method and path, or the error text, with a table, so it needs neither credential nor server.
 * ProxyTest runs send against the fake App Store Connect: a test scripts answers, get stores a key
 * and sends the request, and the gathered document and the fake's request log are compared.
 */
#include <gmock/gmock.h>

#include "asc/test_support.h"
#include "asc_creatives/proxy.h"

namespace talvoy::asc_creatives {
namespace {

using json::Json;

// The credential is a filler that request_target does not read; ProxyTest::get puts a stored key
// in its place. Body and query stay empty, and a test that needs a query sets it afterwards.
Request request(const char* resource, std::optional<std::string> id = std::nullopt,
                std::optional<std::string> relationship = std::nullopt, std::optional<std::string> method = std::nullopt) {
    return Request{"asc:key", resource, std::move(id), std::move(relationship), std::move(method), std::nullopt, std::nullopt};
}

TEST(ProxyTargetTest, BuildsOnlyPermittedPaths) {
    auto placements = request("appStoreVersionLocalizations", "L", "placements");
    // Written with sort first, yet expected with include first, as the map orders its keys.
    placements.query = std::map<std::string, std::string>{{"sort", "placementGroupPosition"}, {"include", "image,video"}};
    auto filtered = request("appAssetLibraryImages");
    // Covers the form encoding: the space becomes '+', the slash %2F, and the two UTF-8 bytes of
    // the last letter %C3%BC.
    filtered.query = std::map<std::string, std::string>{{"filter[state]", "a b/ü"}};
    auto empty_query = request("apps");
    empty_query.query = std::map<std::string, std::string>{};
    struct Case {
        Request request;
        std::string expected;  // "METHOD path" or the failure
    };
    // request_target checks resource, method, write permission, identifier and relationship in
    // that order, and the first broken rule gives the text. "PUT" is therefore tried on a writable
    // resource and "POST" on read-only ones. "Apps" and "get" show that names and methods are
    // case-sensitive.
    const std::vector<Case> cases = {
        {request("apps", "A", "assetLibrary"), "GET /v1/apps/A/assetLibrary"},
        {placements, "GET /v1/appStoreVersionLocalizations/L/placements?include=image%2Cvideo&sort=placementGroupPosition"},
        {request("appStoreVersionExperiments", "E", "appStoreVersionExperimentTreatments"),
         "GET /v2/appStoreVersionExperiments/E/appStoreVersionExperimentTreatments"},
        {request("appStoreVersionExperiments", "E", std::nullopt, "PATCH"), "PATCH /v2/appStoreVersionExperiments/E"},
        {request("appCustomProductPageLocalizations", "L", "relationships/searchKeywords", "DELETE"),
         "DELETE /v1/appCustomProductPageLocalizations/L/relationships/searchKeywords"},
        {request("appAssetLibraryRefData"), "GET /v1/appAssetLibraryRefData"},
        {request("appAssetLibraryPlacements", "p_1", std::nullopt, "DELETE"), "DELETE /v1/appAssetLibraryPlacements/p_1"},
        {filtered, "GET /v1/appAssetLibraryImages?filter%5Bstate%5D=a+b%2F%C3%BC"},
        {empty_query, "GET /v1/apps?"},
        {request("builds"), "Unsupported Apple creative resource"},
        {request("Apps"), "Unsupported Apple creative resource"},
        {request("apps", std::nullopt, std::nullopt, "get"), "Unsupported method"},
        {request("appAssetLibraryImages", std::nullopt, std::nullopt, "PUT"), "Unsupported method"},
        {request("apps", std::nullopt, std::nullopt, "POST"), "This resource is read only in Creatives"},
        {request("appAssetLibraryRefData", std::nullopt, std::nullopt, "POST"), "This resource is read only in Creatives"},
        {request("apps", ""), "Invalid Apple resource identifier"},
        {request("apps", "a/b"), "Invalid Apple resource identifier"},
        {request("apps", "a?b"), "Invalid Apple resource identifier"},
        {request("apps", "a b"), "Invalid Apple resource identifier"},
        {request("apps", std::nullopt, "assetLibrary"), "A relationship needs a parent"},
        {request("apps", "A", "builds"), "Unsupported Apple relationship"},
        {request("appCustomProductPageLocalizations", "L", "searchKeywords", "POST"), "Relationship is read only"},
        {request("appCustomProductPageLocalizations", "L", "relationships/searchKeywords", "POST"),
         "POST /v1/appCustomProductPageLocalizations/L/relationships/searchKeywords"},
    };
    for (const auto& c : cases) {
        const auto target = request_target(c.request);
        // Success and failure are brought to one string, so that a single column of the table
        // covers both; the resource name helps to find the failing row.
        EXPECT_EQ(target ? target->first + " " + target->second : target.error(), c.expected) << c.request.resource;
    }
}

class ProxyTest : public asc::test::AscTest {
protected:
    // Queues `pages` pages of one collection: each with one element, one included resource and a
    // link to the next, the last without one.
    void collection(int pages) {
        // collection(3) queues i0 with a link to cursor=1, i1 with a link to cursor=2, and i2
        // without a link.
        for (int i = 0; i < pages; ++i) {
            Json page = {{"data", Json::array({{{"type", "appAssetLibraryImages"}, {"id", "i" + std::to_string(i)}}})},
                         {"included", Json::array({{{"id", "x" + std::to_string(i)}}})},
                         {"links", Json::object()}};
            if (i + 1 < pages)
                page["links"]["next"] = "https://api.appstoreconnect.apple.com/v1/appAssetLibraryImages?cursor=" + std::to_string(i + 1);
            // All pages share one path, because the cursor is in the query; the fake hands them
            // out in the order they were queued.
            fake_.server().script("GET", "/v1/appAssetLibraryImages", fakes::Answer::json(200, page));
        }
    }
    // Stores a fresh team key on each call, since send loads its client from the store by
    // reference.
    Result<Json> get(Request r) {
        r.credential_id = store_team_key();
        return send(env(), r);
    }
};

TEST_F(ProxyTest, GathersTheFirstPageAndAHundredMore) {
    // 101 pages are the most that pass: the first one and kMaxFollowingPages after it.
    collection(101);
    const auto gathered = get(request("appAssetLibraryImages"));
    ASSERT_TRUE(gathered) << gathered.error();
    EXPECT_EQ((*gathered)["data"].size(), 101u);
    EXPECT_EQ((*gathered)["data"][100]["id"], "i100");
    EXPECT_EQ((*gathered)["included"].size(), 101u);
    // The links are those of the last page, so no next link is left for a caller to follow.
    EXPECT_EQ((*gathered)["links"], Json::object());
    // Entry 0 is the request for the first page; entry 1 is the first followed link, and its
    // cursor shows that the link was used as given.
    EXPECT_EQ(fake_.server().requests()[1].query, "cursor=1");

    // Empties the log, so that the count below covers the second collection alone.
    fake_.server().clear_log();
    collection(102);
    EXPECT_EQ(get(request("appAssetLibraryImages")).error(), "Too many Apple results. Narrow the filters.");
    // The page after the limit is not asked for: its link is refused after 101 requests, and the
    // elements gathered so far are not answered.
    EXPECT_EQ(fake_.server().request_count(), 101u);
}

TEST_F(ProxyTest, SingleResourcesAndOddPagesAreAnsweredAsTheyCome) {
    // data is an object here, so the next link must be left alone and stay in the answer.
    const Json single = {{"data", {{"type", "apps"}, {"id", "A"}}}, {"links", {{"next", "https://api.appstoreconnect.apple.com/v1/x"}}}};
    fake_.server().script("GET", "/v1/apps/A", fakes::Answer::json(200, single));
    EXPECT_EQ(*get(request("apps", "A")), single);

    fake_.server().script("GET", "/v1/appAssetLibraryImages",
                          fakes::Answer::json(200, {{"data", Json::array({1})},
                                                    {"links", {{"next", "https://api.appstoreconnect.apple.com/v1/appAssetLibraryImages?c=2"}}}}));
    // The second page has a string in data. It adds no element, but its links still replace those
    // of the first page, and no "included" appears because neither page has one.
    fake_.server().script("GET", "/v1/appAssetLibraryImages", fakes::Answer::json(200, {{"data", "odd"}, {"links", {{"self", "s"}}}}));
    EXPECT_EQ(get(request("appAssetLibraryImages"))->dump(), R"({"data":[1],"links":{"self":"s"}})");

    fake_.server().script("DELETE", "/v1/appAssetLibraryPlacements/p", fakes::Answer::empty(204));
    // An answer without a body comes back as JSON null, not as an error.
    EXPECT_EQ(*get(request("appAssetLibraryPlacements", "p", std::nullopt, "DELETE")), Json());

    fake_.server().clear_log();
    // The slash in the identifier is refused while the path is built, so the log stays empty.
    EXPECT_EQ(get(request("apps", "a/b")).error(), "Invalid Apple resource identifier");
    EXPECT_EQ(fake_.server().request_count(), 0u);
}

}  // namespace
}  // namespace talvoy::asc_creatives
