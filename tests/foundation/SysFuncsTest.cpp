#include <gtest/gtest.h>

#include <string>

#include "foundation/SysFuncs.h"
#include "platform/base/Locale.h"

namespace mv {
namespace {

// The bound string comparison and the platform's locale comparison share one collator per
// locale, so they never disagree (Thai collation ignores spaces by default; both count them).
TEST(SysFuncs, CompareStringAgreesWithTheLocaleComparison) {
    struct Case {
        uint32_t Lcid;
        uint32_t Flags;
        std::u16string A, B;
    };
    const Case Cases[] = {
        {0x041E, 0, u"a b", u"ab"},
        {0x0409, 0, u"co-op", u"coop"},
        {0x0409, NORM_IGNORECASE, u"ABC", u"abc"},
        {0x0409, 0, u"ABC", u"abc"},
        {0x0407, 0, u"\u00E4b", u"az"},
        {0x041D, 0, u"\u00E4b", u"az"},
        {0, 0, u"b", u"a"},
    };
    for (const Case& C : Cases) {
        const int Platform = platform::CompareStringLocale(
            C.Lcid, (C.Flags & NORM_IGNORECASE) ? platform::NORM_IGNORECASE : 0, C.A, C.B);
        const int Expected = Platform < 0    ? CSTR_LESS_THAN
                             : Platform == 0 ? CSTR_EQUAL
                                             : CSTR_GREATER_THAN;
        EXPECT_EQ(SysFuncs().CompareStringW(C.Lcid, C.Flags, C.A.data(), int32_t(C.A.size()),
                                            C.B.data(), int32_t(C.B.size())),
                  Expected)
            << std::hex << C.Lcid;
    }
    // Null-terminated lengths (-1) measure the strings.
    EXPECT_EQ(SysFuncs().CompareStringW(0x041E, 0, u"a b", -1, u"ab", -1), CSTR_LESS_THAN);
}

} // namespace
} // namespace mv
