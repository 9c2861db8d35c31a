// The RTF style sheet, list tables, list overrides and old-style paragraph numbering, read
// from small snippets and from files other programs wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "document/Lists.h"
#include "files/RtfReader.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"
#include "tests/files/RtfTestSupport.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

using test::TRtfLoad;

// Wraps a snippet in the smallest document that has a font table, so that snippets may use \f0,
// \f1 and \pnf1. The body comes straight after that table: header groups such as \stylesheet or
// \listtable have to stand first in it, the text last.
std::string StyleRtf(const std::string& Body) {
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Symbol;}}" + Body + "}";
}

// Gives null for an unknown name. The pointer leads into the document's own style list, so it is
// good only while the TRtfLoad that owns the document lives. Tests that follow it without a check
// rely on the style being there; the others assert it first.
const TStyle* StyleNamed(const TDoc& Doc, const std::string& Name) {
    const int32_t I = Doc.Styles->IndexOfName(Name);
    return I < 0 ? nullptr : &(*Doc.Styles)[I];
}

TEST(RtfStyleSheetTest, EntriesBecomeStyles) {
    // The \s numbers belong to the file and have gaps, while BasedOn, NextStyle and
    // ParFormat.Style hold positions in the style list. The expectations below check that
    // translation: \s6 is dropped or kept by its own content, not by its number, and later entries
    // move up into the places of dropped ones.
    TRtfLoad L(StyleRtf("{\\stylesheet"
                        "{\\s0\\fs20 Normal;}"
                        "{\\s1\\sb240\\b\\sbasedon0\\snext0 heading 1;}"
                        "{\\s2\\i\\sbasedon1\\snext2 Sub;}"
                        "{\\s3\\sbasedon222 Free;}"
                        "{\\*\\cs10\\ul Hyperlink;}"
                        "{\\s4 Sub;}"         // a second style of one name is dropped
                        "{\\b NoNumber;}"     // no "\s": dropped
                        "{\\s5\\ds Section;}" // section styles are dropped
                        "{\\s6\\fs30 }"       // no name: "Style 1"
                        "{\\s7\\b\\i{\\*\\stloverrides \\b}Override;}"
                        "{\\s8{\\*\\keycode \\shift\\ctrl\\fn2}Keyed;}"
                        "}text"));
    ASSERT_TRUE(L.Ok);
    const TStyleList& S = *L.Doc->Styles;
    ASSERT_EQ(S.Count(), 7) << "Normal, heading 1, Sub, Free, Style 1, Override, Keyed";
    EXPECT_EQ(S[0].CharFormat.Size, 20);
    // -1 stands for "based on no style"; 0 would mean the first style.
    EXPECT_EQ(S[0].BasedOn, -1);

    // The lookup uses the file's lower-case spelling and still finds the style, although the
    // stored name is "Heading 1" as checked below.
    const TStyle* H1 = StyleNamed(*L.Doc, "heading 1");
    ASSERT_TRUE(H1);
    EXPECT_EQ(H1->FileNumber, 1);
    EXPECT_EQ(H1->CharFormat.Bold, 1);
    EXPECT_EQ(H1->ParFormat.SpaceBefore, 240);
    EXPECT_EQ(H1->BasedOn, 0);
    EXPECT_EQ(H1->NextStyle, 0);
    // Known by its name as the built-in heading, in the program's spelling.
    EXPECT_EQ(H1->BuiltInId, 1);
    EXPECT_EQ(H1->Name, "Heading 1");
    // The entry has no \outlinelevel. Level 0 follows from the name being known as the first
    // built-in heading.
    EXPECT_EQ(H1->ParFormat.OutlineLevel, 0);
    EXPECT_EQ(StyleNamed(*L.Doc, "Sub")->BuiltInId, -1);

    const TStyle* Sub = StyleNamed(*L.Doc, "Sub");
    ASSERT_TRUE(Sub);
    EXPECT_EQ(Sub->BasedOn, S.IndexOfName("heading 1"));
    EXPECT_EQ(Sub->NextStyle, S.IndexOfName("Sub"));
    // A style's own paragraph format carries the style's position in the list, so a format taken
    // from it already points back to it.
    EXPECT_EQ(Sub->ParFormat.Style, S.IndexOfName("Sub"));

    // \sbasedon222 is RTF's way to say "no base"; it must not be looked up as a style numbered
    // 222.
    EXPECT_EQ(StyleNamed(*L.Doc, "Free")->BasedOn, -1);
    EXPECT_FALSE(StyleNamed(*L.Doc, "NoNumber"));
    EXPECT_FALSE(StyleNamed(*L.Doc, "Section"));
    EXPECT_FALSE(StyleNamed(*L.Doc, "Hyperlink")) << "character styles are kept apart";
    EXPECT_EQ(StyleNamed(*L.Doc, "Style 1")->CharFormat.Size, 30);
    EXPECT_EQ(StyleNamed(*L.Doc, "Style 1")->BasedOn, -1) << "no \\sbasedon: based on none";

    const TStyle* O = StyleNamed(*L.Doc, "Override");
    ASSERT_TRUE(O);
    EXPECT_EQ(O->CharFormat.Bold, 1);
    // The entry sets \b and \i, but the \stloverrides group repeats only \b. Italic therefore goes
    // back to NotSet, which differs from 0: it leaves the value to the base style instead of
    // switching it off.
    EXPECT_EQ(O->CharFormat.Italic, NotSet) << "only what stloverrides gives stays";

    // The low byte holds the modifiers, 5 for \shift with \ctrl, and the next byte the key: \fn2
    // becomes 113, the Windows key code of F2. Together that is 113 * 256 + 5 = 28933.
    EXPECT_EQ(StyleNamed(*L.Doc, "Keyed")->HotKeyCode, (5u | (113u << 8)));

    // The character style joined the file's styles, by its number.
    ASSERT_TRUE(L.State.Styles);
    // Only \cs10 is expected here. Paragraph styles go to the document's list instead, so a count
    // above 1 would mean that the two kinds were mixed.
    ASSERT_EQ(L.State.Styles->Count(), 1);
    EXPECT_EQ((*L.State.Styles)[0].Name, "Hyperlink");
    EXPECT_EQ((*L.State.Styles)[0].FileNumber, 10);
    EXPECT_EQ((*L.State.Styles)[0].CharFormat.Underline, 1);

    // Nothing of the sheet reached the text.
    EXPECT_EQ(L.Text(), "text");
}

