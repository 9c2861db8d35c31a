/*
 * Maps between locales, ANSI code pages, font character sets, characters and language tags through
 * constant tables, and converts text with the platform's routines. Start-up stores a default code
 * page and character set, on which several lookups fall back when they find nothing.
 * CodePageOfChar is the base of the text analysis: the vote for one page and the split into runs
 * both ask it about each character, then convert to one byte per UTF-16 unit so that positions in
 * the bytes match positions in the text. A program-wide switch changes its answer for three
 * characters.
 */
#include "foundation/CodePages.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <string>

#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"

namespace mv {

namespace {
// Atomics let threads read the defaults without a lock. The first two start with values that
// belong together in kCharsetPages.
std::atomic<uint32_t> g_defaultCodePage{1252};
std::atomic<int32_t> g_defaultCharset{platform::ANSI_CHARSET};
std::atomic<bool> g_neutralControls{false};

// Character sets and the ANSI code pages whose fonts they select.
struct CharsetPage {
    int32_t charset;
    uint32_t codePage;
};
// clang-format off
constexpr CharsetPage kCharsetPages[] = {
    {platform::ANSI_CHARSET, 1252},        {platform::EASTEUROPE_CHARSET, 1250},
    {platform::RUSSIAN_CHARSET, 1251},     {platform::GREEK_CHARSET, 1253},
    {platform::TURKISH_CHARSET, 1254},     {platform::HEBREW_CHARSET, 1255},
    {platform::ARABIC_CHARSET, 1256},      {platform::BALTIC_CHARSET, 1257},
    {platform::VIETNAMESE_CHARSET, 1258},  {platform::THAI_CHARSET, 874},
    {platform::SHIFTJIS_CHARSET, 932},     {platform::GB2312_CHARSET, 936},
    {platform::HANGEUL_CHARSET, 949},      {platform::CHINESEBIG5_CHARSET, 950},
    {platform::JOHAB_CHARSET, 1361},       {platform::MAC_CHARSET, 10000},
};
// clang-format on

bool TranslateCodePage(uint32_t codePage, int32_t& charset) {
    // On failure charset keeps its old value, so callers set it beforehand or use it only after
    // true. Each page and each character set stands in one row, which makes this and
    // TranslateCharset exact inverses for the listed values.
    for (const auto& e : kCharsetPages)
        if (e.codePage == codePage) {
            charset = e.charset;
            return true;
        }
    return false;
}

bool TranslateCharset(int32_t charset, uint32_t& codePage) {
    for (const auto& e : kCharsetPages)
        if (e.charset == charset) {
            codePage = e.codePage;
            return true;
        }
    return false;
}
} // namespace

// ---- Program defaults -------------------------------------------------------------------

void InitDefaultCodePages() {
    uint32_t lcid = platform::UserDefaultLcid();
    uint32_t cp = GetLocaleAnsiCodePage(lcid);
    // The platform's page has to be set before the next line: under the ANSI rule GetLocaleCharset
    // asks for AnsiCodePage().
    if (cp != 0) platform::SetAnsiCodePage(cp);
    SetDefaultCodePages(cp, GetLocaleCharset(lcid, true));
}

uint32_t DefaultCodePage() {
    return g_defaultCodePage.load();
}
int32_t DefaultCharset() {
    return g_defaultCharset.load();
}

void SetDefaultCodePages(uint32_t codePage, int32_t charset) {
    g_defaultCodePage = codePage;
    g_defaultCharset = charset;
}

void SetNeutralControls(bool on) {
    // The switch holds for the whole program: it changes the answers of CodePageOfChar on every
    // thread until it is turned off again.
    g_neutralControls = on;
}
bool NeutralControls() {
    return g_neutralControls.load();
}

// ---- Locales, code pages and character sets ---------------------------------------------

uint32_t GetLocaleAnsiCodePage(uint32_t lcid) {
    // The upper bits of a Windows locale identifier hold the sort order, which has no bearing on
    // the code page: 0x10407 is looked up as 0x0407.
    return platform::LocaleAnsiCodePage(lcid & 0xFFFF);
}

int32_t GetLocaleCharset(uint32_t lcid, bool ansiRule) {
    int32_t charset = 0;
    if (!TranslateCodePage(GetLocaleAnsiCodePage(lcid), charset)) charset = 0;
    // ANSI_CHARSET is 0, so this branch takes both a locale with page 1252 and one whose page has
    // no character set. With the platform's page at 1251 both become RUSSIAN_CHARSET; when the
    // platform's page has no row either, 0 stays.
    if (ansiRule && charset == platform::ANSI_CHARSET) {
        int32_t ansi = 0;
        if (TranslateCodePage(platform::AnsiCodePage(), ansi)) charset = ansi;
    }
    return charset;
}

uint32_t CharsetToCodePage(int32_t charset) {
    uint32_t cp = 0;
    // A character set without a row, such as SYMBOL_CHARSET, gives the default page, so the caller
    // cannot tell a match from the fallback.
    return TranslateCharset(charset, cp) ? cp : DefaultCodePage();
}

int32_t CodePageToCharset(uint32_t codePage) {
    int32_t charset = 0;
    return TranslateCodePage(codePage, charset) ? charset : DefaultCharset();
}

void SetFontCharsetForLang(platform::TLogFont& font, uint32_t lcid) {
    // Without the ANSI rule a 0 is kept, so the font's character set does not follow the
    // platform's ANSI page.
    font.Charset = GetLocaleCharset(lcid, false);
}

// ---- Code pages of characters -----------------------------------------------------------

namespace {

// Both ends are inclusive. The ranges of the table below do not overlap, so the order of its rows
// does not affect a lookup; a new range has to keep to this, because the direct table would take
// the last match and the scan the first.
struct CharRange {
    char16_t first;
    char16_t last;
    uint16_t codePage;
};

// Which ANSI code page holds a character (a few entries are the system's best-fit targets
// rather than exact members, such as the combining accents).
// clang-format off
constexpr CharRange kCharPages[] = {
    // Windows-1252 (150, 151 and 160 are decided separately: the neutral-controls switch)
    {0, 149, 1252}, {152, 159, 1252}, {161, 255, 1252}, {272, 272, 1252}, {338, 339, 1252},
    {352, 353, 1252}, {376, 376, 1252}, {381, 382, 1252}, {393, 393, 1252}, {401, 402, 1252},
    {710, 710, 1252}, {713, 714, 1252}, {730, 730, 1252}, {732, 732, 1252}, {769, 769, 1252},
    {772, 773, 1252}, {776, 776, 1252}, {778, 778, 1252}, {807, 807, 1252},
    {8216, 8217, 1252}, {8220, 8222, 1252}, {8230, 8230, 1252}, {8364, 8364, 1252},
    // Windows-1250
    {258, 263, 1250}, {268, 271, 1250}, {273, 273, 1250}, {280, 283, 1250}, {313, 314, 1250},
    {317, 318, 1250}, {321, 324, 1250}, {327, 328, 1250}, {336, 337, 1250}, {340, 341, 1250},
    {344, 347, 1250}, {350, 351, 1250}, {354, 357, 1250}, {366, 369, 1250}, {377, 380, 1250},
    {699, 699, 1250}, {711, 711, 1250}, {728, 729, 1250}, {731, 731, 1250}, {733, 733, 1250},
    {774, 775, 1250}, {780, 780, 1250},
    // Windows-1257
    {256, 257, 1257}, {274, 275, 1257}, {278, 279, 1257}, {290, 291, 1257}, {298, 299, 1257},
    {302, 303, 1257}, {310, 311, 1257}, {315, 316, 1257}, {325, 326, 1257}, {332, 333, 1257},
    {342, 343, 1257}, {362, 363, 1257}, {370, 371, 1257},
    // Windows-1254
    {286, 287, 1254}, {304, 305, 1254}, {771, 771, 1254}, {782, 782, 1254},
    // Windows-1253
    {781, 781, 1253}, {900, 902, 1253}, {904, 906, 1253}, {908, 908, 1253}, {910, 974, 1253},
    // Windows-1251
    {1025, 1036, 1251}, {1038, 1103, 1251}, {1105, 1116, 1251}, {1118, 1119, 1251},
    {1168, 1169, 1251},
    // Windows-1255
    {1456, 1475, 1255}, {1488, 1514, 1255}, {1520, 1524, 1255},
    // Windows-1256
    {1548, 1548, 1256}, {1563, 1563, 1256}, {1567, 1567, 1256}, {1569, 1594, 1256},
    {1600, 1618, 1256}, {1657, 1657, 1256}, {1662, 1662, 1256}, {1670, 1670, 1256},
    {1672, 1672, 1256}, {1681, 1681, 1256}, {1688, 1688, 1256}, {1705, 1705, 1256},
    {1711, 1711, 1256}, {1722, 1722, 1256}, {1726, 1726, 1256}, {1729, 1729, 1256},
    {1740, 1740, 1256}, {1746, 1746, 1256},
};
// clang-format on

// Direct lookup for the first 1792 characters, where nearly all table entries lie.
constexpr char16_t kDirectLimit = 1792;
// Spreads the ranges out to one entry per character, so that a lookup is a single index. An entry
// left at 0 means that no range lists the character, which works because no range has page 0.
// Ranges above the limit, such as 8216 to 8217, are not entered and are found by the scan in
// CodePageOfChar.
struct DirectTable {
    std::array<uint16_t, kDirectLimit> pages{};
    DirectTable() {
        for (const auto& r : kCharPages)
            for (uint32_t c = r.first; c <= r.last && c < kDirectLimit; ++c)
                pages[c] = r.codePage;
    }
};

} // namespace

uint32_t CodePageOfChar(char16_t ch, uint32_t defaultPage) {
    // Decided ahead of the table, which is built once and could not follow the switch. With the
    // switch on and NoCodePage as the default, a no-break space has no vote in MostCommonCodePage,
    // and between Cyrillic letters it forms a run without a page.
    if (ch == 150 || ch == 151 || ch == 160) return NeutralControls() ? defaultPage : 1252;
    if (ch < kDirectLimit) {
        // Built on the first call that gets here; the language runs this initialisation once even
        // when several threads arrive together.
        static const DirectTable table;
        uint16_t cp = table.pages[ch];
        return cp != 0 ? cp : defaultPage;
    }
    for (const auto& r : kCharPages)
        if (ch >= r.first && ch <= r.last) return r.codePage;
    return defaultPage;
}

uint32_t MostCommonCodePage(std::u16string_view text, uint32_t defaultPage) {
    // One counter for each page number from 0 to 2048, which covers kCharPages, whose highest page
    // is 1257. NoCodePage lies far above the limit, so unlisted characters are not counted.
    std::array<uint32_t, 2049> counts{};
    for (char16_t ch : text) {
        uint32_t cp = CodePageOfChar(ch, NoCodePage);
        if (cp <= 2048) ++counts[cp];
    }
    uint32_t best = defaultPage, bestCount = 0;
    for (uint32_t cp = 0; cp <= 2048; ++cp) {
        // ASCII counts for 1252, spaces and punctuation included. Nine Cyrillic letters with a
        // comma and a space give 9 to 2 for 1251. One Latin and one Cyrillic letter tie at 1; 1251
        // is reached first, and 1252 does not exceed it. With no votes at all, best is never
        // replaced.
        if (counts[cp] > bestCount) {
            bestCount = counts[cp];
            best = cp;
        }
    }
    return best;
}

namespace {
// Converts keeping one byte per UTF-16 unit, so that character positions stay valid.
AnsiString OneBytePerUnit(std::u16string_view text, uint32_t codePage) {
    // Equal lengths are taken to mean one byte per unit, which spares single-byte pages the slow
    // loop below.
    AnsiString whole = platform::WideToMultiByte(codePage, text);
    if (whole.size() == text.size()) return whole;
    AnsiString out;
    out.reserve(text.size());
    for (char16_t ch : text) {
        AnsiString one = platform::WideToMultiByte(codePage, std::u16string_view(&ch, 1));
        // In page 932 a Latin letter and a hiragana letter make three bytes for two units.
        // Converted one by one, the Latin letter keeps its byte and the other, two bytes long,
        // becomes '?', so two bytes come out.
        out.push_back(one.size() == 1 ? one[0] : '?');
    }
    return out;
}
} // namespace

AnsiString WideToAnsiAutoCodePage(std::u16string_view text, uint32_t& codePage) {
    // The incoming value of codePage is not read. One page has to serve the whole text here,
    // whereas SplitIntoCodePageRuns gives each stretch its own.
    codePage = MostCommonCodePage(text, DefaultCodePage());
    return OneBytePerUnit(text, codePage);
}

void SplitIntoCodePageRuns(std::u16string_view text, AnsiString& out,
                           std::vector<uint32_t>& codePages, std::vector<int32_t>& runEnds) {
    codePages.clear();
    runEnds.clear();
    out.clear();
    out.reserve(text.size());
    size_t start = 0;
    // Each pass takes at least one unit, so the loop ends, and empty text leaves all three results
    // empty. Spaces belong to 1252: two Cyrillic words of two letters with a space between give
    // the ends 2, 3, 5 and the pages 1251, 1252, 1251.
    while (start < text.size()) {
        uint32_t cp = CodePageOfChar(text[start], NoCodePage);
        size_t end = start + 1;
        while (end < text.size() && CodePageOfChar(text[end], NoCodePage) == cp)
            ++end;
        // The default page serves only the conversion; the list below still records NoCodePage, so
        // a reader can tell such a run apart. As each run yields one byte per unit, its end is
        // valid in both text and out.
        out += OneBytePerUnit(text.substr(start, end - start),
                              cp == NoCodePage ? DefaultCodePage() : cp);
        runEnds.push_back(static_cast<int32_t>(end));
        codePages.push_back(cp);
        start = end;
    }
}

TPageHold CodePageHoldsText(uint32_t codePage, std::u16string_view text, AnsiString& bytes) {
    bytes.clear();
    // Empty text gives None too, though nothing in it is missing, so callers have to treat it
    // separately if that matters to them.
    if (text.empty() || !platform::IsCodePageSupported(codePage)) return TPageHold::None;
    bool usedDefault = false;
    bytes = platform::WideToMultiByte(codePage, text, '?', &usedDefault);
    // The flag alone is not enough: a best-fit conversion can put a similar character in place of
    // a missing one without reporting a default. Converting back and comparing catches that.
    if (usedDefault || bytes.empty() || platform::MultiByteToWide(codePage, bytes) != text) {
        bytes.clear();
        return TPageHold::None;
    }
    // An accented Latin letter in 1252 takes one byte for one unit, giving Bytes; a hiragana
    // letter in 932 takes two, giving Characters.
    return bytes.size() == text.size() ? TPageHold::Bytes : TPageHold::Characters;
}

// ---- Conversions ------------------------------------------------------------------------

AnsiString WideToAnsi(std::u16string_view text, uint32_t codePage) {
    return platform::WideToMultiByte(codePage, text);
}

WideString AnsiToWide(std::string_view text, uint32_t codePage) {
    return platform::MultiByteToWide(codePage, text);
}

size_t WideToUtf8Buffer(std::u16string_view units, std::span<char> out) {
    const std::string utf8 = platform::WideToUtf8(units);
    // The text is converted whole, and out limits only the copy. For "aé" the UTF-8 is 61 C3 A9.
    // With room for two bytes n starts at 2, on the continuation byte A9, and drops to 1, where C3
    // starts a sequence: only "a" is written and 1 returned. No terminating zero is added.
    size_t n = std::min(utf8.size(), out.size());
    // Cut before a sequence that does not fit whole: back up over continuation bytes.
    if (n < utf8.size())
        while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
            --n;
    std::copy_n(utf8.begin(), n, out.begin());
    return n;
}

namespace {
// Mac OS Roman 0x80-0xFF in Windows-1252. Characters that 1252 has map to themselves (the
// typographic quotes, dashes, ellipsis, bullet, daggers, trade mark, OE ligatures...); the
// others map to a near Latin-1 byte.
// clang-format off
constexpr uint8_t kMacHigh[128] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0xAD, 0xC6, 0xD8,
    0xB0, 0xB1, 0xB2, 0xB3, 0xA5, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xAA, 0xBA, 0xBD, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0xC3, 0x83, 0xC5, 0xC6, 0xAB, 0xBB, 0x85, 0xA0, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C,
    0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0xD7, 0xFF, 0x9F, 0xDA, 0xA4, 0x8B, 0x9B, 0xDE, 0xDF,
    0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    0xF0, 0xD2, 0xDA, 0xDB, 0xD9, 0xF5, 0x88, 0x98, 0xAF, 0xF9, 0xFA, 0xFB, 0xB8, 0xFD, 0xFE, 0xFF,
};
// clang-format on

std::array<uint8_t, 256> BuildMacTable() {
    // The lower half maps to itself, since both encodings share ASCII. The upper half comes from
    // kMacHigh, whose index 0 stands for byte 0x80.
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 128; ++i)
        t[i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 128; ++i)
        t[128 + i] = kMacHigh[i];
    return t;
}
} // namespace

