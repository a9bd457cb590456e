/*
 * Runs apply_library_group against a fake App Store Connect and checks both the exact requests
 * sent and the placements left behind. The fixture fills one localization with two groups, and a
 * LibraryGroup captured from that state plays the part of the journal entry. Tests then apply,
 * restore, disturb the remote state or script an odd answer, and compare the logged requests. The
 * last test covers the JSON helpers without a server.
 */
#include "asc_publish/library_group.h"

#include "asc_publish/test_support.h"
#include "asc_library/catalog.h"

namespace talvoy::asc {
namespace {

using json::Json;
using fakes::Answer;

// The listing that opens each apply call and, when the call gets as far as its final check, closes
// it too.
const std::string kList = "GET /v1/appStoreVersionLocalizations/vl-en/placements";

// Group G67 of localization vl-en: screenshots p0 (image a) and p1 (image b), and a preview video.
class ApplyGroup : public test::PublishTest {
protected:
    // The preview sits between the two screenshots, so matching and the order check must skip over
    // it. q0 belongs to another group and must survive untouched.
    ApplyGroup() {
        fake_.add_version_localization({"vl-en", "v1", test::version_attributes(test::english())});
        fake_.add_placement({"p0", "vl-en", {{"placementType", "APP_SCREENSHOT"}, {"placementGroup", "G67"}}, "a"});
        fake_.add_placement({"pv", "vl-en", {{"placementType", "APP_PREVIEW"}, {"placementGroup", "G67"}}, std::nullopt});
        fake_.add_placement({"p1", "vl-en", {{"placementType", "APP_SCREENSHOT"}, {"placementGroup", "G67"}}, "b"});
        fake_.add_placement({"q0", "vl-en", {{"placementType", "APP_SCREENSHOT"}, {"placementGroup", "G13"}}, "q"});
    }

    // Records the group as it is at the moment of the call, so a test that needs a foreign change
    // must make it afterwards. The log is cleared to keep this listing out of the expected
    // requests.
    LibraryGroup group(std::vector<std::string> images) {
        auto all = *asc_library::placements(client(), "vl-en");
        std::erase_if(all, [](const Json& p) { return p["attributes"]["placementGroup"] != "G67"; });
        fake_.server().clear_log();
        return {"vl-en", "G67", all, std::move(images), true};
    }

    // "METHOD path" with the ids of created placements' images and of ordered placements.
    std::vector<std::string> writes_log() {
        // Reads are logged as well, which lets the tests pin the listing before the first write
        // and the one after the last.
        std::vector<std::string> out;
        for (const auto& r : fake_.server().requests()) {
            std::string line = r.method + " " + r.path;
            const Json body = r.json();
            if (r.method == "POST" && r.path == "/v1/appAssetLibraryPlacements")
                line += " image " + body["data"]["relationships"]["image"]["data"]["id"].get<std::string>();
            if (r.path == "/v1/appAssetLibraryPlacementOrderingRequests")
                for (const Json& p : body["data"]["relationships"]["orderedPlacements"]["data"])
                    line += " " + p["id"].get<std::string>();
            out.push_back(line);
        }
        return out;
    }

