/*
 * Checks that DOCX property elements turn into the program's character, paragraph, section, note
 * and list formats and back again. Snippets are parsed into trees and read into a format that was
 * reset first; the round trips write a format to markup text, parse that text and read it once
 * more, so the text itself is tested and not just the tree. In the fixture tests the reader and
 * the writer share one style map and one list number, which lets ids written by one resolve in the
 * other. Both carry state such as InStyleDef between calls, so the order of steps inside a test
 * matters.
 */
#include "formats/docx/DocxProps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "document/Lists.h"
#include "document/Sections.h"
#include "files/UnpackedZip.h"
#include "formats/package/XML.h"
#include "foundation/Colors.h"
#include "foundation/Fonts.h"
#include "foundation/TabTables.h"
#include "tests/support/Managers.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

// Property elements parsed from snippets and written by the vocabulary, with the managers the
// font and tab fields need.
class DocxPropsTest : public ::testing::Test {
protected:
    // Declared first, so it is built before the members below and destroyed after them.
    test::TLayoutManagers Managers;
    // The trees in Trees are created with this context, so it is declared ahead of them and
    // outlives them.
    TXMLContext Ctx;
    // Owns each tree made by Parse and NewRoot, which hand out references. The nodes sit behind
    // pointers, so those references stay valid when the vector grows, until the test ends.
    std::vector<std::unique_ptr<TXML>> Trees;
    TDocxPropReader R;
    TDocxPropWriter W;
    // Style ids and their indexes, looked up by id when reading and by index when writing.
    std::map<std::string, int32_t> Styles{{"Normal", 0}, {"Heading1", 3}, {"Emph", 5}};

    DocxPropsTest() {
        // An unknown id gives -1 for both kinds of style, but the reader treats it differently: a
        // run keeps -1, while a paragraph ends up with style 0.
        R.CharStyleOf = R.ParStyleOf = [this](std::string_view Id) {
            const auto It = Styles.find(std::string(Id));
            return It == Styles.end() ? -1 : It->second;
        };
        // The one known list: number 7 stands for handle 0x1234. Any other number gives 0, and
        // ListNumberOf below mirrors this for writing.
        R.ListOf = [](int32_t Number) { return Number == 7 ? 0x1234 : 0; };
        // The reverse lookup: 3 gives "Heading1", while an index outside the map, such as 4, gives
        // an empty id.
        W.StyleIdOf = [this](int32_t Index) {
            for (const auto& [Id, I] : Styles)
                if (I == Index) return Id;
            return std::string();
        };
        W.ListNumberOf = [](int32_t Handle) { return Handle == 0x1234 ? 7 : 0; };
    }

    // The element of a snippet (namespace prefixes are plain names to the parser).
    TXML& Parse(const std::string& Markup) {
        // Markup that does not parse is reported, and the caller then gets an empty element
        // instead of a null reference, so the test can run on.
        Trees.push_back(ParseXML(Ctx, Markup));
        EXPECT_NE(Trees.back(), nullptr) << Markup;
        return Trees.back() ? *Trees.back() : EmptyXML();
    }
    // A bare element for the writers to add their child to. After a trip through text it is the
    // outermost element, so callers look for the property element below it.
    TXML& NewRoot() {
        Trees.push_back(std::make_unique<TXML>(&Ctx, "root"));
        return *Trees.back();
    }
    static std::string Markup(const TXML& Node) {
        std::string Out;
        Node.WriteTo(Out);
        return Out;
    }
    // Child element names in document order, joined with commas, such as "w:sz,w:b". The tests use
    // it to pin the order in which the writer puts elements out.
    static std::string ChildNames(const TXML& Node) {
        std::string S;
        for (const auto& C : Node.Children())
            S += (S.empty() ? "" : ",") + C->Name;
        return S;
    }

    // The format is reset first, so a field that no element mentions comes back as NotSet.
    // R.InStyleDef applies as it stands at the time of the call.
    TCharFormat ReadRun(const std::string& Children) {
        TCharFormat F;
        ResetCharFormat(F);
        ReadRunProps(R, Parse("<w:rPr>" + Children + "</w:rPr>"), F);
        return F;
    }
    // The paragraph counterpart of ReadRun, with the same reset and the same dependence on
    // R.InStyleDef.
    TParFormat ReadPar(const std::string& Children) {
        TParFormat F;
        ResetParFormat(F);
        ReadParProps(R, Parse("<w:pPr>" + Children + "</w:pPr>"), F);
        return F;
    }
    // Written as markup, parsed again and read back.
    TCharFormat RunTrip(const TCharFormat& F, std::string* Written = nullptr) {
        TXML& Root = NewRoot();
        WriteRunProps(W, F, Root);
        const std::string Text = Markup(Root);
        if (Written) *Written = Text;
        TCharFormat Back;
        ResetCharFormat(Back);
        TXML& Parsed = Parse(Text);
        ReadRunProps(R, Parsed.FindChild("w:rPr"), Back);
        return Back;
    }
    // Inherited goes to the writer only. The read-back knows nothing of the style, so a caller
    // that passes it must merge the style in before comparing tab stops.
    TParFormat ParTrip(const TParFormat& F, std::string* Written = nullptr,
                       const TTabTable* Inherited = nullptr) {
        TXML& Root = NewRoot();
        WriteParProps(W, F, Root, Inherited);
        const std::string Text = Markup(Root);
        if (Written) *Written = Text;
        TParFormat Back;
        ResetParFormat(Back);
        // A format with nothing to write, for instance one with only style 0, leaves no w:pPr to
        // find; Back must then stay as it was reset.
        ReadParProps(R, Parse(Text).FindChild("w:pPr"), Back);
        return Back;
    }
    // Registers a tab table and returns the value that a TabTable field holds. Sorting first makes
    // the order of the arguments irrelevant.
    static int32_t Table(std::initializer_list<TTabStop> Stops) {
        TTabTable T;
        for (TTabStop S : Stops)
            T.Add(S);
        T.Sort();
        return TabManager->RegisterTable(T);
    }
};

// Compares by field index, so a failure names the field that differs and unset fields are compared
// too.
void ExpectCharEq(const TCharFormat& A, const TCharFormat& B) {
    for (int I = 0; I < CharFormatFieldCount; ++I)
        EXPECT_EQ(A[I], B[I]) << "character field " << I;
}

void ExpectParEq(const TParFormat& A, const TParFormat& B) {
    for (int I = 0; I < ParFormatFieldCount; ++I)
        EXPECT_EQ(A[I], B[I]) << "paragraph field " << I;
}