// Style 0 under another name than "Normal" (without "\s", as this program writes its first
// style, or with "\s0") gives the first style its name and formats; a later entry without a
// number is still dropped.
TEST(RtfStyleSheetTest, StyleZeroUnderAnyNameIsTheFirstStyle) {
    // In the last row the entry without a number comes after "Head" and must still take place 0,
    // with "Head" at 1. In the first row \snext0 stands where \s would be, and "Loose" finds place
    // 0 already taken, so two styles remain in each row.
    struct TCase {
        const char* Sheet;
        const char* Name;
    } Cases[] = {
        {"{\\snext0\\fs24\\qc Standard;}{\\s1\\sbasedon0\\b Head;}{\\i Loose;}", "Standard"},
        {"{\\s0\\fs24\\qc Body Text;}{\\s1\\sbasedon0\\b Head;}", "Body Text"},
        {"{\\s1\\sbasedon0\\b Head;}{\\fs24\\qc Normal;}", "Normal"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Sheet);
        TRtfLoad L(StyleRtf(std::string("{\\stylesheet") + C.Sheet + "}\\pard a\\par"));
        ASSERT_TRUE(L.Ok);
        const TStyleList& S = *L.Doc->Styles;
        ASSERT_EQ(S.Count(), 2);
        EXPECT_EQ(S[0].Name, C.Name);
        EXPECT_EQ(S[0].CharFormat.Size, 24);
        EXPECT_EQ(S[0].ParFormat.Alignment, 1);
        EXPECT_EQ(S[1].Name, "Head");
        EXPECT_EQ(S[1].BasedOn, 0);
        // The body has only \pard and no \s, so the paragraph falls to the first style, whatever
        // its name is.
        EXPECT_EQ(L.Doc->Paragraphs[0]->ParFormat.Style, 0);
    }
    // The sheet this program writes when its first style has another name than "Normal" and
    // a "Normal" style follows: both come back.
    TRtfLoad L(
        StyleRtf("{\\stylesheet{\\snext0\\fs24 Standard;}{\\s1\\fs20 Normal;}}\\pard a\\par"));
    // Here "Normal" has a number of its own, \s1, so its name must not pull it into place 0 and
    // overwrite "Standard". The sizes 24 and 20 show that the formats were not swapped either.
    ASSERT_TRUE(L.Ok);
    ASSERT_EQ(L.Doc->Styles->Count(), 2);
    EXPECT_EQ((*L.Doc->Styles)[0].Name, "Standard");
    EXPECT_EQ((*L.Doc->Styles)[0].CharFormat.Size, 24);
    EXPECT_EQ((*L.Doc->Styles)[1].Name, "Normal");
    EXPECT_EQ((*L.Doc->Styles)[1].CharFormat.Size, 20);
}