    // The group as the fake holds it: "<id>:<image>" per placement.
    std::vector<std::string> shown(const std::string& g = "G67") {
        std::vector<std::string> out;
        for (const auto& p : fake_.placements())
            if (p.attributes["placementGroup"] == g) out.push_back(p.id + ":" + p.image_id.value_or("-"));
        return out;
    }

};

// One apply call: the wanted images, the requests expected in order, and the group as the fake
// holds it afterwards, preview included.
struct SequenceCase {
    const char* what;
    std::vector<std::string> images;
    std::vector<std::string> log;
    std::vector<std::string> after;
};

// In the second case p1 already shows b and fills position 1, p0 matches nothing and is deleted,
// and n is created for position 0, which gives the order fake-placement-1, p1.
const SequenceCase kSequences[] = {
    {"already as wanted: ordered and read back only", {"a", "b"},
     {kList, "POST /v1/appAssetLibraryPlacementOrderingRequests p0 p1", kList}, {"p0:a", "pv:-", "p1:b"}},
    {"new image first, b kept, a dropped", {"n", "b"},
     {kList, "DELETE /v1/appAssetLibraryPlacements/p0", "POST /v1/appAssetLibraryPlacements image n",
      "POST /v1/appAssetLibraryPlacementOrderingRequests fake-placement-1 p1", kList},
     {"pv:-", "fake-placement-1:n", "p1:b"}},
    {"a wanted twice gets a second placement", {"a", "a"},
     {kList, "DELETE /v1/appAssetLibraryPlacements/p1", "POST /v1/appAssetLibraryPlacements image a",
      "POST /v1/appAssetLibraryPlacementOrderingRequests p0 fake-placement-1", kList},
     {"p0:a", "pv:-", "fake-placement-1:a"}},
};

class ApplySequence : public ApplyGroup, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(ApplySequence, SendsExactlyTheseRequests) {
    const SequenceCase& c = GetParam();
    const auto applied = apply_library_group(client(), group(c.images), false);
    EXPECT_TRUE(applied.ok()) << (applied.ok() ? "" : applied.error());
    EXPECT_EQ(writes_log(), c.log);
    EXPECT_EQ(shown(), c.after);
    // The neighbouring group shares the localization and its listing, so this shows that the group
    // filter holds.
    EXPECT_EQ(shown("G13"), std::vector<std::string>{"q0:q"});
}

// GoogleTest does not accept spaces or punctuation in parameter names, so only letters and digits
// of the description are kept; the results must stay unique. The cast is needed because
// std::isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Cases, ApplySequence, ::testing::ValuesIn(kSequences), [](const auto& info) {
    std::string name;
    for (const char c : std::string(info.param.what))
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
});

// The same entry serves both directions. On restore, n is accepted as one of the entry's images
// but is not wanted, so it goes; a and b were deleted by the first apply and come back under new
// ids.
TEST_F(ApplyGroup, RestorePutsTheOriginalScreenshotsBack) {
    const LibraryGroup before = group({"n"});
    ASSERT_TRUE(apply_library_group(client(), before, false).ok());
    EXPECT_EQ(shown(), (std::vector<std::string>{"pv:-", "fake-placement-1:n"}));
    fake_.server().clear_log();
    ASSERT_TRUE(apply_library_group(client(), before, true).ok());
    EXPECT_EQ(writes_log(),
              (std::vector<std::string>{kList, "DELETE /v1/appAssetLibraryPlacements/fake-placement-1",
                                        "POST /v1/appAssetLibraryPlacements image a",
                                        "POST /v1/appAssetLibraryPlacements image b",
                                        "POST /v1/appAssetLibraryPlacementOrderingRequests fake-placement-2 "
                                        "fake-placement-3",
                                        kList}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"pv:-", "fake-placement-2:a", "fake-placement-3:b"}));

    // A group that had no screenshots: every screenshot goes, nothing is ordered.
    LibraryGroup empty = before;
    // Leaves only the preview as original. The a and b now on the page are accepted through
    // `images`, and as nothing is wanted both are deleted and no order request is sent.
    std::erase_if(empty.original, [](const Json& p) { return p["attributes"]["placementType"] == "APP_SCREENSHOT"; });
    empty.images = {"a", "b"};
    fake_.server().clear_log();
    ASSERT_TRUE(apply_library_group(client(), empty, true).ok());
    EXPECT_EQ(writes_log(), (std::vector<std::string>{kList, "DELETE /v1/appAssetLibraryPlacements/fake-placement-2",
                                                      "DELETE /v1/appAssetLibraryPlacements/fake-placement-3", kList}));
    EXPECT_EQ(shown(), std::vector<std::string>{"pv:-"});
}

// The extra screenshot has neither an original id nor a wanted image. One listing in the log
// proves that the check comes before the deletes.
TEST_F(ApplyGroup, ForeignPlacementStopsBeforeAnyWrite) {
    const LibraryGroup wanted = group({"n"});
    fake_.add_placement({"x", "vl-en", {{"placementType", "APP_SCREENSHOT"}, {"placementGroup", "G67"}}, "foreign"});
    const auto applied = apply_library_group(client(), wanted, false);
    EXPECT_EQ(applied.error(),
              "REMOTE_CHANGED: A placement changed during publishing. Refresh App Store Connect before continuing.");
    EXPECT_EQ(writes_log(), std::vector<std::string>{kList});
}

