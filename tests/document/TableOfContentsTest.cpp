// Tables of contents through the operation door: which headings make entries, the entries'
// styles, text, bookmarks, links and page-number tabs, replacing the table at the caret, and
// undo giving back the document exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/TableOfContents.h"
#include "foundation/MsgBox.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"
#include "tests/document/Fakes.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

using TTocInfoPresenter = test::TMessageRecorder;

// Fixture with a document whose style indices are fixed by SetUp and whose body is replaced by
// Build. Members are destroyed in reverse order of declaration, so the document goes before the
// tab manager and the fake services it was made under; keep Doc below both.
class TableOfContentsTest : public ::testing::Test {
protected:
    test::TFakeServices Services;
    // The tab tables of the page-number stops (the other managers are not needed here).
    struct TTabManagerScope {
        // Evaluated before the constructor body, so it records whether a manager existed
        // beforehand. Only a manager made here is deleted here; one that was already installed is
        // left alone.
        bool Own = TabManager == nullptr;
        TTabManagerScope() {
            if (Own) TabManager = new TTabManager();
        }
        ~TTabManagerScope() {
            if (Own) {
                delete TabManager;
                // The pointer must be null again, or the next fixture would take the deleted
                // manager for an existing one and not make its own.
                TabManager = nullptr;
            }
        }
    } Tabs;
    std::unique_ptr<TDoc> Doc = std::make_unique<TDoc>(false);
    TTocInfoPresenter Presenter;
    TMsgDlgPresenter* OldPresenter = nullptr;