TEST(RtfStyleSheetTest, ParagraphsFindTheirStyleByNumber) {
    TRtfLoad L(StyleRtf("{\\stylesheet{\\s0 Normal;}{\\s15\\b Quote;}}"
                        "\\pard\\s15 a\\par\\pard\\s99 b\\par"));
    ASSERT_TRUE(L.Ok);
    const int32_t Quote = L.Doc->Styles->IndexOfName("Quote");
    // Rules out -1 (not found) and 0 (the default style). Otherwise the next check could pass for
    // a paragraph whose \s15 was ignored. The file number 15 also differs from any position in
    // this two-entry sheet.
    ASSERT_GT(Quote, 0);
    EXPECT_EQ(L.Doc->Paragraphs[0]->ParFormat.Style, Quote);
    EXPECT_EQ(L.Doc->Paragraphs[1]->ParFormat.Style, 0) << "an unknown number gives Normal";
}

TEST(RtfStyleSheetTest, NameReadAcrossEscapesAndLineEnds) {
    TRtfLoad L(StyleRtf(
        "{\\stylesheet{\\s0 Normal;}\r\n{\\s1\\b\r\n \\'c4nderung;}\n{\\s2\n\\i Lf Only;}}"));
    ASSERT_TRUE(L.Ok);
    // The escaped byte C4 is kept as it is in the name, not turned into UTF-8. In the C++ literal
    // the hex escape ends at "n" because that is no hex digit; a letter from a to f there would be
    // taken into the escape.
    EXPECT_TRUE(StyleNamed(*L.Doc, "\xC4nderung"));
    const TStyle* Lf = StyleNamed(*L.Doc, "Lf Only");
    ASSERT_TRUE(Lf) << "a line end before a word does not eat its backslash";
    EXPECT_EQ(Lf->CharFormat.Italic, 1);
}

TEST(RtfStyleSheetTest, ParagraphAndSectionEndsInsideAddNothing) {
    // The sheet and the list table write no text: paragraph and section ends met there leave
    // neither a paragraph nor a section behind, nor a paragraph without its mark.
    for (const char* Body : {"{\\stylesheet{\\par}{\\s1\\sect x;}}a\\par b",
                             "{\\*\\listtable\\par{\\list\\sect\\listid1}\\par}a\\par b"}) {
        SCOPED_TRACE(Body);
        TRtfLoad L(StyleRtf(Body));
        ASSERT_TRUE(L.Ok);
        // Text() shows a paragraph end as "|". The one bar belongs to the \par in the body; a \par
        // let through from the sheet or the list table would add another.
        EXPECT_EQ(L.Text(), "a|b");
        EXPECT_EQ(L.Doc->Sections.size(), 1u);
        EXPECT_EQ(L.Doc->SectionsByStart.size(), 1u);
    }
}

// ---- Lists ------------------------------------------------------------------------------------

const char* ListTable =
    "{\\*\\listtable"
    "{\\list\\listtemplateid1\\listhybrid"
    "{\\listlevel\\levelnfc0\\leveljc0\\levelfollow0\\levelstartat1"
    "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720\\jclisttab\\tx720 }"
    "{\\listlevel\\levelnfc4\\leveljc5\\levelfollow1\\levelstartat3"
    "{\\leveltext\\'03(\\'01);}{\\levelnumbers;}\\fi-360\\li1440 }"
    "\\listid100}"
    "{\\list\\listsimple{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}\\f1\\fi-360\\li360}"
    "\\listid200}}";