TEST_F(ApplyGroup, ChangedVideoPlacementIsForeign) {
    LibraryGroup video = group({"a", "b"});
    // Index 1 is the preview, following the order in which the fixture added the placements.
    // Changing the record instead of the remote side gives the same mismatch, and a video can only
    // be accepted as an unchanged original.
    video.original[1]["relationships"]["video"] = {{"data", {{"type", "appAssetLibraryVideos"}, {"id", "v9"}}}};
    EXPECT_EQ(apply_library_group(client(), video, false).error(),
              "REMOTE_CHANGED: A placement changed during publishing. Refresh App Store Connect before continuing.");
}

TEST_F(ApplyGroup, RepeatAfterAFailedCreateMakesOnlyWhatIsMissing) {
    const LibraryGroup wanted = group({"n", "m", "b"});
    // A success status without an id makes the first create fail. By then p0 has been deleted,
    // while p1 already holds the position of b.
    fake_.server().script("POST", "/v1/appAssetLibraryPlacements", Answer::json(201, Json{{"data", Json::object()}}));
    auto first = apply_library_group(client(), wanted, false);
    EXPECT_EQ(first.error(), "Apple did not confirm the placement. Refresh before retrying.");
    // Plays the case where the unconfirmed create did take effect. The repeat matches it to n by
    // image, so m is the only one left to create.
    fake_.add_placement({"made", "vl-en", {{"placementType", "APP_SCREENSHOT"}, {"placementGroup", "G67"}}, "n"});
    fake_.server().clear_log();
    ASSERT_TRUE(apply_library_group(client(), wanted, false).ok());
    EXPECT_EQ(writes_log(), (std::vector<std::string>{kList, "POST /v1/appAssetLibraryPlacements image m",
                                                      "POST /v1/appAssetLibraryPlacementOrderingRequests made "
                                                      "fake-placement-1 p1",
                                                      kList}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"pv:-", "made:n", "fake-placement-1:m", "p1:b"}));
}

TEST_F(ApplyGroup, OrderThatDoesNotStickIsReported) {
    // The scripted answer reports success but leaves the fake's order alone: p1, p0 was asked for,
    // p0, p1 is read back.
    fake_.server().script("POST", "/v1/appAssetLibraryPlacementOrderingRequests", Answer::json(201, Json::object()));
    EXPECT_EQ(apply_library_group(client(), group({"b", "a"}), false).error(),
              "Apple placement order could not be verified. Retry to reconcile it.");
}

TEST(PlacementSnapshot, KeepsIdTypeImageAndVideo) {
    // No placements must give an empty array, not null.
    EXPECT_EQ(placement_snapshot({}), Json::array());
    const Json placement = {{"id", "p"}, {"attributes", {{"placementType", "APP_SCREENSHOT"}, {"x", 1}}},
                            {"relationships", {{"image", {{"data", {{"type", "appAssetLibraryImages"}, {"id", "i"}}}}}}},
                            {"links", {{"self", "u"}}}};
    // The attribute x and the links are dropped, and a placement with nothing but an id still gets
    // all four keys.
    EXPECT_EQ(json::compact(placement_snapshot({placement, {{"id", "q"}}})),
              R"([{"id":"p","type":"APP_SCREENSHOT","image":{"type":"appAssetLibraryImages","id":"i"},"video":null},)"
              R"({"id":"q","type":null,"image":null,"video":null}])");
    EXPECT_TRUE(same_json(Json::parse(R"({"a":1,"b":[{"c":2,"d":3}]})"), Json::parse(R"({"b":[{"d":3,"c":2}],"a":1})")));
    EXPECT_FALSE(same_json(Json::parse(R"([1,2])"), Json::parse(R"([2,1])")));
}

}  // namespace
}  // namespace talvoy::asc
