/*
 * Checks the encodings with known pairs, round trips and lists of text that must be refused. The
 * refusal lists pin down the strict side of the decoders and of is_uuid: input that is almost
 * right has to fail, not be repaired.
 */
#include "base/encoding.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace talvoy::base {
namespace {

TEST(Uuid, IsLowerCaseVersionFourAndFresh) {
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = uuid_v4();
        EXPECT_TRUE(std::regex_match(id, form)) << id;
        seen.insert(id);
    }
    // The set drops duplicates, so a full count means no identifier came twice.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Uuid, ReadsTheUsualWrittenForms) {
    // Some refused entries have the right length of 36 and fail on one rule alone: a hyphen moved
    // to the end, a "g" among the digits, slashes in place of hyphens.
    const std::pair<const char*, bool> cases[] = {
        {"67e55044-10b1-426f-9247-bb680e5fe0c8", true},
        {"67E55044-10B1-426F-9247-BB680E5FE0C8", true},
        {"67e5504410b1426f9247bb680e5fe0c8", true},
        {"{67e55044-10b1-426f-9247-bb680e5fe0c8}", true},
        {"urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8", true},
        {"", false},
        {"67e55044-10b1-426f-9247-bb680e5fe0c", false},
        {"67e55044-10b1-426f-9247-bb680e5fe0c8a", false},
        {"67e5504410b1-426f-9247-bb680e5fe0c8-", false},
        {"67e55044-10b1-426f-9247-bb680e5fe0g8", false},
        {"{67e55044-10b1-426f-9247-bb680e5fe0c8", false},
        {"urn:uuid:{67e55044-10b1-426f-9247-bb680e5fe0c8}", false},
        {"../67e55044-10b1-426f-9247-bb680e5f", false},
        {"67e55044/10b1/426f/9247/bb680e5fe0c8", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(is_uuid(text), expected) << text;
}

TEST(Base64, EncodesTheStandardVectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(base64_encode(plain), encoded);
        EXPECT_EQ(base64_decode(encoded).value(), plain);
    }
    // The length is given because the text contains a zero byte. The first two indexes are 62 and
    // 63, the only ones on which the two alphabets differ.
    const std::string bytes("\xfb\xff\x00\x3e", 4);
    EXPECT_EQ(base64_encode(bytes), "+/8APg==");
    EXPECT_EQ(base64url_encode(bytes), "-_8APg");
    EXPECT_EQ(base64url_decode("-_8APg").value(), bytes);
}

TEST(Base64, RefusesNonCanonicalText) {
    // Covers non-zero spare bits, wrong padding, white space, the other alphabet and padding in
    // the middle.
    for (const char* text : {"Zh==", "Zm9=", "Zg=", "Zg", "Zg===", "Z===", "=Zg=", "Zm9v\n", "Zm 9v", "-_8A", "Zg==Zg==",
                             "Z"}) {
        EXPECT_FALSE(base64_decode(text)) << text;
    }
    // "Zg==" fails here because "=" is not in the URL-safe alphabet.
    for (const char* text : {"Zh", "Zm9", "Z", "+/8A", "Zg=="}) EXPECT_FALSE(base64url_decode(text)) << text;
    EXPECT_EQ(base64_decode("Zh==").error(), "The text is not valid Base64.");
}

TEST(Base64, RoundTripsEveryLength) {
    std::string bytes;
    // Lengths 0 to 69 meet each remainder of three many times. The byte is added after the checks,
    // so the first round tests empty input.
    for (int n = 0; n < 70; ++n) {
        EXPECT_EQ(base64_decode(base64_encode(bytes)).value(), bytes);
        EXPECT_EQ(base64url_decode(base64url_encode(bytes)).value(), bytes);
        bytes += static_cast<char>(n * 37 + 11);
    }
}

TEST(Hex, IsLowerCase) { EXPECT_EQ(hex_lower(std::string("\x00\xab\xff\x10", 4)), "00abff10"); }

}  // namespace
}  // namespace talvoy::base