TEST(RtfListTest, ListTableAndOverrides) {
    // In the table above, each \leveltext starts with a length byte, and a byte below 9 inside the
    // text stands for the number of that level. So \'02\'00. is two characters: the number of
    // level 0 and a dot. \'03(\'01) is three: the number of level 1 in brackets.
    TRtfLoad L(
        StyleRtf(std::string(ListTable) +
                 "{\\*\\listoverridetable"
                 "{\\listoverride\\listid100\\listoverridecount0\\ls1}"
                 "{\\listoverride\\listid100\\listoverridecount0\\ls2}" // joins ls1's list
                 "{\\listoverride\\listid200\\listoverridecount0\\ls3}"
                 "{\\listoverride\\listid200\\listoverridecount1"
                 "{\\lfolevel\\listoverridestartat\\levelstartat5}\\ls4}" // a list of its own
                 "{\\listoverride\\listid999\\ls5}}"                      // no such list
                 "\\pard\\ls2\\ilvl1 one\\par\\pard\\ls4 two\\par\\pard\\ls7 three\\par"));
    ASSERT_TRUE(L.Ok);
    EXPECT_TRUE(L.State.ListTableRead);
    EXPECT_EQ(L.Text(), "one|two|three|") << "the list table leaves no text";
    auto& Lists = L.Doc->Lists;
    // Five overrides give three lists: \ls1 and \ls2 share the one with id 100, \ls3 takes the one
    // with id 200, \ls4 gets a copy with another start, and \ls5 names an id that is not in the
    // table.
    ASSERT_EQ(Lists.size(), 3u);

    const TAutoList& A = *Lists[0];
    EXPECT_EQ(A.ListId, 100);
    EXPECT_EQ(A.SingleLevel, 0);
    EXPECT_EQ(A.OverrideIds, (std::vector<int32_t>{1, 2}));
    // Built from single characters because a plain literal starting with a zero character would be
    // read as an empty string. The length byte of \leveltext is not part of the stored text.
    EXPECT_EQ(A.Levels[0].LevelText, (WideString{u'\0', u'.'}));
    EXPECT_EQ(A.Levels[0].ParFormat.FirstIndent, -360);
    EXPECT_EQ(A.Levels[0].ParFormat.LeftIndent, 720);
    EXPECT_EQ(A.Levels[1].NumberFormat, nfLowerLetter);
    EXPECT_EQ(A.Levels[1].Start, 3);
    EXPECT_EQ(A.Levels[1].NumberAlignment, 2) << "alignment limited to 0..2";
    EXPECT_EQ(A.Levels[1].Follow, 1);
    EXPECT_EQ(A.Levels[1].LevelText, u"(\x01)");

    const TAutoList& B = *Lists[1];
    EXPECT_EQ(B.SingleLevel, 1);
    EXPECT_EQ(B.Levels[0].NumberFormat, nfBullet);
    EXPECT_EQ(B.Levels[0].LevelText, u"\u2022");
    // \ls4 names the same list id but is absent here. If it shared this list, its start number 5
    // would apply to the paragraphs of \ls3 too.
    EXPECT_EQ(B.OverrideIds, std::vector<int32_t>{3});

    const TAutoList& C = *Lists[2];
    EXPECT_EQ(C.OverrideIds, std::vector<int32_t>{4});
    EXPECT_EQ(C.Levels[0].Start, 5) << "the override's start number";
    EXPECT_EQ(C.Levels[0].NumberFormat, nfBullet) << "the rest comes from the list read";

    const auto& P = L.Doc->Paragraphs;
    // The paragraph wrote \ls2, yet it holds the handle of the list, not the override number or a
    // position in Lists. As \ls2 joined the list of \ls1, both numbers lead to the same handle.
    EXPECT_EQ(P[0]->ParFormat.List, int32_t(A.Handle()));
    EXPECT_EQ(P[0]->ParFormat.ListLevel, 1);
    EXPECT_EQ(P[1]->ParFormat.List, int32_t(C.Handle()));
    EXPECT_FALSE(P[2]->ParFormat.HasList()) << "an undefined \\ls changes nothing";
}

