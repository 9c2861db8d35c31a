#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/Sections.h"
#include "files/RtfReader.h"
#include "foundation/Fonts.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"
#include "layout/DocLayout.h"
#include "tests/files/RtfTestSupport.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

using test::TRtfLoad;

// Global managers the reader registers fonts and tab tables with, for one test.
class TManagersScope {
public:
    TManagersScope() : OldFonts(FontManager), OldTabs(TabManager) {
        FontManager = &Fonts;
        TabManager = &Tabs;
    }
    ~TManagersScope() {
        FontManager = OldFonts;
        TabManager = OldTabs;
    }
    TFontManager Fonts;
    TTabManager Tabs;

private:
    TFontManager* OldFonts;
    TTabManager* OldTabs;
};

std::string Rtf(std::string_view Body) {
    return "{\\rtf1\\ansi " + std::string(Body) + "}";
}

// Snippets and the text they give (paragraphs joined by "|", special characters as <n>).
TEST(RtfReaderTest, TextOfSnippets) {
    struct TCase {
        const char* Body;
        const char* Text;
    };
    const TCase Cases[] = {
        {"plain text", "plain text"},
        {"a\\par b\\par c", "a|b|c"},
        {"a\\\r\nb", "a|b"},                            // backslash + line end is \par
        {"line\r\nbreaks\ninside", "linebreaksinside"}, // raw line ends are ignored
        {"\\'e9t\\'e9", "\xe9t\xe9"},
        {"\\'96\x96\\'97\x97\\'a0\xa0", "<15><15><14><14><12><12>"},
        {"a\\'5cb\\'7b\\'7dc\\'0d", "abc"}, // escapes of "\", "{", "}" and controls add nothing
        {"\\\\\\{\\}", "\\{}"},
        {"\\-\\_\\~\\:\\|\\*", "<16><13><12>"},
        {"\\emdash\\endash\\tab\\line", "<14><15><9><7>"},
        {"\\lquote\\rquote\\ldblquote\\rdblquote", "\x91\x92\x93\x94"},
        {"\\u8212?x", "<14>x"},
        {"\\uc0\\u8212 x", "<14>x"},
        {"\\u8194?\\u8195?\\u8197?\\u8211?", "<19><20><21><15>"},
        {"\\u-3913?x", "<18>x"},              // code 61623, no ANSI page holds it
        {"\\uc2\\u8212\\'e9\\'e8x", "<14>x"}, // escapes count as one fallback each
        {"\\u8212{\\b x}yz", "<14>z"},        // a group is skipped without counting
        {"{\\u8212}x}y", "<14>xy"},           // "}" as the fallback: the group goes on
        {"\\u8212\\b ?y", "<14>y"},           // a control word is passed over uncounted
        {"a{\\*\\unknown {nested} text}b", "ab"},
        {"a{\\*}b", "ab"},
        {"a{\\*\\fldinst x}b", "ab"},
        {"a{\\comment hidden}b", "ab"},
        {"a{\\deleted gone}b", "ab"},
        {"{\\deleted gone\\par}b", "b"},
        {"a{\\listtext 1.\\tab}b", "ab"},
        {"a{\\info{\\title T}{\\author A}}b", "ab"},
        {"\\unknownword x", "x"},
        {"a{\\b b}c", "abc"},
        {"{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}", "3"},
        {"a\\bin4 b", "ab"}, // "\bin" is unknown: its bytes are text
        {"\\chftn", "<17>"},
        {"\\mac \\'8eA\x8e", "\xe9"
                             "A\xe9"}, // Mac text is read in the Windows set
        {"a\\cell b\\row c", "a|b|c"},
        {"{\\fldinst x\\par y}z", "z"}, // a destination: skipped
    };
    for (const TCase& C : Cases) {
        TRtfLoad L(Rtf(C.Body));
        EXPECT_TRUE(L.Ok) << C.Body;
        EXPECT_EQ(L.Text(), C.Text) << C.Body;
    }
}