TEST(DocxValuesTest, NumbersColoursAndOnOff) {
    EXPECT_EQ(DocxNumber("720", 5), 720);
    EXPECT_EQ(DocxNumber("-15", 5), -15);
    EXPECT_EQ(DocxNumber("+15", 5), 15);
    // The whole text must be a number that fits, or the fallback 5 comes back: "12pt" gives 5, not
    // 12. The lowest 32-bit value is refused as well; it is the one with no positive counterpart.
    for (const char* Bad : {"", "12pt", "1.5", "x", "99999999999", "-2147483648"})
        EXPECT_EQ(DocxNumber(Bad, 5), 5) << Bad;
    EXPECT_EQ(DocxReadColor("auto"), AutoColor);
    // Red sits in the low byte of a colour value while the text starts with red: "FF8000" has red
    // FF, green 80 and blue 00, giving 0x0080FF.
    EXPECT_EQ(DocxReadColor("FF8000"), 0x0080FF);
    EXPECT_EQ(DocxReadColor("00ff00"), 0x00FF00);
    // Exactly six hex digits are needed. "-FFFFF" is six characters long, so a check of the length
    // alone would let it through.
    for (const char* Bad : {"", "GG0000", "FF00", "FF00001", "-FFFFF"})
        EXPECT_EQ(DocxReadColor(Bad), AutoColor) << Bad;
    EXPECT_EQ(DocxColorText(0x0080FF), "FF8000");
    EXPECT_EQ(DocxColorText(AutoColor), "auto");
}

// Every on/off run property, each spelling of the value, in text and inside a style.
TEST_F(DocxPropsTest, RunOnOffProperties) {
    const std::pair<const char*, int> Elements[] = {
        {"b", cfBold},
        {"i", cfItalic},
        {"strike", cfStrike},
        {"dstrike", cfDoubleStrike},
        {"smallCaps", cfSmallCaps},
        {"caps", cfAllCaps},
        {"shadow", cfShadow},
        {"outline", cfOutline},
        {"emboss", cfEmboss},
        {"imprint", cfEngrave},
    };
    // An element without a value means on. A spelling outside the accepted ones, such as "yes",
    // reads as off and not as unset.
    const std::pair<const char*, int> Values[] = {
        {"", 1},
        {" w:val=\"1\"", 1},
        {" w:val=\"on\"", 1},
        {" w:val=\"true\"", 1},
        {" w:val=\"0\"", 0},
        {" w:val=\"false\"", 0},
        {" w:val=\"off\"", 0},
        {" w:val=\"yes\"", 0},
    };
    for (const auto& [Name, Field] : Elements)
        for (const auto& [Attr, Expected] : Values) {
            const std::string Snippet = "<w:" + std::string(Name) + Attr + "/>";
            R.InStyleDef = false;
            EXPECT_EQ(ReadRun(Snippet)[Field], Expected) << Snippet;
            // Inside a style, true reads as DocxToggle instead of 1, because a run property there
            // flips what the based-on chain gives. False stays a plain 0.
            R.InStyleDef = true;
            EXPECT_EQ(ReadRun(Snippet)[Field], Expected ? DocxToggle : 0) << Snippet;
            // RunTrip reads through the same reader, so the flag has to be back to false here or a
            // true value would return as DocxToggle and not as 1.
            R.InStyleDef = false;
            // Written without a value for true, "0" for false.
            TCharFormat F;
            ResetCharFormat(F);
            F[Field] = Expected;
            std::string Written;
            EXPECT_EQ(RunTrip(F, &Written)[Field], Expected);
            EXPECT_EQ(Written.find("w:val") != std::string::npos, Expected == 0) << Written;
        }
}

// The two name tables are sorted by name, and a few rows checked against their own values.
TEST(DocxTablesTest, SortedAndSpotChecked) {
    auto Sorted = [](const auto& Table) {
        return std::is_sorted(
            Table.begin(), Table.end(),
            [](const TDocxName& A, const TDocxName& B) { return A.Name < B.Name; });
    };
    EXPECT_TRUE(Sorted(TDOCX_UnderlineType));
    EXPECT_TRUE(Sorted(TDOCX_HiliteColor));
    auto Value = [](const auto& Table, std::string_view Name) {
        for (const TDocxName& E : Table)
            if (E.Name == Name) return E.Value;
        // A value that none of the checks below expects, so a name missing from the table fails
        // its check.
        return -12345;
    };
    EXPECT_EQ(Value(TDOCX_UnderlineType, "wavyDouble"), 43);
    EXPECT_EQ(Value(TDOCX_UnderlineType, "dashLongHeavy"), 55);
    EXPECT_EQ(Value(TDOCX_UnderlineType, "words"), 2);
    // Blue is the high byte, hence 0xFF0000. Dark yellow is half red plus half green, 0x008080.
    EXPECT_EQ(Value(TDOCX_HiliteColor, "blue"), 0xFF0000);
    EXPECT_EQ(Value(TDOCX_HiliteColor, "darkYellow"), 0x008080);
    EXPECT_EQ(Value(TDOCX_HiliteColor, "none"), AutoColor);
}

// Takes each table row from name to value and back to the name. Getting the same name back means
// that no two rows may share a value.
TEST_F(DocxPropsTest, UnderlineTableBothWays) {
    ASSERT_EQ(TDOCX_UnderlineType.size(), 18u);
    for (const TDocxName& Row : TDOCX_UnderlineType) {
        const TCharFormat F = ReadRun("<w:u w:val=\"" + std::string(Row.Name) + "\"/>");
        EXPECT_EQ(F.Underline, Row.Value) << Row.Name;
        EXPECT_TRUE(IsUnderlineKind(Row.Value)) << Row.Name;
        std::string Written;
        EXPECT_EQ(RunTrip(F, &Written).Underline, Row.Value);
        EXPECT_NE(Written.find("w:val=\"" + std::string(Row.Name) + "\""), std::string::npos);
    }
    // An unknown name leaves the kind alone; the colour is read on its own.
    TCharFormat F = ReadRun("<w:u w:val=\"squiggle\" w:color=\"0000FF\"/>");
    EXPECT_EQ(F.Underline, NotSet);
    EXPECT_EQ(F.UnderlineColor, 0xFF0000);
    std::string Written;
    ExpectCharEq(RunTrip(F, &Written), F);
    // Kinds without a name write only the colour.
    F.Underline = 12345;
    // 12345 is in no row, so the kind is lost on the way; the returned format is therefore ignored
    // and only the text is looked at.
    RunTrip(F, &Written);
    EXPECT_EQ(Written.find("w:u w:val"), std::string::npos) << Written;
}

TEST_F(DocxPropsTest, HighlightTableAndExactColour) {
    ASSERT_EQ(TDOCX_HiliteColor.size(), 17u);
    for (const TDocxName& Row : TDOCX_HiliteColor) {
        const TCharFormat F = ReadRun("<w:highlight w:val=\"" + std::string(Row.Name) + "\"/>");
        EXPECT_EQ(F.Highlight, Row.Value) << Row.Name;
        std::string Written;
        EXPECT_EQ(RunTrip(F, &Written).Highlight, Row.Value) << Row.Name;
        // Basic colours need no exact value.
        EXPECT_EQ(Written.find("zvk:hilite"), std::string::npos) << Written;
        EXPECT_NE(Written.find("\"" + std::string(Row.Name) + "\""), std::string::npos);
    }
    // Unlike an unknown underline, which leaves its field unset, an unknown highlight name reads
    // as AutoColor, the same as "none".
    EXPECT_EQ(ReadRun("<w:highlight w:val=\"puce\"/>").Highlight, AutoColor);
    // Any other colour writes the nearest name and the exact colour, which wins on reading.
    for (int32_t Color : {0x102030, 0x00F0F1, 0x7F7F80}) {
        TCharFormat F;
        ResetCharFormat(F);
        F.Highlight = Color;
        std::string Written;
        EXPECT_EQ(RunTrip(F, &Written).Highlight, Color) << Written;
        // The exact colour is written in decimal: 0x102030 appears as zvk:hilite=1056816.
        EXPECT_NE(Written.find("zvk:hilite=" + std::to_string(Color)), std::string::npos)
            << Written;
    }
}