    // Replaces the style list so that a style's index equals its built-in id: 0 is Normal, 1 to 3
    // are the headings. Build turns its digits straight into indices and several tests use the
    // same numbers, so the order of the Add calls matters.
    void SetUp() override {
        OldPresenter = MsgDlgPresenter();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Presenter);
        TStyleList& L = *Doc->Styles;
        L.Styles.clear();
        auto Add = [&](const std::string& Name, int32_t Id) {
            auto S = std::make_unique<TStyle>(&L);
            S->Name = S->DisplayName = Name;
            // Normal has no base (-1); each heading is based on index 0, which is why Normal has
            // to be added first.
            S->BasedOn = Id == 0 ? -1 : 0;
            S->BuiltInId = Id;
            L.Add(std::move(S));
        };
        Add("Normal", 0);
        for (int32_t i = 1; i <= 3; ++i)
            Add("heading " + std::to_string(i), i);
    }
    void TearDown() override {
        // The recorder is a member of the fixture and dies with it, so the hook must be pointed
        // back at the earlier presenter.
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, OldPresenter);
    }

    // Body paragraphs "<style digit><text>": the digit is the style index (0 Normal, 1..3
    // the headings); in the text '\t' is a tab and '\v' a line break.
    void Build(const std::vector<std::string>& Pars) {
        // Some tests build more than once on the same document. Old undo entries and fields would
        // spoil their counts and refer to paragraphs that are about to go.
        Doc->ClearUndoHistory();
        Doc->Fields.clear();
        Doc->Paragraphs.clear();
        for (const std::string& S : Pars) {
            auto P = std::make_unique<TPar>(Doc.get());
            P->ParFormat = DefaultParFormat;
            // Reads the first character unchecked, so a string needs at least its digit. "1" alone
            // gives an empty heading.
            P->ParFormat.Style = S[0] - '0';
            std::string Run;
            for (char C : S.substr(1)) {
                if (C == '\t' || C == '\v') {
                    // The pending characters are written before the record to keep the order:
                    // "One\tTwo" becomes the run "One", a tab record and, after the loop, the run
                    // "Two".
                    if (!Run.empty()) AddPlain(*P, Run);
                    Run.clear();
                    AddRecord(*P, rcSpecialChar, C == '\t' ? scTab : scLineBreak);
                } else {
                    Run += C;
                }
            }
            if (!Run.empty()) AddPlain(*P, Run);
            AddParMark(*P);
            Doc->Paragraphs.push_back(std::move(P));
        }
        // All paragraphs belong to the first story and the others are empty. The counts must match
        // the new list before the indices and section bounds are worked out from it.
        Doc->StoryCounts = {int32_t(Pars.size()), 0, 0, 0};
        Doc->ReindexParagraphs(0);
        Doc->UpdateSectionBounds();
        MakePos(0, 0, Doc->Caret);
    }

    // Goes through PerformOperation rather than calling the generator directly, so that the tests
    // see the status and undo entry a command would produce.
    TPerformResult Generate(TGenerateTOCRequest R) {
        return Doc->PerformOperation(opTableOfContents, TOpArgs{std::any(R)});
    }
    // PageNum switches both the page numbers and their right alignment. The leader is a plain
    // default; tests that look at leaders set their own.
    static TGenerateTOCRequest Request(int32_t Levels, bool Title, bool PageNum = false) {
        TGenerateTOCRequest R;
        R.Levels = Levels;
        R.ShowTitle = Title;
        R.Title = "Contents";
        R.ShowPageNumbers = PageNum;
        R.RightAlignPageNumbers = PageNum;
        R.TabLeader = 1;
        return R;
    }

    // The paragraph's text: plain bytes, Unicode records as their (ASCII) character, tabs as
    // '\t', other records left out.
    std::string Text(int32_t Par) {
        const TPar& P = Doc->Par(Par);
        std::string S;
        // The step is taken at the end of the body by the item's own length, so a record is passed
        // over whole and its bytes are never read as text.
        for (int32_t Pos = 0; Pos < P.Text.Size;) {
            const TTextItem R = TextItemAt(P.Text, Pos);
            if (R.Code == TTextItem::Plain)
                S.append(reinterpret_cast<const char*>(P.Text.Data + Pos), size_t(R.Len));
            else if (R.Code == rcUnicodeChar)
                S += char(R.Value);
            else if (R.Code == rcSpecialChar && R.Value == scTab)
                S += '\t';
            Pos += R.Len;
        }
        return S;
    }
    std::string StyleName(int32_t Par) {
        const int32_t S = Doc->Par(Par).ParFormat.Style;
        // An index outside the list gives "?", so a bad style shows up as a failed comparison
        // instead of an access out of range.
        return Doc->Styles->IsValidIndex(S) ? (*Doc->Styles)[S].Name : "?";
    }
    // A Type of 255 matches every field type. Positions are refreshed first because callers
    // compare the ranges. The pointers refer to objects held by Doc->Fields, so fetch them again
    // after an operation or undo.
    std::vector<TField*> FieldsOf(uint8_t Kind, uint8_t Type = 255) {
        std::vector<TField*> R;
        Doc->UpdateFieldPositions();
        for (const auto& F : Doc->Fields)
            if (F->Kind == Kind && (Type == 255 || F->FieldType == Type)) R.push_back(F.get());
        return R;
    }
    // The style and field counts are added to the paragraphs so that an undo which leaves a
    // generated style, link or bookmark behind fails the comparison.
    std::string Snapshot() {
        std::string S = test::ParagraphSnapshot(*Doc);
        S += "|styles " + std::to_string(Doc->Styles->Count());
        S += "|fields " + std::to_string(Doc->Fields.size());
        return S;
    }
};

