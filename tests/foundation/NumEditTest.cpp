// Numeric edit logic: decimal text to implied-decimal integers, the shown texts of each
// number kind, reading typed texts back, stepping, and the button row's placement.
#include <gtest/gtest.h>

#include "foundation/DlgButtonPlacement.h"
#include "foundation/NumEdit.h"
#include "foundation/TextUtils.h"

namespace mv {
namespace {

// The result is text, not a number. The separator goes and the fraction is padded or cut to Digits
// places, so "1.239" with 2 gives "123" without rounding and "7" gives "700". Leading zeros stay,
// as in "050" for ".5". Text without digits gives an empty string, and with Digits 0 the text
// comes back as it was, separator included.
TEST(NumEdit, DecimalTextToIntText) {
    struct Case {
        const char* Text;
        int Digits;
        char Locale;
        const char* Expected;
    };
    const Case cases[] = {
        {"12.5", 2, '.', "1250"},   {".5", 2, '.', "050"},  {"-,5", 2, '.', "-050"},
        {"1.239", 2, '.', "123"},   {"7", 2, '.', "700"},   {"12,5", 2, '.', "1250"},
        {"abc", 2, '.', ""},        {"", 2, '.', ""},       {"12.5", 0, '.', "12.5"},
        {"1,5.2", 2, '.', "1,520"}, // the locale's separator wins over ","
        {"3", 1, ',', "30"},        {"0,25", 1, ',', "02"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecimalTextToIntText(c.Text, c.Digits, c.Locale), c.Expected) << c.Text;
}

// With Digits 2, 1250 means 12.50 and shows as "12.5" because zeros ending the fraction are
// dropped, while 5 is padded to "0.05". INT32_MIN has no positive counterpart in 32 bits, so its
// row catches a sign removed by plain 32-bit negation.
TEST(NumEdit, FormatsEachKind) {
    struct Case {
        int32_t Kind;
        int32_t Digits;
        const char* Tail;
        int32_t Value;
        const char* Expected;
    };
    // Letters and note symbols repeat once more in each round: 28 is the second letter in the
    // second round of 26, hence "BB", and 6 is the second of four symbols in its second round.
    // INT32_MAX would need over 82 million letters, so it has no form.
    const Case cases[] = {
        {nkDecimal, 2, "", 1250, "12.5"},
        {nkDecimal, 2, "", 1200, "12"},
        {nkDecimal, 2, "", 5, "0.05"},
        {nkDecimal, 2, "", -5, "-0.05"},
        {nkDecimal, 2, "", 0, "0"},
        {nkDecimal, 0, " pt", 100, "100 pt"}, // no decimals: trailing zeros stay
        {nkDecimal, 2, " pt", 1250, "12.5 pt"},
        {nkDecimal, 2, "", INT32_MIN, "-21474836.48"},
        {nkUpperRoman, 2, " pt", 14, "XIV"},
        {nkLowerRoman, 2, "", 14, "xiv"},
        {nkUpperLetter, 2, "", 28, "BB"},
        {nkLowerLetter, 2, "", 28, "bb"},
        {nkNoteSymbols, 2, "", 1, "*"},
        {nkNoteSymbols, 2, "", 4, "\xA7"},
        {nkNoteSymbols, 2, "", 6, "\x86\x86"},
        {nkNoteSymbols, 2, "", 4001, ""}, // longer than MaxRepeatedNumberForm: no form
        {nkNoteSymbols, 2, "", INT32_MAX, ""},
        {nkUpperLetter, 2, "", INT32_MAX, ""},
        {nkLeadingZero, 2, "", 7, "07"},
        {nkLeadingZero, 2, "", 12, "12"},
        {57, 2, "", 1250, "12.5"}, // unknown kinds show as decimals
    };
    for (const Case& c : cases) {
        TNumEditFormat f;
        f.NumberKind = c.Kind;
        f.Digits = c.Digits;
        f.TailString = c.Tail;
        f.DecimalSeparator = '.';
        EXPECT_EQ(FormatNumEditValue(c.Value, f), c.Expected) << c.Kind << " " << c.Value;
    }
    // 4000 is the fourth symbol in round 1000, the longest form still given; 4001 above starts the
    // next round and gives an empty text.
    TNumEditFormat symbols;
    symbols.NumberKind = nkNoteSymbols;
    EXPECT_EQ(FormatNumEditValue(4000, symbols), std::string(MaxRepeatedNumberForm, '\xA7'));
}

// Digits keeps its default, which the rows show to be 2, since "12.5" reads as 1250. Roman and
// letter texts are read in either case. A letter text must repeat one letter: "bb" is 26 + 2 = 28,
// but "ab" is refused with an empty result.
TEST(NumEdit, ReadsTypedTexts) {
    struct Case {
        int32_t Kind;
        const char* Text;
        const char* Expected;
    };
    const Case cases[] = {
        {nkDecimal, "12,5 pt", "1250"}, // comma on a full-stop system, tail ignored
        {nkDecimal, "12.5pt", "1250"},  // tail written without its blank
        {nkDecimal, "12.5   ", "1250"},   {nkDecimal, "pt", ""},
        {nkUpperRoman, "xiv", "14"},      {nkLowerRoman, "XIV", "14"},
        {nkUpperRoman, "XIQ", ""},        {nkUpperRoman, "", ""},
        {nkLowerLetter, "bb", "28"},      {nkUpperLetter, "a", "1"},
        {nkUpperLetter, "ab", ""},        {nkUpperLetter, "11", ""},
        {nkNoteSymbols, "\x87\x87", "7"}, {nkNoteSymbols, "*\x86", ""},
        {nkNoteSymbols, "#", ""},
    };
    for (const Case& c : cases) {
        TNumEditFormat f;
        f.NumberKind = c.Kind;
        f.TailString = " pt";
        f.DecimalSeparator = '.';
        EXPECT_EQ(NumEditValueText(c.Text, f), c.Expected) << c.Kind << " " << c.Text;
    }
}

TEST(NumEdit, ParseHookAndIntegerChecks) {
    TNumEditFormat f;
    f.DecimalSeparator = '.';
    // The hook's value is taken unscaled, so -1 stays -1. When it answers false the text is read
    // in the usual way, and "+3" becomes 300.
    f.ParseValue = [](const AnsiString& Text, int32_t& Value) {
        if (Text != "auto") return false;
        Value = -1;
        return true;
    };
    int32_t v = 0;
    EXPECT_TRUE(ParseNumEditValue("auto", f, v));
    EXPECT_EQ(v, -1);
    EXPECT_TRUE(ParseNumEditValue("+3", f, v));
    EXPECT_EQ(v, 300);
    EXPECT_FALSE(ParseNumEditValue("12x", f, v));         // "12x00" is no integer
    EXPECT_FALSE(ParseNumEditValue("99999999999", f, v)); // beyond 32 bits
    // The negative limit reaches one further than the positive one, so both sides of the 32-bit
    // range are checked.
    EXPECT_TRUE(TryStrToInt32("-2147483648", v));
    EXPECT_EQ(v, INT32_MIN);
    EXPECT_FALSE(TryStrToInt32("2147483648", v));
    EXPECT_FALSE(TryStrToInt32("-", v));
}

TEST(NumEdit, StepGoesToTheNextMultipleWithinTheRange) {
    struct Case {
        int32_t Value, Delta, Min, Max, Expected;
    };
    // The value is first cut toward zero to a multiple of Delta, then Delta is added: 25 by -10
    // goes to 20 and then 10, and -25 by 10 goes to -20 and then -10. A Delta of 0 changes
    // nothing. The last row would pass INT32_MAX before it is limited, so the sum needs more than
    // 32 bits.
    const Case cases[] = {
        {25, 10, 0, 100, 30},  {30, 10, 0, 100, 40},
        {25, -10, 0, 100, 10}, {30, -10, 0, 100, 20},
        {5, -10, 0, 100, 0}, // stops at Min
        {95, 10, 0, 100, 100}, {-25, 10, -100, 100, -10},
        {40, 0, 0, 100, 40},   {INT32_MAX - 1, 10, 0, INT32_MAX, INT32_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepNumEditValue(c.Value, c.Delta, c.Min, c.Max), c.Expected)
            << c.Value << " by " << c.Delta;
}

// A character's position in the string selects the button, in the order OK, Cancel, Apply, and its
// digit is the place in the row. "021" therefore puts Cancel last and Apply in the middle, and a
// blank leaves that button out.
TEST(DlgButtonPlacement, RowsAreRightAlignedAtTheBottom) {
    TDlgButtonMetrics m; // 74 x 22, margins 8, clearance 6
    auto row = PlaceDlgButtons("021", m, 400, 300);
    ASSERT_EQ(row.size(), 3u);
    const uint8_t kinds[] = {dbkOK, dbkApply, dbkCancel};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(row[i].Kind, kinds[i]);
        // The lefts are 158, 238 and 318, counted back from the right margin.
        EXPECT_EQ(row[i].Left, 400 - 8 - (3 - i) * 74 - (2 - i) * 6);
        EXPECT_EQ(row[i].Top, 300 - 8 - 22);
        EXPECT_EQ(row[i].Width, 74);
        EXPECT_EQ(row[i].Height, 22);
    }
    EXPECT_EQ(row[2].Left + row[2].Width, 392);

    row = PlaceDlgButtons("0", m, 400, 300);
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0].Kind, dbkOK);
    EXPECT_EQ(row[0].Left, 400 - 8 - 74);

    row = PlaceDlgButtons("0 1", m, 400, 300); // OK then Apply, no Cancel
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0].Kind, dbkOK);
    EXPECT_EQ(row[1].Kind, dbkApply);

    EXPECT_TRUE(PlaceDlgButtons("", m, 400, 300).empty());
    EXPECT_EQ(PlaceDlgButtons("09", m, 400, 300).size(), 1u);   // place 9 is outside the row
    EXPECT_EQ(PlaceDlgButtons("0123", m, 400, 300).size(), 3u); // only three kinds
}

} // namespace
} // namespace mv