// Valued run properties: each row is a snippet, the field and the value it reads as.
TEST_F(DocxPropsTest, RunValueProperties) {
    struct TCase {
        std::string Snippet;
        int Field;
        int32_t Expected;
    };
    // Values out of range are handled per property. A size of 2001 or 1 is dropped and the field
    // stays unset, while a scale is pulled into range: 0 becomes 1 and 90000 becomes 600. The text
    // position counts in halves, so 6 reads as 3, and it stops at 1000. An unreadable scale means
    // 100.
    const TCase Cases[] = {
        {"<w:sz w:val=\"24\"/>", cfSize, 24},
        {"<w:sz w:val=\"2000\"/>", cfSize, 2000},
        {"<w:sz w:val=\"2001\"/>", cfSize, NotSet},
        {"<w:sz w:val=\"1\"/>", cfSize, NotSet},
        {"<w:sz w:val=\"big\"/>", cfSize, NotSet},
        {"<w:sz/>", cfSize, NotSet},
        {"<w:color w:val=\"auto\"/>", cfColor, AutoColor},
        {"<w:color w:val=\"123456\"/>", cfColor, 0x563412},
        {"<w:color w:val=\"nothex\"/>", cfColor, AutoColor},
        {"<w:vertAlign w:val=\"superscript\"/>", cfScript, 1},
        {"<w:vertAlign w:val=\"subscript\"/>", cfScript, 2},
        {"<w:vertAlign w:val=\"sideways\"/>", cfScript, 0},
        {"<w:w w:val=\"150\"/>", cfScale, 150},
        {"<w:w w:val=\"wide\"/>", cfScale, 100},
        {"<w:w w:val=\"0\"/>", cfScale, 1},
        {"<w:w w:val=\"90000\"/>", cfScale, 600},
        {"<w:spacing w:val=\"-40\"/>", cfSpacing, -40},
        {"<w:position w:val=\"6\"/>", cfVertOffset, 3},
        {"<w:position w:val=\"-6\"/>", cfVertOffset, -3},
        {"<w:position w:val=\"2000000000\"/>", cfVertOffset, 1000},
        {"<w:kerning w:val=\"28\"/>", cfKerning, 28},
        {"<w:lang w:val=\"de-DE\"/>", cfLanguage, 0x0407},
        {"<w:lang w:val=\"en-CA\" w:eastAsia=\"ja-JP\"/>", cfLanguage, 0x1009},
        {"<w:lang w:val=\"xx\"/>", cfLanguage, NotSet},
        {"<w:noProof/>", cfLanguage, 1024},
        {"<w:noProof w:val=\"0\"/>", cfLanguage, NotSet},
        {"<w:rStyle w:val=\"Emph\"/>", cfCharStyle, 5},
        {"<w:rStyle w:val=\"Missing\"/>", cfCharStyle, -1},
        {"<w:unknownThing w:val=\"1\"/>", cfBold, NotSet},
    };
    // A value that reading has changed must then be stable: a scale of 90000 reads as 600, goes
    // out as 600 and reads as 600 again.
    for (const TCase& C : Cases) {
        const TCharFormat F = ReadRun(C.Snippet);
        EXPECT_EQ(F[C.Field], C.Expected) << C.Snippet;
        // "No style" (-1) has no id to write.
        if (C.Expected != NotSet && C.Expected != -1)
            EXPECT_EQ(RunTrip(F)[C.Field], C.Expected) << C.Snippet;
    }
}

// Sets on/off fields to a mix of 1 and 0, so that an explicit "off" is seen to survive as 0 and
// not turn into "not set". The child names then pin the writer's order, in which w:u comes last.
TEST_F(DocxPropsTest, RunFormatRoundTripKeepsEveryFieldInOrder) {
    TCharFormat F;
    ResetCharFormat(F);
    F.Font = FontManager->ArialFont;
    F.Size = 22;
    F.Bold = 1;
    F.Italic = 0;
    F.Strike = 1;
    F.DoubleStrike = 0;
    F.Underline = 43;
    F.UnderlineColor = 0x00FF00;
    // Must be an index in Styles, here "Emph"; otherwise the writer has no id to put out and the
    // field would not come back.
    F.CharStyle = 5;
    F.SmallCaps = 1;
    F.AllCaps = 0;
    F.Shadow = 1;
    F.Outline = 1;
    F.Emboss = 0;
    F.Engrave = 0;
    F.Color = 0x123456;
    F.Highlight = 0x00FFFF;
    F.Script = 2;
    F.Scale = 80;
    F.Spacing = 30;
    // The markup counts in halves, so this must go out as -8 to be read as -4 again.
    F.VertOffset = -4;
    F.Kerning = 16;
    F.Language = 0x040C;
    std::string Written;
    const TCharFormat Back = RunTrip(F, &Written);
    ExpectCharEq(Back, F);
    TXML& Root = Parse(Written);
    EXPECT_EQ(ChildNames(Root.FindChild("w:rPr")),
              "w:rFonts,w:sz,w:b,w:i,w:strike,w:dstrike,w:rStyle,w:smallCaps,w:caps,w:shadow,"
              "w:outline,w:emboss,w:imprint,w:color,w:highlight,w:vertAlign,w:w,w:spacing,"
              "w:position,w:kerning,w:lang,w:u");
    // The face name goes into all three font slots.
    const TXML& Fonts = Root.FindChild("w:rPr").FindChild("w:rFonts");
    std::string Ascii, HAnsi, EastAsia;
    Fonts.GetWAttr("ascii", Ascii);
    Fonts.GetWAttr("hAnsi", HAnsi);
    Fonts.GetWAttr("eastAsia", EastAsia);
    // Without this check, three missing attributes would compare as equal empty strings and pass.
    EXPECT_FALSE(Ascii.empty());
    EXPECT_EQ(HAnsi, Ascii);
    EXPECT_EQ(EastAsia, Ascii);
    // No proofing goes out as noProof; an empty format writes no element at all.
    F.Language = 1024;
    EXPECT_EQ(RunTrip(F).Language, 1024);
    TCharFormat Empty;
    ResetCharFormat(Empty);
    TXML& None = NewRoot();
    WriteRunProps(W, Empty, None);
    EXPECT_EQ(None.Count(), 0);
}