const std::array<uint8_t, 256>& MacToAnsiTable() {
    static const std::array<uint8_t, 256> table = BuildMacTable();
    return table;
}

void MacToAnsi(const char* src, char* dest, size_t count) {
    const auto& t = MacToAnsiTable();
    // Each byte is read before the same position is written, so dest may be src itself; otherwise
    // it needs room for count bytes. The inner cast matters where char is signed: 0x80 would be
    // negative and index far outside the table.
    for (size_t i = 0; i < count; ++i)
        dest[i] = static_cast<char>(t[static_cast<uint8_t>(src[i])]);
}

AnsiString MacToAnsi(std::string_view bytes) {
    // Sized in advance, because the pointer version writes into existing bytes and cannot grow the
    // string.
    AnsiString out(bytes.size(), '\0');
    MacToAnsi(bytes.data(), out.data(), bytes.size());
    return out;
}

// ---- Language tags ----------------------------------------------------------------------

namespace {

// A language tag or code with its number (a locale identifier or a primary language number).
struct TLangStrAndIntCode {
    const char* tag;
    // In a locale identifier the low ten bits are the primary language and the six above them the
    // sublanguage: 0x0C07 is language 7, sublanguage 3.
    uint16_t number;
};

// Language tags of the XML document formats (some in their older forms, "sr-SP-Latn").
// Tags are compared exactly, case included; the first row with an identifier gives its tag.
// clang-format off
constexpr TLangStrAndIntCode kTags[] = {
    {"af-ZA", 0x0436}, {"am-ET", 0x045E}, {"ar-AE", 0x3801}, {"ar-BH", 0x3C01},
    {"ar-DZ", 0x1401}, {"ar-EG", 0x0C01}, {"ar-IQ", 0x0801}, {"ar-JO", 0x2C01},
    {"ar-KW", 0x3401}, {"ar-LB", 0x3001}, {"ar-LY", 0x1001}, {"ar-MA", 0x1801},
    {"ar-OM", 0x2001}, {"ar-QA", 0x4001}, {"ar-SA", 0x0401}, {"ar-SY", 0x2801},
    {"ar-TN", 0x1C01}, {"ar-YE", 0x2401}, {"as-IN", 0x044D}, {"az-AZ-Cyrl", 0x082C},
    {"az-AZ-Latn", 0x042C}, {"be-BY", 0x0423}, {"ber-DZ", 0x085F}, {"bg-BG", 0x0402},
    {"bn-IN", 0x0445}, {"bo-BT", 0x0851}, {"bo-CN", 0x0451}, {"ca-AD", 0x0403},
    {"cs-CZ", 0x0405}, {"cy-GB", 0x0452}, {"da-DK", 0x0406}, {"de-AT", 0x0C07},
    {"de-CH", 0x0807}, {"de-DE", 0x0407}, {"de-LI", 0x1407}, {"de-LU", 0x1007},
    {"div-MV", 0x0465}, {"el-GR", 0x0408}, {"en-AU", 0x0C09}, {"en-BZ", 0x2809},
    {"en-CA", 0x1009}, {"en-CB", 0x2409}, {"en-GB", 0x0809}, {"en-IE", 0x1809},
    {"en-IN", 0x4009}, {"en-JM", 0x2009}, {"en-MY", 0x4409}, {"en-NZ", 0x1409},
    {"en-PH", 0x3409}, {"en-SG", 0x4809}, {"en-TT", 0x2C09}, {"en-US", 0x0409},
    {"en-ZA", 0x1C09}, {"en-ZW", 0x3009}, {"es-AR", 0x2C0A}, {"es-BO", 0x400A},
    {"es-CL", 0x340A}, {"es-CO", 0x240A}, {"es-CR", 0x140A}, {"es-DO", 0x1C0A},
    {"es-EC", 0x300A}, {"es-ES", 0x0C0A}, {"es-ES-ts", 0x040A}, {"es-GT", 0x100A},
    {"es-HN", 0x480A}, {"es-MX", 0x080A}, {"es-NI", 0x4C0A}, {"es-PA", 0x180A},
    {"es-PE", 0x280A}, {"es-PR", 0x500A}, {"es-PY", 0x3C0A}, {"es-SV", 0x440A},
    {"es-UY", 0x380A}, {"es-US", 0x540A}, {"es-VE", 0x200A}, {"et-EE", 0x0425},
    {"eu-ES", 0x042D}, {"fa-IR", 0x0429}, {"fi-FI", 0x040B}, {"fil-PH", 0x0464},
    {"fo-FO", 0x0438}, {"fr-BE", 0x080C}, {"fr-CA", 0x0C0C}, {"fr-CH", 0x100C},
    {"fr-FR", 0x040C}, {"fr-LU", 0x140C}, {"fr-MC", 0x180C}, {"fy-NL", 0x0462},
    {"ga-IE", 0x083C}, {"gl-ES", 0x0456}, {"gu-IN", 0x0447}, {"ha-NG-Latn", 0x0468},
    {"he-IL", 0x040D}, {"hi-IN", 0x0439}, {"hr-BA", 0x101A}, {"hr-HR", 0x041A},
    {"hu-HU", 0x040E}, {"hy-AM", 0x042B}, {"id-ID", 0x0421}, {"ii-CN", 0x0478},
    {"is-IS", 0x040F}, {"it-CH", 0x0810}, {"it-IT", 0x0410}, {"iu-CA-Cans", 0x045D},
    {"ja-JP", 0x0411}, {"ka-GE", 0x0437}, {"kk-KZ", 0x043F}, {"km-KH", 0x0453},
    {"kn-IN", 0x044B}, {"kok-IN", 0x0457}, {"ko-KR", 0x0412}, {"ky-KG", 0x0440},
    {"lo-LA", 0x0454}, {"lt-LT", 0x0427}, {"lv-LV", 0x0426}, {"mi-NZ", 0x0481},
    {"mk-MK", 0x042F}, {"ml-IN", 0x044C}, {"mn-MN", 0x0850}, {"mr-IN", 0x044E},
    {"ms-BN", 0x083E}, {"ms-MY", 0x043E}, {"mt-MT", 0x043A}, {"nb-NO", 0x0414},
    {"ne-NP", 0x0461}, {"nl-BE", 0x0813}, {"nl-NL", 0x0413}, {"nn-NO", 0x0814},
    {"or-IN", 0x0448}, {"pa-IN", 0x0446}, {"pl-PL", 0x0415}, {"ps-AF", 0x0463},
    {"pt-BR", 0x0416}, {"pt-PT", 0x0816}, {"quz-BO", 0x046B}, {"quz-EC", 0x086B},
    {"quz-PE", 0x0C6B}, {"ro-RO", 0x0418}, {"ru-RU", 0x0419}, {"sa-IN", 0x044F},
    {"se-SE", 0x043B}, {"si-LK", 0x045B}, {"sk-SK", 0x041B}, {"sl-SI", 0x0424},
    {"sq-AL", 0x041C}, {"sr-SP-Cyrl", 0x0C1A}, {"sr-SP-Latn", 0x081A}, {"sv-FI", 0x081D},
    {"sv-SE", 0x041D}, {"sw-KE", 0x0441}, {"syr-SY", 0x045A}, {"ta-IN", 0x0449},
    {"te-IN", 0x044A}, {"tg-TJ-Cyrl", 0x0428}, {"th-TH", 0x041E}, {"tk-TM", 0x0442},
    {"tn-ZA", 0x0432}, {"ur-IN", 0x0820}, {"tr-TR", 0x041F}, {"tt-RU", 0x0444},
    {"ug-CN", 0x0480}, {"uk-UA", 0x0422}, {"ur-PK", 0x0420}, {"uz-UZ-Cyrl", 0x0843},
    {"uz-UZ-Latn", 0x0443}, {"vi-VN", 0x042A}, {"xh-ZA", 0x0434}, {"yo-NG", 0x046A},
    {"zh-CN", 0x0804}, {"zh-HK", 0x0C04}, {"zh-MO", 0x1404}, {"zh-SG", 0x1004},
    {"zh-TW", 0x0404}, {"zu-ZA", 0x0435},
};
// clang-format on

// Language codes and their primary language numbers (the default sublanguage is 1).
// clang-format off
constexpr TLangStrAndIntCode kLanguageCodes[] = {
    {"af", 54}, {"ar", 1},  {"as", 77}, {"az", 44}, {"be", 35}, {"bg", 2},  {"bn", 69},
    {"ca", 3},  {"cs", 5},  {"da", 6},  {"de", 7},  {"el", 8},  {"en", 9},  {"es", 10},
    {"et", 37}, {"eu", 45}, {"fa", 41}, {"fi", 11}, {"fo", 56}, {"fr", 12}, {"gl", 86},
    {"gu", 71}, {"he", 13}, {"hi", 57}, {"hr", 26}, {"hu", 14}, {"hy", 43}, {"id", 33},
    {"is", 15}, {"it", 16}, {"ja", 17}, {"ka", 55}, {"kk", 63}, {"kn", 75}, {"ko", 18},
    {"ks", 96}, {"ky", 64}, {"lt", 39}, {"lv", 38}, {"mk", 47}, {"ml", 76}, {"mn", 80},
    {"mr", 78}, {"ms", 62}, {"ne", 97}, {"nl", 19}, {"no", 20}, {"or", 72}, {"pl", 21},
    {"pt", 22}, {"ro", 24}, {"ru", 25}, {"sa", 79}, {"sd", 89}, {"sh", 26}, {"sk", 27},
    {"sl", 36}, {"sq", 28}, {"sv", 29}, {"sw", 65}, {"ta", 73}, {"te", 74}, {"th", 30},
    {"tr", 31}, {"tt", 68}, {"uk", 34}, {"ur", 32}, {"uz", 67}, {"vi", 42}, {"zh", 4},
};
// clang-format on

} // namespace

