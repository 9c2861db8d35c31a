/*
 * Checks the text conversions between UTF-16 and the Windows, Mac and UTF-8 encodings, and the
 * tables that tie characters, languages, locales and charsets to code pages. Many of the tests go
 * there and back: bytes are widened and narrowed again, or an identifier becomes a tag and is read
 * back, so a slip in one direction shows up against the other. The table tests compare the
 * module's own choice of page with what the platform layer reports for that page. Some calls
 * change settings that outlive a test (neutral controls, the ANSI code page, the default code
 * pages), so those tests set them back before they end.
 */
#include "foundation/CodePages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/Encoding.h"

namespace mv {
namespace {

// Pages where one byte stands for one character, which lets the test below walk all 256 byte
// values. The double-byte pages have their own test.
constexpr uint32_t kSingleBytePages[] = {874,  1250, 1251, 1252, 1253, 1254,
                                         1255, 1256, 1257, 1258, 10000};

TEST(CodePages, SingleBytePagesRoundTripEveryMappedByte) {
    for (uint32_t cp : kSingleBytePages) {
        ASSERT_TRUE(platform::IsCodePageSupported(cp)) << cp;
        int mapped = 0;
        for (int b = 0; b < 256; ++b) {
            // Built with a count of 1, so that byte 0 also gives a one-byte string instead of an
            // empty one.
            const std::string byte(1, static_cast<char>(b));
            WideString w = AnsiToWide(byte, cp);
            // Even a hole must widen to exactly one unit, because the next line reads w[0]. ASSERT
            // leaves the test on failure, so that read cannot happen on an empty string.
            ASSERT_EQ(w.size(), 1u) << cp << " byte " << b;
            if (w[0] == 0xFFFD) continue; // a hole in the page
            ++mapped;
            EXPECT_EQ(WideToAnsi(w, cp), byte) << cp << " byte " << b;
        }
        // Holes are skipped above, so this floor of 215 out of 256 stops a page that maps hardly
        // anything from passing unnoticed.
        EXPECT_GE(mapped, 215) << cp; // 1255 has the most holes
    }
    // Every Mac Roman byte is a character.
    std::string all;
    // The string starts with a zero byte, so the conversion has to go by length and not stop at a
    // terminator.
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(WideToAnsi(AnsiToWide(all, 10000), 10000), all);
}

// The byte counts follow from two bytes for each East Asian character and one for each ASCII
// character. For 932 that is 8 characters of 2 bytes plus a space and ABC, 16 + 4 = 20.
TEST(CodePages, DoubleBytePagesRoundTripTheirScripts) {
    struct Case {
        uint32_t cp;
        const char16_t* text;
        size_t bytes;
    } cases[] = {
        {932, u"日本語のテキスト ABC", 20},
        {936, u"简体中文文本 x", 14},
        {949, u"한국어 텍스트", 13},
        {950, u"繁體中文 z", 10},
    };
    for (const auto& c : cases) {
        AnsiString bytes = WideToAnsi(c.text, c.cp);
        EXPECT_EQ(bytes.size(), c.bytes) << c.cp; // the whole text, never cut at its length
        EXPECT_EQ(AnsiToWide(bytes, c.cp), c.text) << c.cp;
    }
}

TEST(CodePages, CodePageOfCharFollowsTheTable) {
    // The 7 passed as second argument comes back when the table assigns no page. Thai U+0E01 gives
    // 7 although page 874 holds it. A letter that several pages share gets one fixed answer:
    // U+0160 is in both 1250 and 1252, and 1252 is expected.
    struct Case {
        char16_t ch;
        uint32_t cp;
    } cases[] = {
        {u'A', 1252},   {0x0160, 1252}, {0x20AC, 1252}, {0x2019, 1252},
        {0x0159, 1250}, {0x0100, 1257}, {0x011E, 1254}, {0x03A9, 1253},
        {0x0416, 1251}, {0x05D0, 1255}, {0x0627, 1256}, {0x0108, 7},
        {0x0E01, 7},    {0x4E2D, 7},    {0x2018, 1252}, {0x2023, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodePageOfChar(c.ch, 7), c.cp) << int(c.ch);

    EXPECT_EQ(CodePageOfChar(0x0096, 7), 1252u);
    EXPECT_EQ(CodePageOfChar(0x00A0, 7), 1252u);
    // With neutral controls on, the C1 range and the no-break space U+00A0 no longer vote for 1252
    // and give the fallback. U+00A1 is the first character past that range and keeps its page.
    SetNeutralControls(true);
    EXPECT_EQ(CodePageOfChar(0x0096, 7), 7u);
    EXPECT_EQ(CodePageOfChar(0x0097, 7), 7u);
    EXPECT_EQ(CodePageOfChar(0x00A0, 7), 7u);
    EXPECT_EQ(CodePageOfChar(0x00A1, 7), 1252u);
    // EXPECT does not leave the test on failure, so this reset is reached even if a check above
    // fails.
    SetNeutralControls(false);
}

TEST(CodePages, TabledLettersExistInTheirCodePage) {
    // Guards the table against slips: every letter it assigns is a real member of the page,
    // except the C1 controls, the combining accents and a few letters and marks that the
    // system maps by best fit.
    const std::u16string bestFit = u"\u0110\u0189\u0191\u02C9\u02CA\u02DA\u02BB\u03A2\u05BA\u06CC";
    // A 32-bit counter holds the bound 0x2200 easily, and no value below it loses bits in the cast
    // to char16_t.
    for (char32_t ch = 0; ch < 0x2200; ++ch) {
        // NoCodePage as the fallback marks characters that the table leaves out, and these are
        // skipped.
        uint32_t cp = CodePageOfChar(static_cast<char16_t>(ch), NoCodePage);
        if (cp == NoCodePage || (ch >= 0x80 && ch <= 0x9F) || (ch >= 0x0300 && ch <= 0x036F))
            continue;
        if (bestFit.find(static_cast<char16_t>(ch)) != std::u16string::npos) continue;
        EXPECT_TRUE(platform::CodePageHasChar(cp, ch))
            << std::hex << int(ch) << " in " << std::dec << cp;
    }
}

TEST(CodePages, MostCommonCodePageCountsCharacters) {
    // Each character votes for its own page. Here 1251 and 1253 both get two votes; in the next
    // line Greek wins by two to one.
    EXPECT_EQ(MostCommonCodePage(u"ЖЖΩΩ", 7), 1251u); // a tie goes to the lower number
    EXPECT_EQ(MostCommonCodePage(u"ЖΩΩ", 7), 1253u);
    EXPECT_EQ(MostCommonCodePage(u"ab Ж", 7), 1252u);
    // Characters without a page cast no vote, so text made only of them gives the fallback, as
    // empty text does.
    EXPECT_EQ(MostCommonCodePage(u"中文", 7), 7u);
    EXPECT_EQ(MostCommonCodePage(u"", 7), 7u);

    uint32_t cp = 0;
    // The three Cyrillic letters outvote the space, so 1251 is chosen and returned through cp. The
    // emoji is a surrogate pair, and each of its two units turns into its own question mark.
    EXPECT_EQ(WideToAnsiAutoCodePage(u"Жук \U0001F600", cp), "\xC6\xF3\xEA ??");
    EXPECT_EQ(cp, 1251u);
}

TEST(CodePages, SplitIntoCodePageRunsConvertsRunByRun) {
    AnsiString out;
    std::vector<uint32_t> pages;
    std::vector<int32_t> ends;
    SplitIntoCodePageRuns(u"ab\u0416\u0416\u4E2D\u0159", out, pages, ends);
    // A run ends where the page changes, and characters without a page form a run of their own.
    EXPECT_EQ(pages, (std::vector<uint32_t>{1252, 1251, NoCodePage, 1250}));
    // Each end is one past the run's last character: ab ends at 2, the two Cyrillic letters at 4,
    // the CJK character at 5 and the last letter at 6.
    EXPECT_EQ(ends, (std::vector<int32_t>{2, 4, 5, 6}));
    EXPECT_EQ(out, "ab\xC6\xC6?\xF8"); // the CJK run uses the default page, one byte each

    // The containers still hold the previous result, so this also checks that the call empties
    // them.
    SplitIntoCodePageRuns(u"", out, pages, ends);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(pages.empty());
    EXPECT_TRUE(ends.empty());
}

TEST(CodePages, WideToUtf8BufferWritesRealUtf8) {
    struct Case {
        std::u16string text;
        std::string utf8;
    } cases[] = {
        {u"A", "A"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {u"\u07FF", "\xDF\xBF"},             // the last two-byte character
        {u"\u0800", "\xE0\xA0\x80"},         // the first three-byte character
        {u"\uFFFF", "\xEF\xBF\xBF"},         // the last one
        {u"\U00010000", "\xF0\x90\x80\x80"}, // the first four-byte character
        {u"\U0001F600", "\xF0\x9F\x98\x80"}, // one four-byte sequence, not two of three
        {u"x\U00010348y", "x\xF0\x90\x8D\x88y"},
        {std::u16string(1, char16_t(0xD800)) + u"a", "\xEF\xBF\xBD"
                                                     "a"}, // unpaired
        {std::u16string(1, char16_t(0xDC00)), "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        // Three bytes per unit are enough: one unit needs at most three, and a surrogate pair
        // needs four for its two units.
        std::string buf(c.text.size() * 3, '\0');
        size_t n = WideToUtf8Buffer(c.text, buf);
        EXPECT_EQ(buf.substr(0, n), c.utf8);
        // The length survives for unpaired surrogates too, as each is replaced by U+FFFD, which is
        // again one unit.
        EXPECT_EQ(platform::Utf8ToWide(buf.substr(0, n)).size(), c.text.size());
    }
    // A short buffer takes only whole sequences.
    char small[5];
    // The a takes one byte and the emoji needs four more. With room for 4 only the a is written;
    // with room for 5 everything fits exactly, with no space kept for a terminator.
    EXPECT_EQ(WideToUtf8Buffer(u"a\U0001F600", std::span<char>(small, 4)), 1u);
    EXPECT_EQ(WideToUtf8Buffer(u"a\U0001F600", std::span<char>(small, 5)), 5u);
}

TEST(CodePages, MacRomanToAnsiKeepsCharactersThatAnsiHas) {
    const auto& t = MacToAnsiTable();
    for (int b = 0; b < 0x80; ++b)
        EXPECT_EQ(t[b], b);
    EXPECT_EQ(MacToAnsi("\x80\x8E\xD2quote\xD3 \xA5 \xAA \xC9"),
              "\xC4\xE9\x93quote\x94 \x95 \x99 \x85");
    // Wherever the Mac character exists in Windows-1252, the table gives exactly that byte.
    for (int b = 0x80; b < 0x100; ++b) {
        WideString ch = platform::MultiByteToWide(10000, std::string(1, char(b)));
        bool used = false;
        // The used flag reports that Windows-1252 lacks the character and the question mark was
        // put in. For such bytes the table's choice is not compared.
        AnsiString ansi = platform::WideToMultiByte(1252, ch, '?', &used);
        if (used || b == 0xDB) continue; // 0xDB: currency sign or euro, by Mac OS version
        EXPECT_EQ(t[b], static_cast<uint8_t>(ansi[0])) << std::hex << b;
    }
    char buf[3];
    // The buffer has exactly three bytes and no terminator, so the result is read with an explicit
    // length.
    MacToAnsi("\x8A\xD0\x41", buf, 3);
    EXPECT_EQ(std::string(buf, 3), "\xE4\x96\x41");
}

TEST(CodePages, LanguageTags) {
    // An unknown region falls back to the language's default, so de-XX reads as 0x0407. A language
    // without a region, an upper-case language, or a number that has trailing letters or is too
    // large for 32 bits gives 0.
    struct Case {
        const char* tag;
        uint32_t lcid;
    } cases[] = {
        {"de-AT", 0x0C07},
        {"de-XX", 0x0407},
        {"1031", 1031},
        {"de", 0},
        {"", 0},
        {"12ab", 0},
        {"DE-AT", 0},
        {"kok-IN", 0x0457},
        {"es-ES-ts", 0x040A},
        {"sr-SP-Latn", 0x081A},
        {"ur-IN", 0x0820},
        {"en-JM", 0x2009},
        {"es-UY", 0x380A},
        {"xx-YY", 0},
        {"a-b", 0},
        {"zh-XX", 0x0404},
        {"99999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageTagToLCID(c.tag), c.lcid) << c.tag;

    EXPECT_EQ(LCIDToLanguageTag(0x0407), "de-DE");
    EXPECT_EQ(LCIDToLanguageTag(0x0457), "kok-IN");
    EXPECT_EQ(LCIDToLanguageTag(0x1234), "4660");
    // Every tag that an identifier gives is read back to that identifier.
    int tags = 0;
    for (uint32_t id = 1; id < 0x10000; ++id) {
        AnsiString tag = LCIDToLanguageTag(id);
        // An identifier without a tag comes back as its decimal number, as 0x1234 gives 4660
        // above. Those are not counted.
        if (tag == std::to_string(id)) continue;
        ++tags;
        EXPECT_EQ(LanguageTagToLCID(tag), id) << tag;
    }
    // Pins the size of the table, so adding or removing a language means changing this number.
    EXPECT_EQ(tags, 174);
}

TEST(CodePages, LocalesCodePagesAndCharsets) {
    // The whole low word decides, not just the language part: 0x081A and 0x0C1A share the language
    // 0x1A but need 1250 and 1251. Locale 0x0439 has no ANSI code page and gives 0 for both
    // values.
    struct Case {
        uint32_t lcid;
        uint32_t codePage;
        int32_t charset;
    } cases[] = {
        {0x0409, 1252, 0},   {0x0407, 1252, 0},   {0x0405, 1250, 238}, {0x0419, 1251, 204},
        {0x0408, 1253, 161}, {0x041F, 1254, 162}, {0x040D, 1255, 177}, {0x0401, 1256, 178},
        {0x0426, 1257, 186}, {0x042A, 1258, 163}, {0x041E, 874, 222},  {0x0411, 932, 128},
        {0x0804, 936, 134},  {0x0412, 949, 129},  {0x0404, 950, 136},  {0x0C04, 950, 136},
        {0x0C1A, 1251, 204}, {0x081A, 1250, 238}, {0x042C, 1254, 162}, {0x0439, 0, 0},
        {0x10407, 1252, 0}, // only the low 16 bits count
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetLocaleAnsiCodePage(c.lcid), c.codePage) << std::hex << c.lcid;
        EXPECT_EQ(GetLocaleCharset(c.lcid, false), c.charset) << std::hex << c.lcid;
    }
    // The ANSI rule replaces ANSI_CHARSET by the character set of the ANSI code page.
    uint32_t savedAcp = platform::AnsiCodePage();
    platform::SetAnsiCodePage(1251);
    // English would give charset 0, which is replaced by 204 for the page 1251 just set. Czech
    // already has a charset of its own, 238, and keeps it.
    EXPECT_EQ(GetLocaleCharset(0x0409, true), 204);
    EXPECT_EQ(GetLocaleCharset(0x0405, true), 238);
    platform::SetAnsiCodePage(savedAcp);

    EXPECT_EQ(CharsetToCodePage(238), 1250u);
    EXPECT_EQ(CodePageToCharset(932), 128);
    EXPECT_EQ(CodePageToCharset(10000), 77);
    SetDefaultCodePages(1250, 238);
    EXPECT_EQ(CharsetToCodePage(2), 1250u); // no translation: the program's default
    // A code page with no charset of its own, here UTF-8, gives the default charset set above.
    EXPECT_EQ(CodePageToCharset(65001), 238);
    SetDefaultCodePages(1252, 0);

    platform::TLogFont font;
    SetFontCharsetForLang(font, 0x0419);
    EXPECT_EQ(font.Charset, 204);
}

TEST(CodePages, LanguageNames) {
    EXPECT_EQ(GetLanguageName(0x0C07), "German (Austria)");
    EXPECT_EQ(GetLanguageNameW(0x0409), u"English (United States)");
    // An unknown identifier gives an empty name, not a number.
    EXPECT_EQ(GetLanguageName(0), "");
}

} // namespace
} // namespace mv