// Snippets and the character format at the end of the first paragraph.
TEST(RtfReaderTest, CharacterFormatWords) {
    struct TCase {
        const char* Body;
        int Field;
        int32_t Value; // NotSet: the default
    };
    const TCase Cases[] = {
        {"\\b x", cfBold, 1},
        {"\\b\\b0 x", cfBold, 0},
        {"{\\b x} y", cfBold, 0},
        {"\\i x", cfItalic, 1},
        {"\\fs1 x", cfSize, NotSet},
        {"\\fs2001 x", cfSize, NotSet},
        {"\\fs2 x", cfSize, 2},
        {"\\fs48 x", cfSize, 48},
        {"\\charscalex0 x", cfScale, NotSet},
        {"\\charscalex600 x", cfScale, 600},
        {"\\expnd4 x", cfSpacing, 20},
        {"\\expndtw-7 x", cfSpacing, -7},
        {"\\up5 x", cfVertOffset, 2},
        {"\\dn5 x", cfVertOffset, -2},
        {"\\striked x", cfDoubleStrike, 0},
        {"\\striked1 x", cfDoubleStrike, 1},
        {"\\ul x", cfUnderline, 1},
        {"\\ul\\ul0 x", cfUnderline, 0},
        {"\\uldb x", cfUnderline, 3},
        {"\\ulthldash x", cfUnderline, 55},
        {"\\ulthdashd x", cfUnderline, 25},
        {"\\ulthdashdd x", cfUnderline, 26},
        {"\\ululdbwave x", cfUnderline, 43},
        {"\\super x", cfScript, 1},
        {"\\sub x", cfScript, 2},
        {"\\super\\nosupersub x", cfScript, 0},
        {"\\kerning16 x", cfKerning, 16},
        {"\\lang1031 x", cfLanguage, 1031},
        {"\\lang7 x", cfLanguage, 1031},
        {"{\\colortbl;\\red255\\green0\\blue0;}\\cf1 x", cfColor, 0x0000FF},
        {"{\\colortbl;\\red255\\green0\\blue0;}\\cf0 x", cfColor, AutoColor},
        {"{\\colortbl;\\red255\\green0\\blue0;}\\cf9 x", cfColor, AutoColor},
        {"{\\colortbl;\\green300;}\\highlight1 x", cfHighlight, 0x2C00},
        {"\\PAR\\B x", cfBold, 1}, // words are read in lower case
        {"\\b\\i\\plain x", cfBold, 0},
        {"\\caps\\scaps x", cfSmallCaps, 1},
    };
    for (const TCase& C : Cases) {
        TRtfLoad L(Rtf(C.Body));
        const int32_t Want = C.Value == NotSet ? DefaultCharFormat[C.Field] : C.Value;
        const int32_t Par = L.Doc->ParCount() - 1;
        EXPECT_EQ(L.FormatAtEnd(Par)[C.Field], Want) << C.Body;
    }
}

// The group end takes formats back, also in a paragraph begun inside the group; a new
// paragraph starts with the formats in force.
TEST(RtfReaderTest, GroupsRestoreFormats) {
    TRtfLoad L(Rtf("{\\i a\\par b\\qc\\li100}c"));
    ASSERT_EQ(L.Doc->ParCount(), 2);
    EXPECT_EQ(L.Text(), "a|bc");
    // The second paragraph starts with the italic record, and italic ends before "c".
    TCharFormat F = DefaultCharFormat;
    const TMemory& T = L.Doc->Par(1).Text;
    ApplyCharFormatRecords(F, T.Bytes(), 8);
    EXPECT_EQ(F.Italic, 1);
    EXPECT_EQ(L.FormatAtEnd(1).Italic, 0);
    EXPECT_EQ(L.Doc->Par(1).ParFormat.Alignment, DefaultParFormat.Alignment);
    EXPECT_EQ(L.Doc->Par(1).ParFormat.LeftIndent, DefaultParFormat.LeftIndent);
}

TEST(RtfReaderTest, ParagraphFormatWords) {
    struct TCase {
        const char* Body;
        int Field;
        int32_t Value;
    };
    const TCase Cases[] = {
        {"\\fi-360\\li720 x", pfFirstIndent, -360},
        {"\\li720 x", pfLeftIndent, 720},
        {"\\sl0 x", pfLineSpacing, 240},
        {"\\sl1000 x", pfLineSpacing, 240},
        {"\\sl-300\\slmult1 x", pfLineSpacingRule, 0},
        {"\\sl360\\slmult1 x", pfLineSpacingRule, 1},
        {"\\qj x", pfAlignment, 3},
        {"\\qc x", pfAlignment, 1},
        {"\\outlinelevel12 x", pfOutlineLevel, 9},
        {"\\outlinelevel3 x", pfOutlineLevel, 3},
        {"\\ilvl12 x", pfListLevel, 8},
        {"\\ilvl-1 x", pfListLevel, 0},
        {"\\hyphpar x", pfNoHyphenation, 0},
        {"\\hyphpar0 x", pfNoHyphenation, 1},
        {"\\sbauto1 x", pfSpaceBefore, AutoSpacing},
        {"\\sbauto1\\sbauto0 x", pfSpaceBefore, 0},
        {"\\sa120\\saauto0 x", pfSpaceAfter, 120},
        {"\\keepn\\keepnoff x", pfKeepWithNext, 0},
        {"\\pagebb x", pfPageBreakBefore, 1},
        {"\\qc\\li50\\pard x", pfAlignment, DefaultParFormat.Alignment},
    };
    for (const TCase& C : Cases) {
        TRtfLoad L(Rtf(C.Body));
        EXPECT_EQ(L.Doc->Paragraphs.back()->ParFormat[C.Field], C.Value) << C.Body;
    }
}

