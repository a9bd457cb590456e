/*
 * Takes generated keys and signature files through parsing and verification; the helper makes each
 * key pair afresh with libsodium. Refused signatures are matched by error text, so a test shows
 * which stage rejected the input: parsing, the key id, the data signature or the trusted comment.
 * The last test parses the configured updater key instead of a generated one.
 */
#include "plugins/minisign.h"

#include <gtest/gtest.h>

#include "config/updater_settings.h"
#include "plugins/test_support.h"

namespace talvoy::plugins::minisign {
namespace {

using testing::TestKey;

const std::string kData = "the program files, zipped";

// Takes both texts through the parsers before verifying, as a caller would; a parse failure comes
// back in place of a verification result.
Result<void> check(const TestKey& key, const std::string& signature_file, std::string_view data) {
    TALVOY_TRY(const auto pk, parse_public_key(key.public_file()));
    TALVOY_TRY(const auto signature, parse_signature(signature_file));
    return verify(pk, signature, data);
}

TEST(Minisign, AcceptsBothSignatureForms) {
    const TestKey key = TestKey::make();
    for (const bool prehashed : {true, false}) {
        const auto signature = parse_signature(key.sign(kData, prehashed));
        ASSERT_TRUE(signature.ok()) << signature.error();
        EXPECT_EQ(signature->prehashed, prehashed);
        EXPECT_EQ(signature->trusted_comment, "timestamp:1700000000\tfile:talvoy.zip");
        const auto checked = check(key, key.sign(kData, prehashed), kData);
        EXPECT_TRUE(checked.ok()) << checked.error();
    }
}

TEST(Minisign, RefusesChangedDataCommentOrKey) {
    const TestKey key = TestKey::make();
    const std::string file = key.sign(kData);

    EXPECT_EQ(check(key, file, kData + "!").error(), "The update package does not match its signature.");
    EXPECT_EQ(check(key, key.sign(kData, false), "other").error(),
              "The update package does not match its signature.");

    std::string changed_comment = file;
    // Changes one digit, giving timestamp:2700000000; the data signature still holds, so only the
    // global signature can fail.
    changed_comment.replace(changed_comment.find("timestamp:1"), 11, "timestamp:2");
    EXPECT_EQ(check(key, changed_comment, kData).error(),
              "The trusted comment of the update signature does not match its signature.");

    TestKey other = TestKey::make();
    EXPECT_NE(check(other, file, kData).error().find("signed with another key"), std::string::npos);
    other.id = key.id;  // same id, different key: the signature itself fails
    EXPECT_EQ(check(other, file, kData).error(), "The update package does not match its signature.");
}

TEST(Minisign, RefusesMalformedFiles) {
    const TestKey key = TestKey::make();
    const std::string good = key.sign(kData);
    // Swaps the text between the first and second line breaks, which is the base64 data signature,
    // and leaves the other three lines intact.
    const auto second_line = [&](const std::string& replacement) {
        std::string text = good;
        const auto start = text.find('\n') + 1;
        text.replace(start, text.find('\n', start) - start, replacement);
        return text;
    };
    // Two tag bytes and 72 others make 74, the length of a real line (2 tag, 8 key id, 64
    // signature), so the tag alone is at fault.
    std::string unknown_algorithm = "Xx" + std::string(72, 'a');
    for (const std::string& text : {std::string(""), std::string("garbage"), good.substr(0, good.find("trusted")),
                                    second_line("not base64!"), second_line(base::base64_encode("short"))})
        EXPECT_EQ(parse_signature(text).error(), "The update signature is not a minisign signature.") << text;
    EXPECT_EQ(parse_signature(second_line(base::base64_encode(unknown_algorithm))).error(),
              "The update signature uses an unknown algorithm.");

    // AAAA decodes to 3 bytes, while a key line holds 42: 2 tag, 8 key id and 32 key bytes.
    EXPECT_FALSE(parse_public_key("untrusted comment: x\nAAAA\n").ok());
    EXPECT_FALSE(parse_public_key_base64("%%%").ok());
    EXPECT_TRUE(parse_public_key_base64(key.public_base64()).ok());
}

TEST(Minisign, ConfiguredKeyIsAMinisignKey) {
    const auto key = parse_public_key_base64(config::kUpdaterPubkey);
    ASSERT_TRUE(key.ok()) << key.error();
    EXPECT_EQ(key_id_text(key->key_id).size(), 16u);
}

}  // namespace
}  // namespace talvoy::plugins::minisign