TEST_F(DocxPropsTest, RunFontsThemeAndEastAsianHint) {
    // Set by hand, in place of names taken from a document's theme.
    R.ThemeMinorFont = "Courier New";
    R.ThemeMajorFont = "Times New Roman";
    // The comparisons below count on the reader getting the same index for a face name as this
    // registration does.
    const int32_t Arial = FontManager->RegisterFont("Arial", FontManager->DefaultCharset(), false);
    const int32_t Courier =
        FontManager->RegisterFont("Courier New", FontManager->DefaultCharset(), false);
    const int32_t Times =
        FontManager->RegisterFont("Times New Roman", FontManager->DefaultCharset(), false);
    EXPECT_EQ(ReadRun("<w:rFonts w:ascii=\"Arial\"/>").Font, Arial);
    // A theme reference wins over a face name given in the same element: Arial is passed over for
    // the minor theme font.
    EXPECT_EQ(ReadRun("<w:rFonts w:ascii=\"Arial\" w:asciiTheme=\"minorHAnsi\"/>").Font, Courier);
    EXPECT_EQ(ReadRun("<w:rFonts w:asciiTheme=\"majorHAnsi\"/>").Font, Times);
    // An East Asian theme reference in the ascii slot gives no font here, and the field stays
    // unset.
    EXPECT_EQ(ReadRun("<w:rFonts w:asciiTheme=\"minorEastAsia\"/>").Font, NotSet);
    // The first East Asian font is remembered for the whole reading; "hint" takes it.
    EXPECT_EQ(ReadRun("<w:rFonts w:ascii=\"Arial\" w:eastAsia=\"Courier New\"/>").Font, Arial);
    // The second East Asian font does not replace the first: Courier was stored in R by the read
    // just before, and Times New Roman leaves it there.
    ReadRun("<w:rFonts w:eastAsia=\"Times New Roman\"/>");
    EXPECT_EQ(R.EastAsiaFont, Courier);
    // This snippet names no East Asian font of its own, so the result depends on what the earlier
    // reads left in R.
    EXPECT_EQ(ReadRun("<w:rFonts w:ascii=\"Arial\" w:hint=\"eastAsia\"/>").Font, Courier);
}

// Valued paragraph properties: snippet, field, value.
TEST_F(DocxPropsTest, ParagraphProperties) {
    struct TCase {
        std::string Snippet;
        std::vector<std::pair<int, int32_t>> Fields;
    };
    // Some values fold two attributes into a field. A hanging indent of 360 is a first-line indent
    // of -360. An exact line height of 300 is stored as -300, "atLeast" as +300, both with rule 0,
    // while a multiple has rule 1 and a line of 0 falls back to 240. Levels are clamped: outline
    // 77 to 9, list level 12 to 8 and -4 to 0. A "distribute" alignment is not taken over.
    const TCase Cases[] = {
        {"<w:ind w:left=\"720\" w:right=\"360\" w:firstLine=\"180\"/>",
         {{pfLeftIndent, 720}, {pfRightIndent, 360}, {pfFirstIndent, 180}}},
        {"<w:ind w:left=\"720\" w:hanging=\"360\"/>",
         {{pfFirstIndent, -360}, {pfRightIndent, NotSet}}},
        {"<w:ind w:left=\"lots\"/>", {{pfLeftIndent, 0}}},
        {"<w:spacing w:before=\"120\" w:after=\"60\"/>",
         {{pfSpaceBefore, 120}, {pfSpaceAfter, 60}, {pfLineSpacing, NotSet}}},
        {"<w:spacing w:line=\"0\"/>", {{pfLineSpacing, 240}, {pfLineSpacingRule, 1}}},
        {"<w:spacing w:line=\"360\" w:lineRule=\"auto\"/>",
         {{pfLineSpacing, 360}, {pfLineSpacingRule, 1}}},
        {"<w:spacing w:line=\"300\" w:lineRule=\"exact\"/>",
         {{pfLineSpacing, -300}, {pfLineSpacingRule, 0}}},
        {"<w:spacing w:line=\"300\" w:lineRule=\"atLeast\"/>",
         {{pfLineSpacing, 300}, {pfLineSpacingRule, 0}}},
        {"<w:jc w:val=\"left\"/>", {{pfAlignment, 0}}},
        {"<w:jc w:val=\"center\"/>", {{pfAlignment, 1}}},
        {"<w:jc w:val=\"right\"/>", {{pfAlignment, 2}}},
        {"<w:jc w:val=\"both\"/>", {{pfAlignment, 3}}},
        {"<w:jc w:val=\"distribute\"/>", {{pfAlignment, NotSet}}},
        {"<w:keepNext/>", {{pfKeepWithNext, 1}}},
        {"<w:keepLines w:val=\"false\"/>", {{pfKeepTogether, 0}}},
        {"<w:pageBreakBefore w:val=\"on\"/>", {{pfPageBreakBefore, 1}}},
        {"<w:widowControl w:val=\"0\"/>", {{pfWidowControl, 0}}},
        {"<w:suppressAutoHyphens/>", {{pfNoHyphenation, 1}}},
        {"<w:pStyle w:val=\"Heading1\"/>", {{pfStyle, 3}}},
        {"<w:pStyle w:val=\"Nowhere\"/>", {{pfStyle, 0}}},
        {"<w:outlineLvl w:val=\"2\"/>", {{pfOutlineLevel, 2}}},
        {"<w:outlineLvl w:val=\"77\"/>", {{pfOutlineLevel, 9}}},
        {"<w:outlineLvl w:val=\"body\"/>", {{pfOutlineLevel, 0}}},
        {"<w:numPr><w:ilvl w:val=\"3\"/><w:numId w:val=\"7\"/></w:numPr>",
         {{pfListLevel, 3}, {pfList, 0x1234}}},
        {"<w:numPr><w:ilvl w:val=\"12\"/><w:numId w:val=\"99\"/></w:numPr>",
         {{pfListLevel, 8}, {pfList, 0}}},
        {"<w:numPr><w:ilvl w:val=\"-4\"/></w:numPr>", {{pfListLevel, 0}, {pfList, NotSet}}},
    };
    for (const TCase& C : Cases) {
        const TParFormat F = ReadPar(C.Snippet);
        for (const auto& [Field, Expected] : C.Fields)
            EXPECT_EQ(F[Field], Expected) << C.Snippet << " field " << Field;
        // Style 0 is the default and is not written.
        TParFormat Expected = F;
        if (Expected.Style == 0) Expected.Style = NotSet;
        // Compares the whole format, not only the fields listed in the row, so the trip must not
        // add a field either.
        ExpectParEq(ParTrip(F), Expected);
    }
    // Inside a style definition a paragraph's on/off property is plainly on: only run
    // properties toggle against the based-on chain.
    R.InStyleDef = true;
    for (const char* Snippet : {"<w:keepNext/>", "<w:widowControl/>", "<w:keepLines/>"}) {
        const TParFormat F = ReadPar(Snippet);
        // Each snippet sets one of the three fields and the other two are skipped as unset. The
        // one that is set must be 1, not DocxToggle.
        for (int Field : {pfKeepWithNext, pfKeepTogether, pfWidowControl})
            if (F[Field] != NotSet) EXPECT_EQ(F[Field], 1) << Snippet;
    }
    R.InStyleDef = false;
    // suppressAutoHyphens goes back without a value.
    std::string Written;
    ParTrip(ReadPar("<w:suppressAutoHyphens/>"), &Written);
    EXPECT_NE(Written.find("<w:suppressAutoHyphens/>"), std::string::npos) << Written;
}