TEST(RtfReaderTest, TabStops) {
    TManagersScope Managers;
    TRtfLoad L(Rtf("\\tqr\\tldot\\tx5000\\tx6000\\jclisttab\\tx360\\tb100 x\\par y"));
    const TTabTable* Tabs = Managers.Tabs.GetTable(L.Doc->Par(0).ParFormat.TabTable);
    ASSERT_NE(Tabs, nullptr);
    ASSERT_EQ(Tabs->Count(), 3);
    EXPECT_EQ(UnpackTabStop(Tabs->Tabs[0]), (TTabStopRec{100, tkBar, tlNone}));
    EXPECT_EQ(UnpackTabStop(Tabs->Tabs[1]), (TTabStopRec{5000, tkRight, tlDots}));
    EXPECT_EQ(UnpackTabStop(Tabs->Tabs[2]), (TTabStopRec{6000, tkLeft, tlNone}));
    // The next paragraph takes the format over, tab table included.
    EXPECT_EQ(L.Doc->Par(1).ParFormat.TabTable, L.Doc->Par(0).ParFormat.TabTable);
}

// "\pard" clears the tab table: the stops in force and those given before it in the same
// paragraph; stops after it are the paragraph's only ones.
TEST(RtfReaderTest, PardClearsTheTabTable) {
    TManagersScope Managers;
    struct TCase {
        const char* Body;
        std::vector<int32_t> Stops; // of the last paragraph
    };
    const TCase Cases[] = {
        {"\\tx1000\\tx2000 a\\par\\pard b", {}},     {"\\tx1000 a\\par\\tx3000\\pard b", {}},
        {"\\tx1000 a\\par\\pard\\tx3000 b", {3000}}, {"\\tx1000 a\\par b", {1000}},
        {"a\\par{\\header\\pard\\tx500 h}b", {}}, // a header's stops stay in the header
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Body);
        TRtfLoad L(Rtf(C.Body));
        ASSERT_EQ(L.Doc->ParCount(), 2);
        const int32_t Table = L.Doc->Par(1).ParFormat.TabTable;
        const TTabTable* Tabs = Managers.Tabs.GetTable(Table);
        std::vector<int32_t> Stops;
        for (int32_t I = 0; Tabs && I < Tabs->Count(); ++I)
            Stops.push_back(UnpackTabStop(Tabs->Tabs[I]).Position);
        EXPECT_EQ(Stops, C.Stops);
        if (C.Stops.empty()) EXPECT_EQ(Table, DefaultParFormat.TabTable);
    }
}

TEST(RtfReaderTest, FontTableAndUnicodeVariants) {
    TManagersScope Managers;
    TRtfLoad L(Rtf("{\\fonttbl{\\f1\\fswiss\\fcharset0 Arial;}{\\f2\\fcharset204{\\*\\panose 0}"
                   "Courier New;}\\f3 Times New Roman;}\\f2 a\\f9 b\\f1\\u1092?c"));
    ASSERT_EQ(L.Doc->ParCount(), 1);
    EXPECT_EQ(L.Text(), "ab\xf4"
                        "c");
    const TRegFont* Reg = Managers.Fonts.RegFont(L.FormatAtEnd(0).Font);
    ASSERT_NE(Reg, nullptr);
    // "\u1092" with a Western font switches to the Cyrillic variant of the font and stays.
    EXPECT_EQ(Reg->Name, "Arial");
    EXPECT_EQ(Reg->Charset, 204);
    // A character the table places in a page by a look-alike (the ring above in 1252, the
    // crossed D) is kept as itself, not as "?".
    TRtfLoad LookAlike(Rtf("{\\fonttbl{\\f1\\fcharset0 Arial;}}\\f1 a\\u730?b\\u272?c"));
    EXPECT_EQ(LookAlike.ShownText(), "a\u02DAb\u0110c");
    // The file's own 8-bit text after it is in the font the file chose again ("\'e9" is the
    // Western "\u00E9", not a Cyrillic letter), also after a group or a second switch.
    for (const char* Body : {"{\\fonttbl{\\f1\\fcharset0 Arial;}}\\f1\\u1092?\\'e9",
                             "{\\fonttbl{\\f1\\fcharset0 Arial;}}\\f1\\u1092?{\\b\\'e9}",
                             "{\\fonttbl{\\f1\\fcharset0 Arial;}}\\f1\\u1092?\\u279?\\'e9"}) {
        SCOPED_TRACE(Body);
        TRtfLoad Back(Rtf(Body));
        const std::string Shown = Back.ShownText();
        EXPECT_EQ(Shown.substr(Shown.size() - 2), "\u00E9");
        EXPECT_EQ(Managers.Fonts.RegFont(Back.FormatAtEnd(0).Font)->Charset, 0);
    }
    // A character the font's own code page holds stays in the font, as that page's byte (a
    // Polish letter in a Baltic font); one it lacks goes to the variant of its page.
    const struct {
        const char* Font;
        const char* Text;
        int32_t Charset;
    } Held[] = {{"\\fcharset186 Baltic Face", "\xE0", 186},
                {"\\fcharset204 Cyrillic Face", "\xB9", 238}};
    for (const auto& C : Held) {
        SCOPED_TRACE(C.Font);
        TRtfLoad H(Rtf(std::string("{\\fonttbl{\\f1") + C.Font + ";}}\\f1\\u261?"));
        EXPECT_EQ(H.Text(), C.Text);
        const TRegFont* Font = Managers.Fonts.RegFont(H.FormatAtEnd(0).Font);
        ASSERT_NE(Font, nullptr);
        EXPECT_EQ(Font->Charset, C.Charset);
    }

    // Entries without groups end at their semicolons; an unknown number takes the first
    // entry of the sorted table.
    TRtfLoad M(Rtf("{\\fonttbl\\f5\\fswiss Courier New;\\f1 Arial;}\\f5 a\\par\\f7 b"));
    const TRegFont* Courier = Managers.Fonts.RegFont(M.FormatAtEnd(0).Font);
    const TRegFont* Lowest = Managers.Fonts.RegFont(M.FormatAtEnd(1).Font);
    ASSERT_TRUE(Courier && Lowest);
    EXPECT_EQ(Courier->Name, "Courier New");
    EXPECT_EQ(Lowest->Name, "Arial");
}

