/*
 * Tests the compiled-in configuration: that it builds a context with the expected identity, window
 * and plug-in settings, that the updater key has the layout of a minisign public key file, and
 * that bad literals make the context fail. The failure cases each damage one field of a fresh,
 * valid record, so a failing case points to the check for that field.
 */
#include "config/app_config.h"

#include <gtest/gtest.h>

#include "base/encoding.h"

namespace talvoy::config {
namespace {

TEST(AppConfig, BuildsTheContextFromTheCompiledInRecord) {
    auto context = build_context();
    ASSERT_TRUE(context.ok()) << context.error();
    const auto& c = context->config;
    EXPECT_EQ(c.product_name, "Talvoy");
    EXPECT_EQ(c.identifier, "com.brenvaltiko.talvoy");
    EXPECT_EQ(context->package.version, (SemVer{0, 4, 0}));
    EXPECT_EQ(context->package.description, "Talvoy desktop application");
    ASSERT_EQ(c.windows.size(), 1u);
    const auto& w = c.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.title, "Talvoy");
    EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(1480.0, 960.0));
    EXPECT_EQ(std::make_pair(w.min_width, w.min_height), std::make_pair(1100.0, 720.0));
    // The channels are widened to int so that a mismatch prints numbers and not characters.
    EXPECT_EQ((std::vector<int>{w.background.red, w.background.green, w.background.blue}),
              (std::vector<int>{248, 250, 252}));
    EXPECT_FALSE(w.file_drop);
    EXPECT_EQ(deep_link_schemes(c), std::vector<std::string>{"talvoy"});

    // Plug-in settings: "deep-link" first, then "updater" with "endpoints" before "pubkey".
    EXPECT_EQ(json::compact(c.plugins).substr(0, 13), R"({"deep-link":)");
    const auto& updater = c.plugins["updater"];
    EXPECT_EQ(updater.begin().key(), "endpoints");
    const std::string endpoint = updater["endpoints"][0];
    EXPECT_EQ(endpoint.rfind("https://", 0), 0u);
    EXPECT_EQ(endpoint.substr(endpoint.size() - 12), "/latest.json");
}

TEST(AppConfig, UpdaterKeyIsAMinisignPublicKeyFile) {
    const std::string key = app_config().plugins["updater"]["pubkey"];
    // 114 bytes in base64 are 114 / 3 * 4 = 152 characters, with no padding.
    ASSERT_EQ(key.size(), 152u);
    auto file = base::base64_decode(key);
    ASSERT_TRUE(file.ok());
    const std::string text = *file;
    ASSERT_EQ(text.size(), 114u);
    EXPECT_EQ(text.substr(0, 19), "untrusted comment: ");
    // The comment line fills bytes 0 to 55 with its newline at 56; the key line takes 57 to 112,
    // and a last newline at 113 completes the 114 bytes.
    EXPECT_EQ(text[56], '\n');
    EXPECT_EQ(text.back(), '\n');
    auto raw = base::base64_decode(text.substr(57, 56));
    ASSERT_TRUE(raw.ok());
    // The 56 characters decode to 42 bytes: a 2-byte algorithm mark, an 8-byte key id and a
    // 32-byte Ed25519 key.
    ASSERT_EQ(raw->size(), 42u);
    EXPECT_EQ(raw->substr(0, 2), "Ed");
}

TEST(AppConfig, InvalidLiteralsFailTheContext) {
    // The two version cases fail for different reasons: "0.4" lacks a third part, and "0.04.0" has
    // a leading zero.
    const std::vector<std::pair<std::string, std::function<void(AppConfig&)>>> cases = {
        {"version", [](AppConfig& c) { c.version = "0.4"; }},
        {"version", [](AppConfig& c) { c.version = "0.04.0"; }},
        {"url", [](AppConfig& c) { c.dev_url = "localhost:1420"; }},
        {"label", [](AppConfig& c) { c.windows[0].label = "main window"; }},
    };
    for (const auto& [what, change] : cases) {
        AppConfig c = app_config();
        change(c);
        EXPECT_FALSE(build_context(c).ok()) << what;
    }
}

}  // namespace
}  // namespace talvoy::config
