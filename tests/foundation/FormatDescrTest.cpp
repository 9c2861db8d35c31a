/*
 * Checks how character and paragraph formats are turned into readable text, and the small helpers
 * around those records. The table tests fill a record with a few fields, leave the rest unset and
 * compare the whole text from FormatDescription, so a field that should stay silent is tested as
 * well as one that speaks. Units, font names and list kinds come from hooks that the fixture
 * replaces with fixed ones, so the expected strings do not depend on installed fonts or settings.
 * The last tests cover emptiness, comparison, the paragraph clipboard, underline kinds and number
 * formatting.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/FormatDescr.h"
#include "foundation/Hooks.h"
#include "foundation/TabTables.h"

namespace mv {
namespace {

// One setting for a record: the index of the field and the value to store there.
struct Field {
    int n;
    int32_t v;
};

// Unsets every field before storing those listed, because FormatDescription speaks only of fields
// that are set. If an index is listed twice, the later value stays.
TCharFormat Chars(std::initializer_list<Field> fields) {
    TCharFormat f;
    ResetCharFormat(f);
    for (const Field& x : fields) f[x.n] = x.v;
    return f;
}
TParFormat Pars(std::initializer_list<Field> fields) {
    TParFormat f;
    ResetParFormat(f);
    for (const Field& x : fields) f[x.n] = x.v;
    return f;
}

// Lengths as inches with a double quote, fonts by a fixed name, lists by handle.
class FormatDescrTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = FormatDescrServices();
        savedHooks = FoundationHooks();
        FormatDescrServices().DecimalSeparator = '.';
        // Starts from a copy of the current hooks, so those not replaced here go on working as
        // before.
        TFoundationHooks h = savedHooks;
        // There are 1440 twips to the inch, so 720 reads as 0.5" in the expected texts.
        h.FormatTwips = [](int32_t t) { return FormatGeneralNumber(t / 1440.0) + "\""; };
        h.FontDisplayName = [](int32_t n) {
            return n == 3 ? "Arial" : "Font " + std::to_string(n);
        };
        // Makes the kind readable from the handle: 100 gives 0 (bulleted), 101 gives 1 (numbered)
        // and 102 gives 2 (outline).
        h.ListKind = [](int32_t list) { return list - 100; };
        SetFoundationHooks(h);
    }
    void TearDown() override {
        FormatDescrServices() = saved;
        SetFoundationHooks(savedHooks);
    }
    TFormatDescrServices saved;
    TFoundationHooks savedHooks;
};

TEST_F(FormatDescrTest, CharacterFields) {
    // Units differ by field. Size is in half points (21 is 10.5 pt), spacing in twentieths of a
    // point (-7 is -0.35, shown as -0.4) and vertical offset in whole points. Kerning is in half
    // points but drops the fraction, so 25 reads as 12 pt. A colour keeps red in its lowest byte,
    // hence "rgb 3 2 1" for 0x00010203. Strike and caps come in pairs: "not strike" and "no caps"
    // need both fields to be 0, and a single 0 says nothing.
    struct Case {
        TCharFormat f;
        const char* text;
    } cases[] = {
        {Chars({}), ""},
        {Chars({{cfFont, 3}, {cfSize, 21}, {cfBold, 1}, {cfItalic, 0}}),
         "font: Arial; font size: 10.5 pt; bold; not italic"},
        {Chars({{cfStrike, 0}, {cfDoubleStrike, 1}}), "double strike"},
        {Chars({{cfStrike, 0}}), ""},
        {Chars({{cfStrike, 0}, {cfDoubleStrike, 0}}), "not strike"},
        {Chars({{cfStrike, 1}}), "strike"},
        {Chars({{cfUnderline, 11}, {cfUnderlineColor, 0x0000FF}}),
         "wave underline; underline color: red"},
        {Chars({{cfUnderline, 5}}), ""},  // not an underline kind
        {Chars({{cfSmallCaps, 0}, {cfAllCaps, 0}}), "no caps"},
        {Chars({{cfSmallCaps, 1}, {cfAllCaps, 0}}), "small caps"},
        {Chars({{cfAllCaps, 0}}), ""},
        {Chars({{cfAllCaps, 1}}), "all caps"},
        {Chars({{cfShadow, 1}, {cfOutline, 0}, {cfEmboss, 0}, {cfEngrave, 1}}),
         "shadow; no outline; no emboss; engrave"},
        {Chars({{cfColor, AutoColor}, {cfHighlight, AutoColor}}),
         "font color: auto; highlight color: (None)"},
        {Chars({{cfColor, 0x00010203}, {cfHighlight, 0x00FFFF}}),
         "font color: rgb 3 2 1; highlight color: yellow"},
        {Chars({{cfScript, 0}}), "no scripts"},
        {Chars({{cfScript, 2}}), "subscript"},
        {Chars({{cfScale, 100}}), "no character scaling"},
        {Chars({{cfScale, 150}}), "character scale: 150%"},
        {Chars({{cfSpacing, 0}}), "no expansion"},
        {Chars({{cfSpacing, 30}}), "expansion: 1.5 pt"},
        {Chars({{cfSpacing, -7}}), "expansion: -0.4 pt"},
        {Chars({{cfVertOffset, -3}}), "vertical offset down: 3 pt"},
        {Chars({{cfVertOffset, 4}}), "vertical offset up: 4 pt"},
        {Chars({{cfVertOffset, 0}, {cfKerning, 0}}), "no vertical offset; no kerning"},
        {Chars({{cfKerning, 25}}), "kerning: 12 pt and greater"},
        {Chars({{cfCharStyle, 2}, {cfLanguage, 0x0407}}), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDescription(&c.f, nullptr, "; ", false), c.text) << c.text;
}

TEST_F(FormatDescrTest, DefaultsFillFontAndSize) {
    // Bold alone is set; the last argument of FormatDescription decides whether font and size are
    // filled in from DefaultCharFormat and put ahead of it.
    const TCharFormat f = Chars({{cfBold, 1}});
    const std::string withDefaults = FormatDescription(&f, nullptr, ", ", true);
    EXPECT_EQ(withDefaults, "font: Font " + std::to_string(DefaultCharFormat.Font) +
                                ", font size: " + FormatGeneralNumber(DefaultCharFormat.Size / 2.0) +
                                " pt, bold");
    EXPECT_EQ(FormatDescription(&f, nullptr, ", ", false), "bold");
}

TEST_F(FormatDescrTest, ParagraphFields) {
    // With rule 1, line spacing is in 240ths of a line, so 300 is 1.25. With rule 0 it is in
    // twips: -300 is exactly 15 pt, 250 is at least 12.5 pt, and 0 counts as exact. A negative
    // first indent is added to the left indent, 720 - 360 = 360 or 0.25", while a positive one
    // leaves it alone. Outline and list levels are stored from 0 and shown from 1, except that
    // outline level 9 means body text.
    struct Case {
        TParFormat f;
        const char* text;
    } cases[] = {
        {Pars({}), ""},
        // A hanging paragraph: the outdent and the left edge of the first line.
        {Pars({{pfFirstIndent, -360}, {pfLeftIndent, 720}}),
         "first line outdent: 0.25\"; left indent: 0.25\""},
        {Pars({{pfFirstIndent, 720}, {pfLeftIndent, 1440}, {pfRightIndent, 0}}),
         "first line indent: 0.5\"; left indent: 1\"; right indent: 0\""},
        {Pars({{pfLineSpacing, 240}}), ""},  // spacing only with its rule
        {Pars({{pfLineSpacing, 240}, {pfLineSpacingRule, 1}}), "single line spacing"},
        {Pars({{pfLineSpacing, 360}, {pfLineSpacingRule, 1}}), "1.5 lines spacing"},
        {Pars({{pfLineSpacing, 480}, {pfLineSpacingRule, 1}}), "double line spacing"},
        {Pars({{pfLineSpacing, 300}, {pfLineSpacingRule, 1}}),
         "single line spacing multiple: 1.25"},
        {Pars({{pfLineSpacing, -300}, {pfLineSpacingRule, 0}}), "line spacing exactly: 15 pt"},
        {Pars({{pfLineSpacing, 0}, {pfLineSpacingRule, 0}}), "line spacing exactly: 0 pt"},
        {Pars({{pfLineSpacing, 250}, {pfLineSpacingRule, 0}}), "line spacing at least: 12.5 pt"},
        {Pars({{pfAlignment, 3}, {pfKeepWithNext, 1}, {pfKeepTogether, 0}}),
         "justified alignment; keep with next paragraph; do not keep intact"},
        {Pars({{pfPageBreakBefore, 0}, {pfWidowControl, 1}, {pfNoHyphenation, 1}}),
         "no page break before; widow/orphan control; do not hyphenate"},
        {Pars({{pfNoHyphenation, 0}}), ""},
        {Pars({{pfSpaceBefore, AutoSpacing}, {pfSpaceAfter, 120}}),
         "spacing before: Auto; spacing after: 6 pt"},
        {Pars({{pfOutlineLevel, 9}}), "outline level: body text"},
        {Pars({{pfOutlineLevel, 0}, {pfStyle, 4}}), "outline level: 1"},
        {Pars({{pfList, 100}}), "simple bulleted list"},
        {Pars({{pfList, 101}}), "simple numbered list"},
        {Pars({{pfList, 102}, {pfListLevel, 2}}), "outline list (level 3)"},
        {Pars({{pfList, 0}}), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDescription(nullptr, &c.f, "; ", false), c.text) << c.text;
}

TEST_F(FormatDescrTest, TabStopsAndBothRecords) {
    TTabManager tabs;
    // FormatDescription finds the table through this global, which points to a local object and is
    // therefore cleared at the end.
    TabManager = &tabs;
    TTabTable t;
    t.Add(PackTabStop(720, tkLeft, 0));
    // The third value differs for this stop alone, and the expected text shows no trace of it.
    t.Add(PackTabStop(1440, tkCenter, 1));
    t.Add(PackTabStop(2160, tkRight, 0));
    t.Add(PackTabStop(2880, tkDecimal, 0));
    t.Add(PackTabStop(3600, tkBar, 0));
    const TParFormat p = Pars({{pfTabTable, tabs.RegisterTable(t)}});
    const TCharFormat c = Chars({{cfBold, 0}});
    // Character fields come before paragraph fields with the given separator between them, while
    // the stops inside the tab list are always parted by commas. A left stop has no word after it.
    EXPECT_EQ(FormatDescription(&c, &p, " | ", false),
              "not bold | tabs: 0.5\", 1\" centered, 1.5\" right, 2\" decimal, 2.5\" bar");
    // Here -1 is a value that was set, not an unset field, but it names no table, so no text may
    // appear.
    const TParFormat none = Pars({{pfTabTable, -1}});
    EXPECT_EQ(FormatDescription(nullptr, &none, "; ", false), "");
    TabManager = nullptr;
}

TEST(FormatRecords, EmptinessAndClipboard) {
    TCharFormat c = Chars({});
    EXPECT_TRUE(IsCharFormatEmpty(c));
    EXPECT_TRUE(HasUnsetCharField(c));
    // The language gives no text in a description, yet it is enough to make the record count as
    // not empty.
    c.Language = 0x0409;
    EXPECT_FALSE(IsCharFormatEmpty(c));
    EXPECT_FALSE(HasUnsetCharField(DefaultCharFormat));

    TParFormat p = Pars({});
    EXPECT_TRUE(IsParFormatEmpty(p));
    EXPECT_FALSE(IsParFormatEmpty(DefaultParFormat));
    EXPECT_TRUE(SameParFormat(DefaultParFormat, DefaultParFormat));
    p = DefaultParFormat;
    // A difference in this one field must make the records unequal.
    p.InTable = 1;
    EXPECT_FALSE(SameParFormat(p, DefaultParFormat));

    TParFormat src = DefaultParFormat;
    src.Style = 3;
    src.OutlineLevel = 2;
    src.TabTable = 5;
    src.ListLevel = 4;
    src.InTable = 1;
    src.LeftIndent = 720;
    // The clipboard keeps the style by name, while its number and the outline, list and table
    // fields are unset in the stored copy. Indents and the tab table go through unchanged.
    SetParFormatClipboard(src, "Heading 3");
    EXPECT_TRUE(ParFormatClipboard.Filled);
    EXPECT_EQ(ParFormatClipboard.StyleName, "Heading 3");
    const TParFormat& got = ParFormatClipboard.ParFormat;
    for (int f : {pfStyle, pfOutlineLevel, pfList, pfListLevel, pfInTable}) EXPECT_EQ(got[f], NotSet);
    EXPECT_EQ(got.TabTable, 5);
    EXPECT_EQ(got.LeftIndent, 720);

    EXPECT_EQ(UnderlineKindIndex(0), 0);
    // Underline values have gaps, so the index is a place in a list of known kinds. 5 is not among
    // them and gives -1, which is why the same value yields no text in CharacterFields.
    EXPECT_EQ(UnderlineKindIndex(55), 17);
    EXPECT_EQ(UnderlineKindIndex(5), -1);
}

TEST(FormatRecords, GeneralNumbers) {
    // A reference to the shared services, not a copy: the separator set here reaches
    // FormatGeneralNumber, and without the fixture it must be put back by hand.
    auto& s = FormatDescrServices();
    const char saved = s.DecimalSeparator;
    s.DecimalSeparator = ',';
    EXPECT_EQ(FormatGeneralNumber(1.5), "1,5");
    s.DecimalSeparator = '.';
    EXPECT_EQ(FormatGeneralNumber(2.0), "2");
    // A third is cut to fifteen significant digits, and the whole number above appears without
    // separator or trailing zeros.
    EXPECT_EQ(FormatGeneralNumber(1.0 / 3.0), "0.333333333333333");
    s.DecimalSeparator = saved;
}

}  // namespace
}  // namespace mv
