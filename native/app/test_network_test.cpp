/*
 * Checks the three outcomes of test_network_setting: an empty function, a working one, and a
 * failure. Each case writes the real environment variables of the process through the fixture,
 * calls the function under test and looks at the result; TearDown then unsets the variables so
 * that nothing leaks into a later case.
 */
#include "app/test_network.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "base/encoding.h"

namespace talvoy::app {
namespace {

// Sets the three variables for one case (null: unset) and restores a clean environment after.
class TestNetworkSetting : public ::testing::Test {
protected:
    void TearDown() override {
        for (const char* name : {"TALVOY_AUTOMATION", "TALVOY_TEST_CONNECT_TO", "TALVOY_TEST_CA_FILE"})
            ::unsetenv(name);
        // Most cases never create the file; remove then just returns false.
        std::filesystem::remove(ca_file_);
    }
    static void set(const char* name, const char* value) {
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    void environment(const char* automation, const char* connect_to, const char* ca_file) {
        set("TALVOY_AUTOMATION", automation);
        set("TALVOY_TEST_CONNECT_TO", connect_to);
        set("TALVOY_TEST_CA_FILE", ca_file);
    }
    // A file of its own: the cases run side by side, and each removes its file when it ends.
    std::string ca_file_ =
        (std::filesystem::temp_directory_path() / ("talvoy-test-network-ca-" + base::uuid_v4() + ".pem")).string();
};

TEST_F(TestNetworkSetting, WithoutAutomationEvenBrokenSettingsAreIgnored) {
    // Only the exact text "1" switches automation on, so near misses such as "true" count as off.
    for (const char* automation : {static_cast<const char*>(nullptr), "0", "true", ""}) {
        // Both settings are broken on purpose: a success shows that they were not even parsed.
        environment(automation, "not a mapping", "/nonexistent/ca.pem");
        auto setting = test_network_setting([] { return true; });
        ASSERT_TRUE(setting.ok()) << (automation ? automation : "<unset>");
        EXPECT_FALSE(*setting) << (automation ? automation : "<unset>");
    }
}

TEST_F(TestNetworkSetting, UnderAutomationTheMappingHoldsOnlyWhileWebDriverDrivesTheWindow) {
    std::ofstream(ca_file_) << "pem";
    environment("1", "api.appstoreconnect.apple.com:443:127.0.0.1:4001,play.googleapis.com:443:127.0.0.1:4002",
                ca_file_.c_str());
    bool driven = false;
    auto setting = test_network_setting([&driven] { return driven; });
    ASSERT_TRUE(setting.ok()) << setting.error();
    ASSERT_TRUE(*setting);

    // The function exists but WebDriver is not driving yet, so it hands out a default network.
    EXPECT_TRUE((*setting)().connect_to.empty());
    EXPECT_EQ((*setting)().extra_ca_file, "");
    // The lambda holds a reference to this flag, so the setting obtained earlier changes its
    // answer without being built again.
    driven = true;
    const http::Network network = (*setting)();
    ASSERT_EQ(network.connect_to.size(), 2u);
    // Looking at the second mapping proves that reading went on past the comma.
    EXPECT_EQ(network.connect_to[1].host, "play.googleapis.com");
    EXPECT_EQ(network.connect_to[1].to_port, 4002);
    EXPECT_EQ(network.extra_ca_file, ca_file_);

    // Automation with nothing to map gives an empty function, not one that returns an empty
    // network.
    environment("1", nullptr, nullptr);
    auto none = test_network_setting([] { return true; });
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(*none);
}

TEST_F(TestNetworkSetting, UnderAutomationBrokenSettingsFailStartUp) {
    // The last of the four parts, the target port, is missing.
    environment("1", "api.appstoreconnect.apple.com:443:127.0.0.1", nullptr);
    auto broken = test_network_setting([] { return true; });
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error(),
              "invalid host mapping `api.appstoreconnect.apple.com:443:127.0.0.1`: expected HOST:PORT:ADDRESS:PORT");

    // The mapping is well formed here because mappings are parsed before the CA file is tried; a
    // bad one would hide the error expected below.
    environment("1", "a.example:443:127.0.0.1:1", "/nonexistent/ca.pem");
    auto missing = test_network_setting([] { return true; });
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "TALVOY_TEST_CA_FILE /nonexistent/ca.pem cannot be read");
}

}  // namespace
}  // namespace talvoy::app
