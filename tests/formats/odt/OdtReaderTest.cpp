#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/core/WindowlessRoot.h"
#include "document/Bookmarks.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/PictureImages.h"
#include "document/Sections.h"
#include "files/DocFiles.h"
#include "files/LoadDocument.h"
#include "files/LoadState.h"
#include "formats/odt/OdtReader.h"
#include "foundation/Files.h"
#include "foundation/Fonts.h"
#include "foundation/Hooks.h"
#include "foundation/MsgBox.h"
#include "foundation/Styles.h"
#include "foundation/SystemRoutines.h"
#include "foundation/TabTables.h"
#include "layout/DocLayout.h"
#include "platform/base/Encoding.h"
#include "platform/gdi/Graphic.h"
#include "tests/files/ReaderTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipFixtures.h"

namespace mv {
namespace {

// Records the error boxes a load shows.
class TErrorPresenter : public TMsgDlgPresenter {
public:
    std::vector<std::string> Errors;
    TModalResult ShowModal(TMessageDlgForm& Form) override {
        Errors.push_back(Form.Text);
        return mrOk;
    }
    void ShowPlainMessageBox(const std::string&, const std::string&) override {}
};

// A package: the mimetype, then the parts given (name, markup).
std::string Package(const std::vector<std::pair<std::string, std::string>>& Parts) {
    std::vector<test::TRawEntry> Entries{{"mimetype", "application/vnd.oasis.opendocument.text"}};
    for (const auto& [Name, Data] : Parts)
        Entries.push_back({Name, Data, true});
    return test::RawZip(Entries);
}

// content.xml with the automatic styles and body text given.
std::string ContentXml(const std::string& Body, const std::string& AutoStyles = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content>"
           "<office:automatic-styles>" +
           AutoStyles + "</office:automatic-styles><office:body><office:text>" + Body +
           "</office:text></office:body></office:document-content>";
}

// styles.xml with common styles, automatic styles and master pages.
std::string StylesXml(const std::string& Common, const std::string& AutoStyles = {},
                      const std::string& Masters = {}) {
    return "<office:document-styles><office:styles>" + Common +
           "</office:styles><office:automatic-styles>" + AutoStyles +
           "</office:automatic-styles><office:master-styles>" + Masters +
           "</office:master-styles></office:document-styles>";
}

class OdtReaderTest : public ::testing::Test {
protected:
    TWindowlessRoot Env;
    TErrorPresenter Presenter;
    TFoundationHooks Saved;
    test::TempDir Dir;

    void SetUp() override {
        Saved = FoundationHooks();
        TFoundationHooks H = Saved;
        H.MsgDlgPresenter = &Presenter;
        SetFoundationHooks(H);
    }
    void TearDown() override { SetFoundationHooks(Saved); }