TEST(RtfListTest, StyleKeepsOverrideNumber) {
    TRtfLoad L(StyleRtf("{\\stylesheet{\\s0 Normal;}{\\s1\\ls3\\ilvl2 List Style;}}"));
    ASSERT_TRUE(L.Ok);
    const TStyle* S = StyleNamed(*L.Doc, "List Style");
    ASSERT_TRUE(S);
    // Unlike a paragraph, the style keeps the raw \ls number, here even with no override table in
    // the file. Code that takes the list from a style must not treat this value as a list handle.
    EXPECT_EQ(S->ParFormat.List, 3);
    EXPECT_EQ(S->ParFormat.ListLevel, 2);
}

TEST(RtfListTest, OldStyleNumbering) {
    // The three paragraphs cover a bullet, a number and a \pn with nothing to show. The \pn group
    // is accepted with and without the leading \*.
    TRtfLoad L(StyleRtf("\\pard\\fi-360\\li720{\\*\\pn\\pnlvlblt\\pnf1\\pnstart1{\\pntxtb \\'b7}}"
                        "bullet\\par"
                        "\\pard{\\pn\\pnlvl3\\pnstart4{\\pntxtb (}{\\pntxta )}}number\\par"
                        "\\pard{\\pn\\pnlvlbody\\pnstart1}no text\\par"));
    ASSERT_TRUE(L.Ok);
    ASSERT_EQ(L.Doc->Lists.size(), 2u) << "a \\pn without texts makes no list";
    const TAutoList& Bullet = *L.Doc->Lists[0];
    EXPECT_EQ(Bullet.SingleLevel, 1);
    EXPECT_EQ(Bullet.Levels[0].NumberFormat, nfBullet);
    EXPECT_EQ(Bullet.Levels[0].TextBefore, "\xB7");
    EXPECT_EQ(Bullet.Levels[0].LevelText, u"\u00B7");
    // The indents stand before the \pn group as ordinary paragraph formatting; the list level made
    // from it takes them over.
    EXPECT_EQ(Bullet.Levels[0].ParFormat.FirstIndent, -360);
    EXPECT_EQ(Bullet.Levels[0].ParFormat.LeftIndent, 720);
    const TAutoList& Number = *L.Doc->Lists[1];
    // The settings are stored in Levels[0] although the paragraph itself is on a deeper level.
    EXPECT_EQ(Number.Levels[0].Start, 4);
    EXPECT_EQ(Number.Levels[0].TextBefore, "(");
    EXPECT_EQ(Number.Levels[0].TextAfter, ")");
    EXPECT_EQ(L.Doc->Paragraphs[0]->ParFormat.List, int32_t(Bullet.Handle()));
    EXPECT_EQ(L.Doc->Paragraphs[1]->ParFormat.List, int32_t(Number.Handle()));
    // \pnlvl counts from 1 and ListLevel from 0, so \pnlvl3 gives 2.
    EXPECT_EQ(L.Doc->Paragraphs[1]->ParFormat.ListLevel, 2);
    EXPECT_FALSE(L.Doc->Paragraphs[2]->ParFormat.HasList());
}

TEST(RtfListTest, LevelPictureRefersToListPicture) {
    // Just the eight signature bytes of a PNG, with no image behind them. That is enough here,
    // since the test looks at which object a level refers to and not at the picture.
    const std::string Png = "89504e470d0a1a0a";
    TRtfLoad L(StyleRtf("{\\*\\listtable{\\*\\listpicture{\\pict\\pngblip " + Png +
                        "}{\\pict\\pngblip " + Png +
                        "}}{\\list\\listsimple{\\listlevel\\levelnfc23\\levelpicture1"
                        "{\\leveltext\\'01\\u8226 ?;}}{\\listlevel\\levelpicture7}\\listid5}}"
                        "{\\*\\listoverridetable{\\listoverride\\listid5\\ls1}}x"));
    ASSERT_TRUE(L.Ok);
    ASSERT_EQ(L.Doc->Objects.size(), 2u) << "list pictures belong to the document";
    EXPECT_EQ(L.Text(), "x") << "list pictures add nothing to the text";
    ASSERT_EQ(L.Doc->Lists.size(), 1u);
    const TListLevel& Level = L.Doc->Lists[0]->Levels[0];
    // \levelpicture counts from 0, so 1 means the second picture. Both pictures hold the same
    // bytes, so only comparing the pointers tells them apart. The other level asks for picture 7
    // of two, and the load still has to succeed.
    EXPECT_EQ(Level.PictureBullet, L.Doc->Objects[1].get());
    EXPECT_EQ(Level.ReaderByte, 1);
    EXPECT_EQ(Level.ReaderValue, 1);
}