TEST(RtfReaderTest, InformationGroupAndVersion) {
    TRtfLoad L(Rtf("{\\info{\\title My \\u20320?title}{\\author Ann}{\\keywords k1}"
                   "{\\creatim\\yr2001\\mo2\\dy3\\hr4\\min5}}x"));
    EXPECT_EQ(L.Doc->Title, u"My \u4F60title");
    EXPECT_EQ(L.Doc->Author, u"Ann");
    EXPECT_EQ(L.Doc->Keywords, u"k1");
    const TDateTimeParts P = DecodeDateTimeParts(L.Doc->Created);
    EXPECT_EQ(P.Year, 2001);
    EXPECT_EQ(P.Month, 2);
    EXPECT_EQ(P.Day, 3);
    EXPECT_EQ(L.Text(), "x");
}

// The writer's version decides whether "\sectd" turns the endnotes-not-here flag on: files
// of other writers and of versions above 1.6.1.999 do.
TEST(RtfReaderTest, WritingVersion) {
    // Parts weigh 10000000, 100000, 1000 and 1, every part after the fourth 1 too; a part
    // that is not a number, and a missing one, count 0.
    struct TVersion {
        const char* Text;
        int32_t Number;
    };
    for (const TVersion& V : {TVersion{"1.6.5.2", 10605002}, TVersion{"1.6.1.999", 10601999},
                              TVersion{"1.6.2", 10602000}, TVersion{"1.6a.5.2", 10005002},
                              TVersion{"1.6.5.2.7.1", 10605010}, TVersion{"", 0},
                              TVersion{"2..1", 20001000}, TVersion{"1.x", 10000000}})
        EXPECT_EQ(VersionStringToNumber(V.Text), V.Number) << V.Text;
    struct TCase {
        const char* Generator;
        uint8_t Suppress;
    };
    for (const TCase& C :
         {TCase{"Mervolin Word Processor 1.6.1.999;", 0},
          TCase{"Mervolin Word Processor 1.6.2;", 1}, TCase{"Other Writer 1.6.1.999;", 1}}) {
        TRtfLoad L(Rtf(std::string("{\\*\\generator ") + C.Generator + "}a\\sect\\sectd b"));
        ASSERT_EQ(L.Doc->Sections.size(), 2u);
        EXPECT_EQ(L.Doc->Sections[1]->PageSetup.SuppressEndnotes, C.Suppress) << C.Generator;
        EXPECT_EQ(L.Text(), "a<3>|b");
    }
}

TEST(RtfReaderTest, DocumentSettings) {
    TRtfLoad L(Rtf("\\deftab0\\deflang1031\\hyphauto\\hyphcaps0\\hyphhotz360\\hyphconsec2"
                   "\\widowctrl\\dskparnr5\\dskcharnr7{\\*\\autosavedorigfmt .docx}"
                   "a{\\upr{x}{\\*\\ud y{\\b z}}}b\\nowidctlpar\\pard c"));
    EXPECT_EQ(L.Doc->DefaultTab, 720);
    EXPECT_EQ(L.Doc->DefaultLanguage, 1031);
    EXPECT_EQ(L.FormatAtEnd(0).Language, 1031);
    EXPECT_EQ(L.Doc->HyphenationSettings[0], TDoc::HyphAutomatic);
    EXPECT_EQ(L.Doc->HyphenationSettings[1], 360);
    EXPECT_EQ(L.Doc->HyphenationSettings[2], 2);
    EXPECT_EQ(L.State.CaretPar, 5);
    EXPECT_EQ(L.State.CaretChar, 7);
    EXPECT_EQ(L.State.OrigFormat, dfmtDocx);
    // "\pard" gives paragraphs the document's widow control.
    EXPECT_EQ(L.Doc->Par(0).ParFormat.WidowControl, 1);
    EXPECT_EQ(L.Text(), "abc");

    // The view: zoom percent (kept within 10..500) and fit mode.
    const struct {
        const char* Words;
        int32_t Zoom;
        uint8_t FitMode;
    } Views[] = {
        {"\\viewscale150\\viewzk2", 150, 1},
        {"\\viewscale9000\\viewzk1", 500, 3},
        {"\\viewzk7", 100, 0},
    };
    for (const auto& V : Views) {
        SCOPED_TRACE(V.Words);
        TRtfLoad View(Rtf(V.Words));
        EXPECT_EQ(DocLayout(*View.Doc).Zoom, V.Zoom);
        EXPECT_EQ(DocLayout(*View.Doc).FitMode, V.FitMode);
    }
}

