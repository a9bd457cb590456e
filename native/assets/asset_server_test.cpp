/*
 * Tests path handling, table lookup and the security policy, mostly on a small table that Fixture
 * compresses and hashes at run time. fixture() builds that table once and the tests share it,
 * which works because they only read it; a test that needs other files makes its own Fixture. The
 * script hashes in it are made up, so only the last test, on the real embedded table, compares
 * listed hashes with the scripts. The policy tests call policy_for_page, parse_policy and
 * frame_source_allows directly.
 */
#include "assets/asset_server.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "assets/content_security_policy.h"
#include "assets/policy_hosts.h"
#include "assets/embedded_assets.h"

namespace talvoy::assets {
namespace {

std::string compress(std::string_view bytes) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
    // size goes in as the capacity of out and comes back as the length of the stream. Without the
    // resize the unused zero bytes would follow the stream, and brotli_decode refuses trailing
    // bytes.
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, bytes.size(),
                                      reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                                      reinterpret_cast<std::uint8_t*>(out.data())));
    out.resize(size);
    return out;
}

std::string sha256_source(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    // A SHA-256 digest has 32 bytes, which become 44 base64 characters. EVP_EncodeBlock also
    // writes a closing zero byte, so 45 bytes must fit in the 48, and the resize cuts the text
    // back to 44.
    std::string out(48, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest, static_cast<int>(length));
    out.resize(static_cast<std::size_t>(written));
    return "'sha256-" + out + "'";
}