// Two levels are asked for, so "Gamma" gets no entry. The title, three entries and one empty
// paragraph join the six original paragraphs, which makes eleven.
TEST_F(TableOfContentsTest, EntriesForTheLevelsAskedWithTitleStylesLinksAndUndo) {
    Build({"0Intro", "1Alpha", "2Beta", "3Gamma", "0text", "1Delta"});
    const std::string Before = Snapshot();
    ASSERT_TRUE(Generate(Request(2, true)).Recorded());

    // Title, three entries (Heading 3 skipped), the empty paragraph after the table.
    ASSERT_EQ(Doc->ParCount(), 11);
    const char* const Texts[] = {"Contents", "Alpha", "Beta", "Delta", "", "Intro", "Alpha"};
    const char* const Styles[] = {"TOC Title", "TOC 1",  "TOC 2",    "TOC 1",
                                  "Normal",    "Normal", "Heading 1"};
    for (int32_t p = 0; p < 7; ++p) {
        EXPECT_EQ(Text(p), Texts[p]) << p;
        EXPECT_EQ(StyleName(p), Styles[p]) << p;
    }
    // "Delta" was paragraph 5 and five paragraphs were put in before it, so it is now 10.
    EXPECT_EQ(StyleName(10), "Heading 1");
    // "TOC 2" is indented one level further than "TOC 1".
    const TStyle& Toc1 = (*Doc->Styles)[Doc->Styles->IndexOfBuiltIn(bsTOC1)];
    const TStyle& Toc2 = (*Doc->Styles)[Doc->Styles->IndexOfBuiltIn(bsTOC1 + 1)];
    TParFormat F1, F2;
    Toc1.GetEffectiveFormats(nullptr, &F1, 0);
    Toc2.GetEffectiveFormats(nullptr, &F2, 0);
    EXPECT_EQ(F2.LeftIndent, F1.LeftIndent + 240);
    // Styles are made only for the levels asked: with two levels there is no third entry style.
    EXPECT_EQ(Doc->Styles->IndexOfBuiltIn(bsTOC1 + 2), -1);

    // Each heading has a bookmark the entry links to; the table is a TOC field with a
    // bookmark of its own; no page references without page numbers.
    const std::vector<TField*> Links = FieldsOf(fkField, ftHyperlink);
    ASSERT_EQ(Links.size(), 3u);
    for (TField* Link : Links) {
        std::string Address, Location, Tip;
        ParseHyperlinkCode(Link->Code, Address, Location, Tip);
        EXPECT_TRUE(Address.empty());
        TField* Mark = Doc->FindBookmark(Location);
        ASSERT_NE(Mark, nullptr) << Location;
        // Paragraph 2 is the entry for "Beta", a second-level heading; the entries in 1 and 3
        // belong to first-level ones. The linked bookmark must therefore lie in a paragraph of
        // style 2 or 1 respectively.
        EXPECT_EQ(Doc->Par(Mark->Range.From.Par).ParFormat.Style,
                  Doc->Styles->IndexOfBuiltIn(Link->Range.From.Par == 2 ? 2 : 1));
    }
    EXPECT_TRUE(FieldsOf(fkField, ftPageRef).empty());
    const std::vector<TField*> Tables = FieldsOf(fkField, ftToc);
    ASSERT_EQ(Tables.size(), 1u);
    // The field code holds the options of the request; a later run inside the table reads them
    // back from there.
    EXPECT_EQ(Tables[0]->Code, BuildTocCode(Request(2, true)));
    EXPECT_EQ(Tables[0]->Range.From.Par, 0);
    // The field runs from the title (0) to the last entry (3). The empty paragraph 4 lies outside
    // it.
    EXPECT_EQ(Tables[0]->Range.To.Par, 3);
    TField* Whole = Doc->FindBookmark(TocBookmarkName);
    ASSERT_NE(Whole, nullptr);
    EXPECT_EQ(ComparePos(Whole->Range.From, Tables[0]->Range.From), 0);

    // Without page numbers the follow-up has nothing to fill in: one undo entry.
    ASSERT_EQ(Doc->UndoList.size(), 1u);
    EXPECT_EQ(Doc->UndoList[0]->Kind, 48);
    Doc->Undo();
    EXPECT_EQ(Snapshot(), Before);
    Doc->Redo();
    EXPECT_EQ(Text(1), "Alpha");
}

TEST_F(TableOfContentsTest, NoHeadingShowsTheMessageAndRecordsNothing) {
    Build({"0one", "0two", "1"}); // an empty heading without a label makes no entry
    const std::string Before = Snapshot();
    // All three levels are asked for, so the refusal comes from the missing heading text and not
    // from the level limit.
    EXPECT_EQ(Generate(Request(3, true)).Status, TPerformStatus::NothingChanged);
    EXPECT_EQ(Snapshot(), Before);
    EXPECT_TRUE(Doc->UndoList.empty());
    ASSERT_EQ(Presenter.Infos.size(), 1u);
    EXPECT_NE(Presenter.Infos[0].find("could not be created"), std::string::npos);
}

TEST_F(TableOfContentsTest, TheStoredOptionsServeAsARequest) {
    Build({"1Alpha", "0text"});
    const std::string Before = Snapshot();
    // The same operation must accept a TGenerateTOC_Options inside the std::any, not just the
    // request type the other tests pass. Title, entry and empty paragraph put "text" at 1 + 3 = 4.
    const TGenerateTOC_Options Stored = Request(1, true);
    ASSERT_TRUE(Doc->PerformOperation(opTableOfContents, TOpArgs{std::any(Stored)}).Recorded());
    ASSERT_EQ(Doc->ParCount(), 5);
    EXPECT_EQ(Text(0), "Contents");
    EXPECT_EQ(Text(1), "Alpha");
    EXPECT_EQ(Text(4), "text");
    Doc->Undo();
    EXPECT_EQ(Snapshot(), Before);
}

