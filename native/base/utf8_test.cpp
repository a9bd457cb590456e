/*
 * Table-driven checks of the UTF-8 helpers on plain, multi-byte and ill-formed bytes. The first
 * test compares validation with repair on the same input; the second trims a text and counts the
 * code points of what is left.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

namespace talvoy::base {
namespace {

TEST(Utf8, TellsWellFormedTextFromIllFormed) {
    struct Case {
        std::string_view bytes;
        bool valid;
        std::string_view lossy;
    };
    using namespace std::string_view_literals;
    // The sv suffix keeps the NUL inside "a\0b", which a plain C string would end at. The number
    // of replacements shows where the decoder splits: F0 9F 98 is a usable prefix and becomes one
    // U+FFFD, while in ED A0 80 the second byte is already out of range, so each of the three
    // bytes gets its own.
    const Case cases[] = {
        {""sv, true, ""sv},
        {"plain"sv, true, "plain"sv},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"sv, true, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"sv},
        {"a\0b"sv, true, "a\0b"sv},
        {"\xC0\xAF"sv, false, "\xEF\xBF\xBD\xEF\xBF\xBD"sv},              // overlong '/'
        {"\xED\xA0\x80"sv, false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"sv},  // surrogate
        {"\xF4\x90\x80\x80"sv, false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"sv},  // past U+10FFFF
        {"ok\xE2\x82"sv, false, "ok\xEF\xBF\xBD"sv},                       // cut short at the end
        {"\xF0\x9F\x98x\xE2\x82\xAC"sv, false, "\xEF\xBF\xBDx\xE2\x82\xAC"sv},      // cut short inside
        {"\xFFx"sv, false, "\xEF\xBF\xBDx"sv},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_utf8(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(utf8_lossy(c.bytes), c.lossy) << c.bytes;
        // Repaired text must itself pass validation, whatever the input was.
        EXPECT_TRUE(is_utf8(utf8_lossy(c.bytes)));
    }
}

TEST(Utf8, TrimsUnicodeWhiteSpaceAndCountsCodePoints) {
    struct Case {
        std::string_view text;
        std::string_view trimmed;
        std::size_t count;  // of the trimmed text
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {""sv, ""sv, 0},
        {" \t\n"sv, ""sv, 0},
        {"\xE3\x80\x80 1.0 \xC2\xA0"sv, "1.0"sv, 3},                     // ideographic and no-break spaces
        {"\xE2\x80\x8A\xC3\xA9t\xC3\xA9 \xE2\x80\xA9"sv, "\xC3\xA9t\xC3\xA9"sv, 3},  // hair space, paragraph separator
        {"a \xE2\x80\x8B"sv, "a \xE2\x80\x8B"sv, 3},                   // zero width space is no white space
        {"\xF0\x9F\x98\x80"sv, "\xF0\x9F\x98\x80"sv, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
        EXPECT_EQ(code_point_count(trim_white_space(c.text)), c.count) << c.text;
    }
    // E2 82 is one part, 'x' the second and FF the third.
    EXPECT_EQ(code_point_count("\xE2\x82x\xFF"sv), 3u);  // a cut-short sequence counts once
}

}  // namespace
}  // namespace talvoy::base