TEST_F(DocxPropsTest, ParagraphWriterOrderAndOmissions) {
    TParFormat F;
    ResetParFormat(F);
    // Fills the fields with 1 except the last one, the in-table field. The writer puts nothing out
    // for that one, so a value there would be lost and the comparison after the trip would fail.
    for (int I = 0; I < ParFormatFieldCount - 1; ++I)
        F[I] = 1;
    // From here on, fields for which a plain 1 would not survive or would say too little get real
    // values. Line spacing -280 with rule 0 means exactly 280.
    F.FirstIndent = -200;
    F.LineSpacing = -280;
    F.LineSpacingRule = 0;
    F.Style = 3;
    // The handle that the fixture's two list callbacks know. Any other handle would be written as
    // number 0.
    F.List = 0x1234;
    F.ListLevel = 2;
    // The field must refer to a registered table; the 1 from the loop would not do.
    F.TabTable = Table({PackTabStop(1440, tkDecimal, tlHyphens)});
    std::string Written;
    ExpectParEq(ParTrip(F, &Written), F);
    EXPECT_EQ(ChildNames(Parse(Written).FindChild("w:pPr")),
              "w:ind,w:spacing,w:numPr,w:jc,w:keepNext,w:keepLines,w:pageBreakBefore,"
              "w:widowControl,w:suppressAutoHyphens,w:pStyle,w:outlineLvl,w:tabs");
    // The sign of the spacing moves into lineRule, and the number itself goes out as positive.
    EXPECT_NE(Written.find("w:line=\"280\" w:lineRule=\"exact\""), std::string::npos);
    EXPECT_NE(Written.find("w:leader=\"hyphen\""), std::string::npos);
    // Style 0 and style definitions write no pStyle; a removed list is numId 0.
    F.Style = 0;
    // 0 says that a list was taken away, which must be written so that it can override a style. An
    // unset list writes no number at all.
    F.List = 0;
    ParTrip(F, &Written);
    EXPECT_EQ(Written.find("w:pStyle"), std::string::npos);
    EXPECT_NE(Written.find("<w:numId w:val=\"0\"/>"), std::string::npos) << Written;
    // The style is set to 3 again, which would be written outside a style definition, so the
    // missing pStyle is due to this flag alone.
    W.InStyleDef = true;
    F.Style = 3;
    ParTrip(F, &Written);
    EXPECT_EQ(Written.find("w:pStyle"), std::string::npos);
    // Nothing set, nothing written (the in-table field is the program's own).
    TParFormat Empty;
    ResetParFormat(Empty);
    Empty.InTable = 1;
    TXML& None = NewRoot();
    WriteParProps(W, Empty, None);
    EXPECT_EQ(None.Count(), 0);
}

// Reads one table with each kind and leader. Similar leaders share a value: "dot" and "middleDot"
// become dots, "heavy" and "underscore" an underline. The "num" stop at 700 gives nothing, and the
// two stops without a usable position leave a single plain left stop at 15.
TEST_F(DocxPropsTest, TabStopKindsAndLeaders) {
    const TParFormat F = ReadPar(
        "<w:tabs><w:tab w:val=\"left\" w:pos=\"100\"/><w:tab w:val=\"center\" w:pos=\"200\" "
        "w:leader=\"dot\"/><w:tab w:val=\"right\" w:pos=\"300\" w:leader=\"middleDot\"/>"
        "<w:tab w:val=\"decimal\" w:pos=\"400\" w:leader=\"hyphen\"/><w:tab w:val=\"bar\" "
        "w:pos=\"500\" w:leader=\"heavy\"/><w:tab w:val=\"clear\" w:pos=\"600\" "
        "w:leader=\"underscore\"/><w:tab w:val=\"num\" w:pos=\"700\"/><w:tab w:val=\"left\"/>"
        "<w:tab w:val=\"left\" w:pos=\"huge\" w:leader=\"zigzag\"/></w:tabs>");
    const TTabTable* T = TabManager->GetTable(F.TabTable);
    ASSERT_NE(T, nullptr);
    // In order of position, so the stop at 15 comes first although its element stands at the end.
    const std::vector<TTabStop> Expected = {
        PackTabStop(15, tkLeft, tlNone),
        PackTabStop(100, tkLeft, tlNone),
        PackTabStop(200, tkCenter, tlDots),
        PackTabStop(300, tkRight, tlDots),
        PackTabStop(400, tkDecimal, tlHyphens),
        PackTabStop(500, tkBar, tlUnderline),
        PackTabStop(600, DocxClearTabKind, tlUnderline),
    };
    EXPECT_EQ(T->Tabs, Expected);
    // No stop read leaves the field unset.
    EXPECT_EQ(ReadPar("<w:tabs><w:tab w:val=\"weird\" w:pos=\"5\"/></w:tabs>").TabTable, NotSet);
    // Own stops go back out with their kinds and leaders.
    TParFormat Own = F;
    // A clear stop is a mark for merging with a style and not a stop of the paragraph, so the one
    // at 600 goes before the rest is written.
    DropClearTabs(Own);
    const TParFormat Back = ParTrip(Own);
    // Compares the stops themselves, so the test does not depend on which table index the
    // read-back gets.
    EXPECT_EQ(TabManager->GetTable(Back.TabTable)->Tabs, TabManager->GetTable(Own.TabTable)->Tabs);
}

// Follows tab stops through inheritance in both directions: reading, where clear stops are set
// against the style's table, and writing, where only the differences from that table go out.
TEST_F(DocxPropsTest, ClearStopCancelsInheritedStopAndWriterClearsTheStylesStops) {
    TParFormat Style;
    ResetParFormat(Style);
    Style.TabTable = Table({PackTabStop(720, tkLeft, 0), PackTabStop(1440, tkRight, 0)});
    TParFormat Par = ReadPar("<w:tabs><w:tab w:val=\"clear\" w:pos=\"720\"/><w:tab "
                             "w:val=\"center\" w:pos=\"2160\"/></w:tabs>");
    // The merge must come before DropClearTabs. The clear mark at 720 is what keeps the style's
    // stop there out; dropped first, that stop would be inherited again.
    MergeParFormat(Par, Style);
    DropClearTabs(Par);
    const std::vector<TTabStop> Merged = {PackTabStop(1440, tkRight, 0),
                                          PackTabStop(2160, tkCenter, 0)};
    EXPECT_EQ(TabManager->GetTable(Par.TabTable)->Tabs, Merged);

    // Clearing every inherited stop leaves the paragraph with none ("-1", not "not set").
    TParFormat None = ReadPar("<w:tabs><w:tab w:val=\"clear\" w:pos=\"720\"/><w:tab "
                              "w:val=\"clear\" w:pos=\"1440\"/></w:tabs>");
    MergeParFormat(None, Style);
    DropClearTabs(None);
    // The difference matters later: an unset field would take the style's stops at the next merge,
    // while -1 keeps them away.
    EXPECT_EQ(None.TabTable, -1);

    // Written against the style: its stop at 720 is cleared, the one at 1440 it shares is
    // left out, the own stop at 2160 goes out.
    std::string Written;
    TParFormat Own;
    ResetParFormat(Own);
    Own.TabTable = Table({PackTabStop(1440, tkRight, 0), PackTabStop(2160, tkCenter, 0)});
    // The markup then holds only a clear at 720 and the centre stop at 2160. Merging the style
    // into what was read supplies 1440 again, which gives the same two stops as before.
    TParFormat Back = ParTrip(Own, &Written, TabManager->GetTable(Style.TabTable));
    MergeParFormat(Back, Style);
    DropClearTabs(Back);
    EXPECT_EQ(TabManager->GetTable(Back.TabTable)->Tabs, Merged) << Written;
    EXPECT_EQ(Written.find("w:pos=\"1440\""), std::string::npos) << Written;
    // A style definition clears every base position and writes all its own stops.
    W.InStyleDef = true;
    // The same stops now go out in full, so 1440 appears twice: once as a clear of the base's stop
    // and once as the style's own right stop.
    ParTrip(Own, &Written, TabManager->GetTable(Style.TabTable));
    EXPECT_NE(Written.find("w:val=\"clear\" w:pos=\"1440\""), std::string::npos) << Written;
    EXPECT_NE(Written.find("w:val=\"right\" w:pos=\"1440\""), std::string::npos) << Written;
}