TEST_F(TableOfContentsTest, BreaksAndTabsOfHeadingsBecomeSpacesAndALeadingTabGoes) {
    Build({"1\tLead", "1One\tTwo\vThree", "0end"});
    const std::string Before = Snapshot();
    // No title is asked for, so the entries start at paragraph 0. Each inner tab or line break
    // turns into one space, while the tab before "Lead" leaves none.
    ASSERT_TRUE(Generate(Request(1, false)).Recorded());
    EXPECT_EQ(Text(0), "Lead");
    EXPECT_EQ(Text(1), "One Two Three");
    Doc->Undo();
    EXPECT_EQ(Snapshot(), Before);
}

TEST_F(TableOfContentsTest, PageNumbersStandAtARightTabAtTheTextWidth) {
    // Leader: the one asked for; 255 (stored as -1) each entry's own, else dots.
    const std::pair<int32_t, int32_t> Leaders[] = {{255, tlDots}, {-1, tlDots}, {3, tlUnderline}};
    for (const auto& [Asked, Expected] : Leaders) {
        SCOPED_TRACE(Asked);
        Build({"1Alpha", "2Beta"});
        TGenerateTOCRequest R = Request(2, false, true);
        R.TabLeader = Asked;
        ASSERT_TRUE(Generate(R).Recorded());
        TPageSetup Setup;
        // The right tab stop is expected exactly at this text width, so the test follows the page
        // setup instead of a fixed number.
        Doc->GetCaretPageSetup(Setup);
        for (int32_t p = 0; p < 2; ++p) {
            // The entry is its text, a tab and the page number, which reads "?" here.
            EXPECT_EQ(Text(p), std::string(p == 0 ? "Alpha" : "Beta") + "\t?") << p;
            const TTabTable* Tabs = TabManager->GetTable(Doc->Par(p).ParFormat.TabTable);
            ASSERT_NE(Tabs, nullptr);
            ASSERT_EQ(Tabs->Count(), 1);
            EXPECT_EQ(Tabs->Tabs[0], PackTabStop(Setup.TextWidth, tkRight, Expected));
        }
        const std::vector<TField*> Refs = FieldsOf(fkField, ftPageRef);
        ASSERT_EQ(Refs.size(), 2u);
        for (TField* Ref : Refs) {
            // A search limited to position 0 tests for the prefix. "PAGEREF " is eight characters
            // long, so what follows from 8 on must be the name of an existing bookmark.
            EXPECT_EQ(Ref->Code.rfind("PAGEREF ", 0), 0u);
            EXPECT_NE(Doc->FindBookmark(Ref->Code.substr(8)), nullptr);
        }
    }
}

TEST_F(TableOfContentsTest, GeneratingAgainInTheTableReplacesIt) {
    Build({"0Intro", "1Alpha", "1Beta"});
    ASSERT_TRUE(Generate(Request(1, false)).Recorded());
    const int32_t Pars = Doc->ParCount();
    // Taken with the first table in place: the single undo at the end has to bring that table
    // back, not the document without one.
    const std::string First = Snapshot();
    // The caret inside the table: the old one goes, the new one takes its place.
    MakePos(1, 2, Doc->Caret);
    TGenerateTOCRequest R = Request(1, false);
    R.Levels = 9; // read back from the old table's code instead
    ASSERT_TRUE(Generate(R).Recorded());
    // An equal count shows that the old entries are gone and that no second empty paragraph was
    // added after the table.
    EXPECT_EQ(Doc->ParCount(), Pars);
    EXPECT_EQ(Text(0), "Alpha");
    EXPECT_EQ(Text(1), "Beta");
    EXPECT_EQ(FieldsOf(fkField, ftToc).size(), 1u);
    EXPECT_EQ(FieldsOf(fkField, ftHyperlink).size(), 2u);
    // The first table's bookmark went with it, so the name is free again.
    EXPECT_NE(Doc->FindBookmark(TocBookmarkName), nullptr);
    EXPECT_EQ(Doc->FindBookmark(std::string(TocBookmarkName) + "_2"), nullptr);
    Doc->Undo();
    EXPECT_EQ(Snapshot(), First);
}

