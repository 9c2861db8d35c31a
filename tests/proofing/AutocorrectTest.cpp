// Autocorrect language data: the front-coded lists, the user's changes kept as differences
// from the built-in lists, the replace-pair look-up, ordinals, ligatures, quotes and spacing.
#include <gtest/gtest.h>

#include <map>

#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "platform/base/Encoding.h"
#include "proofing/Autocorrect.h"
#include "proofing/SpellcheckManager.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

constexpr uint32_t AcEnglish = 0x0409, AcFrench = 0x040C, AcDutch = 0x0413;

std::string AcCode(int B) {
    return std::string(1, char(B));
}

// Built-in lists held by the test, replaceable between loads.
struct AcTFakeResources {
    std::map<std::string, std::string> Lists;
    TAutocorrectResources Reader() {
        return [this](std::string_view Name, std::string& Bytes) {
            const auto it = Lists.find(std::string(Name));
            if (it == Lists.end()) return false;
            Bytes = it->second;
            return true;
        };
    }
};

// The replacement of a key as UTF-8, "<none>" when the key has no pair.
std::string AcReplacement(const TAutocorrectLangOptions& O, std::string_view Key) {
    const int32_t i = O.FindReplacement(Key);
    if (i < 0) return "<none>";
    TReplaceText_Pair p;
    O.GetPair(size_t(i), p);
    return platform::WideToUtf8(p.Replacement);
}

std::string AcLatin1(std::string_view Utf8) {
    return platform::WideToMultiByte(1252, platform::Utf8ToWide(Utf8));
}

TEST(AutocorrectListsTest, FrontCodedExpansion) {
    struct TCase {
        std::vector<std::string> In, Out;
    } cases[] = {
        // Two characters of the line before, then the rest.
        {{"approx.", AcCode(15) + "r."}, {"approx.", "apr."}},
        // Key and value expand separately; a value of the code byte alone repeats.
        {{"Apenines\tApennines", AcCode(15) + "penines\t" + AcCode(22)},
         {"Apenines\tApennines", "Appenines\tApennines"}},
        // A line without a TAB gives the next line an empty value to expand from.
        {{"ab\tcd", "ab", AcCode(15) + "c\t" + AcCode(14) + "x"}, {"ab\tcd", "ab", "abc\tx"}},
        // The code never reaches past the line before; the first line is never expanded.
        {{AcCode(15) + "a", AcCode(20) + "b"}, {AcCode(15) + "a", AcCode(15) + "ab"}},
        {{AcCode(15) + "x"}, {AcCode(15) + "x"}},
        // Chained: every line expands from the expanded line before.
        {{"abcdef", AcCode(17) + "X", AcCode(18) + "Y"}, {"abcdef", "abcdX", "abcdXY"}},
    };
    for (auto& c : cases) {
        std::vector<std::string> l = c.In;
        ExpandFrontCodedList(l);
        EXPECT_EQ(l, c.Out) << c.Out.back();
    }
    // Groups: items expand from the item before, across lines, the very first from nothing.
    std::vector<std::string> g{AcCode(14) + "house,houses," + AcCode(18) + "d", AcCode(15) + "rse"};
    ExpandFrontCodedGroups(g);
    EXPECT_EQ(g, (std::vector<std::string>{"house,houses,housed", "horse"}));
    // Resource lines end at CR, LF or CR LF and at the first zero byte.
    EXPECT_EQ(SplitResourceLines(std::string("a\r\nb\rc\nd\0e", 10)),
              (std::vector<std::string>{"a", "b", "c", "d"}));
}