TEST(RtfListTest, TabStopsStayWithTheirStyleOrLevel) {
    // Formats hold only a reference that a tab manager turns into a table. With a manager of its
    // own, the test sees just the tables made by this load. It is declared before L and so
    // outlives the document.
    TTabManager Tabs;
    TTabManager* Saved = TabManager;
    TabManager = &Tabs;
    // "Inherits" has its base's stops among the effective formats this program writes before
    // its own (none): they are not its own.
    TRtfLoad L(StyleRtf("{\\stylesheet{\\s0 Normal;}{\\s1\\tqr\\tx5000 Tabbed;}{\\s2 Plain;}"
                        "{\\s3\\sbasedon1\\tqr\\tx5000{\\*\\stloverrides} Inherits;}}"
                        "{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelnfc0\\tx360}"
                        "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
                        "{x}y"));
    // Put back before the first ASSERT: a failing one leaves the function at once, and the global
    // would then point at the destroyed local manager for the tests that follow.
    TabManager = Saved;
    ASSERT_TRUE(L.Ok);
    const TTabTable* StyleTabs = Tabs.GetTable(StyleNamed(*L.Doc, "Tabbed")->ParFormat.TabTable);
    ASSERT_TRUE(StyleTabs);
    ASSERT_EQ(StyleTabs->Count(), 1);
    EXPECT_EQ(TabPosition(StyleTabs->Tabs[0]), 5000);
    // \tqr applies to the \tx after it, which makes the stop at 5000 a right-aligned one.
    EXPECT_EQ(TabKind(StyleTabs->Tabs[0]), tkRight);
    EXPECT_FALSE(Tabs.GetTable(StyleNamed(*L.Doc, "Plain")->ParFormat.TabTable));
    const TStyle* Inherits = StyleNamed(*L.Doc, "Inherits");
    ASSERT_TRUE(Inherits);
    // Both a missing table and an empty one count as "no stops of its own".
    EXPECT_FALSE(Tabs.GetTable(Inherits->ParFormat.TabTable) &&
                 Tabs.GetTable(Inherits->ParFormat.TabTable)->Count() > 0);
    ASSERT_EQ(L.Doc->Lists.size(), 1u);
    const TTabTable* LevelTabs = Tabs.GetTable(L.Doc->Lists[0]->Levels[0].ParFormat.TabTable);
    ASSERT_TRUE(LevelTabs);
    // The stop comes from \tx360 inside the \listlevel group. It belongs to that level's format,
    // just as the 5000 belongs to the style.
    EXPECT_EQ(TabPosition(LevelTabs->Tabs[0]), 360);
    EXPECT_FALSE(Tabs.GetTable(L.Doc->Paragraphs[0]->ParFormat.TabTable))
        << "the body gets none of them";
}

// ---- Files other programs wrote ---------------------------------------------------------------

TEST(RtfStylesListsCorpusTest, WordListsFromOverrides) {
    MV_REQUIRE_CORPUS(Path, "rtf/rtfpipe/ListWord.rtf");
    TRtfLoad L(test::ReadFileBytes(Path));
    ASSERT_TRUE(L.Ok);
    // One list per override; the "\\pn" fallbacks make lists too, but "\\ls" after them wins.
    const TAutoList* ByOverride[2] = {nullptr, nullptr};
    // The match is on the whole id vector, so lists made from \pn do not qualify. A list shared by
    // overrides 1 and 2 would match neither, and the assertion after the loop would stop the test.
    for (const auto& List : L.Doc->Lists)
        for (int I = 0; I < 2; ++I)
            if (List->OverrideIds == std::vector<int32_t>{I + 1}) ByOverride[I] = List.get();
    ASSERT_TRUE(ByOverride[0] && ByOverride[1]);
    EXPECT_EQ(ByOverride[0]->Levels[0].LevelText, u"\uF0B7") << "the override's level text";
    EXPECT_EQ(ByOverride[1]->Levels[0].LevelText, (WideString{u'\0', u'.'}));
    // Counts the paragraphs of each list by handle. If the \pn list had won over \ls, they would
    // hold other handles and the counts would stay below 2.
    int32_t InList[2] = {0, 0};
    for (const auto& P : L.Doc->Paragraphs)
        for (int I = 0; I < 2; ++I)
            if (P->ParFormat.List == int32_t(ByOverride[I]->Handle())) ++InList[I];
    EXPECT_GE(InList[0], 2);
    EXPECT_GE(InList[1], 2);
}