TEST_F(DocxPropsTest, SectionDefaultsAndRoundTrip) {
    TSection First(nullptr), S(nullptr);
    First.SetDefaults();
    S.SetDefaults();
    // Elements without attributes must leave the standard values. The null previous section marks
    // this one as the first in the document.
    ReadSectionProps(R,
                     Parse("<w:sectPr><w:pgSz/><w:pgMar/><w:cols/><w:pgNumType/>"
                           "<w:type w:val=\"continuous\"/></w:sectPr>"),
                     First, nullptr);
    EXPECT_EQ(First.PageSetup.PageWidth, 12240);
    EXPECT_EQ(First.PageSetup.PageHeight, 15840);
    EXPECT_EQ(First.PageSetup.TopMargin, 1440);
    EXPECT_EQ(First.PageSetup.LeftMargin, 1800);
    EXPECT_EQ(First.PageSetup.HeaderDistance, 720);
    EXPECT_EQ(First.Format.ColumnCount, 1);
    EXPECT_EQ(First.Format.ColumnSpacing, 720);
    EXPECT_EQ(First.PageNumberStart, -1);
    EXPECT_EQ(First.Format.Kind(), sbNextPage); // the first section's type is ignored

    ReadSectionProps(
        R,
        Parse("<w:sectPr><w:pgSz w:w=\"15840\" w:h=\"12240\" w:orient=\"landscape\"/>"
              "<w:pgMar w:top=\"-1000\" w:bottom=\"1200\" w:left=\"900\" w:right=\"1000\" "
              "w:header=\"500\" w:footer=\"400\"/><w:titlePg/><w:cols w:equalWidth=\"0\" "
              "w:sep=\"1\" w:space=\"300\"><w:col w:w=\"4000\" w:space=\"500\"/><w:col w:w=\"0\"/>"
              "<w:col w:w=\"5000\"/></w:cols><w:type w:val=\"oddPage\"/><w:noEndnote/>"
              "<w:pgNumType w:start=\"5\" w:fmt=\"upperRoman\"/><w:footnotePr><w:numFmt "
              "w:val=\"chicago\"/><w:numRestart w:val=\"eachPage\"/><w:numStart w:val=\"3\"/>"
              "<w:pos w:val=\"beneathText\"/></w:footnotePr><w:endnotePr><w:pos "
              "w:val=\"docEnd\"/></w:endnotePr></w:sectPr>"),
        S, &First);
    // A section's break type is kept on the section before it, so reading S changes First. That is
    // why the reader takes the previous section as well.
    EXPECT_EQ(First.Format.Kind(), sbOddPage);
    const TPageSetup& P = S.PageSetup;
    EXPECT_TRUE(P.Landscape());
    // A negative top margin is read as its size: -1000 becomes 1000.
    EXPECT_EQ(P.TopMargin, 1000);
    EXPECT_EQ(P.DifferentFirstPage, 1);
    EXPECT_EQ(P.SuppressEndnotes, 1);
    EXPECT_EQ(S.Format.EqualColumns, 0);
    EXPECT_EQ(S.Format.LineBetween, 1);
    // Three columns are listed, but the one of width 0 is dropped, so the 5000 moves up to index
    // 1.
    EXPECT_EQ(S.Format.ColumnCount, 2);
    EXPECT_EQ(S.Format.Columns[0].Width, 4000);
    EXPECT_EQ(S.Format.Columns[0].SpacingAfter, 500);
    EXPECT_EQ(S.Format.Columns[1].Width, 5000);
    // Page numbers and notes number their formats differently: upperRoman is 4 here, but 1 in the
    // note settings tested further down.
    EXPECT_EQ(S.PageNumberFormat, 4);
    EXPECT_EQ(S.PageNumberStart, 5);
    EXPECT_EQ(S.FootnoteSettings.NumberFormat, 9);
    EXPECT_EQ(S.FootnoteSettings.Restart, 2);
    EXPECT_EQ(S.FootnoteSettings.StartNumber, 3);
    EXPECT_EQ(S.FootnoteSettings.Position, 2);
    EXPECT_EQ(S.EndnoteSettings.Position, 3);

    // Written and read back into fresh sections.
    TXML& Root = NewRoot();
    TXML& SectPr = Root.AddWChild("sectPr");
    // First is needed here too, since the w:type element is written from the kind it holds.
    WriteSectionProps(W, S, &First, SectPr);
    const std::string Written = Markup(Root);
    EXPECT_EQ(ChildNames(SectPr), "w:pgSz,w:pgMar,w:titlePg,w:cols,w:type,w:noEndnote,"
                                  "w:pgNumType,w:footnotePr,w:endnotePr");
    EXPECT_NE(Written.find("w:numRestart w:val=\"eachPage\""), std::string::npos);
    // A fresh previous section with defaults, so the odd-page kind found in it afterwards can only
    // have come from the written text.
    TSection Prev2(nullptr), S2(nullptr);
    Prev2.SetDefaults();
    S2.SetDefaults();
    ReadSectionProps(R, Parse(Written).FindChild("w:sectPr"), S2, &Prev2);
    EXPECT_EQ(Prev2.Format.Kind(), sbOddPage);
    // Compares byte for byte, which covers a field added later without a change here; padding in
    // the structure would be compared too.
    EXPECT_EQ(std::memcmp(&S2.PageSetup, &S.PageSetup, sizeof(TPageSetup)), 0);
    // Fields 0 to 13, as 4 + 5 * 2 is 14. LineBetween is then checked by name.
    for (int I = 0; I < 4 + 5 * 2; ++I)
        EXPECT_EQ(S2.Format[I], S.Format[I]) << "section field " << I;
    EXPECT_EQ(S2.Format.LineBetween, 1);
    EXPECT_EQ(S2.PageNumberFormat, S.PageNumberFormat);
    EXPECT_EQ(S2.PageNumberStart, S.PageNumberStart);
    // Walks pointers to the two pairs of settings, so footnotes and endnotes get the same four
    // checks.
    for (auto [A, B] : {std::pair{&S.FootnoteSettings, &S2.FootnoteSettings},
                        std::pair{&S.EndnoteSettings, &S2.EndnoteSettings}}) {
        EXPECT_EQ(A->NumberFormat, B->NumberFormat);
        EXPECT_EQ(A->Restart, B->Restart);
        EXPECT_EQ(A->StartNumber, B->StartNumber);
        EXPECT_EQ(A->Position, B->Position);
    }
}