// The spellchecker reads its priority words and writes out ligatures with the same routines
// as the autocorrect data.
TEST(WordListsTest, FrontCodedWordsAndLigaturesOfTheSpellchecker) {
    EXPECT_EQ(ReadFrontCodedWords("apple\r" + AcCode(16) + "ly\r\n\rzone\r"),
              (std::vector<std::string>{"apple", "apply", "zone"}));
    TSpellAutocorrectData plain;
    struct TExpand {
        uint32_t Lang;
        const char* In;
        const char* Out;
    } expands[] = {{0x040C, "Œuvre", "Oeuvre"}, {0x040C, "ŒUVRE", "OEUVRE"},
                   {0x0409, "Æsop", "Aesop"},   {0x0409, "ÆSÖP", "AESÖP"},
                   {0x040C, "sœur", "soeur"},   {0x0407, "sœur", "sœur"}};
    for (const TExpand& e : expands) {
        std::string w = AcLatin1(e.In);
        EXPECT_EQ(plain.ExpandLigatures(e.Lang, w), std::string(e.In) != e.Out) << e.In;
        EXPECT_EQ(w, AcLatin1(e.Out)) << e.In;
    }
}

TEST(AutocorrectListsTest, StoredValues) {
    EXPECT_EQ(EncodeStoredValue(u"\u00A9"), "^_#UA900");
    EXPECT_EQ(EncodeStoredValue(u"\u2014x"), "^_#U14207800");
    EXPECT_EQ(DecodeStoredValue("^_#U14207800"), u"\u2014x");
    // A damaged tail ends the value rather than producing garbage.
    EXPECT_EQ(DecodeStoredValue("^_#UA900zz00A9"), u"\u00A9");
    EXPECT_EQ(DecodeStoredValue("^_#UA90"), u"");
}

class AutocorrectTest : public ::testing::Test {
protected:
    std::string Ini(const std::string& Name) { return (Dir / Name).string(); }
    test::TempDir Dir;
    AcTFakeResources Res;
};

// The user's removals and additions survive a new built-in list; a changed replacement is
// stored as the new line plus the removed built-in line.
TEST_F(AutocorrectTest, AdditionsAndRemovalsSurviveANewBuiltInList) {
    Res.Lists["RPLCTXT_9"] = "adn\tand\rrecieve\treceive\rteh\tthe\r";
    Res.Lists["OTHEREX_9"] = "GHz\rMHz";
    {
        TIniFile none(Ini("none.ini"), false);
        TAutocorrectManager m(&none, Res.Reader());
        TAutocorrectLangOptions& en = m.GetLangOptions(AcEnglish);
        ASSERT_EQ(en.RplcTxt.size(), 3u);
        // Saved once unchanged first: the later saving still writes what changed since.
        TIniFile before(Ini("before.ini"), true);
        m.SaveSettings(before);
        en.RplcTxt.erase(en.RplcTxt.begin() + en.FindReplacement("adn"));
        en.RebuildIndex();
        en.SetReplacement("wrok", "work");
        en.SetReplacement("teh", "thee");
        en.OtherEx = {"GHz", "kHz"};
        en.Quotes = 3;
        en.SepR[size_t('!')] = 0;
        TIniFile out(Ini("user.ini"), true);
        m.SaveSettings(out);
        out.UpdateFile();
    }
    {
        TIniFile stored(Ini("user.ini"), false);
        stored.Path = std::string(OptionsRootKey) + "Autocorrect\\9\\";
        EXPECT_EQ(stored.ReadLongString("RplcTxt", ""),
                  "teh\t" + EncodeStoredValue(u"thee") + "||wrok\t" + EncodeStoredValue(u"work"));
        EXPECT_EQ(stored.ReadLongString("RplcTxt_Rmv", ""),
                  "adn\t" + EncodeStoredValue(u"and") + "||teh\t" + EncodeStoredValue(u"the"));
        EXPECT_EQ(stored.ReadLongString("OtherEx", ""), "kHz");
        EXPECT_EQ(stored.ReadLongString("OtherEx_Rmv", ""), "MHz");
        EXPECT_EQ(stored.ReadLongString("CapSentEx", "x"), "");
    }
    // The next version's list drops "recieve" and brings "becuase".
    Res.Lists["RPLCTXT_9"] = "adn\tand\rbecuase\tbecause\rteh\tthe\r";
    TIniFile stored(Ini("user.ini"), false);
    TAutocorrectManager m(&stored, Res.Reader());
    const TAutocorrectLangOptions& en = m.GetLangOptions(AcEnglish);
    EXPECT_EQ(AcReplacement(en, "adn"), "<none>");
    EXPECT_EQ(AcReplacement(en, "teh"), "thee");
    EXPECT_EQ(AcReplacement(en, "wrok"), "work");
    EXPECT_EQ(AcReplacement(en, "becuase"), "because");
    EXPECT_EQ(AcReplacement(en, "recieve"), "<none>");
    EXPECT_EQ(en.RplcTxt.size(), 3u);
    EXPECT_EQ(en.OtherEx, (std::vector<std::string>{"GHz", "kHz"}));
    EXPECT_EQ(en.Quotes, 3);
    EXPECT_EQ(en.SepR[size_t('!')], 0);
    EXPECT_EQ(en.SepR[size_t('?')], 1);
    EXPECT_EQ(en.SepR[size_t(' ')], 1);
    EXPECT_EQ(en.SepR[13], 1);
}