    // Loads a file (the format detected); false when the load refused it.
    bool LoadFile(TDoc& Doc, const std::string& Path) {
        TDocOpeningOptions O;
        O.FileName = Path;
        DocFiles(Doc).NoQuestions = true;
        return LoadDocument(Doc, O);
    }
    bool Load(TDoc& Doc, const std::string& Bytes, const std::string& Name = "t.odt") {
        const std::filesystem::path P = Dir / Name;
        SaveStringToFile(P.string(), Bytes);
        return LoadFile(Doc, P.string());
    }
};

// Special characters as the Unicode characters they stand for; the automatic note mark shows
// nothing.
std::u16string SpecialText(char16_t Kind) {
    switch (Kind) {
    case scTab:
        return u"\t";
    case scLineBreak:
        return u"\n";
    case scNonBreakingSpace:
        return u"\u00A0";
    case scNonBreakingHyphen:
        return u"\u2011";
    case scEmDash:
        return u"\u2014";
    case scEnDash:
        return u"\u2013";
    case scOptionalHyphen:
        return u"\u00AD";
    case scNoteRefMark:
        return u"";
    case scEnSpace:
        return u"\u2002";
    case scEmSpace:
        return u"\u2003";
    case scQuarterEmSpace:
        return u"\u2005";
    default:
        return u" ";
    }
}

// The characters of a story's paragraphs: special characters as their Unicode characters,
// paragraph ends as "|", pictures as "<pic>".
std::string StoryText(const TDoc& Doc, int32_t From, int32_t To) {
    WideString W;
    for (int32_t I = From; I < To; ++I) {
        TPar& P = const_cast<TDoc&>(Doc).Par(I);
        P.BuildWideText();
        for (const char16_t U : P.WideText()) {
            if (U == scParMark || U == SectionBreakCharByte)
                W += u"|";
            else if (U == PictureCharByte)
                W += u"<pic>";
            else if (U < 32)
                W += SpecialText(U);
            else
                W += U;
        }
    }
    return platform::WideToUtf8(W);
}

std::string BodyText(const TDoc& Doc) {
    return StoryText(Doc, 0, Doc.StoryCounts[stBody]);
}

using test::FormatAt;

// ---- Measures and colours ------------------------------------------------------------------

TEST(OdtMeasureTest, UnitsConvertToTwips) {
    const struct {
        const char16_t* Text;
        int32_t Twips;
    } Cases[] = {
        {u"2.54cm", 1440}, {u"1in", 1440}, {u"12pt", 240}, {u"0.5in", 720},    {u"10mm", 567},
        {u"1pc", 240},     {u"1px", 15},   {u"96px", 1440}, {u"150%", 150}, {u"-0.25in", -360}, {u"0.1in", 144},
        {u"abc", 0},       {u"", 0},       {u"2.5", 2},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ODTMeasureToTwips(C.Text), C.Twips) << platform::WideToUtf8(C.Text);
    EXPECT_EQ(ODTColorValue(u"#ff0000"), 0x0000FF);
    EXPECT_EQ(ODTColorValue(u"#0080ff"), 0xFF8000);
    EXPECT_EQ(ODTColorValue(u"transparent"), AutoColor);
    EXPECT_EQ(ODTColorValue(u""), AutoColor);
}

// Numbers are read with "." whatever the process's locale says, and the locale is left alone.
TEST(OdtMeasureTest, LocaleDoesNotChangeNumbers) {
    const char* Old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string Kept = Old ? Old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
    EXPECT_EQ(ODTMeasureToTwips(u"2.54cm"), 1440);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8");
    std::setlocale(LC_NUMERIC, Kept.c_str());
}

// ---- Small packages --------------------------------------------------------------------------

TEST_F(OdtReaderTest, TextSpacesSpecialCharactersAndSpans) {
    TDoc Doc(true);
    const std::string Bytes = Package(
        {{"content.xml", ContentXml("<text:p>a<text:s text:c=\"3\"/>b<text:s/>c</text:p>"
                                    "<text:p>x\xC2\xA0y\xE2\x80\x91z<text:tab/>"
                                    "<text:span text:style-name=\"B\">bold</text:span>"
                                    " <text:span text:style-name=\"None\">n</text:span>"
                                    "<office:annotation><text:p>gone</text:p>"
                                    "</office:annotation></text:p>"
                                    "<text:p>Hi \xD0\x96\xD1\x83\xD0\xBA \xE4\xB8\xAD!</text:p>",
                                    "<style:style style:name=\"B\" style:family=\"text\">"
                                    "<style:text-properties fo:font-weight=\"600\"/>"
                                    "</style:style>")}});
    ASSERT_TRUE(Load(Doc, Bytes));
    EXPECT_EQ(BodyText(Doc), "a   b c|x\xC2\xA0y\xE2\x80\x91z\tbold n|Hi \xD0\x96\xD1\x83\xD0\xBA "
                             "\xE4\xB8\xAD!|");
    // The Cyrillic word is three bytes of code page 1251 between two font records; the
    // Chinese character, of no single-byte page, a Unicode record.
    const TPar& Mixed = Doc.Par(2);
    std::vector<int32_t> Fonts;
    int32_t Unicode = 0;
    for (int32_t Pos = 0; Pos < Mixed.Text.Size;) {
        const TTextItem Item = TextItemAt(Mixed.Text, Pos);
        if (Item.IsRecord() && Item.Code == cfFont) Fonts.push_back(Item.Value);
        if (Item.IsRecord() && Item.Code == rcUnicodeChar) ++Unicode;
        Pos += Item.Len;
    }
    ASSERT_GE(Fonts.size(), 2u);
    EXPECT_EQ(FontCodePage(Fonts[Fonts.size() - 2]), 1251u);
    EXPECT_EQ(Unicode, 1);
    const TPar& P = Doc.Par(1);
    EXPECT_EQ(FormatAt(P, 5).Bold, 0);
    EXPECT_EQ(FormatAt(P, 6).Bold, 1);
    EXPECT_EQ(FormatAt(P, 9).Bold, 1);
    EXPECT_EQ(FormatAt(P, 10).Bold, 0);
    EXPECT_EQ(FormatAt(P, 11).Bold, 0);
    EXPECT_TRUE(Presenter.Errors.empty());
}

// Style properties as a table: one paragraph style each, with what its first character and
// its paragraph format come to.
TEST_F(OdtReaderTest, StylePropertiesAndInheritance) {
    const std::string Common =
        "<style:default-style style:family=\"paragraph\"><style:text-properties "
        "fo:font-size=\"10pt\"/></style:default-style>"
        "<style:style style:name=\"Big\" style:family=\"paragraph\"><style:paragraph-properties "
        "fo:margin-left=\"1in\"/><style:text-properties fo:font-size=\"24pt\"/></style:style>"
        "<style:style style:name=\"Half\" style:family=\"paragraph\" "
        "style:parent-style-name=\"Big\"><style:text-properties fo:font-size=\"50%\"/>"
        "</style:style>"
        "<style:style style:name=\"Twenty\" style:family=\"paragraph\"><style:text-properties "
        "fo:font-size=\"20pt\"/></style:style>"
        "<style:style style:name=\"Eighty\" style:family=\"paragraph\" "
        "style:parent-style-name=\"Twenty\"><style:text-properties fo:font-size=\"80%\"/>"
        "</style:style>"
        "<style:style style:name=\"HalfOfEighty\" style:family=\"paragraph\" "
        "style:parent-style-name=\"Eighty\"><style:text-properties fo:font-size=\"50%\"/>"
        "</style:style>"
        "<style:style style:name=\"Orphan\" style:family=\"paragraph\" "
        "style:parent-style-name=\"Missing\"><style:text-properties fo:font-size=\"50%\"/>"
        "</style:style>"
        "<style:style style:name=\"Spaced\" style:family=\"paragraph\"><style:paragraph-properties "
        "fo:line-height=\"150%\" fo:margin-left=\"10mm\" fo:text-align=\"center\"/>"
        "</style:style>"
        "<style:style style:name=\"Exact\" style:family=\"paragraph\"><style:paragraph-properties "
        "fo:line-height=\"0.5in\" fo:text-align=\"end\"/><style:text-properties "
        "fo:font-weight=\"normal\" fo:language=\"en\"/></style:style>"
        "<style:style style:name=\"Tabs\" style:family=\"paragraph\"><style:paragraph-properties "
        "fo:margin-left=\"0.5in\"><style:tab-stops><style:tab-stop style:position=\"1in\" "
        "style:type=\"right\" style:leader-text=\".\"/></style:tab-stops>"
        "</style:paragraph-properties></style:style>"
        "<style:style style:name=\"NoTabs\" style:family=\"paragraph\"><style:paragraph-properties>"
        "<style:tab-stops><style:tab-stop style:position=\"0in\"/></style:tab-stops>"
        "</style:paragraph-properties></style:style>"
        "<style:style style:name=\"Lang\" style:family=\"paragraph\"><style:text-properties "
        "fo:language=\"en\" fo:country=\"US\" fo:font-weight=\"600\"/></style:style>"
        "<style:style style:name=\"Zxx\" style:family=\"paragraph\"><style:text-properties "
        "fo:language=\"zxx\" style:text-underline-style=\"wave\" "
        "style:text-underline-type=\"double\"/></style:style>"
        "<text:notes-configuration text:note-class=\"footnote\" style:num-format=\"i\" "
        "text:start-value=\"4\" text:footnotes-position=\"page\" "
        "text:start-numbering-at=\"page\"/><text:notes-configuration "
        "text:note-class=\"endnote\" style:num-format=\"x\"/>"
        // A paragraph style without a name is no style of the document.
        "<style:style style:family=\"paragraph\"><style:text-properties fo:font-size=\"30pt\"/>"
        "</style:style>";
    std::string Body;
    for (const char* S : {"Big", "Half", "Eighty", "HalfOfEighty", "Orphan", "Spaced", "Exact",
                          "Tabs", "NoTabs", "Lang", "Zxx", "P1"})
        Body += std::string("<text:p text:style-name=\"") + S + "\">t</text:p>";
    // An automatic style based on the first style of the file, in a face declared by its
    // family list.
    std::string Content = ContentXml(
        Body, "<style:style style:name=\"P1\" style:family=\"paragraph\" "
              "style:parent-style-name=\"Big\"><style:text-properties "
              "style:font-name=\"Body Face\"/></style:style>");
    const std::string Root = "<office:document-content>";
    Content.insert(Content.find(Root) + Root.size(),
                   "<office:font-face-decls><style:font-face style:name=\"Body Face\" "
                   "svg:font-family=\"'Garamond Text', serif\"/>"
                   "</office:font-face-decls>");
    TDoc Doc(true);
    const std::string Bytes =
        Package({{"content.xml", Content}, {"styles.xml", StylesXml(Common)}});
    ASSERT_TRUE(Load(Doc, Bytes));
    ASSERT_GE(Doc.ParCount(), 12);
    const auto Size = [&](int P) { return FormatAt(Doc.Par(P), 0).Size; };
    EXPECT_EQ(Size(0), 48);
    EXPECT_EQ(Size(1), 24); // 50 % of 24 pt
    EXPECT_EQ(Size(2), 32); // 80 % of 20 pt
    EXPECT_EQ(Size(3), 16); // 50 % of 80 % of 20 pt
    EXPECT_EQ(Size(4), 10); // 50 % of the default 10 pt
    const TParFormat& Spaced = Doc.Par(5).ParFormat;
    EXPECT_EQ(Spaced.LineSpacing, 360);
    EXPECT_EQ(Spaced.LineSpacingRule, 1);
    EXPECT_EQ(Spaced.LeftIndent, 567);
    EXPECT_EQ(Spaced.Alignment, 1);
    const TParFormat& Exact = Doc.Par(6).ParFormat;
    EXPECT_EQ(Exact.LineSpacing, -720);
    EXPECT_EQ(Exact.LineSpacingRule, 0);
    EXPECT_EQ(Exact.Alignment, 2);
    EXPECT_EQ(FormatAt(Doc.Par(6), 0).Bold, 0);
    // Tab stops move with the left indent (tabs relative to the indent without settings).
    const TTabTable* Tabs = TabManager->GetTable(Doc.Par(7).ParFormat.TabTable);
    ASSERT_NE(Tabs, nullptr);
    ASSERT_EQ(Tabs->Count(), 1);
    EXPECT_EQ(TabPosition(Tabs->Tabs[0]), 2160);
    EXPECT_EQ(TabKind(Tabs->Tabs[0]), tkRight);
    EXPECT_EQ(TabLeader(Tabs->Tabs[0]), tlDots);
    EXPECT_EQ(Doc.Par(8).ParFormat.TabTable, -1);
    EXPECT_EQ(FormatAt(Doc.Par(9), 0).Bold, 1);
    EXPECT_EQ(FormatAt(Doc.Par(9), 0).Language, 1033);
    EXPECT_EQ(FormatAt(Doc.Par(10), 0).Language, 1024);
    EXPECT_EQ(FormatAt(Doc.Par(10), 0).Underline, 43);
    const TCharFormat Auto = FormatAt(Doc.Par(11), 0);
    EXPECT_EQ(Auto.Size, 48);
    EXPECT_EQ(FontManager->GetRegFontName(Auto.Font), "Garamond Text");
    EXPECT_EQ(Doc.Par(11).ParFormat.LeftIndent, 1440);
    EXPECT_EQ(Doc.Styles->Count(), 13); // the file's and Normal
    const TNoteSettings& Foot = Doc.Sections[0]->FootnoteSettings;
    EXPECT_EQ(Foot.NumberFormat, nfLowerRoman);
    EXPECT_EQ(Foot.StartNumber, 5);
    EXPECT_EQ(Foot.Position, 1);
    EXPECT_EQ(Foot.Restart, 2);
    // A number format it does not know leaves the endnotes' own.
    TNoteSettings Footnotes, Endnotes;
    SetDefaultNoteSettings(Footnotes, Endnotes);
    EXPECT_EQ(Doc.Sections[0]->EndnoteSettings.NumberFormat, Endnotes.NumberFormat);
    // A configuration without a position leaves the endnotes at the end of the document.
    EXPECT_EQ(Doc.Sections[0]->EndnoteSettings.Position, Endnotes.Position);
}

// A percentage size settled for a style counts as that style's own size for the styles based
// on it that come before it in the file; line heights of "normal" and of fractional percentages;
// widow control by the integer value.
TEST_F(OdtReaderTest, SettledPercentSizesAndLineHeights) {
    const std::string Common =
        "<style:style style:name=\"A\" style:family=\"paragraph\"><style:text-properties "
        "fo:font-size=\"11pt\"/><style:paragraph-properties fo:line-height=\"150%\"/>"
        "</style:style>"
        "<style:style style:name=\"C\" style:family=\"paragraph\" "
        "style:parent-style-name=\"B\"><style:text-properties fo:font-size=\"50%\"/>"
        "<style:paragraph-properties fo:line-height=\"normal\"/></style:style>"
        "<style:style style:name=\"B\" style:family=\"paragraph\" "
        "style:parent-style-name=\"A\"><style:text-properties fo:font-size=\"75%\"/>"
        "<style:paragraph-properties fo:line-height=\"150.5%\" fo:widows=\"00\" "
        "fo:orphans=\"00\"/></style:style>";
    std::string Body;
    for (const char* S : {"A", "B", "C"})
        Body += std::string("<text:p text:style-name=\"") + S + "\">t</text:p>";
    TDoc Doc(true);
    ASSERT_TRUE(
        Load(Doc, Package({{"content.xml", ContentXml(Body)}, {"styles.xml", StylesXml(Common)}})));
    ASSERT_GE(Doc.ParCount(), 3);
    EXPECT_EQ(FormatAt(Doc.Par(0), 0).Size, 22);
    EXPECT_EQ(FormatAt(Doc.Par(1), 0).Size, 17); // 75 % of 22 half-points, 16.5 rounded up
    EXPECT_EQ(FormatAt(Doc.Par(2), 0).Size, 9);  // 50 % of B's settled 17 (not 37.5 % of 22)
    EXPECT_EQ(Doc.Par(0).ParFormat.LineSpacing, 360);
    EXPECT_EQ(Doc.Par(1).ParFormat.LineSpacing, 361); // 240 x 150.5 %
    EXPECT_EQ(Doc.Par(1).ParFormat.LineSpacingRule, 1);
    EXPECT_EQ(Doc.Par(1).ParFormat.WidowControl, 0);
    // "normal" overrides the parent's 150 %: single spacing.
    EXPECT_EQ(Doc.Par(2).ParFormat.LineSpacing, 0);
    EXPECT_EQ(Doc.Par(2).ParFormat.LineSpacingRule, 0);
}

// "TabsRelativeToIndent" false keeps the stops where the style puts them; zoom settings.
TEST_F(OdtReaderTest, SettingsZoomAndAbsoluteTabs) {
    const std::string Settings =
        "<office:document-settings><office:settings><config:config-item-set "
        "config:name=\"ooo:view-settings\"><config:config-item-map-indexed config:name=\"Views\">"
        "<config:config-item-map-entry><config:config-item config:name=\"ZoomType\">3"
        "</config:config-item><config:config-item config:name=\"ZoomFactor\">85"
        "</config:config-item></config:config-item-map-entry></config:config-item-map-indexed>"
        "</config:config-item-set><config:config-item-set "
        "config:name=\"ooo:configuration-settings\"><config:config-item "
        "config:name=\"TabsRelativeToIndent\">false</config:config-item></config:config-item-set>"
        "</office:settings></office:document-settings>";
    const std::string Common =
        "<style:style style:name=\"Tabs\" style:family=\"paragraph\"><style:paragraph-properties "
        "fo:margin-left=\"0.5in\"><style:tab-stops><style:tab-stop style:position=\"1in\"/>"
        "</style:tab-stops></style:paragraph-properties></style:style>";
    TDoc Doc(true);
    const std::string Bytes =
        Package({{"content.xml", ContentXml("<text:p text:style-name=\"Tabs\">t</text:p>")},
                 {"styles.xml", StylesXml(Common)},
                 {"settings.xml", Settings}});
    ASSERT_TRUE(Load(Doc, Bytes));
    const TTabTable* Tabs = TabManager->GetTable(Doc.Par(0).ParFormat.TabTable);
    ASSERT_NE(Tabs, nullptr);
    EXPECT_EQ(TabPosition(Tabs->Tabs[0]), 1440);
    EXPECT_EQ(DocLayout(Doc).FitMode, 1);
    EXPECT_EQ(DocLayout(Doc).Zoom, 85);
    // Each zoom type the file names gives its fit mode; others fit nothing.
    const struct {
        const char* Type;
        int32_t FitMode;
    } Zooms[] = {{"0", 0}, {"1", 2}, {"2", 3}, {"4", 0}};
    for (const auto& Z : Zooms) {
        std::string S = Settings;
        S.replace(S.find(">3<"), 3, std::string(">") + Z.Type + "<");
        TDoc D(true);
        ASSERT_TRUE(Load(
            D, Package({{"content.xml", ContentXml("<text:p>t</text:p>")}, {"settings.xml", S}})));
        EXPECT_EQ(DocLayout(D).FitMode, Z.FitMode) << Z.Type;
    }
}

// Automatic styles of the same name in content.xml and styles.xml stay apart: the one of
// styles.xml serves the header.
TEST_F(OdtReaderTest, SameNamedAutomaticStylesAndHeaders) {
    const std::string Masters =
        "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\">"
        "<style:header><text:p text:style-name=\"P1\">head</text:p></style:header>"
        "</style:master-page>"
        "<style:master-page style:name=\"Landscape\" style:page-layout-name=\"pm2\"/>";
    const std::string StylesAuto =
        "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:paragraph-properties "
        "fo:text-align=\"center\"/></style:style>"
        "<style:page-layout style:name=\"pm1\"><style:page-layout-properties "
        "fo:page-width=\"8.5in\" "
        "fo:page-height=\"11in\" fo:margin-left=\"1in\" fo:margin-right=\"1in\" "
        "fo:margin-top=\"2cm\" fo:margin-bottom=\"1in\" style:print-orientation=\"portrait\">"
        "<style:columns fo:column-count=\"2\" fo:column-gap=\"0.5in\"><style:column "
        "style:rel-width=\"1*\"/><style:column style:rel-width=\"1*\"/></style:columns>"
        "</style:page-layout-properties><style:header-style><style:header-footer-properties "
        "fo:min-height=\"0.5cm\" fo:margin-bottom=\"0.25cm\"/></style:header-style>"
        "</style:page-layout>"
        "<style:page-layout style:name=\"pm2\"><style:page-layout-properties "
        "fo:page-width=\"11in\" "
        "fo:page-height=\"8.5in\" style:print-orientation=\"landscape\" "
        "style:num-format=\"i\"><style:columns fo:column-count=\"3\" fo:column-gap=\"0.1in\">"
        "<style:column style:rel-width=\"0*\"/></style:columns></style:page-layout-properties>"
        "</style:page-layout>";
    const std::string Common = "<style:style style:name=\"Wide\" style:family=\"paragraph\" "
                               "style:master-page-name=\"Landscape\"/>";
    const std::string ContentAuto =
        "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:paragraph-properties "
        "fo:text-align=\"end\"/></style:style>";
    TDoc Doc(true);
    const std::string Bytes =
        Package({{"content.xml", ContentXml("<text:p text:style-name=\"P1\">one</text:p>"
                                            "<text:p text:style-name=\"Wide\">two</text:p>",
                                            ContentAuto)},
                 {"styles.xml", StylesXml(Common, StylesAuto, Masters)}});
    ASSERT_TRUE(Load(Doc, Bytes));
    ASSERT_EQ(Doc.StoryCounts[stBody], 2);
    EXPECT_EQ(BodyText(Doc), "one|two|");
    EXPECT_EQ(Doc.Par(0).ParFormat.Alignment, 2);
    ASSERT_EQ(Doc.Sections.size(), 2u);
    const TSection& First = *Doc.Sections[0];
    EXPECT_EQ(First.PageSetup.HeaderDistance, 1134);
    EXPECT_EQ(First.PageSetup.TopMargin, 1134 + 283);
    EXPECT_EQ(First.Format.ColumnCount, 2);
    // Half of a text width of 9360, less half the gap.
    EXPECT_EQ(First.Format.Columns[0].Width, 4680 - 360);
    EXPECT_EQ(First.Format.Columns[1].Width, 4680 - 360);
    EXPECT_EQ(First.Format.Columns[0].SpacingAfter, 720);
    EXPECT_EQ(First.PageSetup.TextWidth, 9360);
    ASSERT_NE(First.HeaderFooterAreas[1], nullptr);
    EXPECT_EQ(First.HeaderFooterAreas[0], nullptr);
    EXPECT_EQ(First.PageSetup.DifferentOddEven, 0);
    // The header's paragraph took the automatic style of styles.xml.
    const int32_t HeaderPar =
        Doc.StoryCounts[stBody] + Doc.StoryCounts[stFootnotes] + Doc.StoryCounts[stEndnotes];
    ASSERT_LT(HeaderPar, Doc.ParCount());
    EXPECT_EQ(StoryText(Doc, HeaderPar, HeaderPar + 1), "head|");
    EXPECT_EQ(Doc.Par(HeaderPar).ParFormat.Alignment, 1);
    // The header's one paragraph and the empty area below: no empty paragraph after "head".
    EXPECT_EQ(Doc.StoryCounts[stHeadersFooters], 2);
    // The Landscape master page opens a new-page section; its columns add up to zero:
    // equal columns.
    const TSection& Second = *Doc.Sections[1];
    EXPECT_EQ(Second.Format.Kind(), sbNextPage);
    EXPECT_TRUE(Second.PageSetup.Landscape());
    EXPECT_EQ(Second.PageSetup.PageWidth, 15840);
    EXPECT_EQ(Second.Format.ColumnCount, 3);
    EXPECT_EQ(Second.Format.EqualColumns, 1);
    EXPECT_EQ(Second.PageNumberFormat, 3);
    EXPECT_EQ(Second.PageNumberStart, 1);
    // The section before it keeps its header from continuing: an empty area, a field that
    // opens and closes around its one paragraph mark.
    ASSERT_NE(Second.HeaderFooterAreas[1], nullptr);
    const int32_t Area = int32_t(Second.HeaderFooterAreas[1]->Handle());
    int Starts = 0, Ends = 0;
    for (int32_t I = HeaderPar; I < Doc.ParCount(); ++I) {
        const TPar& P = Doc.Par(I);
        for (int32_t Pos = 0; Pos < P.Text.Size;) {
            const TTextItem Item = TextItemAt(P.Text, Pos);
            if (Item.IsRecord() && Item.Value == Area) {
                Starts += Item.Code == rcFieldStart;
                Ends += Item.Code == rcFieldEnd;
            }
            Pos += Item.Len;
        }
    }
    EXPECT_EQ(Starts, 1);
    EXPECT_EQ(Ends, 1);
}

// Lists nested deeper than the nine levels a list has: the nine read, the deeper items keep
// their text and no level past the ninth.
TEST_F(OdtReaderTest, ListsNestedPastNineLevels) {
    const std::string Auto =
        "<text:list-style style:name=\"L1\"><text:list-level-style-number text:level=\"1\" "
        "style:num-format=\"1\"/></text:list-style>";
    std::string Body;
    for (int I = 0; I < 11; ++I)
        Body += std::string("<text:list") + (I == 0 ? " text:style-name=\"L1\"" : "") +
                "><text:list-item><text:p>l" + std::to_string(I) + "</text:p>";
    for (int I = 0; I < 11; ++I)
        Body += "</text:list-item></text:list>";
    TDoc Doc(true);
    const std::string Bytes =
        Package({{"content.xml", ContentXml(Body, Auto)}, {"styles.xml", StylesXml("")}});
    ASSERT_TRUE(Load(Doc, Bytes));
    ASSERT_GE(Doc.ParCount(), 11);
    EXPECT_EQ(BodyText(Doc).substr(0, 9), "l0|l1|l2|");
    for (int P = 0; P < 9; ++P) {
        ASSERT_NE(Doc.Par(P).ParFormat.GetList(), nullptr) << P;
        EXPECT_EQ(Doc.Par(P).ParFormat.ListLevel, P) << P;
    }
    // Deeper items keep their text; no level past the ninth is ever set.
    for (int P = 9; P < 11; ++P) {
        EXPECT_LE(Doc.Par(P).ParFormat.ListLevel, 8) << P;
        // They are paragraphs of the ninth level's item: no label of their own.
        EXPECT_EQ(Doc.Par(P).ParFormat.GetList(), nullptr) << P;
    }
}

TEST_F(OdtReaderTest, ListsContinueByIdAndOutline) {
    const std::string Auto =
        "<style:style style:name=\"T9\" style:family=\"text\"><style:text-properties "
        "fo:font-weight=\"bold\"/></style:style>"
        "<style:style style:name=\"Ind\" style:family=\"paragraph\"><style:paragraph-properties "
        "fo:margin-left=\"1in\"/></style:style>"
        "<text:list-style style:name=\"L1\"><text:list-level-style-number text:level=\"1\" "
        "text:style-name=\"T9\" "
        "style:num-format=\"1\" style:num-suffix=\".\"><style:list-level-properties "
        "text:space-before=\"0.25in\"/></text:list-level-style-number>"
        "<text:list-level-style-number text:level=\"3\" style:num-format=\"1\" "
        "text:display-levels=\"3\" style:num-suffix=\")\"/>"
        "<text:list-level-style-bullet text:level=\"2\" text:bullet-char=\"*\">"
        "<style:list-level-properties text:list-level-position-and-space-mode=\"label-alignment\">"
        "<style:list-level-label-alignment text:label-followed-by=\"space\" "
        "fo:margin-left=\"1in\" fo:text-indent=\"-0.25in\"/></style:list-level-properties>"
        "</text:list-level-style-bullet>"
        "<text:list-level-style-image text:level=\"4\" xlink:href=\"Pictures/missing.png\"/>"
        "</text:list-style>"
        "<text:list-style style:name=\"L2\"><text:list-level-style-number text:level=\"1\" "
        "style:num-format=\"1\"><style:list-level-properties "
        "text:list-level-position-and-space-mode=\"label-alignment\">"
        "<style:list-level-label-alignment fo:margin-left=\"0.5in\" fo:text-indent=\"-0.25in\" "
        "text:label-alignment=\"right\"/>"
        "</style:list-level-properties></text:list-level-style-number></text:list-style>";
    const std::string Body =
        "<text:list xml:id=\"a\" text:style-name=\"L1\"><text:list-item><text:p>one</text:p>"
        "<text:p>more</text:p><text:list><text:list-item><text:p>sub</text:p></text:list-item>"
        "</text:list></text:list-item></text:list>"
        "<text:p>between</text:p>"
        "<text:list text:style-name=\"L1\"><text:list-item><text:p text:style-name=\"Ind\">"
        "other</text:p>"
        "</text:list-item></text:list>"
        "<text:list text:continue-list=\"a\"><text:list-item><text:p>two</text:p></text:list-item>"
        "</text:list>"
        "<text:list text:continue-list=\"nobody\"><text:list-item><text:p>none</text:p>"
        "</text:list-item></text:list>"
        "<text:h text:outline-level=\"2\">Head</text:h>"
        "<text:list text:style-name=\"L2\"><text:list-item><text:p>first<text:note "
        "text:note-class=\"footnote\"><text:note-body><text:p>n</text:p></text:note-body>"
        "</text:note></text:p><text:p>second</text:p></text:list-item>"
        "<text:list-item><text:p>third</text:p></text:list-item></text:list>";
    const std::string Common =
        "<style:style style:name=\"Standard\" style:family=\"paragraph\"/>"
        "<style:style style:name=\"Heading 2\" style:family=\"paragraph\" "
        "style:default-outline-level=\"2\"/>"
        "<text:outline-style style:name=\"Outline\"><text:outline-level-style text:level=\"2\" "
        "style:num-format=\"1\"><style:list-level-properties "
        "text:list-level-position-and-space-mode=\"label-alignment\">"
        "<style:list-level-label-alignment fo:margin-left=\"0.5in\" fo:text-indent=\"-0.2in\"/>"
        "</style:list-level-properties></text:outline-level-style></text:outline-style>";
    TDoc Doc(true);
    const std::string Bytes =
        Package({{"content.xml", ContentXml(Body, Auto)}, {"styles.xml", StylesXml(Common)}});
    ASSERT_TRUE(Load(Doc, Bytes));
    EXPECT_EQ(BodyText(Doc), "one|more|sub|between|other|two|none|Head|first|second|third|");
    const auto ListOf = [&](int P) { return Doc.Par(P).ParFormat.GetList(); };
    TAutoList* A = ListOf(0);
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(ListOf(1), nullptr); // the item's second paragraph: indent only
    EXPECT_EQ(Doc.Par(1).ParFormat.LeftIndent, 360);
    EXPECT_EQ(ListOf(2), A);
    EXPECT_EQ(Doc.Par(2).ParFormat.ListLevel, 1);
    EXPECT_EQ(ListOf(3), nullptr);
    ASSERT_NE(ListOf(4), nullptr);
    EXPECT_NE(ListOf(4), A);
    // A level placed by its space before adds that space to the paragraph style's indent.
    EXPECT_EQ(Doc.Par(4).ParFormat.LeftIndent, 1440 + 360);
    EXPECT_EQ(ListOf(5), A); // continued by xml:id across the other list
    EXPECT_EQ(ListOf(6), nullptr);
    EXPECT_EQ(A->Levels[0].LevelText, std::u16string(u"\u0000.", 2));
    EXPECT_EQ(A->Levels[0].CharFormat.Bold, 1); // the label's automatic text style
    EXPECT_EQ(A->Levels[2].LevelText, std::u16string(u"\u0000.\u0001.\u0002)", 6));
    EXPECT_EQ(A->Levels[1].NumberFormat, nfBullet);
    EXPECT_EQ(A->Levels[1].Follow, lfSpace);
    EXPECT_EQ(A->Levels[1].ParFormat.LeftIndent, 1440);
    EXPECT_EQ(A->Levels[3].NumberFormat, nfBullet);
    EXPECT_EQ(A->Levels[3].PictureBullet, nullptr);
    EXPECT_EQ(A->Levels[3].LevelText, u"\uF0B7");
    // The heading takes the outline list at level 1 with the level's indent.
    const TParFormat& Head = Doc.Par(7).ParFormat;
    ASSERT_NE(Head.GetList(), nullptr);
    EXPECT_EQ(Head.ListLevel, 1);
    EXPECT_EQ(Head.LeftIndent, 720);
    EXPECT_EQ(Head.FirstIndent, -288);
    // A label-aligned level: the item's first paragraph hangs its label, the item's next
    // paragraph starts at the text's indent; a footnote in an item leaves the list going on.
    const TParFormat& First = Doc.Par(8).ParFormat;
    ASSERT_NE(First.GetList(), nullptr);
    EXPECT_EQ(First.LeftIndent, 720);
    EXPECT_EQ(First.FirstIndent, -360);
    EXPECT_EQ(First.GetList()->Levels[0].NumberAlignment, 2); // right-aligned label
    EXPECT_EQ(ListOf(9), nullptr);
    EXPECT_EQ(Doc.Par(9).ParFormat.LeftIndent, 720);
    EXPECT_EQ(Doc.Par(9).ParFormat.FirstIndent, 0);
    EXPECT_EQ(ListOf(10), First.GetList());
    EXPECT_EQ(Doc.Par(10).ParFormat.FirstIndent, -360);
}

// An image bullet's label size: the smallest whole number of points whose font at 85 % is at
// least as high on screen as the picture (a picture 40 pixels high needs a 35.3-point font).
TEST_F(OdtReaderTest, ImageBulletsSizeTheirLabelToThePicture) {
    platform::TBitmap Pixels;
    Pixels.SetSize(8, 40);
    const std::vector<uint8_t> Png = EncodePicturePng(Pixels);
    ASSERT_FALSE(Png.empty());
    const std::string Auto =
        "<text:list-style style:name=\"L1\"><text:list-level-style-image text:level=\"1\" "
        "xlink:href=\"Pictures/b.png\"/></text:list-style>";
    TDoc Doc(true);
    ASSERT_TRUE(Load(Doc, Package({{"content.xml",
                                    ContentXml("<text:list text:style-name=\"L1\"><text:list-item>"
                                               "<text:p>one</text:p></text:list-item></text:list>",
                                               Auto)},
                                   {"Pictures/b.png", std::string(Png.begin(), Png.end())}})));
    const TAutoList* List = Doc.Par(0).ParFormat.GetList();
    ASSERT_NE(List, nullptr);
    const TListLevel& Level = List->Levels[0];
    ASSERT_NE(Level.PictureBullet, nullptr);
    EXPECT_EQ(Level.LevelText, u"\uF0B7");
    const int32_t Size = Level.CharFormat.Size;
    const int32_t Picture = Doc.TwipsToScreen(Level.PictureBullet->Height);
    ASSERT_EQ(Picture, 40);
    EXPECT_EQ(Size % 2, 0);
    EXPECT_GE(std::abs(Doc.FontHeightScreen(PercentOf(Size, 85))), Picture) << Size;
    EXPECT_LT(std::abs(Doc.FontHeightScreen(PercentOf(Size - 2, 85))), Picture) << Size;

    // A picture taller than a 1000-point label: the label stays at the largest size a
    // character format holds.
    platform::TBitmap TallPixels;
    TallPixels.SetSize(2, 1600);
    const std::vector<uint8_t> Tall = EncodePicturePng(TallPixels);
    TDoc Big(true);
    ASSERT_TRUE(Load(Big, Package({{"content.xml",
                                    ContentXml("<text:list text:style-name=\"L1\"><text:list-item>"
                                               "<text:p>one</text:p></text:list-item></text:list>",
                                               Auto)},
                                   {"Pictures/b.png", std::string(Tall.begin(), Tall.end())}})));
    ASSERT_NE(Big.Par(0).ParFormat.GetList(), nullptr);
    EXPECT_EQ(Big.Par(0).ParFormat.GetList()->Levels[0].CharFormat.Size, 2000);
}

// A list that continues the numbering of its style goes on with the last list of that style,
// also when that list began the document.
TEST_F(OdtReaderTest, ContinuedNumberingFindsTheListAtTheStart) {
    const std::string Auto =
        "<text:list-style style:name=\"L1\"><text:list-level-style-number text:level=\"1\" "
        "style:num-format=\"1\"/></text:list-style>"
        "<text:list-style style:name=\"L2\"><text:list-level-style-number text:level=\"1\" "
        "style:num-format=\"a\"/></text:list-style>";
    const auto List = [](const char* Attrs, const char* Text) {
        return std::string("<text:list ") + Attrs + "><text:list-item><text:p>" + Text +
               "</text:p></text:list-item></text:list>";
    };
    TDoc Doc(true);
    ASSERT_TRUE(Load(Doc, Package({{"content.xml",
                                    ContentXml(List("text:style-name=\"L1\"", "x") +
                                                   List("text:style-name=\"L2\"", "y") +
                                                   List("text:style-name=\"L1\" "
                                                        "text:continue-numbering=\"true\"",
                                                        "z"),
                                               Auto)}})));
    ASSERT_EQ(BodyText(Doc), "x|y|z|");
    ASSERT_NE(Doc.Par(0).ParFormat.GetList(), nullptr);
    EXPECT_NE(Doc.Par(1).ParFormat.GetList(), Doc.Par(0).ParFormat.GetList());
    EXPECT_EQ(Doc.Par(2).ParFormat.GetList(), Doc.Par(0).ParFormat.GetList());
}

TEST_F(OdtReaderTest, LinksBookmarksNotesFieldsAndTables) {
    const std::string Auto =
        "<number:date-style style:name=\"N1\"><number:day/><number:text>.</number:text>"
        "<number:month/><number:text>.</number:text><number:year number:style=\"long\"/>"
        "</number:date-style>";
    const std::string Body =
        "<text:p>a<text:bookmark-start text:name=\"bm\"/></text:p>"
        "<text:p><text:bookmark-end text:name=\"bm\"/>b<text:a xlink:href=\"#Chapter1\"/>"
        "<text:a xlink:href=\"http://x.org/\">link</text:a></text:p>"
        "<text:p>n<text:note text:note-class=\"footnote\"><text:note-citation>1"
        "</text:note-citation><text:note-body><text:p>foot</text:p></text:note-body></text:note>"
        "<text:note text:note-class=\"endnote\"><text:note-citation text:label=\"*\">*"
        "</text:note-citation><text:note-body><text:p>end</text:p></text:note-body></text:note>"
        "<text:date style:data-style-name=\"N1\">1.2.2020</text:date>"
        "<text:page-number style:num-format=\"i\">iv</text:page-number></text:p>"
        "<table:table><table:table-row><table:table-cell><text:p>c1</text:p></table:table-cell>"
        "<table:table-cell><text:p>c2</text:p></table:table-cell></table:table-row>"
        "<table:table-row><table:table-cell><text:p>c3</text:p></table:table-cell>"
        "<table:table-cell><text:p>c4</text:p></table:table-cell></table:table-row></table:table>";
    TDoc Doc(true);
    const std::string Bytes = Package({{"content.xml", ContentXml(Body, Auto)}});
    ASSERT_TRUE(Load(Doc, Bytes));
    EXPECT_EQ(BodyText(Doc), "a|b link|n*1.2.2020iv|c1|c2|c3|c4|");
    std::vector<std::string> Codes;
    int Bookmarks = 0, NoteRefs = 0;
    for (const auto& F : Doc.Fields) {
        if (F->Kind == fkField) Codes.push_back(F->Code);
        if (F->Kind == fkBookmark) ++Bookmarks;
        if (F->Kind == fkNoteRef) ++NoteRefs;
    }
    EXPECT_EQ(Codes,
              (std::vector<std::string>{"HYPERLINK \\l \"Chapter1\"", "HYPERLINK \"http://x.org/\"",
                                        "DATE \\@ \"dd.MM.yyyy\"", "PAGE \\* roman"}));
    EXPECT_EQ(Bookmarks, 1);
    EXPECT_EQ(NoteRefs, 2);
    // The bookmark ends at the end of the first paragraph, not in the second.
    const TPar& First = Doc.Par(0);
    TControlRecord Last;
    ASSERT_TRUE(DecodeControlRecord(First.Text.Bytes(), First.Text.Size - ControlRecordSize, Last));
    EXPECT_EQ(Last.Code, rcFieldEnd);
    EXPECT_EQ(Doc.StoryCounts[stFootnotes], 1);
    EXPECT_EQ(Doc.StoryCounts[stEndnotes], 1);
}

// A footnote's automatic mark stands in the text and opens the note; a list in the note is a
// list of its own.
TEST_F(OdtReaderTest, NotesHoldTheirMarkAndTheirLists) {
    TDoc Doc(true);
    ASSERT_TRUE(Load(Doc, Package({{"content.xml",
                                    ContentXml("<text:p>n<text:note text:note-class=\"footnote\">"
                                               "<text:note-citation>1</text:note-citation>"
                                               "<text:note-body><text:list><text:list-item>"
                                               "<text:p>item</text:p></text:list-item></text:list>"
                                               "</text:note-body></text:note>.</text:p>")}})));
    ASSERT_EQ(BodyText(Doc), "n.|");
    ASSERT_EQ(Doc.StoryCounts[stFootnotes], 1);
    EXPECT_EQ(Doc.Par(0).Chars.Data[1], scNoteRefMark);
    const TPar& Note = Doc.Par(Doc.StoryCounts[stBody]);
    EXPECT_EQ(Note.Chars.Data[0], scNoteRefMark);
    EXPECT_NE(Note.ParFormat.GetList(), nullptr);
}

// Links in the text take the link format; the entries of a table of contents keep the text's.
TEST_F(OdtReaderTest, LinksAfterTheContentsLookLikeLinks) {
    TDoc Doc(true);
    ASSERT_TRUE(Load(
        Doc, Package({{"content.xml", ContentXml("<text:table-of-content><text:index-body><text:p>"
                                                 "<text:a xlink:href=\"#x\">toc</text:a></text:p>"
                                                 "</text:index-body></text:table-of-content>"
                                                 "<text:p><text:a xlink:href=\"http://x.org/\">web"
                                                 "</text:a></text:p>")}})));
    ASSERT_EQ(BodyText(Doc), "toc|web|");
    const TCharFormat Link = HyperlinkCharFormat();
    EXPECT_NE(FormatAt(Doc.Par(0), 0).Color, Link.Color);
    EXPECT_EQ(FormatAt(Doc.Par(1), 0).Underline, Link.Underline);
    EXPECT_EQ(FormatAt(Doc.Par(1), 0).Color, Link.Color);
}

// Every field element becomes the field of its kind with the display it asks for: counts,
// document properties, dates and times in their number styles (a 12-hour clock keeps its
// AM/PM), and the file name with or without its folder.
TEST_F(OdtReaderTest, FieldElementsTakeTheirFieldCodes) {
    const std::string Auto =
        "<number:time-style style:name=\"N2\"><number:hours/><number:text>:</number:text>"
        "<number:minutes number:style=\"long\"/><number:text> </number:text><number:am-pm/>"
        "</number:time-style>";
    const struct {
        const char* Element;
        const char* Code;
    } Cases[] = {
        {"<text:page-count>3</text:page-count>", "NUMPAGES"},
        {"<text:word-count>9</text:word-count>", "NUMWORDS"},
        {"<text:character-count>40</text:character-count>", "NUMCHARS"},
        {"<text:creation-date>1.1.2020</text:creation-date>", "CREATEDATE"},
        {"<text:modification-date>1.1.2020</text:modification-date>", "SAVEDATE"},
        {"<text:print-date>1.1.2020</text:print-date>", "PRINTDATE"},
        {"<text:time style:data-style-name=\"N2\">3:05 PM</text:time>", "TIME \\@ \"hh:mm tt\""},
        {"<text:title>T</text:title>", "TITLE"},
        {"<text:subject>S</text:subject>", "SUBJECT"},
        {"<text:initial-creator>A</text:initial-creator>", "AUTHOR"},
        {"<text:keywords>K</text:keywords>", "KEYWORDS"},
        {"<text:description>D</text:description>", "COMMENTS"},
        {"<text:creator>L</text:creator>", "LASTSAVEDBY"},
        {"<text:file-name text:display=\"full\">/a/t.odt</text:file-name>", "FILENAME \\p"},
        {"<text:file-name>t.odt</text:file-name>", "FILENAME"},
        {"<text:page-number style:num-format=\"A\">C</text:page-number>", "PAGE \\* ALPHABETIC"},
    };
    std::string Body;
    for (const auto& C : Cases)
        Body += std::string("<text:p>") + C.Element + "</text:p>";
    TDoc Doc(true);
    ASSERT_TRUE(Load(Doc, Package({{"content.xml", ContentXml(Body, Auto)}})));
    std::vector<std::string> Codes;
    for (const auto& F : Doc.Fields)
        if (F->Kind == fkField) Codes.push_back(F->Code);
    ASSERT_EQ(Codes.size(), std::size(Cases));
    for (size_t I = 0; I < Codes.size(); ++I)
        EXPECT_EQ(Codes[I], Cases[I].Code) << Cases[I].Element;
}

// The document's properties from meta.xml: its texts, and its dates to the second (a date
// that is not a whole ISO date is left out).
TEST_F(OdtReaderTest, MetaPropertiesAndDates) {
    const std::string Meta =
        "<office:document-meta><office:meta><dc:title>Plan</dc:title>"
        "<meta:initial-creator>Ann</meta:initial-creator><dc:creator>Bob</dc:creator>"
        "<meta:keyword>a</meta:keyword><meta:keyword>b</meta:keyword>"
        "<meta:creation-date>2019-03-04T05:06:07</meta:creation-date>"
        "<dc:date>2021-12-31T23:59:58.25</dc:date><meta:print-date>2020-02</meta:print-date>"
        "</office:meta></office:document-meta>";
    TDoc Doc(true);
    ASSERT_TRUE(Load(Doc, Package({{"content.xml", ContentXml("<text:p>x</text:p>")},
                                   {"meta.xml", Meta}})));
    EXPECT_EQ(Doc.Title, u"Plan");
    EXPECT_EQ(Doc.Author, u"Ann");
    EXPECT_EQ(Doc.LastSavedBy, u"Bob");
    EXPECT_EQ(Doc.Keywords, u"a, b");
    TDateTime Created = 0, Changed = 0;
    ASSERT_TRUE(TryEncodeDateTime(2019, 3, 4, 5, 6, 7, 0, Created));
    ASSERT_TRUE(TryEncodeDateTime(2021, 12, 31, 23, 59, 58, 0, Changed));
    EXPECT_EQ(Doc.Created, Created);
    EXPECT_EQ(Doc.Changed, Changed);
    EXPECT_EQ(Doc.Printed, 0);
}

// A span style's size in points replaces the paragraph's, one in percent scales it; a span
// style with an empty face name keeps the paragraph's font.
TEST_F(OdtReaderTest, SpanStylesSetSizesAndKeepFontsWithoutAName) {
    const std::string Auto =
        "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:text-properties "
        "fo:font-size=\"20pt\" style:font-name=\"Body Face\"/></style:style>"
        "<style:style style:name=\"Abs\" style:family=\"text\"><style:text-properties "
        "fo:font-size=\"14pt\"/></style:style>"
        "<style:style style:name=\"Pct\" style:family=\"text\"><style:text-properties "
        "fo:font-size=\"50%\"/></style:style>"
        "<style:style style:name=\"NoFace\" style:family=\"text\"><style:text-properties "
        "style:font-name=\"\" fo:font-weight=\"bold\"/></style:style>";
    std::string Content =
        ContentXml("<text:p text:style-name=\"P1\">a<text:span text:style-name=\"Abs\">b</text:span>"
                   "<text:span text:style-name=\"Pct\">c</text:span>"
                   "<text:span text:style-name=\"NoFace\">d</text:span>e</text:p>",
                   Auto);
    const std::string Root = "<office:document-content>";
    Content.insert(Content.find(Root) + Root.size(),
                   "<office:font-face-decls><style:font-face style:name=\"Body Face\" "
                   "svg:font-family=\"'Garamond Text', serif\"/></office:font-face-decls>");
    TDoc Doc(true);
    ASSERT_TRUE(Load(Doc, Package({{"content.xml", Content}})));
    ASSERT_EQ(BodyText(Doc), "abcde|");
    const TPar& P = Doc.Par(0);
    EXPECT_EQ(FormatAt(P, 0).Size, 40);
    EXPECT_EQ(FormatAt(P, 1).Size, 28);
    EXPECT_EQ(FormatAt(P, 2).Size, 20);
    EXPECT_EQ(FormatAt(P, 4).Size, 40);
    EXPECT_EQ(FormatAt(P, 3).Bold, 1);
    EXPECT_EQ(FontManager->GetRegFontName(FormatAt(P, 3).Font), "Garamond Text");
    EXPECT_EQ(FormatAt(P, 3).Font, FormatAt(P, 0).Font);
}

// A text box inside a list item's paragraph follows that paragraph, outside the list.
TEST_F(OdtReaderTest, TextBoxesFollowTheirParagraph) {
    TDoc Doc(true);
    const std::string Bytes = Package(
        {{"content.xml",
          ContentXml("<text:list><text:list-item><text:p>item<draw:frame><draw:text-box>"
                     "<text:p>boxed</text:p><text:list><text:list-item><text:p>listed</text:p>"
                     "</text:list-item></text:list></draw:text-box></draw:frame> tail</text:p>"
                     "</text:list-item></text:list><text:p>after</text:p>")}});
    ASSERT_TRUE(Load(Doc, Bytes));
    EXPECT_EQ(BodyText(Doc), "item tail|boxed|listed|after|");
    TAutoList* Outer = Doc.Par(0).ParFormat.GetList();
    EXPECT_NE(Outer, nullptr);
    EXPECT_EQ(Doc.Par(1).ParFormat.GetList(), nullptr);
    // The box's own list is a list of its own.
    EXPECT_NE(Doc.Par(2).ParFormat.GetList(), nullptr);
    EXPECT_NE(Doc.Par(2).ParFormat.GetList(), Outer);
}

// A table of contents of outline level 3 binds its links, in order, to the headings above
// level 4, which get the bookmarks h1, h2, ... (a name in use is skipped); a chapter field
// names the heading style most used at its level.
TEST_F(OdtReaderTest, TableOfContentsLinksAndChapterFields) {
    const std::string Common =
        "<style:style style:name=\"Standard\" style:family=\"paragraph\"/>"
        "<style:style style:name=\"H1\" style:display-name=\"Heading 1\" "
        "style:family=\"paragraph\" style:default-outline-level=\"1\"/>"
        "<style:style style:name=\"Title1\" style:display-name=\"Chapter 1\" "
        "style:family=\"paragraph\" style:default-outline-level=\"1\"/>";
    std::string Toc = "<text:table-of-content><text:table-of-content-source "
                      "text:outline-level=\"3\"/><text:index-body>";
    for (const char* Link : {"#1.A|outline", "#2.B|outline", "#3.C|outline"})
        Toc += std::string("<text:p><text:a xlink:href=\"") + Link + "\">x</text:a></text:p>";
    Toc += "</text:index-body></text:table-of-content>";
    const std::string Body =
        Toc + "<text:p><text:bookmark text:name=\"h1\"/><text:chapter "
              "text:outline-level=\"1\">A</text:chapter></text:p>"
              "<text:h text:style-name=\"Title1\" text:outline-level=\"1\">A</text:h>"
              "<text:h text:style-name=\"Title1\" text:outline-level=\"4\">D</text:h>"
              "<text:h text:style-name=\"Title1\" text:outline-level=\"2\">B</text:h>"
              "<text:h text:style-name=\"H1\" text:outline-level=\"3\">C</text:h>";
    TDoc Doc(true);
    const std::string Bytes =
        Package({{"content.xml", ContentXml(Body)}, {"styles.xml", StylesXml(Common)}});
    ASSERT_TRUE(Load(Doc, Bytes));
    std::vector<std::string> Links, Marks;
    std::string Chapter, Toc2;
    for (const auto& F : Doc.Fields) {
        if (F->Kind == fkBookmark) Marks.push_back(F->Code);
        if (F->Kind == fkField && F->FieldType == ftHyperlink) Links.push_back(F->Code);
        if (F->Kind == fkField && F->FieldType == ftStyleRef) Chapter = F->Code;
        if (F->Kind == fkField && F->FieldType == ftToc) Toc2 = F->Code;
    }
    EXPECT_EQ(Marks, (std::vector<std::string>{"h1", "h2", "h3", "h4"}));
    EXPECT_EQ(Links, (std::vector<std::string>{"HYPERLINK \\l \"h2\"", "HYPERLINK \\l \"h3\"",
                                               "HYPERLINK \\l \"h4\""}));
    // "Heading 1" names level 1, where "Chapter 1" has the most paragraphs.
    EXPECT_EQ(Chapter, "STYLEREF \"Chapter 1\"");
    EXPECT_EQ(Toc2, "TOC \\h \\o \"1-9\"");
    // The bookmarks stand at the start of the headings A, B and C.
    const auto StartsWithBookmark = [&](int P, const std::string& Name) {
        TControlRecord R;
        if (!DecodeControlRecord(Doc.Par(P).Text.Bytes(), 0, R) || R.Code != rcFieldStart)
            return false;
        const TField* F = FieldOfHandle(R.Handle());
        return F && F->Code == Name;
    };
    EXPECT_TRUE(StartsWithBookmark(4, "h2"));
    EXPECT_FALSE(StartsWithBookmark(5, "h3"));
    EXPECT_TRUE(StartsWithBookmark(6, "h3"));
    EXPECT_TRUE(StartsWithBookmark(7, "h4"));
}

// A text:section in the middle of the body is framed by continuous breaks and has the
// columns of its style; a section at the end ends the document.
TEST_F(OdtReaderTest, SectionsFrameTheirParagraphs) {
    const std::string Auto =
        "<style:style style:name=\"Sect1\" style:family=\"section\"><style:section-properties>"
        "<style:columns fo:column-count=\"2\" fo:column-gap=\"0.5in\"/></style:section-properties>"
        "</style:style>"
        "<style:style style:name=\"Short\" style:family=\"section\"><style:section-properties>"
        "<style:columns fo:column-count=\"3\" fo:column-gap=\"0.5in\"><style:column "
        "style:rel-width=\"2*\"/><style:column style:rel-width=\"1*\"/></style:columns>"
        "</style:section-properties></style:style>";
    TDoc Doc(true);
    // A section nested in another keeps its text inside the outer one; a column list shorter
    // than its count gives equal columns.
    const std::string Bytes = Package(
        {{"content.xml",
          ContentXml("<text:p>a</text:p><text:section text:style-name=\"Sect1\"><text:p>b</text:p>"
                     "<text:section><text:p>inner</text:p></text:section></text:section>"
                     "<text:p>c</text:p><text:section text:style-name=\"Short\"><text:p>d</text:p>"
                     "</text:section>",
                     Auto)}});
    ASSERT_TRUE(Load(Doc, Bytes));
    ASSERT_EQ(BodyText(Doc), "a|b|inner|c|d|");
    ASSERT_EQ(Doc.Sections.size(), 4u);
    // The region continues the page of the text before it and the text after it continues
    // the region's page: continuous breaks on both sides.
    EXPECT_EQ(Doc.Sections[0]->Format.Kind(), sbContinuous);
    EXPECT_EQ(Doc.Sections[1]->Format.ColumnCount, 2);
    EXPECT_EQ(Doc.Sections[1]->Format.Kind(), sbContinuous);
    EXPECT_EQ(Doc.Sections[2]->Format.ColumnCount, 1); // the text after it: one column
    EXPECT_EQ(Doc.Par(0).Chars.Data[1], SectionBreakCharByte);
    EXPECT_EQ(Doc.Par(1).Chars.Data[1], scParMark);
    EXPECT_EQ(Doc.Par(2).Chars.Data[5], SectionBreakCharByte);
    EXPECT_EQ(Doc.Par(3).Chars.Data[1], SectionBreakCharByte);
    EXPECT_EQ(Doc.Par(4).Chars.Data[1], scParMark);
    const TSectionFormat& Short = Doc.Sections[3]->Format;
    EXPECT_EQ(Short.ColumnCount, 3);
    EXPECT_EQ(Short.EqualColumns, 1);
}

// A table whose style breaks the page before it starts a new page; a section holding only an
// empty paragraph ends at that paragraph, and the section right after it adds no second
// break there.
TEST_F(OdtReaderTest, TablesBreakingThePageAndEmptySections) {
    const std::string Auto =
        "<style:style style:name=\"Table1\" style:family=\"table\"><style:table-properties "
        "fo:break-before=\"page\"/></style:style>"
        "<style:style style:name=\"Two\" style:family=\"section\"><style:section-properties>"
        "<style:columns fo:column-count=\"2\"/></style:section-properties></style:style>";
    TDoc Doc(true);
    ASSERT_TRUE(Load(
        Doc, Package({{"content.xml",
                       ContentXml("<text:p>a</text:p><table:table table:style-name=\"Table1\">"
                                  "<table:table-row><table:table-cell><text:p>c</text:p>"
                                  "</table:table-cell></table:table-row></table:table>",
                                  Auto)}})));
    ASSERT_EQ(BodyText(Doc), "a|c|");
    ASSERT_EQ(Doc.Sections.size(), 2u);
    EXPECT_EQ(Doc.Sections[1]->Format.Kind(), sbNextPage);
    EXPECT_EQ(Doc.Par(0).Chars.Data[1], SectionBreakCharByte);

    TDoc Empty(true);
    ASSERT_TRUE(Load(Empty, Package({{"content.xml",
                                      ContentXml("<text:p>a</text:p><text:section "
                                                 "text:style-name=\"Two\"><text:p/></text:section>"
                                                 "<text:section><text:p>b</text:p></text:section>",
                                                 Auto)}})));
    ASSERT_EQ(BodyText(Empty), "a||b|");
    EXPECT_EQ(Empty.Sections.size(), 3u);
    EXPECT_EQ(Empty.Sections[1]->Format.ColumnCount, 2);
    EXPECT_EQ(Empty.Par(1).Chars.Data[0], SectionBreakCharByte);
}

// A file inserted into a note or a header brings its text only: its sections add no breaks
// and its notes are left out.
TEST_F(OdtReaderTest, FileForANoteOrHeaderKeepsOnlyItsText) {
    TDoc Doc(true);
    Doc.SetFlag(dfDropBreaksAndNotes);
    ASSERT_TRUE(Load(Doc, Package({{"content.xml",
                                    ContentXml("<text:p>a</text:p><text:section><text:p>b</text:p>"
                                               "</text:section><text:p>c<text:note "
                                               "text:note-class=\"footnote\"><text:note-body>"
                                               "<text:p>n</text:p></text:note-body></text:note>"
                                               "</text:p>")}})));
    EXPECT_EQ(BodyText(Doc), "a|b|c|");
    EXPECT_EQ(Doc.Sections.size(), 1u);
    EXPECT_EQ(Doc.StoryCounts[stFootnotes], 0);
}

// Pictures: a frame's picture with its size as scale; hrefs that are absolute or climb out of
// the package are left out and nothing outside the package is touched.
TEST_F(OdtReaderTest, PicturesAndRefusedHrefs) {
    // A 2 x 1 PNG from the corpus's PngSuite stands in when present; the fixture's own bytes
    // otherwise are not a picture and give nothing.
    const std::filesystem::path Png = test::CorpusPath("images/png/basn2c08.png");
    if (Png.empty()) GTEST_SKIP() << "no PNG in the corpus";
    const std::string PngBytes = test::ReadFileBytes(Png);
    const std::filesystem::path Outside = Dir / "outside.png";
    const std::string Frame = [](const std::string& Href) {
        return "<draw:frame svg:width=\"1in\" svg:height=\"0.5in\"><draw:image xlink:href=\"" +
               Href + "\"/></draw:frame>";
    }("Pictures/p.png");
    TDoc Doc(true);
    const std::string Bytes = (Package(
        {{"content.xml", ContentXml("<text:p>x" + Frame +
                                    "<draw:frame svg:width=\"1in\" svg:height=\"1in\"><draw:image "
                                    "xlink:href=\"../outside.png\"/></draw:frame>"
                                    "<draw:frame svg:width=\"1in\" svg:height=\"1in\"><draw:image "
                                    "xlink:href=\"" +
                                    Outside.string() + "\"/></draw:frame></text:p>")},
         {"Pictures/p.png", PngBytes},
         {"../outside.png", PngBytes}}));
    ASSERT_TRUE(Load(Doc, Bytes));
    EXPECT_EQ(BodyText(Doc), "x<pic>|");
    ASSERT_EQ(Doc.Objects.size(), 1u);
    const TDocObject& P = *Doc.Objects[0];
    EXPECT_GT(P.Width, 0);
    EXPECT_EQ(P.ScaleX, (1440 * 100 + P.Width / 2) / P.Width);
    EXPECT_FALSE(std::filesystem::exists(Outside));
    EXPECT_FALSE(std::filesystem::exists(Dir.path().parent_path() / "outside.png"));
}

// Damaged packages: bad XML, nesting past the limit and a damaged entry give the error
// message and no document.
TEST_F(OdtReaderTest, DamagedPackagesAreRefused) {
    std::string Deep = "<text:p>";
    for (int I = 0; I < 300; ++I)
        Deep += "<text:span>";
    struct TCase {
        const char* Name;
        std::string Bytes;
    };
    std::vector<TCase> Cases = {
        {"bad XML", Package({{"content.xml", "this is no markup"}})},
        {"too deep", Package({{"content.xml", ContentXml(Deep)}})},
        {"bad styles",
         Package({{"content.xml", ContentXml("<text:p>a</text:p>")}, {"styles.xml", "\x01\x02"}})},
    };
    // A stored entry whose bytes no longer match its checksum.
    std::string Damaged = test::RawZip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                                        {"content.xml", ContentXml("<text:p>CHECKSUM</text:p>")}});
    Damaged.replace(Damaged.find("CHECKSUM"), 8, "CHECKSUN");
    Cases.push_back({"damaged entry", Damaged});
    for (const auto& C : Cases) {
        Presenter.Errors.clear();
        TDoc Doc(true);
        EXPECT_FALSE(Load(Doc, C.Bytes)) << C.Name;
        ASSERT_EQ(Presenter.Errors.size(), 1u) << C.Name;
        EXPECT_NE(Presenter.Errors[0].find("Error opening document"), std::string::npos) << C.Name;
    }
    // A package without content.xml is an empty document.
    Presenter.Errors.clear();
    TDoc Empty(true);
    EXPECT_TRUE(Load(Empty, Package({})));
    EXPECT_TRUE(Presenter.Errors.empty());
}