// Inside a table of contents' result, formatting that a "Hyperlink" character style of the
// file already gives is not repeated as direct formatting; highlight is not subject to it.
TEST(RtfReaderTest, HyperlinkRuleInTocResults) {
    TRtfLoad L("{\\rtf1 }");
    L.State.Styles = std::make_unique<TStyleList>();
    auto Style = std::make_unique<TStyle>(L.State.Styles.get());
    Style->Name = "hyperlink";
    Style->FileNumber = 10;
    Style->CharFormat = DefaultCharFormat;
    Style->CharFormat.Underline = 1;
    Style->CharFormat.Color = 0xFF0000;
    Style->CharFormat.Highlight = 0xFF0000;
    L.State.Styles->Styles.push_back(std::move(Style));
    TRtfReader Reader(L.State);
    Reader.CharFormat = DefaultCharFormat;
    Reader.Colors = {AutoColor, 0xFF0000};
    const auto Word = [&](std::string_view Text) {
        TRtfToken Token;
        std::string Input = std::string(Text) + " ";
        ScanControlWord({reinterpret_cast<const uint8_t*>(Input.data()), Input.size()}, Token);
        Reader.HandleControlWord(Token, TagIndex(Token), Reader.CharFormat, Reader.ParFormat());
    };
    Word("cs10");
    Reader.Flags |= rfInTocResult;
    Word("ul");
    Word("cf1");
    Word("highlight1");
    Word("b");
    EXPECT_EQ(Reader.CharFormat.Underline, 0);
    EXPECT_EQ(Reader.CharFormat.Color, DefaultCharFormat.Color);
    EXPECT_EQ(Reader.CharFormat.Highlight, 0xFF0000);
    EXPECT_EQ(Reader.CharFormat.Bold, 1);
    // Outside the result the same words apply.
    Reader.Flags &= uint16_t(~rfInTocResult);
    Word("ul");
    EXPECT_EQ(Reader.CharFormat.Underline, 1);
}

TEST(RtfReaderTest, SectionWords) {
    TRtfLoad L(Rtf("\\paperw12240\\margl1000\\sbkodd\\cols2\\colno5\\colw3000\\colsr200 a"
                   "\\sect\\sectd\\sbkpage\\cols100 b"));
    ASSERT_EQ(L.Doc->Sections.size(), 2u);
    const TSection& First = *L.Doc->Sections[0];
    const TSection& Second = *L.Doc->Sections[1];
    // "\sbkodd" in the first section changes nothing; "\sbkpage" in the second sets the
    // first section's break.
    EXPECT_EQ(First.Format.Kind(), sbNextPage);
    EXPECT_EQ(First.Format.ColumnCount, 2);
    EXPECT_EQ(First.Format.Columns[1].Width, 3000); // "\colno5" selects column 2 of 2
    EXPECT_EQ(First.Format.Columns[1].SpacingAfter, 200);
    EXPECT_EQ(First.Format.EqualColumns, 0);
    EXPECT_EQ(Second.Format.ColumnCount, 64);
    // "\sectd" keeps the page size and margins of the first section.
    EXPECT_EQ(Second.PageSetup.PageWidth, 12240);
    EXPECT_EQ(Second.PageSetup.LeftMargin, 1000);
    EXPECT_EQ(L.Text(), "a<3>|b");
}