TEST_F(TableOfContentsTest, ASecondTableElsewhereGetsANumberedBookmarkAndStopsTheScan) {
    Build({"1Alpha", "0middle", "1Beta"});
    MakePos(1, 0, Doc->Caret);
    ASSERT_TRUE(Generate(Request(1, false)).Recorded());
    // The caret stood in paragraph 1, and the table there begins with "Beta": the heading "Alpha"
    // above it is not collected.
    ASSERT_EQ(Text(1), "Beta");
    // At the top, above a table: the headings after that table are not collected.
    MakePos(0, 0, Doc->Caret);
    ASSERT_TRUE(Generate(Request(1, false)).Recorded());
    EXPECT_EQ(Text(0), "Alpha");
    // The empty paragraph follows "Alpha" directly, so "Beta", which lies beyond the other table,
    // made no entry.
    EXPECT_EQ(Text(1), "");
    EXPECT_EQ(Text(2), "Alpha");
    EXPECT_EQ(FieldsOf(fkField, ftToc).size(), 2u);
    // The earlier table still holds the plain name, so the new one, although higher up in the
    // document, takes the suffix.
    EXPECT_NE(Doc->FindBookmark(std::string(TocBookmarkName) + "_2"), nullptr);
}

TEST_F(TableOfContentsTest, AHeadingThatStartsWithABookmarkKeepsIt) {
    Build({"1Alpha"});
    // Characters 0 to 5 cover the whole of "Alpha", so the bookmark begins where the heading
    // begins and can serve as the link's target.
    Doc->Selection->SetRange(0, 0, 0, 5);
    ASSERT_TRUE(Doc->PerformOperation(opInsertBookmark, TOpArgs{std::string("Mine")}).Recorded());
    Doc->Selection->Clear();
    MakePos(0, 0, Doc->Caret);
    ASSERT_TRUE(Generate(Request(1, false)).Recorded());
    std::vector<TField*> Links = FieldsOf(fkField, ftHyperlink);
    ASSERT_EQ(Links.size(), 1u);
    std::string Address, Location, Tip;
    ParseHyperlinkCode(Links[0]->Code, Address, Location, Tip);
    EXPECT_EQ(Location, "Mine");
    // Only "Mine" and the table's own bookmark.
    EXPECT_EQ(FieldsOf(fkBookmark).size(), 2u);
}

TEST_F(TableOfContentsTest, NumberedHeadingsBringTheirLabelsAnEmptyOneOnlyItsLabel) {
    Build({"1", "1Alpha", "0end"});
    auto List = std::make_unique<TAutoList>();
    List->SingleLevel = 1;
    for (int n = 0; n < ListLevelCount; ++n) {
        TListLevel& Lv = List->Levels[size_t(n)];
        Lv.NumberFormat = nfDecimal;
        // The braces build the string from two characters, the level number and a dot. Level 0 has
        // a zero character there, which a plain string literal would treat as its end.
        Lv.LevelText = std::u16string{char16_t(n), u'.'};
    }
    Doc->Lists.push_back(std::move(List));
    // The numbering comes with the heading style.
    TStyle& Heading = (*Doc->Styles)[1];
    Heading.ParFormat.SetListHandle(Doc->Lists.back()->Handle());
    Heading.ParFormat.ListLevel = 0;
    for (int32_t p = 0; p < 2; ++p) {
        // Build gives paragraphs only a style index on top of the default format, so the list set
        // on the style has to be set on them as well.
        Doc->Par(p).ParFormat.SetListHandle(Doc->Lists.back()->Handle());
        Doc->Par(p).ParFormat.ListLevel = 0;
    }
    // Labels are worked out only now that the handles are set. The assertion below makes sure the
    // empty heading really has one, since without a label it would make no entry.
    Doc->UpdateListNumbers();
    ASSERT_TRUE(Doc->Par(0).HasListLabel());
    const std::string Before = Snapshot();
    ASSERT_TRUE(Generate(Request(1, false)).Recorded());
    // The label's follow space joins the text; the entries carry no list of their own.
    EXPECT_EQ(Text(0), "1.");
    EXPECT_EQ(Text(1), "2. Alpha");
    EXPECT_FALSE(Doc->Par(0).ParFormat.HasList());
    EXPECT_EQ(FieldsOf(fkField, ftHyperlink).size(), 2u);
    Doc->Undo();
    EXPECT_EQ(Snapshot(), Before);
}

