/*
 * Exercises the text helpers: byte and wide scans, replacement, number formatting, case folding,
 * hex, list numerals, ordinals and numbers in words. Most tests run a table of cases through one
 * function and stream the input into the failure message, so a new case is one more row. Two
 * settings outlive a single statement and must be put back: LC_ALL, which ScopedLocaleEnv restores
 * when its block ends, and the UnaccentedCapitals hook, which its test clears by hand. Number
 * words pass through CheckWords, which turns the wide results into UTF-8 with U8 so that they
 * compare with plain literals.
 */
#include "foundation/TextUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/base/Encoding.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

std::string U8(const WideString& w) {
    return platform::WideToUtf8(w);
}

// Sets LC_ALL for one test and puts the old value back.
class ScopedLocaleEnv {
public:
    // The old value is copied into a string before setenv runs, because setenv may overwrite or
    // move the text that getenv points to.
    explicit ScopedLocaleEnv(const char* value) {
        if (const char* old = std::getenv("LC_ALL")) old_ = old;
        // The last argument makes setenv replace an existing value; with 0, an LC_ALL already set
        // on the machine would stay in force.
        setenv("LC_ALL", value, 1);
    }
    ~ScopedLocaleEnv() {
        // An LC_ALL that was set to an empty text is restored as such; only a variable that did
        // not exist is removed.
        if (old_)
            setenv("LC_ALL", old_->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    // No value means that LC_ALL was not set, which differs from being set to an empty text.
    std::optional<std::string> old_;
};

// The results must be exactly -1, 0 or 1, not just any negative or positive number. When one text
// is the start of the other, the shorter one sorts first: "pa" is below "par" and "pard" above it.
// As a signed byte 0xE9 is -23 and so sorts below 'e' (101); compared unsigned it would be 233 and
// sort above.
TEST(TextUtils, CompareWordToKeyOrdersLikeTheKeywordTable) {
    struct Case {
        const char* word;
        const char* key;
        int expected;
    } cases[] =
        {
            {"par", "par", 0}, {"pard", "par", 1}, {"pa", "par", -1}, {"pb", "par", 1},
            {"b", "a", 1},     {"", "a", -1},      {"abc", "", 1},    {"", "", 0},
            {"\xE9", "e", -1}, // bytes compare signed: 0xE9 is negative
        };
    for (const auto& c : cases)
        EXPECT_EQ(CompareWordToKey(c.word, c.key), c.expected) << c.word << " vs " << c.key;
}

TEST(TextUtils, BufferScans) {
    // Indexes start at 0 and the first match wins: 2 here, although there is another 'c' at 5. An
    // absent character gives -1.
    EXPECT_EQ(FindByte("abcabc", 'c'), 2);
    EXPECT_EQ(FindByte("abc", 'x'), -1);
    EXPECT_EQ(FindWideChar(u"a\u20ACb", u'\u20AC'), 1);
    EXPECT_EQ(FindWideChar(u"ab", u'c'), -1);
    // The count takes in a, b, 0xE9, the blank and c, then stops at the tab. The blank also ends
    // the hex escape; a 'c' straight after \xE9 would be read as a further hex digit.
    EXPECT_EQ(CountLeadingPrintable("ab\xE9 c\td"), 5); // high bytes are printable
    EXPECT_EQ(CountLeadingPrintable("\rabc"), 0);
    EXPECT_EQ(CountLeadingPrintable("abc"), 3);
}

// Replacement goes on while inserted text forms new occurrences. Taken leftmost first, "aab" with
// "ab" to "bba" goes abba, bbaba, bbbbaa. Each step there adds one character, so "aaab" grows from
// 4 to the limit of 10 in six steps and stops with an "ab" still inside. When the new text itself
// contains the old one, repeating would never end, hence the single pass.
TEST(TextUtils, ReplaceAllRepeatsUntilGoneAndAlwaysEnds) {
    struct Case {
        const char* s;
        const char* oldText;
        const char* newText;
        const char* expected;
    } cases[] = {
        {"a||b||c", "||", "\r\n", "a\r\nb\r\nc"},
        {"abcc", "bc", "b", "ab"},    // a replacement forming a new occurrence
        {"xaaay", "aa", "a", "xay"},  // repeated until none is left
        {"aaa", "a", "aa", "aaaaaa"}, // new text contains the old: one pass, ends
        {"ab", "b", "bb", "abb"},
        {"abc", "", "x", "abc"}, // empty old text: unchanged
        {"", "a", "b", ""},
        {"aab", "ab", "ba", "baa"}, // a chain through inserted text
        {"aab", "ab", "bba", "bbbbaa"},
        // A chain that grows faster stops before the result passes the length of one
        // replacement of each occurrence (4 + 2 * 3 characters), keeping the rest.
        {"aaab", "ab", "bba", "bbbbbbabaa"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringReplaceAll(c.s, c.oldText, c.newText), c.expected) << c.s;
    // The wide form follows the same rule: the new text contains the old one, so each of the two
    // letters is replaced once and the inserted ones are left alone.
    EXPECT_EQ(WideStringReplaceAll(u"\u00E9\u00E9x", u"\u00E9", u"e\u00E9"), u"e\u00E9e\u00E9x");
    EXPECT_EQ(WideStringReplaceAll(u"a--b", u"--", u"-"), u"a-b");
    // 24 "a" and a "b" once gave 16 MiB.
    EXPECT_LE(StringReplaceAll(std::string(24, 'a') + "b", "ab", "bba").size(), 25u + 12 * 3);
    EXPECT_EQ(ReplaceChar("a.b.c", '.', ','), "a,b,c");
}

TEST(TextUtils, LineBreakEncodingRoundTrips) {
    // The empty line puts two breaks side by side, which become four bars. The text has no "||" of
    // its own, so decoding can tell every break and the round trip is exact.
    const std::string text = "line one\r\nline two\r\n\r\nend";
    EXPECT_EQ(EncodeLineBreaks(text), "line one||line two||||end");
    EXPECT_EQ(DecodeLineBreaks(EncodeLineBreaks(text)), text);
}

// Only the sizes of the groups come from the locale; the separator is a blank even for en_US,
// which itself uses a comma. Each block ends the life of its ScopedLocaleEnv, so the first locale
// is undone before the second is set.
TEST(TextUtils, FormatNumberSpacedGroupsWithBlanks) {
    {
        ScopedLocaleEnv env("en_US.UTF-8");
        EXPECT_EQ(FormatNumberSpaced(1234567.0), "1 234 567");
        // Rounding comes before grouping, so 999.5 gains a fourth digit and with it a separator.
        // Halves go away from zero, which the next case shows: -1234.5 gives -1 235, where
        // rounding to even would give -1 234.
        EXPECT_EQ(FormatNumberSpaced(999.5), "1 000");
        EXPECT_EQ(FormatNumberSpaced(-1234.5), "-1 235");
        EXPECT_EQ(FormatNumberSpaced(0), "0");
        // File sizes beyond 32 bits stay exact.
        EXPECT_EQ(FormatNumberSpaced(int64_t{5'000'000'000'123}), "5 000 000 000 123");
        // The smallest 64-bit value has no positive counterpart, so code that negates the number
        // first to format its digits would overflow here.
        EXPECT_EQ(FormatNumberSpaced(INT64_MIN), "-9 223 372 036 854 775 808");
    }
    {
        ScopedLocaleEnv env("hi_IN.UTF-8"); // groups of three, then of two
        EXPECT_EQ(FormatNumberSpaced(1234567), "12 34 567");
    }
}

TEST(TextUtils, UpperCaseKeepsLengthAndStripsFrenchAccentsOnRequest) {
    // The sharp s stays as it is, because writing it as SS would make the result longer than the
    // input. The numbers are Windows locale identifiers: 0x0407 is German, 0x0409 US English,
    // 0x040C French.
    EXPECT_EQ(UpperCaseForLocaleW(u"stra\u00DFe \u00E9t\u00E9", 0x0407),
              u"STRA\u00DFE \u00C9T\u00C9");
    EXPECT_EQ(UpperCaseForLocale("\xE9t\xE9 abc", 0x0409), "\xC9T\xC9 ABC"); // Windows-1252
    // Accents go only from capitals: the small e keeps its acute. The cedilla is not treated as an
    // accent, so the capital C with cedilla stays.
    EXPECT_EQ(StripCapitalAccentsW(u"\u00C0\u00C9\u00DB\u00C7\u00E9"), u"AEU\u00C7\u00E9");
    EXPECT_EQ(StripCapitalAccents("\xC0\xC9\xDB\xC7"), "AEU\xC7");

    const std::u16string accented = u"\u00C9dition";
    // A null hook leaves the default in force, in which an accented capital differs from the plain
    // letter even in French.
    test::SetFoundationHook(&TFoundationHooks::UnaccentedCapitals, nullptr);
    EXPECT_FALSE(SameTextForLocaleW(0x040C, accented, u"EDITION"));
    // The literal is split because a hex escape takes in every hex digit that follows, and the 'd'
    // of "dition" is one.
    EXPECT_FALSE(SameTextForLocale(0x040C,
                                   "\xC9"
                                   "dition",
                                   "EDITION"));
    // The low ten bits of a locale identifier hold the language and 12 is French, so the hook
    // answers yes for 0x040C as well as for Canadian French, 0x0C0C.
    test::SetFoundationHook(&TFoundationHooks::UnaccentedCapitals,
                            [](uint32_t lcid) { return (lcid & 0x3FF) == 12; });
    EXPECT_TRUE(SameTextForLocaleW(0x040C, accented, u"EDITION"));
    EXPECT_TRUE(SameTextForLocale(0x040C,
                                  "\xC9"
                                  "dition",
                                  "EDITION"));
    // With the hook set, upper-casing itself drops the accents, not just the comparison.
    EXPECT_EQ(UpperCaseForLocaleW(u"\u00E9t\u00E9", 0x0C0C), u"ETE");
    // Only French drops the accents.
    EXPECT_FALSE(SameTextForLocaleW(0x0407, accented, u"EDITION"));
    // Cleared so that later tests do not inherit it. A failed EXPECT does not leave the test, so
    // this line is still reached; an ASSERT above it could skip it.
    test::SetFoundationHook(&TFoundationHooks::UnaccentedCapitals, nullptr);

    EXPECT_TRUE(SameTextForLocaleW(0x0409, u"Word", u"wORD"));
    EXPECT_FALSE(SameTextForLocaleW(0x0409, u"Word", u"Words"));
    EXPECT_FALSE(SameTextForLocale(0x0409, "abc", "abd"));
}

TEST(TextUtils, HexForms) {
    // Each 16-bit unit is written as four digits with the low byte first: 'A' is 0x0041 and gives
    // 4100, the euro sign is 0x20AC and gives AC20.
    EXPECT_EQ(WideStringToHex(u"A\u20AC"), "4100AC20");
    EXPECT_EQ(WideStringToHex(u""), "");
    EXPECT_EQ(HexToWideString("4100AC20"), u"A\u20AC");
    // Eleven digits make two whole groups of four, and the last three digits are dropped. Small
    // hex letters are accepted.
    EXPECT_EQ(HexToWideString("4100ac20410"), u"A\u20AC"); // incomplete group ignored
    // A bad group gives U+FFFD and the units after it are kept: length div 4 units.
    EXPECT_EQ(HexToWideString("4100ZZ004200"), u"A\uFFFDB");
    // The groups are "-100" and "4100". A number parser that takes a sign would accept the first
    // one, but a group must consist of four hex digits.
    EXPECT_EQ(HexToWideString("-1004100"), u"\uFFFDA");
    // The last symbol lies beyond U+FFFF and is stored as two units, so it becomes eight digits
    // and must come back as the same pair.
    const std::u16string text = u"Stra\u00DFe \U0001F600\r\n";
    EXPECT_EQ(HexToWideString(WideStringToHex(text)), text);

    // Reading is all or nothing: one bad character or an empty text gives HexNotSet. So does
    // 80000000, one more than the largest int32_t. In the nine-digit case the leading 1 is shifted
    // out, which leaves 2BCDEF01.
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"7FFFFFFF", 2147483647},
        {"80000000", HexNotSet},
        {"12G", HexNotSet},
        {"", HexNotSet},
        {"ff", 255},
        {"0", 0},
        {"12BCDEF01", 0x2BCDEF01}, // digits before the last eight add nothing
        {"x1", HexNotSet},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexToInt(c.text), c.value) << c.text;
}

TEST(TextUtils, LettersAndRomanNumerals) {
    // The letter is (n - 1) mod 26 and it is repeated (n - 1) div 26 + 1 times. For 53 that is 52
    // mod 26 = 0, an A, written 52 div 26 + 1 = 3 times. Zero and negative numbers give an empty
    // text.
    struct LetterCase {
        int n;
        const char* text;
    } letters[] = {{0, ""},
                   {-3, ""},
                   {1, "A"},
                   {26, "Z"},
                   {27, "AA"},
                   {52, "ZZ"},
                   {53, "AAA"},
                   // past MaxRepeatedNumberForm letters
                   {26001, ""},
                   {INT32_MAX, ""}};
    for (const auto& c : letters)
        EXPECT_EQ(IntToLetters(c.n), c.text) << c.n;
    // The last number that still has a form: 25999 mod 26 = 25 is Z, and 25999 div 26 + 1 = 1000
    // letters. One more would need 1001 letters and gives an empty text.
    EXPECT_EQ(IntToLetters(26000), std::string(MaxRepeatedNumberForm, 'Z'));

    struct RomanCase {
        int n;
        const char* text;
    } romans[] = {{0, ""},     {-5, ""},          {1, "I"},         {4, "IV"},
                  {9, "IX"},   {14, "XIV"},       {40, "XL"},       {90, "XC"},
                  {400, "CD"}, {1999, "MCMXCIX"}, {2024, "MMXXIV"}, {4000, "MMMM"}};
    for (const auto& c : romans) {
        EXPECT_EQ(IntToRoman(c.n), c.text) << c.n;
        // Zero and negative numbers have an empty form, which cannot be read back as the number it
        // came from.
        if (c.n > 0) {
            EXPECT_EQ(RomanToInt(c.text, -1), c.n) << c.text;
        }
    }
    // The reader is lenient about form: a sign counts as negative only when a larger one follows
    // directly. IIX is 1 - 1 + 10 = 10 and IM is -1 + 1000 = 999.
    EXPECT_EQ(RomanToInt("IIX", -1), 10);
    EXPECT_EQ(RomanToInt("IM", -1), 999);
    // An empty text is 0, not an error. The second argument comes back for text that cannot be
    // read: small letters, or a foreign letter anywhere in it.
    EXPECT_EQ(RomanToInt("", -1), 0);
    EXPECT_EQ(RomanToInt("mcm", -1), -1);
    EXPECT_EQ(RomanToInt("XA", -1), -1);
    EXPECT_EQ(RomanToInt("IA", -1), -1);
}

TEST(TextUtils, OrdinalSuffixesPerLanguage) {
    // The language is the low part of a Windows locale identifier, such as 9 for English or 12 for
    // French. English looks at the last two digits first: 111 and 112 take "th" like 11 and 12,
    // while 122 takes "nd". Swedish (29) makes the same exception, with 11:e against 21:a. A minus
    // sign does not affect the suffix.
    struct Case {
        int64_t n;
        int lang;
        const char16_t* text;
    } cases[] = {
        {1, 9, u"1st"},       {2, 9, u"2nd"},      {3, 9, u"3rd"},     {4, 9, u"4th"},
        {11, 9, u"11th"},     {12, 9, u"12th"},    {13, 9, u"13th"},   {21, 9, u"21st"},
        {111, 9, u"111th"},   {112, 9, u"112th"},  {122, 9, u"122nd"}, {0, 9, u"0th"},
        {1, 25, u"1st"}, // languages not listed use English
        {1, 3, u"1r"},        {2, 3, u"2n"},       {4, 3, u"4t"},      {14, 3, u"14\u00E8"},
        {5, 5, u"5."},        {5, 7, u"5."},       {5, 11, u"5."},     {5, 20, u"5."},
        {100, 6, u"100ende"}, {1, 6, u"1ste"},     {2, 6, u"2nden"},   {3, 6, u"3dje"},
        {4, 6, u"4rde"},      {30, 6, u"30te"},    {7, 6, u"7nde"},    {3, 10, u"3\u00BA"},
        {3, 16, u"3\u00BA"},  {3, 22, u"3\u00BA"}, {1, 12, u"1er"},    {2, 12, u"2e"},
        {8, 19, u"8e"},       {1, 29, u"1:a"},     {2, 29, u"2:a"},    {3, 29, u"3:e"},
        {11, 29, u"11:e"},    {21, 29, u"21:a"},   {-1, 9, u"-1st"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatOrdinalNumberW(c.n, c.lang), c.text) << c.n << " lang " << c.lang;
    EXPECT_EQ(FormatOrdinalNumber(3, 10), "3\xBA"); // the 8-bit form is Windows-1252 here
}

// One number with its expected texts in UTF-8; a null ordinal means that only the cardinal is
// checked.
struct WordsCase {
    int64_t n;
    const char* cardinal;
    const char* ordinal;
};

// Checks each case in both forms. The test for null is needed because comparing a std::string with
// a null pointer is undefined.
void CheckWords(int lang, std::initializer_list<WordsCase> cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(U8(NumberToWordsW(c.n, lang)), c.cardinal) << c.n << " lang " << lang;
        if (c.ordinal) {
            EXPECT_EQ(U8(NumberToOrdinalWordsW(c.n, lang)), c.ordinal) << c.n << " lang " << lang;
        }
    }
}

TEST(TextUtils, EnglishNumberWords) {
    // Only the last word takes the ordinal form, so 21 gives "Twenty-first" and 105 "One hundred
    // fifth". Words end below a million million; from there both functions return plain digits.
    CheckWords(
        9,
        {
            {0, "Zero", "Zeroth"},
            {1, "One", "First"},
            {11, "Eleven", "Eleventh"},
            {12, "Twelve", "Twelfth"},
            {21, "Twenty-one", "Twenty-first"},
            {40, "Forty", "Fortieth"},
            {44, "Forty-four", "Forty-fourth"},
            {90, "Ninety", "Ninetieth"},
            {100, "One hundred", "One hundredth"},
            {105, "One hundred five", "One hundred fifth"},
            {1000, "One thousand", "One thousandth"},
            {1'234'567, "One million two hundred thirty-four thousand five hundred sixty-seven",
             "One million two hundred thirty-four thousand five hundred sixty-seventh"},
            {2'147'483'647,
             "Two billion one hundred forty-seven million four hundred eighty-three thousand six "
             "hundred forty-seven",
             nullptr},
            {999'999'999'999,
             "Nine hundred ninety-nine billion nine hundred ninety-nine million nine hundred "
             "ninety-nine thousand nine hundred ninety-nine",
             nullptr},
            {1'000'000'000'000, "1000000000000", "1000000000000"}, // beyond words: digits
            {-5, "Minus five", "Minus fifth"},
        });
    EXPECT_EQ(U8(NumberToWordsW(3, 25)), "Three"); // languages without words use English
}

TEST(TextUtils, GermanNumberWords) {
    // Numbers below a million are one word, while millions stand apart as nouns. "Eins" appears
    // only at the end; it is "ein" inside a word and "eine" before Million. A leading hundred has
    // no "ein", but one after thousands or millions does: 1100 ends in "einhundert". The final
    // part picks the ordinal ending, so 101 ends in "erste" like 1, and from 20 on the ending is
    // "ste". Ordinals of whole millions close up into one word.
    CheckWords(7,
               {
                   {0, "Null", "Nullte"},
                   {1, "Eins", "Erste"},
                   {3, "Drei", "Dritte"},
                   {7, "Sieben", "Siebente"},
                   {8, "Acht", "Achte"},
                   {17, "Siebzehn", "Siebzehnte"},
                   {20, "Zwanzig", "Zwanzigste"},
                   {21, "Einundzwanzig", "Einundzwanzigste"},
                   {30, "Dreißig", "Dreißigste"},
                   {100, "Hundert", "Hundertste"},
                   {101, "Hunderteins", "Hunderterste"},
                   {1000, "Eintausend", "Eintausendste"},
                   {1001, "Eintausendeins", "Eintausenderste"},
                   {1100, "Eintausendeinhundert", "Eintausendeinhundertste"},
                   {2345, "Zweitausenddreihundertfünfundvierzig",
                    "Zweitausenddreihundertfünfundvierzigste"},
                   {21000, "Einundzwanzigtausend", nullptr},
                   {99'999, "Neunundneunzigtausendneunhundertneunundneunzig", nullptr},
                   {100'000, "Hunderttausend", "Hunderttausendste"},
                   {999'999, "Neunhundertneunundneunzigtausendneunhundertneunundneunzig", nullptr},
                   {1'000'000, "Eine Million", "Millionste"},
                   {2'000'100, "Zwei Millionen einhundert", nullptr},
                   {101'000'000, "Hunderteine Millionen", nullptr},
                   {21'000'000, "Einundzwanzig Millionen", "Einundzwanzigmillionste"},
                   {3'000'000'000, "Drei Milliarden", "Dreimilliardste"},
               });
}

TEST(TextUtils, SpanishNumberWords) {
    // "Cien" is used for exactly 100 and before "mil", "ciento" when smaller digits follow. "Uno"
    // shortens to "un" before "mil" and "millones", hence "Veintiún mil", but "mil uno" at the
    // end. A thousand is plain "mil", and 1000 million is "Mil millones". The ordinals given here
    // equal the cardinals.
    CheckWords(10, {
                       {0, "Cero", "Cero"},
                       {16, "Dieciséis", nullptr},
                       {21, "Veintiuno", "Veintiuno"},
                       {45, "Cuarenta y cinco", nullptr},
                       {100, "Cien", nullptr},
                       {101, "Ciento uno", nullptr},
                       {345, "Trescientos cuarenta y cinco", nullptr},
                       {500, "Quinientos", nullptr},
                       {777, "Setecientos setenta y siete", nullptr},
                       {999, "Novecientos noventa y nueve", nullptr},
                       {1000, "Mil", nullptr},
                       {2000, "Dos mil", nullptr},
                       {21'000, "Veintiún mil", nullptr},
                       {31'001, "Treinta y un mil uno", nullptr},
                       {100'000, "Cien mil", nullptr},
                       {99'999, "Noventa y nueve mil novecientos noventa y nueve", nullptr},
                       {1'000'000, "Un millón", nullptr},
                       {21'000'000, "Veintiún millones", nullptr},
                       {1'000'000'000, "Mil millones", nullptr},
                   });
}

TEST(TextUtils, FrenchNumberWords) {
    // "Vingts" and "cents" keep their s at the end and before "millions", but lose it before
    // "mille", another number or the ordinal ending. "Et" joins 21 and 71, but not 81 or 91. In
    // ordinals a final e drops out, "cinq" gains a u and "neuf" turns its f into v. "Premier" is
    // for 1 alone; 21 ends in "unième".
    CheckWords(
        12, {
                {0, "Zéro", "Zéro"},
                {1, "Un", "Premier"},
                {2, "Deux", "Deuxième"},
                {4, "Quatre", "Quatrième"},
                {5, "Cinq", "Cinquième"},
                {9, "Neuf", "Neuvième"},
                {21, "Vingt et un", "Vingt et unième"},
                {70, "Soixante-dix", nullptr},
                {71, "Soixante et onze", nullptr},
                {77, "Soixante-dix-sept", nullptr},
                {80, "Quatre-vingts", "Quatre-vingtième"},
                {81, "Quatre-vingt-un", nullptr},
                {91, "Quatre-vingt-onze", nullptr},
                {100, "Cent", "Centième"},
                {200, "Deux cents", "Deux centième"},
                {201, "Deux cent un", nullptr},
                {1000, "Mille", "Millième"},
                {1001, "Mille un", nullptr},
                {2300, "Deux mille trois cents", nullptr},
                {80'000, "Quatre-vingt mille", nullptr},
                {200'000, "Deux cent mille", nullptr},
                {999'999, "Neuf cent quatre-vingt-dix-neuf mille neuf cent quatre-vingt-dix-neuf",
                 nullptr},
                {1'000'000, "Un million", "Un millionième"},
                {200'000'000, "Deux cents millions", nullptr},
                {2'000'000'000, "Deux milliards", nullptr},
                {-3, "Moins trois", nullptr},
            });
}

TEST(TextUtils, EightBitNumberWordsUseTheAnsiCodePage) {
    // The accented letter is one byte here, not the two of UTF-8. No split literal is needed,
    // because the 'n' after the escape is not a hex digit.
    EXPECT_EQ(NumberToWords(5, 7), "F\xFCnf");
    EXPECT_EQ(NumberToOrdinalWords(2, 12), "Deuxi\xE8me");
}

} // namespace
} // namespace mv