// A section break is the last character of the paragraph it ends (no paragraph mark follows
// it), so that the document finds every section's paragraphs from the breaks.
TEST(RtfReaderTest, SectionBreaksEndTheirParagraphs) {
    struct TCase {
        const char* Body;
        std::vector<std::string> Chars; // each paragraph's characters, "|" for the mark
        std::vector<int> SectionOfPar;  // index in Sections of each paragraph's section
    };
    const TCase Cases[] = {
        {"a\\sect b", {"a<3>", "b"}, {0, 1}},
        {"a\\par b\\sect\\sectd c\\par d\\sect e",
         {"a|", "b<3>", "c|", "d<3>", "e"},
         {0, 0, 1, 1, 2}},
        {"\\sect\\sect x", {"<3>", "<3>", "x"}, {0, 1, 2}},
        {"{\\b a\\sect} b", {"a<3>", " b"}, {0, 1}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Body);
        TRtfLoad L(Rtf(C.Body));
        ASSERT_TRUE(L.Ok);
        TDoc& Doc = *L.Doc;
        ASSERT_EQ(Doc.ParCount(), int32_t(C.Chars.size()));
        for (int32_t P = 0; P < Doc.ParCount(); ++P) {
            std::string Chars;
            const TMemory& M = Doc.Par(P).Chars;
            for (int32_t K = 0; K < M.Size; ++K)
                Chars += M.Data[K] == scParMark ? std::string("|")
                         : M.Data[K] < 32       ? "<" + std::to_string(M.Data[K]) + ">"
                                                : std::string(1, char(M.Data[K]));
            EXPECT_EQ(Chars, C.Chars[size_t(P)]) << "paragraph " << P;
        }
        Doc.StoryCounts[stBody] = Doc.ParCount();
        Doc.SetFlag(dfSectionBoundsStale);
        for (int32_t P = 0; P < Doc.ParCount(); ++P)
            EXPECT_EQ(Doc.SectionOfPar(P), Doc.Sections[size_t(C.SectionOfPar[size_t(P)])].get())
                << "paragraph " << P;
    }
}

// Text in a double-byte font is decoded by the font's character set: a lead byte takes the
// next byte as its trail byte whatever its value (also when both come as escapes), so 150,
// 151 and 160 are dashes and a non-breaking space only as characters of their own, and "\",
// "{" and "}" stay as trail bytes. Mac text in such a font is not converted from the Mac set;
// a file's code page gives the set of fonts that name none.
TEST(RtfReaderTest, DoubleByteTextIsDecodedByItsFont) {
    TManagersScope Managers;
    struct TCase {
        const char* Body;
        const char* Text;
    };
    const TCase Cases[] = {
        // Shift-JIS "テスト" in escapes, as the screen must show it.
        {"\\f1 \\'83\\'65\\'83\\'58\\'83\\'67", "\u30C6\u30B9\u30C8"},
        // Trail bytes 0x97, 0xA0, 0x96, 0x5C; a lone 0xA0 is a character.
        {"\\f1 \\'8b\\'97\\'82\\'a0\\'83\\'96\\'95\\'5c\\'a0", "\u8DDD\u3042\u30F6\u8868<12>"},
        // A lead byte by escape, the trail byte raw; the escape 0x97 here is a lead byte.
        {"\\f1 \\'83V\\'97\\'cd x", "\u30B7\u529B x"},
        // The trail of a raw lead byte given as an escaped brace.
        {"\\f1 \x83\\{\x96\\'7d", "\u30DC\u51E1"},
        // Half-width katakana are single bytes; ASCII stays ASCII.
        {"\\f1 a\\'b1b", "a\uFF71b"},
        // A byte below 0x40 is no trail byte: the pair ends ("?") and the byte is read as usual.
        {"\\f1 \\'83\\'0d\\'a0", "?<12>"},
        // Mac Japanese takes the same pairs; the Mac conversion leaves the pairs alone.
        {"\\mac\\f2 \\'82\\'a0\\'8d\\'5c", "\u3042\u69CB"},
        // Simplified Chinese, Korean and Big5.
        {"\\f3 \\'d6\\'d0\\'ce\\'c4", "\u4E2D\u6587"},
        {"\\f4 \\'c7\\'d1", "\uD55C"},
        {"\\f5 \\'a4\\'a4", "\u4E2D"},
        // Single-byte fonts are unchanged.
        {"\\f0 \\'83\\'96\\'97\\'a0", "\u0192<15><14><12>"},
        // A record between the bytes ends the pair.
        {"\\f1 \\'83\\b\\'a0", "?<12>"},
        // A Unicode character in a double-byte font stays that character.
        {"\\f1 \\u1054?", "\u041E"},
        // Curly quotes in a double-byte font are the quotes, not lead bytes of what follows,
        // also between the bytes of a pair.
        {"\\f3 \\'bc\\'d3\\ldblquote\\'d4\\'d9\\rdblquote\\'c9\\'e8",
         "\u52A0\u201C\u518D\u201D\u8BBE"},
        {"\\f3 \\lquote TCP\\rquote\\'d6\\'d0", "\u2018TCP\u2019\u4E2D"},
        {"\\f3 \\'d6\\ldblquote\\'d6\\'d0", "?\u201C\u4E2D"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Body);
        TRtfLoad L(
            Rtf(std::string("{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset128 MS Mincho;}"
                            "{\\f2\\fcharset78 Osaka;}{\\f3\\fcharset134 SimSun;}"
                            "{\\f4\\fcharset129 Batang;}{\\f5\\fcharset136 MingLiU;}}") +
                C.Body));
        ASSERT_TRUE(L.Ok);
        EXPECT_EQ(L.ShownText(), C.Text);
    }
    // The file's code page is the set of fonts without one of their own.
    struct TPageCase {
        const char* Rtf;
        const char* Text;
    };
    const TPageCase Pages[] = {
        {"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Times New Roman;}}\\f0 "
         "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}",
         "\u041F\u0440\u0438\u0432\u0435\u0442"},
        {"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset1 Arial;}}\\f0 \\'cf}", "\u041F"},
        // "\\plain" gives the default font, in the file's page too.
        {"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}\\plain \\'cf}", "\u041F"},
        {"{\\rtf1\\ansi\\ansicpg1251 \\'cf}", "\u041F"},
        {"{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0 Mincho;}}\\f0 \\'83\\'65}", "\u30C6"},
        // A font that names its set keeps it; a Mac page changes nothing.
        {"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 \\'cf}", "\u00CF"},
        {"{\\rtf1\\mac\\ansicpg10000{\\fonttbl{\\f0 Geneva;}}\\f0 \\'80}", "\u00C4"},
    };
    for (const TPageCase& C : Pages) {
        SCOPED_TRACE(C.Rtf);
        TRtfLoad L(C.Rtf);
        ASSERT_TRUE(L.Ok);
        EXPECT_EQ(L.ShownText(), C.Text);
    }
}