// A small table assembled the way the build step assembles the real one.
class Fixture {
public:
    explicit Fixture(std::vector<std::pair<std::string, std::string>> files) {
        for (auto& [key, bytes] : files) {
            keys_.push_back(key);
            // This entry is stored as plain text in place of a stream, so its key is found but its
            // bytes fail to decode. The content passed for it is not used.
            stored_.push_back(key == "/broken.js" ? std::string("not brotli") : compress(bytes));
        }
        for (std::size_t i = 0; i < keys_.size(); ++i) assets_.push_back({keys_[i], stored_[i]});
        std::vector<std::string_view> keys(keys_.begin(), keys_.end());
        hash_ = build_perfect_hash(keys);
        hashes_ = {"'sha256-AAAA'", "'sha256-BBBB'"};
        table_.emplace(assets_, hash_.seed, hash_.slots, hashes_);
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;
    const AssetTable& table() const { return *table_; }

private:
    std::vector<std::string> keys_, stored_;
    std::vector<StoredAsset> assets_;
    PerfectHash hash_;
    std::vector<std::string_view> hashes_;
    // Declared last and so destroyed first, while the data it was built from still exists. It is
    // optional because the constructor can create it only after hashing the keys.
    std::optional<AssetTable> table_;
};

const std::string start_page = "<!doctype html><title>Talvoy</title><script type=module src=./assets/index.js></script>";

Fixture& fixture() {
    // Built on the first call, which comes from a test and so after start_page has been
    // initialised. The font and webp entries pass a length because their bytes contain zeros: cut
    // at the first one, the webp would lose the WEBP mark at offset 8.
    static Fixture f({{"/index.html", start_page},
                      {"/assets/index.js", "console.log(1)"},
                      {"/assets/index.css", "body{}"},
                      {"/assets/font.woff2", std::string("wOF2\0\1\0\0", 8)},
                      {"/assets/logo.png", "\x89PNG\r\n\x1a\nrest"},
                      {"/assets/mascot.webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)},
                      {"/assets/model.glb", "glTF\2\0\0\0"},
                      {"/assets/fonts/InterBold.typeface.json", "{\"glyphs\":{}}"},
                      {"/docs/index.html", "<p>docs</p>"},
                      {"/about.html", "<p>about</p>"},
                      {"/assets/caf\xC3\xA9.js", "1"},
                      {"/broken.js", "x"}});
    return f;
}

TEST(AssetServer, StartPageForEmptyPathsCarriesThePolicyWithScriptHashes) {
    for (const std::string path : {"/", ""}) {
        SCOPED_TRACE(path);
        auto response = serve(fixture().table(), path);
        ASSERT_TRUE(response.ok());
        EXPECT_EQ(response->key, "/index.html");
        EXPECT_EQ(response->bytes, start_page);
        EXPECT_EQ(response->content_type, "text/html");
        ASSERT_TRUE(response->content_security_policy.has_value());
        EXPECT_NE(response->content_security_policy->find("script-src 'self' 'sha256-AAAA' 'sha256-BBBB'"),
                  std::string::npos);
        EXPECT_NE(response->content_security_policy->find("default-src 'self'"), std::string::npos);
    }
}

TEST(AssetServer, PathRulesAndFallbacks) {
    struct Case {
        std::string path, key;
    };
    // "/docs" shows the order of the candidates: "/docs" and "/docs.html" are not in the table, so
    // "/docs/index.html" answers before the start page is tried.
    for (const auto& [path, key] : std::vector<Case>{
             {"/assets/index.js", "/assets/index.js"},
             {"/assets/index.js/", "/assets/index.js"},    // one trailing "/" is dropped
             {"/about", "/about.html"},                     // + ".html"
             {"/docs", "/docs/index.html"},                 // + "/index.html"
             {"/docs/", "/docs/index.html"},
             {"/settings/account", "/index.html"},          // unknown, no extension
             {"/assets/missing-1234abcd.js", "/index.html"},  // unknown, with extension
             {"/assets/caf%C3%A9.js", "/assets/caf\xC3\xA9.js"},  // percent-decoded
             {"/assets\\index.js", "/assets/index.js"},     // "\" as separator
             {"/broken.js", "/index.html"},                 // a stream that does not decode is missing
             {"/%FF", "/index.html"},                       // invalid UTF-8 is replaced, then falls back
         }) {
        SCOPED_TRACE(path);
        auto response = serve(fixture().table(), path);
        ASSERT_TRUE(response.ok());
        EXPECT_EQ(response->key, key);
    }
}

TEST(AssetServer, ContentTypesAndPolicyOnlyOnHtml) {
    struct Case {
        std::string path, type;
        bool policy;
    };
    // type_by_extension has no rule for png, webp or woff2, so those types can only come from the
    // signature. In the typeface name only the part after the last dot counts.
    for (const auto& [path, type, policy] : std::vector<Case>{
             {"/assets/index.js", "text/javascript", false},
             {"/assets/index.css", "text/css", false},
             {"/assets/font.woff2", "application/font-woff", false},
             {"/assets/logo.png", "image/png", false},
             {"/assets/mascot.webp", "image/webp", false},
             {"/assets/model.glb", "application/octet-stream", false},  // never HTML without the policy
             {"/assets/fonts/InterBold.typeface.json", "application/json", false},
             {"/about", "text/html", true},
             {"/assets/missing.js", "text/html", true},  // the start page, labelled as itself
         }) {
        SCOPED_TRACE(path);
        auto response = serve(fixture().table(), path);
        ASSERT_TRUE(response.ok());
        EXPECT_EQ(response->content_type, type);
        EXPECT_EQ(response->content_security_policy.has_value(), policy);
    }
}

TEST(AssetServer, FailsOnlyWithoutAStartPage) {
    // Without "/index.html" the last candidate is missing as well, so "/" and "/nothing" fail,
    // while a file that is there is still served.
    Fixture empty(std::vector<std::pair<std::string, std::string>>{{"/assets/index.js", "1"}});
    EXPECT_FALSE(serve(empty.table(), "/").ok());
    EXPECT_FALSE(serve(empty.table(), "/nothing").ok());
    EXPECT_TRUE(serve(empty.table(), "/assets/index.js").ok());
}

TEST(AssetTable, LookupAndDecoding) {
    const auto& table = fixture().table();
    EXPECT_EQ(table.get("/assets/index.css"), "body{}");
    EXPECT_FALSE(table.get("/assets/none.css").has_value());
    EXPECT_FALSE(table.get("assets/index.css").has_value());
    EXPECT_FALSE(table.get("/broken.js").has_value());
    // list() counts stored entries without decoding them, so "/broken.js" is among the 12.
    EXPECT_EQ(table.list().size(), 12u);
    const std::string stream = compress("hello");
    EXPECT_FALSE(brotli_decode(stream.substr(0, stream.size() - 1)).has_value());  // truncated
    EXPECT_FALSE(brotli_decode(stream + "x").has_value());                         // trailing bytes
    EXPECT_EQ(brotli_decode(stream), "hello");
}

TEST(AssetTable, PerfectHashOfManyKeysFindsEveryKey) {
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i) names.push_back("/assets/file-" + std::to_string(i) + ".woff2");
    std::vector<std::string_view> keys(names.begin(), names.end());
    const PerfectHash hash = build_perfect_hash(keys);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto slot = slot_of(keys[i], hash.seed, static_cast<std::uint32_t>(hash.slots.size()));
        // A slot holds the key's index plus one, 1 for the first key and 400 for the last. Two
        // keys sharing a slot would fail here, as a slot has room for one number.
        EXPECT_EQ(hash.slots[slot], i + 1) << keys[i];
    }
}

TEST(ContentSecurityPolicy, NoncesReplacePlaceholdersAndJoinScriptSrc) {
    std::string html = std::string("<script nonce=\"") + std::string(script_nonce_placeholder) +
                       "\"></script><script nonce=\"" + std::string(script_nonce_placeholder) + "\"></script>";
    const std::string header = policy_for_page("default-src 'self'; script-src https://x.test", {"'sha256-AAAA'"}, html);
    EXPECT_EQ(html.find(script_nonce_placeholder), std::string::npos);
    const auto directives = parse_policy(header);
    ASSERT_EQ(directives.size(), 2u);
    const auto& script = directives[1].second;
    // The five sources are 'self', which the input lacked, the host given, one nonce for each of
    // the two placeholders, and the hash.
    ASSERT_EQ(script.size(), 5u);
    EXPECT_EQ(script[0], "'self'");
    EXPECT_EQ(script[1], "https://x.test");
    EXPECT_TRUE(script[2].starts_with("'nonce-"));
    EXPECT_NE(script[2], script[3]);
    // Cuts off the 7 characters before the nonce, opening quote included, and the closing quote, 8
    // in all, to find the bare nonce in the page.
    EXPECT_NE(html.find(script[2].substr(7, script[2].size() - 8)), std::string::npos);
    EXPECT_EQ(script[4], "'sha256-AAAA'");
}