TEST_F(TableOfContentsTest, EntriesKeepAFittingRightStopOfTheirStyleAndTakeItsLeader) {
    Build({"1Alpha", "2Beta"});
    TPageSetup Setup;
    Doc->GetCaretPageSetup(Setup);
    // "TOC 1" has the right stop already (underline leader); "TOC 2" a left stop elsewhere
    // (hyphens), whose leader the new right stop takes.
    auto AddToc = [&](int32_t Id, TTabStop Stop) {
        // Adds an entry style with exactly one tab stop and returns its index. The paragraph
        // format stores the handle from the tab manager, not the table itself.
        auto S = std::make_unique<TStyle>(Doc->Styles.get());
        S->Name = S->DisplayName = BuiltInStyleNames[Id];
        S->BasedOn = 0;
        S->BuiltInId = Id;
        TTabTable T;
        T.Add(Stop);
        S->ParFormat.TabTable = TabManager->RegisterTable(T);
        return Doc->Styles->Add(std::move(S));
    };
    const int32_t Toc1 = AddToc(bsTOC1, PackTabStop(Setup.TextWidth, tkRight, tlUnderline));
    AddToc(bsTOC1 + 1, PackTabStop(1000, tkLeft, tlHyphens));
    // Copied by value before generating, so the later comparison shows whether the stop in the
    // style's table was altered.
    const TTabStop Kept = TabManager->GetTable((*Doc->Styles)[Toc1].ParFormat.TabTable)->Tabs[0];
    TGenerateTOCRequest R = Request(2, false, true);
    // 255 asks for each entry's own leader, so the two styles must give different results.
    R.TabLeader = 255;
    ASSERT_TRUE(Generate(R).Recorded());
    // The stop at the text width already fits, so the entry shares its style's table handle and no
    // other table is registered for it.
    EXPECT_EQ(Doc->Par(0).ParFormat.TabTable, (*Doc->Styles)[Toc1].ParFormat.TabTable);
    EXPECT_EQ(TabManager->GetTable(Doc->Par(0).ParFormat.TabTable)->Tabs[0], Kept);
    const TTabTable* Second = TabManager->GetTable(Doc->Par(1).ParFormat.TabTable);
    ASSERT_NE(Second, nullptr);
    // The left stop at 1000 is gone and only its hyphens live on in the new right stop.
    ASSERT_EQ(Second->Count(), 1);
    EXPECT_EQ(Second->Tabs[0], PackTabStop(Setup.TextWidth, tkRight, tlHyphens));
}

TEST_F(TableOfContentsTest, UpdatingAnExistingTableTakesItsStylesAndKeepsItsCode) {
    Build({"1Alpha", "1Beta"});
    ASSERT_TRUE(Generate(Request(1, false, true)).Recorded());
    const std::string Code = FieldsOf(fkField, ftToc)[0]->Code;
    // Direct formatting of an entry becomes the style's when the table is updated.
    TParFormat Space;
    ResetParFormat(Space);
    // Formats the first entry directly. The value must differ from the default, or its move into
    // the style would not be seen.
    Space.SpaceAfter = 300;
    const TDocRange First = test::Rng(0, 0, 0, 1);
    ASSERT_TRUE(Doc->PerformOperation(opFormatParagraph, TOpArgs{std::monostate{}, First, Space})
                    .Recorded());
    // Taken after the formatting, so undoing the update must return to the table with the
    // formatted entry.
    const std::string Before = Snapshot();
    MakePos(0, 1, Doc->Caret);
    // This request differs from the old table in levels, title and page numbers. The entries still
    // start at paragraph 0 without a title and keep their numbers, which shows that the stored
    // code won.
    TGenerateTOCRequest R = Request(3, true); // the old table's own options hold
    R.UpdateExisting = true;
    ASSERT_TRUE(Generate(R).Recorded());
    const int32_t Toc1 = Doc->Styles->IndexOfBuiltIn(bsTOC1);
    EXPECT_EQ((*Doc->Styles)[Toc1].ParFormat.SpaceAfter, 300);
    // The second entry was never formatted itself; it gets 300 through the style that took over
    // the first entry's spacing.
    EXPECT_EQ(Doc->Par(1).ParFormat.SpaceAfter, 300);
    EXPECT_EQ(Text(0), "Alpha\t?");
    EXPECT_EQ(Text(1), "Beta\t?");
    ASSERT_EQ(FieldsOf(fkField, ftToc).size(), 1u);
    EXPECT_EQ(FieldsOf(fkField, ftToc)[0]->Code, Code);
    Doc->Undo();
    EXPECT_EQ(Snapshot(), Before);
}