// Curly quotes in a Chinese font of another program's file are quotes: the text after them
// is not shifted by a byte.
TEST(RtfReaderTest, QuotesInDoubleByteTextOfACorpusFile) {
    const std::filesystem::path File = test::CorpusPath("rtf/rtfpipe/RtfParserTest_8.rtf");
    if (File.empty()) GTEST_SKIP() << "the shared corpus is absent";
    TManagersScope Managers;
    TRtfLoad L(test::ReadFileBytes(File));
    ASSERT_TRUE(L.Ok);
    const std::string Text = L.ShownText();
    for (const char* Expected :
         {"\u52A0\u5165\u201C\u518D\u8BD5\u5931\u8D25\u7AD9\u70B9\u5BF9\u4F20\u201D"
          "\u8BBE\u7F6E",
          "\u201CTCP/IP \u4E0B\u8F7D\u6570\u636E\u5305\u5927\u5C0F\u201D\u8BBE\u7F6E"})
        EXPECT_NE(Text.find(Expected), std::string::npos) << Expected << "\n" << Text;
}

TEST(RtfReaderTest, SectdBeforeAnySectChangesNothing) {
    TRtfLoad L(Rtf("\\paperw12000\\sectd x"));
    EXPECT_EQ(L.Doc->Sections.front()->PageSetup.PageWidth, 12000);
}

TEST(RtfReaderTest, MalformedInput) {
    struct TCase {
        const char* Input;
        bool Ok;
        const char* Text;
    };
    const TCase Cases[] = {
        {"{\\rtf1 word", true, "word"},  // no closing brace
        {"{\\rtf1 a}b{c}", true, "a"},   // text after the top-level "}" is ignored
        {"{\\rtf1 a{\\b b", true, "ab"}, // groups end at the end of the input
        {"{\\rtf1 \\", true, ""},        // a lone backslash at the end
        {"{\\rtf1 \\'", true, ""},       // an escape cut by the end of the input
        {"{\\rtf1 \\'4", true, ""},
        {"{\\rtf1 {\\'4}x", true, "x"}, // a broken escape does not swallow the brace
        {"{\\rtf1 \\u", true, ""},
        {"{\\rtf1 \\u65", true, "A"},
        {"{\\rtf1 {\\*\\x", true, ""},
        {"{\\RTF1 x}", true, "x"},
        {"{\\rtf", false, ""}, // fewer than six bytes
        {"", false, ""},
        {"foobar", false, ""},
        {"\\foobar", false, ""},
        {"/{\\rtf1 x}", false, ""},
        {"{\\rtx1 x}", false, ""}, // "{\rtf" must stand whole
        {"{\\rxf1 x}", false, ""},
    };
    for (const TCase& C : Cases) {
        TRtfLoad L(C.Input);
        EXPECT_EQ(L.Ok, C.Ok) << C.Input;
        EXPECT_EQ(L.Text(), C.Text) << C.Input;
    }
}

// Nesting a file can drive has a limit: groups, destinations, the text of destinations and
// Unicode fallbacks nested a hundred thousand deep are read without exhausting the stack, and
// the text inside keeps.
TEST(RtfReaderTest, DeepNestingIsBounded) {
    const int Deep = 100000;
    const std::string Open(Deep, '{'), Close(Deep, '}');
    struct TCase {
        std::string Input;
        const char* Text;
    };
    const TCase Cases[] = {
        {"{\\rtf1 " + Open + "x" + Close + "y}", "xy"},
        {"{\\rtf1 " + Open + "\\b x" + Close + "y}", "xy"},
        {"{\\rtf1 {\\*\\unknown " + Open + "x" + Close + "}y}", "y"},
        {"{\\rtf1 {\\info{\\title " + Open + "x" + Close + "}}y}", "y"},
        {"{\\rtf1 {\\fonttbl{\\f0 " + Open + "A" + Close + ";}}y}", "y"},
        {"{\\rtf1 \\u8212" + Open + "x" + Close + "y}", "<14>"},
        {"{\\rtf1 " + Open + "{\\*\\fldinst x}" + Close + "y}", "y"},
    };
    for (const TCase& C : Cases) {
        TRtfLoad L(C.Input);
        EXPECT_TRUE(L.Ok);
        EXPECT_EQ(L.Text().substr(0, 8), C.Text);
    }
}