TEST(RtfStylesListsCorpusTest, NestedOutlineList) {
    MV_REQUIRE_CORPUS(Path, "rtf/rtfpipe/rtf2xml/outline_list.rtf");
    TRtfLoad L(test::ReadFileBytes(Path));
    ASSERT_TRUE(L.Ok);
    ASSERT_FALSE(L.Doc->Lists.empty());
    int32_t Deeper = 0;
    for (const auto& P : L.Doc->Paragraphs) {
        if (!P->ParFormat.HasList()) continue;
        // HasList() looks only at the stored value; GetList() has to find a list for it. An
        // override number left untranslated would pass the first and is caught by the second.
        EXPECT_TRUE(P->ParFormat.GetList()) << "every list paragraph refers to a document list";
        if (P->ParFormat.ListLevel > 0) ++Deeper;
    }
    EXPECT_GT(Deeper, 0) << "nested levels";
    const TAutoList& List = *L.Doc->Lists[0];
    EXPECT_EQ(List.SingleLevel, 0);
    // Goes through all levels, also those no paragraph uses, because a level without text would
    // show nothing once a paragraph is moved to it.
    for (int I = 0; I < ListLevelCount; ++I)
        EXPECT_FALSE(List.Levels[size_t(I)].LevelText.empty()) << "level " << I;
}

TEST(RtfStylesListsCorpusTest, StyleSheetsAndListsOfCorpusFiles) {
    const std::filesystem::path Dir = test::CorpusPath("rtf/rtfpipe");
    if (Dir.empty()) GTEST_SKIP() << "corpus folder rtf/rtfpipe not found";
    // The numbers are lower limits, not exact counts. A minimum of 0 lists asks for nothing, so
    // named_styles.rtf is there for its styles.
    struct TCase {
        const char* File;
        int MinStyles;
        int MinLists;
    };
    const TCase Cases[] = {
        {"ListGoogle.rtf", 1, 1},
        {"Issue46.rtf", 2, 1},
        {"Issue50-1.rtf", 2, 1},
        {"rtf2xml/nested_lists_indents_word.rtf", 1, 1},
        {"rtf2xml/named_styles.rtf", 3, 0},
        {"rtf2xml/complex_list_diff_styles.rtf", 2, 1},
    };
    for (const TCase& C : Cases) {
        const std::filesystem::path P = Dir / C.File;
        // A file missing from the folder is passed over, and the remaining ones are still checked.
        if (!std::filesystem::exists(P)) continue;
        SCOPED_TRACE(C.File);
        TRtfLoad L(test::ReadFileBytes(P));
        ASSERT_TRUE(L.Ok);
        EXPECT_GE(L.Doc->Styles->Count(), C.MinStyles);
        EXPECT_GE(int(L.Doc->Lists.size()), C.MinLists);
        for (int32_t I = 0; I < L.Doc->Styles->Count(); ++I) {
            const TStyle& S = (*L.Doc->Styles)[I];
            EXPECT_FALSE(S.Name.empty());
            // Holds for every style of a loaded document: the base may be absent, written as -1,
            // but a base that is given must exist in the list.
            EXPECT_TRUE(S.BasedOn == -1 || L.Doc->Styles->IsValidIndex(S.BasedOn));
            // NextStyle has no "none" value here. It must be a valid position even where the file
            // gives no \snext.
            EXPECT_TRUE(L.Doc->Styles->IsValidIndex(S.NextStyle));
        }
    }
}

} // namespace
} // namespace mv