uint32_t LanguageTagToLCID(std::string_view tag) {
    if (tag.empty()) return 0;
    if (tag[0] >= '0' && tag[0] <= '9') {
        uint32_t value = 0;
        auto [end, ec] = std::from_chars(tag.data(), tag.data() + tag.size(), value);
        // The number has to fill the whole text and fit into 32 bits: "1031" gives 1031, while
        // "1031x" stops early and "99999999999" overflows, both giving 0. This branch reads back
        // the decimal text that LCIDToLanguageTag writes for unlisted identifiers.
        if (ec != std::errc() || end != tag.data() + tag.size()) return 0;
        return value;
    }
    size_t hyphen = tag.find('-');
    if (hyphen == std::string_view::npos || hyphen < 2) return 0;
    for (const auto& t : kTags)
        if (tag == t.tag) return t.number;
    std::string_view code = tag.substr(0, hyphen);
    // Adding 1024, which is 1 << 10, sets sublanguage 1. "de-XX" is not in kTags, but its code
    // "de" gives 7 + 1024 = 1031, or 0x0407. Script and region are dropped here. A code without a
    // row, such as "sr", ends at 0, although full tags like "sr-SP-Latn" are found above.
    for (const auto& c : kLanguageCodes)
        if (code == c.tag) return c.number + 1024u;
    return 0;
}

AnsiString LCIDToLanguageTag(uint32_t lcid) {
    // The identifier is compared in full width, so one with sort bits, such as 0x10407, matches no
    // 16-bit number and comes back as "66567".
    for (const auto& t : kTags)
        if (t.number == lcid) return t.tag;
    return std::to_string(lcid);
}

WideString GetLanguageNameW(uint32_t lcid) {
    return platform::LocaleLanguageName(lcid);
}

AnsiString GetLanguageName(uint32_t lcid) {
    // CP_ACP stands for the platform's ANSI page, not for DefaultCodePage(). A name with letters
    // outside that page may lose them here; GetLanguageNameW returns it unconverted.
    return platform::WideToMultiByte(platform::CP_ACP, GetLanguageNameW(lcid));
}

} // namespace mv