// Tells the two ways out of a bad number apart: one that is too large is held at the limit, such
// as the width at MaxPageExtent, while text that is no number gives the default, such as 15840 for
// the height.
TEST_F(DocxPropsTest, SectionValuesAreClampedAndBadNumbersTakeDefaults) {
    TSection S(nullptr);
    S.SetDefaults();
    ReadSectionProps(
        R,
        Parse("<w:sectPr><w:pgSz w:w=\"99999999\" w:h=\"abc\"/><w:pgMar "
              "w:left=\"-500\" w:top=\"-2147483647\" w:header=\"-720\"/><w:cols w:num=\"5000\"/>"
              "</w:sectPr>"),
        S, nullptr);
    EXPECT_EQ(S.PageSetup.PageWidth, MaxPageExtent);
    EXPECT_EQ(S.PageSetup.PageHeight, 15840);
    EXPECT_GE(S.PageSetup.LeftMargin, 0);
    // A negative header distance becomes 0, unlike the top margin, whose negative values are read
    // by their size.
    EXPECT_EQ(S.PageSetup.HeaderDistance, 0);
    // Turned positive, -2147483647 is 2147483647, so the margin must be held down to the page
    // height after the sign is gone.
    EXPECT_LE(S.PageSetup.TopMargin, S.PageSetup.PageHeight);
    EXPECT_LE(S.Format.ColumnCount, MaxSectionColumns);
}

TEST(DocxNotePropsTest, NoteSettingNamesBothWays) {
    struct TCase {
        const char* Element;
        const char* Value;
        int32_t TNoteSettings::*Field;
        int32_t Expected;
    };
    // Each row names an element, its value, and the member that should receive it. Values that are
    // not known go three ways: "hebrew1" falls back to format 0, "twelve" to a start of 1, and
    // "margin" leaves the position as it was.
    const TCase Cases[] = {
        {"numFmt", "upperRoman", &TNoteSettings::NumberFormat, 1},
        {"numFmt", "lowerRoman", &TNoteSettings::NumberFormat, 2},
        {"numFmt", "upperLetter", &TNoteSettings::NumberFormat, 3},
        {"numFmt", "lowerLetter", &TNoteSettings::NumberFormat, 4},
        {"numFmt", "chicago", &TNoteSettings::NumberFormat, 9},
        {"numFmt", "decimal", &TNoteSettings::NumberFormat, 0},
        {"numFmt", "hebrew1", &TNoteSettings::NumberFormat, 0},
        {"numStart", "12", &TNoteSettings::StartNumber, 12},
        {"numStart", "twelve", &TNoteSettings::StartNumber, 1},
        {"pos", "pageBottom", &TNoteSettings::Position, 1},
        {"pos", "beneathText", &TNoteSettings::Position, 2},
        {"pos", "docEnd", &TNoteSettings::Position, 3},
        {"pos", "sectEnd", &TNoteSettings::Position, 0},
        {"pos", "margin", &TNoteSettings::Position, 7}, // left alone
    };
    for (const TCase& C : Cases) {
        // Declared ahead of the trees of this round, so that it outlives them.
        TXMLContext Ctx;
        auto Tree = ParseXML(Ctx, "<w:footnotePr><w:" + std::string(C.Element) + " w:val=\"" +
                                      C.Value + "\"/></w:footnotePr>");
        TNoteSettings N;
        // No position name stands for 7, so finding it after the read proves that the reader did
        // not touch the field.
        N.Position = 7;
        ReadNoteProps(*Tree, N);
        EXPECT_EQ(N.*C.Field, C.Expected) << C.Element << " " << C.Value;
        TXML Root(&Ctx, "root");
        WriteNoteProps(N, "w:footnotePr", Root);
        std::string Out;
        Root.WriteTo(Out);
        auto Back = ParseXML(Ctx, Out);
        TNoteSettings N2;
        ReadNoteProps(Back->FindChild("w:footnotePr"), N2);
        // The row that kept 7 is left out, because there is no name that could carry 7 through the
        // markup.
        if (C.Expected != 7) EXPECT_EQ(N2.*C.Field, C.Expected) << Out;
    }
    for (const auto& [Name, Restart] :
         {std::pair{"continuous", 0}, {"eachSect", 1}, {"eachPage", 2}, {"bogus", 0}}) {
        TXMLContext Ctx;
        auto Tree = ParseXML(Ctx, "<w:endnotePr><w:numRestart w:val=\"" + std::string(Name) +
                                      "\"/></w:endnotePr>");
        TNoteSettings N;
        // Starts at 2 so that a result of 0 has to come from the reader: "bogus" must reset the
        // field, not leave it alone.
        N.Restart = 2;
        ReadNoteProps(*Tree, N);
        EXPECT_EQ(N.Restart, Restart) << Name;
    }
}