TEST(ContentSecurityPolicy, BasePolicyHasTheElevenDirectivesAndStylesStayInline) {
    const auto directives = parse_policy(base_policy());
    std::vector<std::string> names;
    for (const auto& [name, sources] : directives) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"default-src", "img-src", "style-src", "font-src", "connect-src",
                                               "script-src", "object-src", "frame-src", "base-uri", "form-action",
                                               "media-src"}));
    EXPECT_NE(base_policy().find("form-action 'none'"), std::string_view::npos);
    std::string html = "<p></p>";
    // With no hashes and no placeholder the same directives must come back, so nothing is added to
    // style-src or doubled in script-src.
    EXPECT_EQ(parse_policy(policy_for_page(base_policy(), {}, html)), directives);
    EXPECT_EQ(policy_text(directives), base_policy());
}

TEST(ContentSecurityPolicy, NamesTheConfiguredServicesByTheirExactHosts) {
    const std::string policy(base_policy());
    const std::string deployment = policy_hosts::kDeployment;
    ASSERT_FALSE(deployment.empty());
    // The space after the host makes the match end there, so a longer name with the same beginning
    // would not pass.
    EXPECT_NE(policy.find("connect-src 'self' ipc: https://" + deployment + " wss://" + deployment + " "),
              std::string::npos);
    EXPECT_NE(policy.find("img-src 'self' data: blob: https://*.mzstatic.com https://" + deployment + " "),
              std::string::npos);
    if (const std::string crash = policy_hosts::kCrashIngest; !crash.empty()) {
        EXPECT_NE(policy.find(" https://" + crash), std::string::npos);
    }
    for (const char* gone : {"*.convex.cloud", "*.ingest.sentry.io", "http://ipc.localhost", "asset:"})
        EXPECT_EQ(policy.find(gone), std::string::npos) << gone;
}

TEST(ContentSecurityPolicy, FramesMayShowOnlyTheHostsOfFrameSrc) {
    // Upper case, several subdomain labels and port 443, the https default, are accepted, but
    // another port or scheme is not. What counts is the end of the host itself: text before "@" is
    // user information and text after "#" a fragment, so a matching name there has no effect.
    const std::pair<const char*, bool> cases[] = {
        {"https://preview.talvoy.app/", true},
        {"https://A.B.Talvoy.App:443/x?y#z", true},
        {"https://talvoy.app/", false},  // "*." names subdomains only
        {"https://eviltalvoy.app/", false},
        {"https://preview.talvoy.app.evil.com/", false},
        {"https://preview.talvoy.app@evil.com/", false},
        {"https://evil.com/#.talvoy.app", false},
        {"https://preview.talvoy.app:8443/", false},
        {"http://preview.talvoy.app/", false},
        {"data:text/html,<p>", false},
        {"blob:talvoy-app://localhost/0b8e", false},
        {"about:blank", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(frame_source_allows(url), allowed) << url;
}

// The real embedded interface: every JavaScript file served has its hash in the start
// page's policy, and nothing else is listed there.
TEST(EmbeddedAssets, ScriptHashesMatchTheServedBytes) {
    const auto& table = embedded_assets();
    auto start = serve(table, "/");
    ASSERT_TRUE(start.ok());
    const auto directives = parse_policy(*start->content_security_policy);
    std::vector<std::string> script_src;
    for (const auto& [name, sources] : directives)
        if (name == "script-src") script_src = sources;
    std::vector<std::string> expected = {"'self'"};
    for (const auto& asset : table.list()) {
        if (!asset.key.ends_with(".js")) continue;
        // Hashes the bytes as served, after decoding, because a browser checks what it receives.
        // The type check also shows that the script did not fall back to the start page.
        auto response = serve(table, asset.key);
        ASSERT_TRUE(response.ok());
        EXPECT_EQ(response->content_type, "text/javascript");
        expected.push_back(sha256_source(response->bytes));
    }
    // Without this, an interface with no scripts would pass with 'self' alone on both sides.
    EXPECT_GT(expected.size(), 1u);
    // The order of the hashes is free, but 'self' has to stay in front, so sorting starts at the
    // second entry.
    std::sort(expected.begin() + 1, expected.end());
    std::sort(script_src.begin() + 1, script_src.end());
    EXPECT_EQ(script_src, expected);
}

}  // namespace
}  // namespace talvoy::assets
