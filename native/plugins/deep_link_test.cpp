/*
 * Checks which arguments count as scheme addresses and that a later launch leaves the start's
 * addresses in place.
 */
#include "plugins/deep_link.h"

#include <gtest/gtest.h>

namespace talvoy::plugins {
namespace {

TEST(DeepLink, TakesTheSchemeAddressesAfterTheProgramName) {
    const std::vector<std::string> schemes = {"talvoy"};
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> urls;
    } cases[] = {
        {{"talvoy"}, {}},
        {{"talvoy://auth/callback"}, {}},  // the program name is never an address
        {{"/opt/talvoy/talvoy", "talvoy://auth/callback?code=1"}, {"talvoy://auth/callback?code=1"}},
        {{"talvoy", "TALVOY://auth/callback?code=x"}, {"TALVOY://auth/callback?code=x"}},
        {{"talvoy", "--verbose", "TALVOY://x", "https://talvoy.app", "talvoy:y", "talvoyx://z", "talvoy"},
         {"TALVOY://x", "talvoy:y"}},
        {{"talvoy", "talvoy:"}, {}},
    };
    // The last argument labels a failing case; every row has at least a program name, so back()
    // has something to return.
    for (const auto& c : cases) EXPECT_EQ(deep_link_urls(c.args, schemes), c.urls) << c.args.back();
    EXPECT_TRUE(deep_link_urls({"talvoy", "talvoy://x"}, {}).empty());
}

TEST(DeepLink, CurrentAddressesAreThoseOfTheStart) {
    DeepLinks links;
    EXPECT_TRUE(links.current().is_null());
    // A start without addresses reads back as null, just like no start at all.
    links.started_with({});
    EXPECT_TRUE(links.current().is_null());
    links.started_with({"talvoy://a"});
    EXPECT_EQ(links.current(), json::Json({"talvoy://a"}));

    EXPECT_TRUE(DeepLinks::arrived({}).is_null());  // a second launch without addresses emits nothing
    EXPECT_EQ(DeepLinks::arrived({"talvoy://b", "talvoy://c"}), json::Json({"talvoy://b", "talvoy://c"}));
    EXPECT_EQ(links.current(), json::Json({"talvoy://a"}));
}

}  // namespace
}  // namespace talvoy::plugins