// Takes a level with each of its elements through a full round trip, then tries the number formats
// one by one. ReadListLevel returns the level it filled, and the rest of the checks look at that
// entry of List.
TEST_F(DocxPropsTest, ListLevelRoundTrip) {
    TAutoList List;
    TXML& Lvl =
        Parse("<w:lvl w:ilvl=\"2\"><w:start w:val=\"4\"/><w:numFmt w:val=\"lowerRoman\"/>"
              "<w:rPr><w:b/></w:rPr><w:pPr><w:ind w:left=\"1080\" w:hanging=\"360\"/></w:pPr>"
              "<w:lvlJc w:val=\"right\"/><w:lvlText w:val=\"%1.%3.%9)\"/><w:suff w:val=\"space\"/>"
              "<w:lvlRestart w:val=\"0\"/><w:isLgl/></w:lvl>");
    EXPECT_EQ(ReadListLevel(R, Lvl, List), 2);
    // A placeholder in the level text becomes a character whose code is the level counted from 0:
    // "%1" becomes 0 and "%3" becomes 2, with the other characters kept between them.
    const TListLevel& L = List.Levels[2];
    EXPECT_EQ(L.Start, 4);
    EXPECT_EQ(L.NumberFormat, nfLowerRoman);
    EXPECT_EQ(L.CharFormat.Bold, 1);
    EXPECT_EQ(L.ParFormat.FirstIndent, -360);
    EXPECT_EQ(L.NumberAlignment, 2);
    // "%9" on level 2 refers to level 2 at most.
    EXPECT_EQ(L.LevelText, (WideString{0, u'.', 2, u'.', 2, u')'}));
    EXPECT_EQ(L.Follow, lfSpace);
    EXPECT_EQ(L.NoRestart, 1);
    EXPECT_EQ(L.Legal, 1);

    TXML& Root = NewRoot();
    // The style id is handed in by the caller and comes out as the last child, w:pStyle.
    WriteListLevel(W, List, 2, "Heading1", Root);
    const std::string Written = Markup(Root);
    EXPECT_EQ(ChildNames(Root.FindChild("w:lvl")),
              "w:start,w:numFmt,w:rPr,w:pPr,w:lvlJc,w:lvlText,w:suff,w:lvlRestart,w:isLgl,"
              "w:pStyle");
    TAutoList Back;
    // Read into a fresh list, so a field that was not written would show its default in the
    // comparisons below.
    EXPECT_EQ(ReadListLevel(R, Parse(Written).FindChild("w:lvl"), Back), 2);
    const TListLevel& B = Back.Levels[2];
    EXPECT_EQ(B.Start, L.Start);
    EXPECT_EQ(B.NumberFormat, L.NumberFormat);
    ExpectCharEq(B.CharFormat, L.CharFormat);
    ExpectParEq(B.ParFormat, L.ParFormat);
    EXPECT_EQ(B.NumberAlignment, L.NumberAlignment);
    // Compared as a whole string of six characters. Its first character has code 0, so code that
    // took the text as zero-terminated would see it as empty.
    EXPECT_EQ(B.LevelText, L.LevelText);
    EXPECT_EQ(B.Follow, L.Follow);
    EXPECT_EQ(B.NoRestart, 1);
    EXPECT_EQ(B.Legal, 1);

    // Every number format name; the level number is clamped; unknown formats leave it alone.
    const std::pair<const char*, int32_t> Formats[] = {
        {"decimal", 0},      {"upperRoman", 1}, {"lowerRoman", 2},   {"upperLetter", 3},
        {"lowerLetter", 4},  {"ordinal", 5},    {"cardinalText", 6}, {"ordinalText", 7},
        {"decimalZero", 22}, {"bullet", 23},    {"none", 255},       {"chineseCounting", 4},
    };
    for (const auto& [Name, Format] : Formats) {
        TAutoList One;
        // Preset to 4, so the "chineseCounting" row can tell "left alone" from "reset to 0".
        One.Levels[8].NumberFormat = 4;
        const int32_t Level = ReadListLevel(
            R,
            Parse("<w:lvl w:ilvl=\"40\"><w:numFmt w:val=\"" + std::string(Name) + "\"/></w:lvl>"),
            One);
        // Level 40 is pulled down to 8, the index used throughout this loop.
        EXPECT_EQ(Level, 8);
        EXPECT_EQ(One.Levels[8].NumberFormat, Format) << Name;
        TXML& Out = NewRoot();
        WriteListLevel(W, One, 8, "", Out);
        TAutoList Again;
        ReadListLevel(R, Parse(Markup(Out)).FindChild("w:lvl"), Again);
        // The value left alone for the unknown name goes out under a known name, so it comes back
        // as 4 even in a list that had no preset.
        EXPECT_EQ(Again.Levels[8].NumberFormat, Format) << Name;
    }
}

// Files other programs wrote: every run, paragraph and section property element of their
// main parts reads through the vocabulary, and what it reads is written back unchanged.
TEST_F(DocxPropsTest, CorpusDocumentPropertiesReadAndRoundTrip) {
    // Without the corpus folder there is nothing to read, so this has to come before any other
    // step.
    MV_REQUIRE_CORPUS(Folder, "word");
    // Every style id names a style, so that what was read can be written back by id.
    R.CharStyleOf = [](std::string_view) { return 5; };
    // The indexes 5 and 3 are those of "Emph" and "Heading1" in Styles, so the writer finds an id
    // for whatever style a document used.
    R.ParStyleOf = [](std::string_view) { return 3; };
    // Counted so that the test cannot pass by finding nothing to check.
    int32_t Files = 0, RunProps = 0, ParProps = 0, Bold = 0;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder)) {
        // The file named bad-xml is left out because each main part that is extracted must parse,
        // or the test stops at the assertion below.
        if (Entry.path().extension() != ".docx" || Entry.path().stem() == "bad-xml") continue;
        const std::string Bytes = test::ReadFileBytes(Entry.path());
        TUnpackedZip Zip(std::span(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()),
                         (test::ScratchRoot() / "docxprops/").string());
        std::vector<uint8_t> Xml;
        // The part is asked for by its full path under the folder given to Zip. A package that
        // does not yield it is passed over and not counted in Files.
        if (!Zip.ExtractToMemory((test::ScratchRoot() / "docxprops/word/document.xml").string(),
                                 Xml, 64u << 20))
            continue;
        ++Files;
        TXMLContext Ctx;
        auto Root =
            ParseXML(Ctx, std::string_view(reinterpret_cast<const char*>(Xml.data()), Xml.size()));
        ASSERT_NE(Root, nullptr) << Entry.path();
        // Walks the tree with its own stack, so deep nesting does not deepen the call stack. Root
        // owns the nodes and stays alive for the whole walk. Property elements nested in others,
        // such as a w:rPr inside a w:pPr, are visited in their own right.
        std::vector<const TXML*> Stack{Root.get()};
        while (!Stack.empty()) {
            const TXML& Node = *Stack.back();
            Stack.pop_back();
            for (const auto& C : Node.Children())
                Stack.push_back(C.get());
            if (Node.Name == "w:rPr") {
                TCharFormat F;
                ResetCharFormat(F);
                ReadRunProps(R, Node, F);
                ++RunProps;
                // Counts only an explicit "on"; bold that is off or unset does not show that the
                // value was read.
                if (F.Bold == 1) ++Bold;
                // Each trip adds two trees to the fixture, which stay until the test ends.
                ExpectCharEq(RunTrip(F), F);
            } else if (Node.Name == "w:pPr") {
                TParFormat F;
                ResetParFormat(F);
                ReadParProps(R, Node, F);
                ++ParProps;
                // Clear stops only live until the format is complete (no style here).
                DropClearTabs(F);
                if (F.TabTable == -1) F.TabTable = NotSet; // no own stops: nothing to write
                ExpectParEq(ParTrip(F), F);
            } else if (Node.Name == "w:sectPr") {
                TSection S(nullptr);
                S.SetDefaults();
                // Each section is read as if it were the first, so its break type is ignored.
                // Sections are not written back here; only the lower limit of the page width is
                // checked.
                ReadSectionProps(R, Node, S, nullptr);
                EXPECT_GE(S.PageSetup.PageWidth, MinPageExtent) << Entry.path();
            }
        }
    }
    // Reports a skip instead of letting the minimum counts below fail when the folder has no
    // usable document.
    if (Files == 0) GTEST_SKIP() << "no readable .docx in " << Folder;
    // Low floors that show the walk reached real properties; they are not exact counts for the
    // corpus.
    EXPECT_GT(RunProps, 100);
    EXPECT_GT(ParProps, 10);
    EXPECT_GT(Bold, 0);
}

} // namespace
} // namespace mv