// Hands out the documents a test gives as the template and the default template.
class TTocTemplateFiles : public TDocFileServices {
public:
    // Both pointers are borrowed: the test keeps the documents alive for as long as this object is
    // installed.
    TDoc* Template = nullptr;
    TDoc* Default = nullptr;
    // Returns the test's own document and leaves the unique_ptr argument untouched, so ownership
    // does not pass to the caller. Other names give null.
    TDoc* OpenTemplateDoc(const std::string& Name, std::unique_ptr<TDoc>&) override {
        return Name == "template" ? Template : Name == "default" ? Default : nullptr;
    }
    std::string DefaultTemplateFile(TDoc&) override { return Default ? "default" : ""; }
};

TEST_F(TableOfContentsTest, StylesComeFromTheTemplateThenTheDefaultTemplateThenAreMade) {
    TDoc Template(true), Default(true);
    // The font size marks where a style came from: 30 is the template, 40 and 44 are the default
    // template. Reading the size later tells which source was used.
    auto AddStyle = [](TDoc& D, int32_t Id, int32_t Size) {
        auto S = std::make_unique<TStyle>(D.Styles.get());
        S->Name = S->DisplayName = BuiltInStyleNames[Id];
        S->BuiltInId = Id;
        S->CharFormat.Size = Size;
        D.Styles->Add(std::move(S));
    };
    AddStyle(Template, 0, 20);
    AddStyle(Template, bsTOC1, 30);
    AddStyle(Default, 0, 20);
    AddStyle(Default, bsTOC1, 40);     // the template's wins
    AddStyle(Default, bsTOC1 + 1, 44); // the template lacks it
    TTocTemplateFiles Files;
    Files.Template = &Template;
    Files.Default = &Default;
    // Files lives on this test's stack, so the hooks are saved here and put back before it goes.
    TDocumentHooks Old = DocumentHooks();
    test::SetDocumentHook(&TDocumentHooks::Files, &Files);

    Build({"1Alpha", "2Beta", "3Gamma"});
    const std::string Before = Snapshot();
    TGenerateTOCRequest R = Request(3, true);
    R.Template = "template";
    ASSERT_TRUE(Generate(R).Recorded());
    auto SizeOf = [&](int32_t Id) {
        const int32_t S = Doc->Styles->IndexOfBuiltIn(Id);
        return S < 0 ? -1 : (*Doc->Styles)[S].CharFormat.Size;
    };
    EXPECT_EQ(SizeOf(bsTOC1), 30);
    EXPECT_EQ(SizeOf(bsTOC1 + 1), 44);
    // "TOC 3" is made after "TOC 2": its formats, one level further in.
    EXPECT_EQ(SizeOf(bsTOC1 + 2), 44);
    const TStyle& Toc3 = (*Doc->Styles)[Doc->Styles->IndexOfBuiltIn(bsTOC1 + 2)];
    // "TOC 2" came from the default template without an indent of its own, so one level further in
    // is 0 + 240.
    EXPECT_EQ(Toc3.ParFormat.LeftIndent, 240);
    // No AddStyle call above supplies a title style, yet the title asked for needs one.
    EXPECT_NE(Doc->Styles->IndexOfBuiltIn(bsTOCTitle), -1);
    EXPECT_EQ(StyleName(2), "TOC 2");
    // The snapshot counts styles, so the undo must also take out those copied from the templates
    // and those newly made.
    Doc->Undo();
    EXPECT_EQ(Snapshot(), Before);
    SetDocumentHooks(Old);
}

} // namespace
} // namespace mv