// The group stack grows by a factor, not by one entry at a time.
TEST(RtfReaderTest, GroupStackGrowsGeometrically) {
    TRtfLoad L("{\\rtf1 x}");
    TRtfReader Reader(L.State);
    Reader.Groups.push_back({});
    int Reallocations = 0;
    size_t Capacity = Reader.Groups.capacity();
    for (int I = 0; I < 10000; ++I) {
        Reader.PushState();
        if (Reader.Groups.capacity() != Capacity) {
            ++Reallocations;
            Capacity = Reader.Groups.capacity();
        }
    }
    EXPECT_LE(Reallocations, 20);
    for (int I = 0; I < 10000; ++I)
        Reader.PopState();
    EXPECT_EQ(Reader.Groups.size(), 1u);
}

// "\colw" and "\colsr" before any "\colno" select no column and write nothing.
TEST(RtfReaderTest, ColumnWidthBeforeColumnNumber) {
    TRtfLoad L(Rtf("\\cols3\\colw5000\\colsr700 x\\sect\\colsr100\\colw200 y"));
    for (const auto& S : L.Doc->Sections) {
        for (const TColumnEntry& C : S->Format.Columns) {
            EXPECT_EQ(C.Width, DefaultSectionFormat.Columns[0].Width);
            EXPECT_EQ(C.SpacingAfter, DefaultSectionFormat.Columns[0].SpacingAfter);
        }
        EXPECT_EQ(S->Format.EqualColumns, DefaultSectionFormat.EqualColumns);
    }
    // "\colno0" is limited to the first column.
    TRtfLoad M(Rtf("\\cols2\\colno0\\colw900 x"));
    EXPECT_EQ(M.Doc->Sections[0]->Format.Columns[0].Width, 900);
}

// A file source is read in 64 KB blocks; control words and escapes that stand across a block
// boundary are read whole, as from memory.
TEST(RtfReaderTest, WordsAcrossTheRefillBoundary) {
    const std::filesystem::path File = std::filesystem::temp_directory_path() / "boundary.rtf";
    // A parameter longer than the 32 bytes the window keeps ahead, and an escape.
    const std::string Word = "\\fs" + std::string(40, '0') + "24 ";
    for (int Shift = -48; Shift <= 8; Shift += 4) {
        for (const std::string& Item : {Word + "a", std::string("\\'e9a"), std::string("\\b a")}) {
            std::string Data = "{\\rtf1 ";
            Data += std::string(size_t(InputBlockSize + Shift) - Data.size(), 'x');
            Data += Item + "}";
            test::WriteFileBytes(File, Data);
            TRtfLoad Memory(Data);
            test::TFakeServices Services;
            TDoc Doc(true);
            TDocOpeningOptions Options;
            Options.Source = 0;
            Options.FileName = File.string();
            TDocLoadState State;
            std::vector<uint8_t> Buffer(InputBufferSize, 0);
            State.Doc = &Doc;
            State.Options = &Options;
            State.Buffer = Buffer.data();
            State.FileHandle = ::open(File.c_str(), O_RDONLY);
            ASSERT_GE(State.FileHandle, 0);
            State.FileSize = int64_t(Data.size());
            State.DefaultCharFormat = DefaultCharFormat;
            State.DefaultParFormat = DefaultParFormat;
            EXPECT_TRUE(ReadRtf(State));
            ::close(State.FileHandle);
            ASSERT_EQ(Doc.ParCount(), 1);
            const TMemory& A = Doc.Par(0).Text;
            const TMemory& B = Memory.Doc->Par(0).Text;
            EXPECT_EQ(std::string(reinterpret_cast<char*>(A.Data), size_t(A.Size)),
                      std::string(reinterpret_cast<char*>(B.Data), size_t(B.Size)))
                << Shift << " " << Item;
            EXPECT_EQ(Doc.Par(0).Chars.Data[Doc.Par(0).CharCount() - 1], 'a');
        }
    }
    std::filesystem::remove(File);
}

TEST(RtfDump, Dump) {
    const char* F = getenv("RTF_DUMP");
    if (!F) GTEST_SKIP();
    test::TRtfLoad L(test::ReadFileBytes(F));
    printf("ok=%d\n%s\n", L.Ok, L.Text().c_str());
}

} // namespace
} // namespace mv
