/*
 * Chains two halvings to exercise Result, then runs Failure::code() over messages with and without
 * a code in front.
 */
#include "base/result.h"

#include <gtest/gtest.h>

namespace talvoy {
namespace {

Result<int> half(int n) {
    if (n % 2 != 0) return fail("The number is odd.");
    return n / 2;
}

Result<int> quarter(int n) {
    TALVOY_TRY(int h, half(n));
    return half(h);
}

TEST(Result, CarriesValueOrFailureThroughTry) {
    // half(8) gives 4 and half(4) gives 2. For 6 the first call succeeds with 3, and the failure
    // comes from the second, half(3).
    EXPECT_EQ(*quarter(8), 2);
    EXPECT_EQ(quarter(6).error(), "The number is odd.");
}

TEST(Result, ReadsTheUpperCaseCode) {
    struct Case { const char* message; const char* code; };
    for (const Case& c : {Case{"REMOTE_CHANGED: The listing changed.", "REMOTE_CHANGED"},
                          Case{"INVALID_IMAGE:Expected image bytes", "INVALID_IMAGE"},
                          Case{"App Store Connect 400: Bad", ""},
                          Case{"No colon here", ""},
                          Case{":leading", ""}}) {
        EXPECT_EQ(Failure{c.message}.code(), c.code) << c.message;
    }
}

}  // namespace
}  // namespace talvoy