// Stored spacing tables: the control codes and the space always come from the default (they
// are never written); an empty string leaves every printable separator without its entry.
TEST_F(AutocorrectTest, StoredSpacingTablesAndScalarsFallBackToDefaults) {
    {
        TIniFile out(Ini("s.ini"), true);
        out.Path = OptionsRootKey;
        out.OpenKey("Autocorrect\\12");
        out.WriteString("SepR", "");
        out.WriteString("SepL", std::string("a(") + char(150) + char(128) + char(129));
        out.WriteInteger("Quotes", 9);
        out.UpdateFile();
    }
    TIniFile in(Ini("s.ini"), false);
    TAutocorrectManager m(&in, Res.Reader());
    const TAutocorrectLangOptions& fr = m.GetLangOptions(AcFrench);
    const auto defR = DefaultSepR(AcFrench);
    for (size_t c = 0; c < 256; ++c)
        EXPECT_EQ(fr.SepR[c], c <= 32 ? defR[c] : 0) << c;
    EXPECT_EQ(fr.SepL[size_t('(')], 1);
    EXPECT_EQ(fr.SepL[size_t('a')], 0); // not a separator
    EXPECT_EQ(fr.SepL[15], 1);          // the en dash is the buffer's code 15
    EXPECT_EQ(fr.SepL[128], 1);         // the euro sign may be a separator
    EXPECT_EQ(fr.SepL[129], 0);         // a byte with no character never is
    EXPECT_EQ(fr.SepL[size_t('#')], 0);
    EXPECT_EQ(fr.Quotes, 3);          // clamped
    EXPECT_EQ(fr.Flags, 0x7FFFFFFDu); // AcFrench: thousands separation off
    EXPECT_EQ(fr.FlagsIndex, 0);
    // AcFrench defaults: "!" takes a space before it, "=" does not; "$" takes one after it.
    if (platform::UserDefaultLcid() != 0x0C0C) {
        EXPECT_EQ(DefaultSepR(AcFrench)[size_t('!')], 0);
        EXPECT_EQ(DefaultSepR(AcFrench)[size_t('=')], 1);
        EXPECT_EQ(DefaultSepL(AcFrench)[size_t('$')], 0);
    }
    EXPECT_EQ(DefaultSepR(AcEnglish)[size_t('!')], 1);
    EXPECT_EQ(DefaultSepL(AcEnglish)[size_t('$')], 1);
}

// Writing an INI file first loads every language the source store holds settings for.
TEST_F(AutocorrectTest, WritingAnIniFileTakesEveryStoredLanguage) {
    {
        TIniFile out(Ini("src.ini"), true);
        out.Path = std::string(OptionsRootKey) + "Autocorrect\\7\\";
        out.WriteLongString("RplcTxt", "zB\tz. B.");
        out.UpdateFile();
    }
    TIniFile src(Ini("src.ini"), false);
    TAutocorrectManager m(&src, Res.Reader());
    m.GetLangOptions(AcEnglish);
    {
        TIniFile out(Ini("all.ini"), true);
        m.SaveSettings(out, true);
        out.UpdateFile();
    }
    TIniFile all(Ini("all.ini"), false);
    all.Path = std::string(OptionsRootKey) + "Autocorrect\\7\\";
    EXPECT_EQ(all.ReadLongString("RplcTxt", ""), "zB\t" + EncodeStoredValue(u"z. B."));
    EXPECT_EQ(m.Languages().size(), 2u);
}