// ---- Files of other programs ----------------------------------------------------------------

// Every .odt of the corpus loads with all the words of its body (the standard library's XML
// parser reading content.xml is the oracle).
TEST_F(OdtReaderTest, CorpusFilesKeepTheirWords) {
    MV_REQUIRE_CORPUS(Misc, "misc");
    const std::filesystem::path Script =
        std::filesystem::path(MV_SOURCE_DIR) / "tests/formats/odt/odt_words.py";
    if (std::system("python3 -c 0 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    int Files = 0;
    std::string Args;
    for (const auto& E : std::filesystem::directory_iterator(Misc)) {
        if (E.path().extension() != ".odt") continue;
        TDoc Doc(true);
        ASSERT_TRUE(LoadFile(Doc, E.path().string())) << E.path();
        std::string Text = StoryText(Doc, 0,
                                     Doc.StoryCounts[stBody] + Doc.StoryCounts[stFootnotes] +
                                         Doc.StoryCounts[stEndnotes]);
        for (size_t At; (At = Text.find("<pic>")) != std::string::npos;)
            Text.replace(At, 5, " ");
        std::replace(Text.begin(), Text.end(), '|', '\n');
        const std::filesystem::path Out = Dir / ("words" + std::to_string(++Files) + ".txt");
        SaveStringToFile(Out.string(), Text);
        Args += " '" + E.path().string() + "' '" + Out.string() + "'";
    }
    // One run of the oracle for all files.
    const std::string Cmd = "python3 '" + Script.string() + "'" + Args + " > '" +
                            (Dir / "diff.txt").string() + "' 2>&1";
    EXPECT_EQ(std::system(Cmd.c_str()), 0) << test::ReadFileBytes(Dir / "diff.txt").substr(0, 3000);
    EXPECT_GE(Files, 5);
}

// What each corpus file holds beyond its text.
TEST_F(OdtReaderTest, CorpusFileFeatures) {
    MV_REQUIRE_CORPUS(Misc, "misc");
    const struct {
        const char* Name;
        std::function<void(TDoc&)> Check;
    } Cases[] = {
        {"office-examples_OpenOffice.org_3.2.0_OSX_embeds_embedded-png.odt",
         [](TDoc& D) { EXPECT_GE(D.Objects.size(), 1u); }},
        {"office-examples_OpenOffice.org_3.2.0_OSX_embeds_embedded-tiff.odt",
         [](TDoc& D) { EXPECT_GE(D.Objects.size(), 1u); }},
        {"office_wordprocessing_odt_demoLibreOfficeImagePastedAsBitmap.odt",
         [](TDoc& D) { EXPECT_GE(D.Objects.size(), 1u); }},
        {"office-examples_LibreOffice7-ODF-1.3_LibreOfficeWriter_odt_1.3.odt",
         [](TDoc& D) { EXPECT_GE(D.Styles->Count(), 2); }},
    };
    for (const auto& C : Cases) {
        const std::filesystem::path P = Misc / C.Name;
        if (!std::filesystem::exists(P)) continue;
        TDoc Doc(true);
        ASSERT_TRUE(LoadFile(Doc, P.string())) << C.Name;
        C.Check(Doc);
    }
}

// An outline style that numbers nothing (every level without a number or text) puts the
// headings in no list: they stand at the margin in their heading styles.
TEST_F(OdtReaderTest, UnnumberedOutlineLeavesHeadingsAtTheMargin) {
    MV_REQUIRE_CORPUS(Odt, "misc/variations_variations_application_vnd.oasis.opendocument.text_"
                           "lorem-ipsum.oo3.2.odt");
    TDoc Doc(true);
    ASSERT_TRUE(LoadFile(Doc, Odt.string()));
    int32_t Headings = 0;
    for (int32_t P = 0; P < Doc.StoryCounts[stBody]; ++P) {
        const TParFormat& F = Doc.Par(P).ParFormat;
        if (!Doc.Styles->IsValidIndex(F.Style) || !(*Doc.Styles)[F.Style].IsHeading()) continue;
        ++Headings;
        SCOPED_TRACE((*Doc.Styles)[F.Style].Name);
        EXPECT_FALSE(F.HasList());
        EXPECT_LE(F.LeftIndent, 0);
        EXPECT_LE(F.FirstIndent, 0);
        WideString Label;
        Doc.Par(P).GetListLabelText(Label);
        EXPECT_TRUE(Label.empty());
    }
    EXPECT_GT(Headings, 0);
    EXPECT_EQ((*Doc.Styles)[Doc.Par(0).ParFormat.Style].Name, "Heading 1");
}

// The lorem-ipsum document gives the same words as its RTF twin.
TEST_F(OdtReaderTest, LoremIpsumMatchesItsRtfTwin) {
    MV_REQUIRE_CORPUS(Odt, "misc/variations_variations_application_vnd.oasis.opendocument.text_"
                           "lorem-ipsum.oo3.2.odt");
    MV_REQUIRE_CORPUS(Rtf, "misc/variations_variations_application_rtf_lorem-ipsum.rtf");
    TDoc A(true), B(true);
    ASSERT_TRUE(LoadFile(A, Odt.string()));
    ASSERT_TRUE(LoadFile(B, Rtf.string()));
    const auto Words = [](const std::string& S) {
        std::vector<std::string> W;
        std::string Cur;
        for (const char C : S + " ") {
            if (C == ' ' || C == '|' || C == '\t' || C == '\n') {
                if (!Cur.empty()) W.push_back(Cur);
                Cur.clear();
            } else {
                Cur += C;
            }
        }
        return W;
    };
    EXPECT_EQ(Words(BodyText(A)), Words(BodyText(B)));
}

} // namespace
} // namespace mv
