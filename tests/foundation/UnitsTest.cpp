/*
 * Checks the conversion of twips, of which 1440 make an inch, to and from hundredths of display
 * units, their formatting as text, and the table of paper sizes. The short forms without a unit
 * argument read the global Options.General.Measurements, so the test that changes it puts the old
 * value back. Paper lookups return a row of the table, which is a different number from the
 * Windows paper code.
 */
#include "foundation/Units.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/Options.h"

namespace mv {
namespace {

TEST(Units, ConversionsRoundHalvesAwayFromZero) {
    // Points come out in whole tenths: 567 twips are 28.35 pt and give 2840, and a single twip is
    // 0.05 pt, rounded up to 0.1, which gives 10. The negative rows mirror the positive ones, as
    // halves go away from zero on both sides.
    struct Case {
        int32_t twips;
        int32_t cm100, inch100, pt100, pica100, mm100;
    } cases[] = {
        {1440, 254, 100, 7200, 600, 2540},
        {567, 100, 39, 2840, 236, 1000}, // 1 cm is 567 twips (1.0002 cm)
        {-1440, -254, -100, -7200, -600, -2540},
        {1, 0, 0, 10, 0, 0}, // half a hundredth of a point rounds up
        {-1, 0, 0, -10, 0, 0},
        {0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TwipsToCm100(c.twips), c.cm100) << c.twips;
        EXPECT_EQ(TwipsToInch100(c.twips), c.inch100) << c.twips;
        EXPECT_EQ(TwipsToPt100(c.twips), c.pt100) << c.twips;
        EXPECT_EQ(TwipsToPica100(c.twips), c.pica100) << c.twips;
        EXPECT_EQ(TwipsToMm100(c.twips), c.mm100) << c.twips;
    }
    // In the other direction the result is rounded to whole twips: 1 cm is 566.93 and gives 567.
    EXPECT_EQ(Cm100ToTwips(254), 1440);
    EXPECT_EQ(Cm100ToTwips(100), 567);
    EXPECT_EQ(Inch100ToTwips(50), 720);
    EXPECT_EQ(Pt100ToTwips(1250), 250);
    EXPECT_EQ(Pica100ToTwips(600), 1440);
    EXPECT_EQ(Mm100ToTwips(2540), 1440);
    EXPECT_EQ(Mm100ToTwips(-2540), -1440);
    // Every unit reads back what it shows, for the whole-unit values a user types.
    for (int32_t unit = 0; unit <= 4; ++unit)
        for (int32_t twips : {0, 1440, 2880, 7200, -1440})
            EXPECT_NEAR(UnitsToTwips(TwipsToUnits(twips, unit), unit), twips, 3) << unit;
    EXPECT_EQ(TwipsToUnits(1440, 9), TwipsToMm100(1440)); // unknown units are millimetres
    EXPECT_EQ(UnitsToTwips(2540, 9), 1440);
}

TEST(Units, FormatTwipsPerUnit) {
    // Inches and centimetres drop trailing zeros, while points and millimetres print whole
    // numbers. The value is first rounded to hundredths, so 850 twips (14.993 mm) are 1500 and
    // print as 15. Minus 8 twips are -0.4 pt and must print as 0 without a sign. The separator is
    // passed in, which keeps the result independent of the locale.
    struct Case {
        int32_t twips;
        int32_t unit;
        const char* text;
    } cases[] = {
        {1440, muCentimeters, "2.54 cm"},
        {1440, muInches, "1\""},
        {1440, muPoints, "72 pt"},
        {1440, muPicas, "6 pi"},
        {1440, muMillimeters, "25 mm"},
        {720, muInches, "0.5\""},
        {-720, muInches, "-0.5\""},
        {567, muCentimeters, "1 cm"},
        {250, muPoints, "12 pt"},      // 12.5 rounds to even
        {270, muPoints, "14 pt"},      // 13.5 rounds to even
        {850, muMillimeters, "15 mm"}, // 14.99...: 1500 hundredths
        {8, muPoints, "0 pt"},
        {-8, muPoints, "0 pt"},
        {1440, 7, "25 mm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatTwips(c.twips, c.unit, '.'), c.text) << c.twips << " unit " << c.unit;
    EXPECT_EQ(FormatTwips(1440, muCentimeters, ','), "2,54 cm");
}

TEST(Units, OptionUnitDrivesTheShortForms) {
    // The setting is global, so it is saved here and written back at the end. The checks in
    // between are EXPECTs, which do not leave the test early; a failing ASSERT would skip the
    // restoring line.
    const int32_t saved = Options.General.Measurements;
    Options.General.Measurements = muInches;
    EXPECT_EQ(TwipsToUnits(1440), 100);
    EXPECT_EQ(UnitsToTwips(250), 3600);
    EXPECT_STREQ(GetUnitSuffix(), "\"");
    EXPECT_EQ(FormatTwips(2160).substr(0, 1), "1"); // 1.5" with the locale's separator
    Options.General.Measurements = muPicas;
    EXPECT_STREQ(GetUnitSuffix(), " pi");
    EXPECT_EQ(FormatTwips(1440), "6 pi");
    Options.General.Measurements = saved;
}

TEST(Units, PaperSizeTableAndNames) {
    auto sizes = PaperSizes();
    // The loop stops before the custom row, whose width is -1 and would fail these checks. Each
    // row must find itself, so two rows of the same size cannot both pass.
    for (int row = 0; row < CustomPaperSize; ++row) {
        EXPECT_GT(sizes[row].Width, 0) << row;
        EXPECT_LE(sizes[row].Width, sizes[row].Height) << row; // all rows are portrait
        EXPECT_EQ(FindPaperSize(sizes[row].Width, sizes[row].Height), row) << row;
    }
    EXPECT_EQ(sizes[CustomPaperSize].Width, -1);

    // Landscape swaps the two measures in the name only; the table itself stays portrait. Row 35
    // is the custom row, and a row outside the table on either side gives an empty name.
    struct NameCase {
        int row;
        bool landscape;
        const char* name;
    } names[] = {
        {0, false, "US Letter, 8 1/2 x 11 in"},
        {0, true, "US Letter, 11 x 8 1/2 in"},
        {9, true, "A4 Sheet, 297 x 210 mm"},
        {18, true, "6 3/4 Envelope, 6 1/2 x 3 5/8 in"},
        {31, false, "E65 (or DL) Envelope, 110 x 220 mm"},
        {35, true, "custom"},
        {36, false, ""},
        {-1, false, ""},
    };
    for (const auto& c : names)
        EXPECT_EQ(GetPaperSizeName(c.row, c.landscape), c.name) << c.row;
}

TEST(Units, FindPaperAndEnvelopeWithinTolerance) {
    // Both sides may be up to 20 twips off, in either orientation. Without a match the results are
    // 35 (the custom row), -1 and code 0. An envelope has the same row number in both lookups. The
    // B4 sheet is 20013 + 56 = 20069 long, so 20060 is 9 twips from it but 47 from the envelope,
    // which keeps the two apart.
    struct Case {
        int32_t width, height;
        int paper, envelope;
        int32_t code;
    } cases[] = {
        {11905, 16838, 9, -1, 9},  // A4
        {16838, 11905, 9, -1, 9},  // A4 landscape
        {11925, 16858, 9, -1, 9},  // 20 twips off
        {11926, 16838, 35, -1, 0}, // 21 twips off
        {12240, 15840, 0, -1, 1},
        {14173, 20013, 25, 25, 33}, // B4 envelope: B4 sheet is 56 twips longer
        {14173, 20060, 11, -1, 12}, // B4 sheet
        {6236, 12472, 31, 31, 27},  // DL
        {8787, 12472, 29, 29, 0},   // E5 has no paper code
        {5000, 5000, 35, -1, 0},
        {-1, -1, 35, -1, 0}, // custom is never matched
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindPaperSize(c.width, c.height), c.paper) << c.width << "x" << c.height;
        EXPECT_EQ(FindEnvelopeSize(c.width, c.height), c.envelope) << c.width << "x" << c.height;
        EXPECT_EQ(GetPaperDMCode(c.width, c.height), c.code) << c.width << "x" << c.height;
    }
}

} // namespace
} // namespace mv