TEST_F(AutocorrectTest, FindAndSetReplacementKeepTheIndex) {
    Res.Lists["RPLCTXT_9"] = "Abc\tx\rabd\ty\rbcd\tz\r(c)\t\xA9";
    TAutocorrectManager m(nullptr, Res.Reader());
    TAutocorrectLangOptions& en = m.GetLangOptions(AcEnglish);
    EXPECT_EQ(AcReplacement(en, "(c)"), "\u00A9"); // converted from the code page on loading
    EXPECT_EQ(AcReplacement(en, "abc"), "<none>"); // keys compare with case
    const int32_t a = en.FirstIndex[size_t('a')];
    ASSERT_NE(a, TAutocorrectLangOptions::NoIndex);
    EXPECT_EQ(en.LastIndex[size_t('a')] - a, 1);
    EXPECT_EQ(en.FirstIndex[size_t('z')], TAutocorrectLangOptions::NoIndex);
    EXPECT_EQ(en.LongestKey, 3u);
    en.SetReplacement("abcdef", "long");
    en.SetReplacement("abd", "Y");
    EXPECT_EQ(en.RplcTxt.size(), 5u);
    EXPECT_EQ(AcReplacement(en, "abd"), "Y");
    EXPECT_EQ(en.LongestKey, 6u);
    EXPECT_EQ(en.LastIndex[size_t('a')] - en.FirstIndex[size_t('a')], 2);
    for (int32_t i = en.FirstIndex[size_t('a')]; i <= en.LastIndex[size_t('a')]; ++i)
        EXPECT_TRUE(en.RplcTxt[size_t(i)][0] == 'a' || en.RplcTxt[size_t(i)][0] == 'A');
    // A detached copy does not follow later edits, and Assign brings it back.
    TAutocorrectLangOptions copy(en);
    en.SetReplacement("new", "pair");
    EXPECT_EQ(AcReplacement(copy, "new"), "<none>");
    en.Assign(copy);
    EXPECT_EQ(AcReplacement(en, "new"), "<none>");
    EXPECT_EQ(AcReplacement(en, "abd"), "Y");
}

// Without a list of its own a language gets the default pairs from the program's resources.
TEST(AutocorrectBuiltInTest, MissingResourceGivesTheDefaultPairs) {
    TAutocorrectManager m;
    const TAutocorrectLangOptions& nl = m.GetLangOptions(AcDutch);
    EXPECT_EQ(nl.RplcTxt.size(), 8u);
    EXPECT_EQ(AcReplacement(nl, "(c)"), "\u00A9");
    EXPECT_EQ(AcReplacement(nl, "(tm)"), "\u2122");
    EXPECT_EQ(AcReplacement(nl, "- "), "\u2013 ");
    EXPECT_EQ(AcReplacement(nl, "..."), "\u2026");
    EXPECT_TRUE(nl.OtherEx.empty());
    EXPECT_TRUE(nl.OrdinalsEditable);
    const TAutocorrectLangOptions& en = m.GetLangOptions(AcEnglish);
    EXPECT_FALSE(en.OrdinalsEditable);
    EXPECT_NE(std::find(en.OtherEx.begin(), en.OtherEx.end(), "eBook"), en.OtherEx.end());
    EXPECT_NE(std::find(en.CapSentEx.begin(), en.CapSentEx.end(), "etc."), en.CapSentEx.end());
}

