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
        EXPECT_TRUE(is_utf8(utf8_lossy(c.bytes)));
    }
}

}  // namespace
}  // namespace talvoy::base
