// Scaling, 32-bit cell routines, the system beep and ISO 8601 date-times with real zones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "foundation/Hooks.h"
#include "foundation/SystemRoutines.h"

namespace mv {
namespace {

// Runs a test in a fixed time zone two hours east of UTC and restores the previous one.
class InZone : public ::testing::Test {
protected:
    // POSIX writes the offset as what must be added to local time to get UTC, so XYZ-2 lies two
    // hours east. It names no daylight saving rule, so the offset is the same all year. The old
    // value is copied because setenv may invalidate the pointer from getenv, and tzset makes the C
    // library read the new one.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz = tz != nullptr;
        if (tz) saved = tz;
        setenv("TZ", "XYZ-2", 1);
        tzset();
    }
    void TearDown() override {
        if (hadTz)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Tells an unset TZ from an empty one, since the two are restored differently.
    bool hadTz = false;
    std::string saved;
};

// A failed encoding is reported in the calling test, which then goes on with the returned value.
TDateTime At(int y, int mo, int d, int h, int mi, int s) {
    TDateTime t = 0;
    EXPECT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, s, 0, t));
    return t;
}

TEST(SystemRoutinesTest, Scaling) {
    // Halves round away from zero: 3.5 becomes 4 and -3.5 becomes -4.
    EXPECT_EQ(PercentOf(7, 50), 4);
    EXPECT_EQ(PercentOf(-7, 50), -4);
    SetScreenPixelsPerInch(120);
    // 74 * 120 / 96 is 92.5, rounded up to 93.
    EXPECT_EQ(ScaleByScreenDPI(74), 93);
    // The resolution is global state, so it is set to 96 again for later tests.
    SetScreenPixelsPerInch(96);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

TEST(SystemRoutinesTest, DWordCells) {
    uint32_t cells[6] = {1, 2, 3, 4, 5, 6};
    // The source comes first and the ranges overlap. A plain forward copy would spread the 1 over
    // all the cells; the right result is 1, 1, 2, 3, 4, 6.
    MoveDWords(cells, cells + 1, 4);
    EXPECT_EQ(cells[1], 1u);
    EXPECT_EQ(cells[4], 4u);
    FillNotSet(cells, 2);
    EXPECT_EQ(cells[0], 0x80000000u);
    EXPECT_EQ(cells[1], 0x80000000u);
    EXPECT_EQ(cells[2], 2u);
}

TEST(SystemRoutinesTest, BeepRespectsTheSoundScheme) {
    std::vector<uint32_t> beeps;
    std::vector<std::string> asked;
    const TFoundationHooks saved = FoundationHooks();
    TFoundationHooks info = saved;
    info.Beep = [&](uint32_t t) { beeps.push_back(t); };
    info.HasSchemeSound = [&](const std::string& n) {
        asked.push_back(n);
        return n == "Hand";
    };
    SetFoundationHooks(info);
    PlaySystemBeep(MB_ICONHAND);
    PlaySystemBeep(MB_ICONQUESTION);
    PlaySystemBeep(0);
    // The hooks refer to the local vectors, so they have to be replaced before the test returns.
    SetFoundationHooks(saved);
    // Question has no sound in the scheme and stays silent, while type 0 beeps without the scheme
    // being asked.
    EXPECT_EQ(beeps, (std::vector<uint32_t>{MB_ICONHAND, 0}));
    EXPECT_EQ(asked, (std::vector<std::string>{"Hand", "Question"}));
}

TEST_F(InZone, IsoDateTimesCarryTheRealZone) {
    const TDateTime local = At(2011, 4, 5, 13, 7, 9);
    // 13:07 local time is 11:07 UTC in this zone.
    EXPECT_EQ(FormatISODateTime(local), "2011-04-05T11:07:09Z");

    TDateTime t;
    // A text without a zone is read as local time. An offset is subtracted to reach UTC:
    // 06:07:09-0500 is 11:07:09 UTC, again 13:07:09 here.
    const std::pair<const char*, TDateTime> readable[] = {
        {"2011-04-05T11:07:09Z", local},      {"2011-04-05T11:07:09.123Z", local},
        {"2011-04-05T13:07:09", local},       {"20110405T130709", local},
        {"2011-04-05T13:07:09+02:00", local}, {"2011-04-05T06:07:09-0500", local},
    };
    for (const auto& [text, expected] : readable) {
        ASSERT_TRUE(ParseISODateTime(text, t)) << text;
        // Values count days, so the tolerance is half a second, enough for the .123 fraction.
        EXPECT_NEAR(t, expected, 0.5 / 86400) << text;
    }
    for (const char* bad : {"2011-04-05", "2011-02-30T00:00:00Z", "", "2011-04-05T25:00:00",
                            "2011-04-05T13:07:09+2x", "x011-04-05T13:07:09"})
        EXPECT_FALSE(ParseISODateTime(bad, t)) << bad;

    ASSERT_TRUE(ParseISODateTime(FormatISODateTime(local), t));
    EXPECT_NEAR(t, local, 0.5 / 86400);
}

TEST(SystemRoutinesTest, DateParts) {
    const TDateTime t = At(1999, 12, 31, 23, 59, 58);
    TDateTimeParts p = DecodeDateTimeParts(t);
    EXPECT_EQ(p.Year, 1999);
    EXPECT_EQ(p.Month, 12);
    EXPECT_EQ(p.Day, 31);
    EXPECT_EQ(p.Second, 58);
    // This number treats every month as 31 days and every year as 365, so it is not a true count
    // of days; here it is 730038.
    EXPECT_EQ(DateToDayNumber(t), 1999 * 365 + 12 * 31 + 31);
    EXPECT_EQ(TwoDigits(7), "07");
    EXPECT_EQ(TwoDigits(12), "12");
    EXPECT_DOUBLE_EQ(At(1899, 12, 30, 0, 0, 0), 0.0);

    // Values without a date of the years 1 to 9999 are rejected with all parts 0.
    const double rejected[] = {std::nan(""), HUGE_VAL,  -HUGE_VAL, 1e300,
                               -1e19,        2958466.0, -693594.0};
    // The last two values lie one day outside the range on either side: 2958465 is 31 December
    // 9999 and -693593 is 1 January of year 1.
    for (double v : rejected) {
        EXPECT_FALSE(TryDecodeDateTimeParts(v, p)) << v;
        // p still holds the parts decoded earlier, so a sum of 0 shows that a rejected value
        // clears them.
        EXPECT_EQ(p.Year + p.Month + p.Day + p.Hour + p.Minute + p.Second + p.MSec, 0) << v;
        EXPECT_EQ(DecodeDateTimeParts(v).Year, 0) << v;
    }
    ASSERT_TRUE(TryDecodeDateTimeParts(At(9999, 12, 31, 23, 59, 59), p));
    EXPECT_EQ(p.Year, 9999);
    ASSERT_TRUE(TryDecodeDateTimeParts(At(1, 1, 1, 12, 0, 0), p));
    EXPECT_EQ(p.Year * 10000 + p.Month * 100 + p.Day, 10101);
    EXPECT_EQ(p.Hour, 12);
}

} // namespace
} // namespace mv