// German, Spanish and French have lists of their own, starting with the symbol pairs.
TEST(AutocorrectBuiltInTest, AuthoredLanguageLists) {
    TAutocorrectManager m;
    struct TCase {
        uint32_t Lang;
        const char* Key;         // code page 1252
        const char* Replacement; // UTF-8
    } cases[] = {
        {0x0407, "(c)", "\u00A9"},
        {0x0407, "E=", "\u20AC"},
        {0x0407, "vieleicht", "vielleicht"},
        {0x0407, "Athmosph\xE4re", "Atmosph\u00E4re"},
        {0x0C0A, "tambien", "tambi\u00E9n"},
        {0x0C0A, "%%", "\u2030"},
        {AcFrench, " %", "^s^%"},
        {AcFrench, "Cie", "C^^ie"},
        {AcFrench, "hopital", "h\u00F4pital"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(AcReplacement(m.GetLangOptions(c.Lang), c.Key), c.Replacement) << c.Key;
    for (uint32_t lang : {0x0407u, 0x0C0Au, AcFrench}) {
        EXPECT_GT(m.GetLangOptions(lang).RplcTxt.size(), 40u) << lang;
        EXPECT_FALSE(m.GetLangOptions(lang).CapSentEx.empty()) << lang;
        EXPECT_FALSE(m.GetLangOptions(lang).OtherEx.empty()) << lang;
    }
}

TEST(AutocorrectBuiltInTest, OrdinalSuffixes) {
    TAutocorrectManager m;
    struct TCase {
        uint32_t Lang;
        const char* Word; // UTF-8
        int32_t SuffixLen;
    } cases[] = {
        {AcEnglish, "21st", 2},  {AcEnglish, "1st", 2},   {AcEnglish, "11th", 2},
        {AcEnglish, "11st", 0},  {AcEnglish, "112th", 2}, {AcEnglish, "22nd", 2},
        {AcEnglish, "101st", 2}, {AcEnglish, "3th", 0},   {AcEnglish, "XXth", 2},
        {AcEnglish, "21", 0},    {AcEnglish, "st", 0},    {AcEnglish, "XLth", 0},
        {AcFrench, "XXe", 1},    {AcFrench, "le", 0},     {AcFrench, "Le", 0},
        {AcFrench, "1er", 2},    {AcFrench, "2ème", 3},   {AcFrench, "101e", 1},
        {AcFrench, "1ER", 0},    {AcFrench, "XXE", 0},    {AcFrench, "IIIe", 1},
        {AcFrench, "IIIIe", 0},
    };
    for (const TCase& c : cases) {
        const std::string w = AcLatin1(c.Word);
        TTextSpan s;
        m.GetLangOptions(c.Lang).FindOrdinalSuffix(w, TTextSpan{100, int32_t(w.size())}, s);
        EXPECT_EQ(s.Len, c.SuffixLen) << c.Word;
        if (c.SuffixLen > 0) {
            EXPECT_EQ(s.Start, 100 + int32_t(w.size()) - c.SuffixLen) << c.Word;
        }
    }
    // A word of the exception list is no ordinal.
    TAutocorrectLangOptions& en = m.GetLangOptions(AcEnglish);
    en.OtherEx.push_back("2nd");
    TTextSpan s;
    en.FindOrdinalSuffix("2ND", TTextSpan{0, 3}, s);
    EXPECT_EQ(s.Len, 0);
}

TEST(AutocorrectBuiltInTest, Ligatures) {
    TAutocorrectManager m;
    struct TCase {
        uint32_t Lang;
        const char* In;
        const char* Out; // UTF-8
    } cases[] = {
        {AcFrench, "oeuvre", "œuvre"},
        {AcFrench, "moelle", "moelle"},
        {AcFrench, "loess", "lœss"},
        {AcFrench, "OEuvre", "Œuvre"},
        {AcFrench, "ex aequo", "ex æquo"},
        {AcFrench, "Caen", "Caen"},
        {AcFrench, "maestro", "maestro"},
        {AcFrench, "coeff", "coeff"},
        {AcFrench, "soeur\x01oe", "sœur\x01œ"},
        {AcEnglish, "encyclopaedia", "encyclopædia"},
        {AcEnglish, "AEsop", "Æsop"},
    };
    for (const TCase& c : cases) {
        std::string out;
        m.GetLangOptions(c.Lang).ApplyLigatures(AcLatin1(c.In), out);
        EXPECT_EQ(out, AcLatin1(c.Out)) << c.In;
    }
    // Ignoring accents is AcFrench flag 2; bit 12 allows the AcFrench conversion at all.
    TAutocorrectLangOptions& fr = m.GetLangOptions(AcFrench);
    std::string out;
    fr.Flags |= acfFrenchUnaccentedCaps;
    fr.ApplyLigatures("maelstrom", out);
    EXPECT_EQ(out, "maelstrom");
    fr.Flags &= ~acfFrenchUnaccentedCaps;
    fr.ApplyLigatures("maelstrom", out);
    EXPECT_EQ(out, AcLatin1("mælstrom"));
    fr.Flags &= ~acfLigatureConversion;
    fr.ApplyLigatures("oeuvre", out);
    EXPECT_EQ(out, "oeuvre");

    struct TExpand {
        const char* In;
        const char* Out;
    } expands[] = {{"Œuvre", "Oeuvre"}, {"ŒUVRE", "OEUVRE"}, {"sœur", "soeur"}, {"Æsop", "Aesop"}};
    for (const TExpand& e : expands) {
        std::string w = AcLatin1(e.In);
        EXPECT_TRUE(fr.ExpandLigatures(w)) << e.In;
        EXPECT_EQ(w, e.Out);
    }
    std::string plain = "plain";
    EXPECT_FALSE(fr.ExpandLigatures(plain));
    // The ligature bytes are letters of their own in other code pages (156 is a Cyrillic
    // letter in 1251): such words stay as they are.
    TAutocorrectLangOptions& ru = m.GetLangOptions(0x0419);
    std::string cyrillic = "\x9C\xE0";
    EXPECT_FALSE(ru.ExpandLigatures(cyrillic));
    EXPECT_EQ(cyrillic, "\x9C\xE0");
    ru.ApplyLigatures("oe", out);
    EXPECT_EQ(out, "oe");
}

TEST(AutocorrectBuiltInTest, QuoteStyles) {
    TAutocorrectManager m;
    TAutocorrectLangOptions& o = m.GetLangOptions(AcEnglish);
    struct TCase {
        uint8_t Style;
        char16_t Opening, Closing, NotOpening;
    } cases[] = {
        {0, u'\u201C', u'\u201D', u'\u00BB'},
        {1, u'\u00AB', u'\u00BB', u'\u00BB'},
        {2, u'\u201E', u'\u201C', u'\u201C'},
        {3, u'\u00BB', u'\u00AB', u'\u00AB'},
    };
    for (const TCase& c : cases) {
        o.Quotes = c.Style;
        EXPECT_TRUE(o.IsOpeningQuote(c.Opening)) << int(c.Style);
        EXPECT_TRUE(o.IsClosingQuote(c.Closing)) << int(c.Style);
        EXPECT_FALSE(o.IsOpeningQuote(c.NotOpening)) << int(c.Style);
        EXPECT_TRUE(o.IsOpeningMark(u'[') && o.IsClosingMark(u'}'));
    }
}

// The spellchecker reads the replace pairs, exceptions and ligatures through its hook.
TEST(AutocorrectBuiltInTest, SpellcheckerReadsTheManager) {
    TSpellAutocorrectData& data = AutocorrectSpellData();
    const auto pairs = data.Replacements(AcDutch);
    EXPECT_NE(
        std::find(pairs.begin(), pairs.end(), std::make_pair(std::string("--"), AcLatin1("–"))),
        pairs.end());
    const auto ex = data.Exceptions(AcEnglish);
    EXPECT_NE(std::find(ex.begin(), ex.end(), "etc."), ex.end());
    std::string w = "oeuvre";
    data.ApplyLigatures(AcFrench, w);
    EXPECT_EQ(w, AcLatin1("œuvre"));
    EXPECT_EQ(data.QuoteStyle(AcFrench), 1);
    FreeAutocorrectManager();
}

} // namespace
} // namespace mv
