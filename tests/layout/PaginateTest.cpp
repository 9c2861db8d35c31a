// Pagination on documents built in code with small pages: where pages and columns break, the
// paragraph rules (widows, keep with next, keep together, page break before), section starts,
// balanced columns, notes with continuation and numbering, Draft view, and the guards that
// make every run end.
#include <algorithm>
#include <functional>
#include <optional>
#include <random>

#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Sections.h"
#include "foundation/SystemRoutines.h"
#include "layout/Hooks.h"
#include "layout/Page.h"
#include "platform/gdi/DeviceContext.h"
#include "tests/layout/LayoutTestSupport.h"
#include "tests/support/ImageCompare.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

// A sentence of about Words words.
std::string Words(int Count, const std::string& Stem = "word") {
    std::string S;
    for (int i = 0; i < Count; ++i)
        S += Stem + std::to_string(i % 10) + " ";
    return S;
}

class PaginateTest : public test::LayoutFixture {
protected:
    PaginateTest() {
        Doc->Paragraphs.clear();
        Doc->StoryCounts = {0, 0, 0, 0};
    }

    TDocLayout& Lay() { return DocLayout(*Doc); }

    // A paragraph of Count lines (line breaks between one-word lines).
    int32_t AddLines(int Count, const std::function<void(TParFormat&)>& Format = {}) {
        std::string T;
        const int32_t At = AddPar("", Format);
        TPar& P = Doc->Par(At);
        P.Text.Clear();
        P.Chars.Clear();
        for (int i = 0; i < Count; ++i) {
            AddPlain(P, "line" + std::to_string(i));
            if (i + 1 < Count) AddRecord(P, rcSpecialChar, scLineBreak);
        }
        AddParMark(P);
        P.TextChanged();
        return At;
    }
    // Ends paragraph Par with a section break of the given kind instead of its mark; the new
    // section (the one that ends there) is returned.
    TSection& BreakSectionAt(int32_t Par, int32_t Kind) {
        TPar& P = Doc->Par(Par);
        P.Text.SetSize(P.Text.Size - 8);
        P.Chars.SetSize(P.Chars.Size - 1);
        auto S = std::make_unique<TSection>(Doc.get());
        S->SetDefaults();
        S->PageSetup = Doc->Sections.back()->PageSetup;
        S->Format.BreakKind = Kind;
        AddRecord(P, rcSectionBreak, int32_t(S->Handle()));
        P.TextChanged();
        TSection& Result = *S;
        // Sections stand in document order; the last one runs to the end of the text.
        size_t Before = 0;
        Doc->UpdateSectionBounds();
        while (Before + 1 < Doc->Sections.size() && Doc->Sections[Before]->LastPar < Par)
            ++Before;
        Doc->Sections.insert(Doc->Sections.begin() + std::ptrdiff_t(Before), std::move(S));
        Doc->SetFlag(dfSectionBoundsStale);
        Doc->UpdateSectionBounds();
        return Result;
    }
    // Adds a footnote with NoteLines lines of text to body paragraph Par (the reference goes
    // at the paragraph's end); returns the reference.
    TField* AddFootnote(int32_t Par, int NoteLines, uint8_t Kind = 0) {
        auto Ref = std::make_unique<TField>();
        auto Text = std::make_unique<TField>();
        Ref->Kind = fkNoteRef;
        Ref->AutoNumbered = 1;
        Text->Kind = fkNoteText;
        Text->NoteKind = Kind;
        Ref->NoteText = Text.get();
        Text->NoteRef = Ref.get();
        TPar& B = Doc->Par(Par);
        B.Text.SetSize(B.Text.Size - 8);
        B.Chars.SetSize(B.Chars.Size - 1);
        AddRecord(B, rcFieldStart, int32_t(Ref->Handle()));
        AddRecord(B, rcSpecialChar, scNoteRefMark);
        AddRecord(B, rcFieldEnd, int32_t(Ref->Handle()));
        AddParMark(B);
        B.TextChanged();
        auto N = std::make_unique<TPar>(Doc.get());
        N->ParFormat = DefaultParFormat;
        AddRecord(*N, rcFieldStart, int32_t(Text->Handle()));
        for (int i = 0; i < NoteLines; ++i) {
            AddPlain(*N, "note" + std::to_string(i));
            if (i + 1 < NoteLines) AddRecord(*N, rcSpecialChar, scLineBreak);
        }
        AddParMark(*N);
        AddRecord(*N, rcFieldEnd, int32_t(Text->Handle()));
        const int32_t At = Doc->StoryCounts[stBody] + Doc->StoryCounts[stFootnotes] +
                           (Kind ? Doc->StoryCounts[stEndnotes] : 0);
        Doc->Paragraphs.insert(Doc->Paragraphs.begin() + At, std::move(N));
        ++Doc->StoryCounts[Kind ? stEndnotes : stFootnotes];
        Doc->ReindexParagraphs(0);
        TField* Raw = Ref.get();
        Doc->Fields.push_back(std::move(Ref));
        Doc->Fields.push_back(std::move(Text));
        Doc->SetFlag(dfFieldPositionsStale);
        Doc->SetFlag(dfFieldListUnsorted);
        Doc->SetFlag(dfSectionBoundsStale);
        return Raw;
    }

    // A header/footer area of one paragraph: Lines one-word lines, then a PAGE field when
    // WithPage. Returns the area.
    TField* AddArea(int Lines, bool WithPage) {
        auto Area = std::make_unique<TField>();
        Area->Kind = fkHeaderFooter;
        auto P = std::make_unique<TPar>(Doc.get());
        P->ParFormat = DefaultParFormat;
        AddRecord(*P, rcFieldStart, int32_t(Area->Handle()));
        for (int i = 0; i < Lines; ++i) {
            AddPlain(*P, "head" + std::to_string(i));
            AddRecord(*P, rcSpecialChar, scLineBreak);
        }
        if (WithPage) {
            auto Page = std::make_unique<TField>();
            Page->Kind = fkField;
            Page->FieldType = ftPage;
            Page->Code = "PAGE";
            AddRecord(*P, rcFieldStart, int32_t(Page->Handle()));
            AddPlain(*P, "0");
            AddRecord(*P, rcFieldEnd, int32_t(Page->Handle()));
            Doc->Fields.push_back(std::move(Page));
        }
        AddParMark(*P);
        AddRecord(*P, rcFieldEnd, int32_t(Area->Handle()));
        Doc->Paragraphs.push_back(std::move(P));
        ++Doc->StoryCounts[stHeadersFooters];
        Doc->ReindexParagraphs(0);
        TField* Raw = Area.get();
        Doc->Fields.push_back(std::move(Area));
        Doc->SetFlag(dfFieldPositionsStale);
        Doc->SetFlag(dfFieldListUnsorted);
        return Raw;
    }

    // Lines of one-line paragraphs a page takes (measured, so that font metrics do not
    // matter).
    int32_t Capacity() {
        TPar Probe(Doc.get());
        Probe.ParFormat = DefaultParFormat;
        AddPlain(Probe, "line0");
        AddParMark(Probe);
        Probe.Relayout(true, 1440 * 3);
        const TLine& L = *Probe.Lines[0];
        const int32_t A = Doc->Sections[0]->PageSetup.TextHeightPx;
        return (A - ContentHeight(L)) / L.Height + 1;
    }
    void Fill(int Count) {
        for (int i = 0; i < Count; ++i)
            AddLines(1);
    }

    // Appends a body paragraph of plain text; returns its index.
    int32_t AddPar(const std::string& Text, const std::function<void(TParFormat&)>& Format = {}) {
        auto P = std::make_unique<TPar>(Doc.get());
        P->ParFormat = DefaultParFormat;
        if (Format) Format(P->ParFormat);
        AddPlain(*P, Text);
        AddParMark(*P);
        const int32_t At = Doc->StoryCounts[stBody];
        Doc->Paragraphs.insert(Doc->Paragraphs.begin() + At, std::move(P));
        ++Doc->StoryCounts[stBody];
        Doc->ReindexParagraphs(0);
        Doc->SetFlag(dfSectionBoundsStale);
        return At;
    }

    // A page of Inches x Inches with 0.5 inch margins all round.
    void SmallPages(int32_t WidthTwips = 1440 * 4, int32_t HeightTwips = 1440 * 3) {
        for (auto& S : Doc->Sections) {
            TPageSetup& P = S->PageSetup;
            P.PageWidth = WidthTwips;
            P.PageHeight = HeightTwips;
            P.LeftMargin = P.RightMargin = P.TopMargin = P.BottomMargin = 720;
            P.HeaderDistance = P.FooterDistance = 360;
            P.TextWidth = WidthTwips - 1440;
        }
        Doc->SetFlag(dfSectionBoundsStale);
        Doc->UpdateSectionBounds();
        Lay().UpdatePixelMetrics();
    }

    void PaginateAll() {
        Lay().ResetPages();
        Lay().PaginateAll();
    }

    int32_t Pages() { return Lay().PageCount(); }
    int32_t PageOf(int32_t Par, int32_t Line = 0) {
        return Lay().PageOfLine(Doc->Par(Par).Lines[size_t(Line)].get());
    }
    // Every body line is on exactly one page, pages in order, tops increasing within a column.
    void ExpectConsistent() {
        int32_t LastPage = 0;
        for (int32_t p = 0; p < Doc->StoryCounts[stBody]; ++p)
            for (const auto& L : Doc->Par(p).Lines) {
                const int32_t Pg = Lay().PageOfLine(L.get());
                ASSERT_GE(Pg, 0) << "paragraph " << p << " line " << L->LineIndex;
                EXPECT_GE(Pg, LastPage);
                LastPage = Pg;
            }
        EXPECT_TRUE(Lay().PaginationComplete());
    }
};

TEST_F(PaginateTest, LongTextFillsPagesInOrder) {
    for (int i = 0; i < 30; ++i)
        AddPar(Words(40));
    SmallPages();
    PaginateAll();
    EXPECT_GT(Pages(), 3);
    ExpectConsistent();
    // Lines stay inside the text area (except a lone overlong line).
    const int32_t Bottom =
        Doc->Sections[0]->PageSetup.TopMarginPx + Doc->Sections[0]->PageSetup.TextHeightPx;
    for (const auto& Page : Lay().Pages)
        for (const TLine* L : Page->BodyLines)
            EXPECT_LE(L->Top + ContentHeight(*L) - L->SpacingOverlap, Bottom + 1);
}

// A long run reports its count in the status bar on every seventh page once more than ten
// pages are new; a short or editing run says nothing.
TEST_F(PaginateTest, LongRunsReportCreatingPages) {
    test::TFakeShell Shell;
    test::SetDocumentShell(&Shell);
    for (int i = 0; i < 40; ++i)
        AddLines(12);
    SmallPages();
    auto Statuses = [&] {
        std::vector<std::string> R;
        for (const std::string& C : Shell.Log.Calls)
            if (C.rfind("Status ", 0) == 0) R.push_back(C);
        return R;
    };
    Lay().ResetPages();
    Lay().Paginate(0, 30, 0);
    ASSERT_GE(Pages(), 30);
    const std::vector<std::string> Expected = {
        "Status Creating pages: 14", "Status Creating pages: 21", "Status Creating pages: 28"};
    std::vector<std::string> Seen = Statuses();
    Seen.resize(std::min(Seen.size(), Expected.size()));
    EXPECT_EQ(Seen, Expected);
    // Continuing from page 30 counts the new pages from there: nothing before page 41.
    Shell.Log.Calls.clear();
    Lay().Paginate(Pages(), Pages() + 9, Pages());
    EXPECT_TRUE(Statuses().empty());
    // Under ten pages asked for: no progress at all.
    Shell.Log.Calls.clear();
    Lay().ResetPages();
    Lay().Paginate(0, 8, 0);
    EXPECT_TRUE(Statuses().empty());
    // A batch conversion keeps its own status text.
    Lay().ResetPages();
    BatchConversionRunning = true;
    Lay().Paginate(0, 30, 0);
    BatchConversionRunning = false;
    EXPECT_TRUE(Statuses().empty());
}

// A page setup without a text width (0, as some files give it) lays the text out across the
// page less its margins, as if the width had been given.
TEST_F(PaginateTest, ATextWidthOfZeroIsThePageLessTheMargins) {
    std::string Words;
    for (int i = 0; i < 60; ++i)
        Words += "word" + std::to_string(i) + " ";
    const int32_t P = AddPar(Words);
    SmallPages();
    PaginateAll();
    const size_t Lines = Doc->Par(P).Lines.size();
    const int32_t Width = Doc->Par(P).Lines.front()->MaxWidth;
    ASSERT_GT(Lines, 2u);
    for (const int32_t Given : {0, -5}) {
        Doc->Sections[0]->PageSetup.TextWidth = Given;
        PaginateAll();
        EXPECT_EQ(Doc->Par(P).Lines.size(), Lines) << Given;
        EXPECT_EQ(Doc->Par(P).Lines.front()->MaxWidth, Width) << Given;
    }
}

TEST_F(PaginateTest, WidowAndOrphanControl) {
    struct TCase {
        const char* Name;
        int Lines;              // of the paragraph at the page bottom
        int Room;               // lines left on the first page before it
        bool Widow;             // widow/orphan control
        std::vector<int> Pages; // page of each line
    } Cases[] = {
        {"three lines, two fit: moves whole", 3, 2, true, {1, 1, 1}},
        {"four lines, three fit: two and two", 4, 3, true, {0, 0, 1, 1}},
        {"without control it splits where it must", 3, 2, false, {0, 0, 1}},
        {"a lone first line is not left behind", 2, 1, true, {1, 1}},
        {"five lines, four fit: three and two", 5, 4, true, {0, 0, 0, 1, 1}},
    };
    SmallPages();
    const int N = Capacity();
    ASSERT_GT(N, 5);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Doc->Paragraphs.clear();
        Doc->StoryCounts = {0, 0, 0, 0};
        Fill(N - C.Room);
        const int32_t P = AddLines(C.Lines, [&](TParFormat& F) { F.WidowControl = C.Widow; });
        AddLines(1);
        SmallPages();
        PaginateAll();
        ExpectConsistent();
        ASSERT_EQ(Doc->Par(P).LineCount(), C.Lines);
        std::vector<int> Got;
        for (int i = 0; i < C.Lines; ++i)
            Got.push_back(PageOf(P, i));
        EXPECT_EQ(Got, C.Pages);
        // The filler stays on the first page.
        EXPECT_EQ(PageOf(P - 1), 0);
    }
}

TEST_F(PaginateTest, KeepWithNextAndKeepTogether) {
    struct TCase {
        const char* Name;
        int Room; // lines left on page 0 before the first paragraph
        int FirstLines, SecondLines;
        bool KeepTogether;         // the second paragraph
        int FirstPage, SecondPage; // pages of the first lines of both
    } Cases[] = {
        {"nothing of the second fits: the first goes along", 1, 1, 2, true, 1, 1},
        {"some of the second fits: it splits, the first stays", 2, 1, 3, false, 0, 0},
        {"keep together moves the second whole, the first with it", 3, 1, 3, true, 1, 1},
    };
    SmallPages();
    const int N = Capacity();
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Doc->Paragraphs.clear();
        Doc->StoryCounts = {0, 0, 0, 0};
        Fill(N - C.Room);
        const int32_t A = AddLines(C.FirstLines, [](TParFormat& F) { F.KeepWithNext = 1; });
        const int32_t B =
            AddLines(C.SecondLines, [&](TParFormat& F) { F.KeepTogether = C.KeepTogether; });
        AddLines(1);
        SmallPages();
        PaginateAll();
        ExpectConsistent();
        EXPECT_EQ(PageOf(A), C.FirstPage);
        EXPECT_EQ(PageOf(B), C.SecondPage);
    }
    // A chain whose first paragraph starts the page has nowhere to go: it is split.
    Doc->Paragraphs.clear();
    Doc->StoryCounts = {0, 0, 0, 0};
    const int32_t A = AddLines(N, [](TParFormat& F) { F.KeepWithNext = 1; });
    const int32_t B = AddLines(2, [](TParFormat& F) { F.KeepTogether = 1; });
    SmallPages();
    PaginateAll();
    ExpectConsistent();
    EXPECT_EQ(PageOf(A), 0);
    EXPECT_EQ(PageOf(B), 1);
}

TEST_F(PaginateTest, PageBreakBeforeStartsANewPageUnlessAtTheTop) {
    SmallPages();
    AddLines(2);
    const int32_t B = AddLines(1, [](TParFormat& F) { F.PageBreakBefore = 1; });
    const int32_t C = AddLines(1, [](TParFormat& F) { F.PageBreakBefore = 1; });
    SmallPages();
    PaginateAll();
    ExpectConsistent();
    EXPECT_EQ(PageOf(B), 1);
    EXPECT_EQ(PageOf(C), 2);
    EXPECT_EQ(Pages(), 3);
}

TEST_F(PaginateTest, EvenAndOddSectionStartsLeaveAPageEmpty) {
    SmallPages();
    const int N = Capacity();
    struct TCase {
        int32_t Kind;
        int32_t Page; // of the next section's first paragraph
    } Cases[] = {{sbOddPage, 4}, {sbEvenPage, 3}, {sbNextPage, 3}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Kind);
        Doc->Paragraphs.clear();
        Doc->StoryCounts = {0, 0, 0, 0};
        Doc->Sections.erase(Doc->Sections.begin(), Doc->Sections.end() - 1);
        Fill(2 * N + 1); // the section ends on page 3 (index 2)
        BreakSectionAt(Doc->StoryCounts[stBody] - 1, C.Kind);
        const int32_t Next = AddLines(1);
        SmallPages();
        PaginateAll();
        ExpectConsistent();
        EXPECT_EQ(PageOf(Next - 1), 2);
        EXPECT_EQ(PageOf(Next), C.Page);
        for (int32_t i = 3; i < C.Page; ++i)
            EXPECT_TRUE(Lay().Pages[size_t(i)]->Lines.empty()) << "page " << i;
    }
}

// A continuous two-column section is balanced and the next section continues below it on
// the same page. Endnotes released at the section's end count as the section's lines: they
// are balanced with the text, and the next section waits for them rather than running on into
// the second column.
TEST_F(PaginateTest, ContinuousColumnsAreBalanced) {
    struct TCase {
        const char* Name;
        int EndnoteLines; // lines of an endnote on the section's third paragraph, 0 for none
    };
    for (const TCase& C : {TCase{"text only", 0}, TCase{"endnotes at the section's end", 3}}) {
        SCOPED_TRACE(C.Name);
        Doc->Paragraphs.clear();
        Doc->Fields.clear();
        Doc->StoryCounts = {0, 0, 0, 0};
        Doc->Sections.erase(Doc->Sections.begin(), Doc->Sections.end() - 1);
        SmallPages(1440 * 6, 1440 * 6);
        for (int i = 0; i < 11; ++i)
            AddLines(1);
        if (C.EndnoteLines) AddFootnote(2, C.EndnoteLines, 1);
        TSection& Cols = BreakSectionAt(10, sbContinuous);
        Cols.Format.ColumnCount = 2;
        Cols.Format.EqualColumns = 1;
        Cols.Format.ColumnSpacing = 360;
        const int32_t After = AddLines(1);
        for (auto& S : Doc->Sections)
            S->EndnoteSettings.Position = 2; // at the end of each section
        SmallPages(1440 * 6, 1440 * 6);
        PaginateAll();
        ExpectConsistent();
        int32_t Count[2] = {0, 0}, Bottom[2] = {0, 0};
        auto Count1 = [&](const TLine& L) {
            ASSERT_GE(L.Column, 0);
            ASSERT_LE(L.Column, 1);
            ++Count[L.Column];
            Bottom[L.Column] = std::max(Bottom[L.Column], L.Top + L.Height);
            EXPECT_EQ(Lay().PageOfLine(&L), 0);
        };
        for (int32_t p = 0; p <= 10; ++p)
            Count1(*Doc->Par(p).Lines[0]);
        if (C.EndnoteLines) {
            const TPar& Note = Doc->Par(Doc->StoryCounts[stBody]);
            ASSERT_EQ(Note.LineCount(), C.EndnoteLines);
            for (const auto& L : Note.Lines)
                Count1(*L);
        }
        if (C.EndnoteLines) {
            // The separator above the endnotes takes room too: the columns end within a line
            // (and the balancing search's step of 5 pixels) of each other.
            EXPECT_GT(Count[1], C.EndnoteLines);
            EXPECT_LE(std::abs(Bottom[0] - Bottom[1]), Doc->Par(0).Lines[0]->Height + 5)
                << Bottom[0] << " / " << Bottom[1];
        } else {
            EXPECT_LE(std::abs(Count[0] - Count[1]), 1) << Count[0] << " / " << Count[1];
            EXPECT_GE(Count[0], Count[1]);
        }
        // The next section continues below the taller column, on the same page.
        const TLine& Next = *Doc->Par(After).Lines[0];
        EXPECT_EQ(PageOf(After), 0);
        EXPECT_EQ(Next.Column, -1);
        EXPECT_GE(Next.Top + Next.SpacingOverlap, std::max(Bottom[0], Bottom[1]) - 1);
    }
}

// In one column too, a continuous section's endnotes follow its text and the next section
// follows them on the same page.
TEST_F(PaginateTest, TheNextSectionFollowsTheEndnotesOfAContinuousSection) {
    SmallPages(1440 * 6, 1440 * 6);
    for (int i = 0; i < 3; ++i)
        AddLines(1);
    AddFootnote(1, 2, 1);
    BreakSectionAt(2, sbContinuous);
    const int32_t After = AddLines(1);
    for (auto& S : Doc->Sections)
        S->EndnoteSettings.Position = 2;
    SmallPages(1440 * 6, 1440 * 6);
    PaginateAll();
    ExpectConsistent();
    const TPar& Note = Doc->Par(Doc->StoryCounts[stBody]);
    ASSERT_EQ(Note.LineCount(), 2);
    const TLine& NoteEnd = *Note.Lines[1];
    EXPECT_EQ(Lay().PageOfLine(&NoteEnd), 0);
    EXPECT_GT(Note.Lines[0]->Top, Doc->Par(2).Lines[0]->Top);
    EXPECT_EQ(PageOf(After), 0);
    EXPECT_GE(Doc->Par(After).Lines[0]->Top, NoteEnd.Top + NoteEnd.Height - 1);
}

// A NUMPAGES field in the header follows the finished page list, but not while an operation
// is open: the operation's own update comes later. Until then the stale count never falls
// below the number of the page the header is on (no "Page 3 of 0"; the area's text is that of
// the last page laid out, page 3).
TEST_F(PaginateTest, CountFieldsChangeOnlyOutsideAnOpenOperation) {
    SmallPages();
    Fill(2 * Capacity() + 1);
    TField* Header = AddArea(0, true);
    TField& Count = *Doc->Fields[Doc->Fields.size() - 2];
    Count.FieldType = ftNumPages;
    Count.Code = "NUMPAGES";
    Doc->Sections[0]->HeaderFooterAreas[1] = Header;
    int32_t First, Last;
    ASSERT_TRUE(Doc->FindFieldParSpan(Header, First, Last));
    struct TCase {
        bool Open;
        int32_t Stored;
        const char* Shown;
    } Cases[] = {{true, 0, "3"}, {false, 3, "3"}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Open);
        Doc->StoredPageCount = 0;
        Doc->SetFlag(dfHeaderFooterFieldsDue);
        SmallPages();
        {
            std::optional<TOperationScope> Operation;
            if (C.Open) Operation.emplace(*Doc, nullptr);
            PaginateAll();
        }
        EXPECT_EQ(Pages(), 3);
        EXPECT_EQ(Doc->StoredPageCount, C.Stored);
        const TPar& H = Doc->Par(First);
        const std::string Shown(reinterpret_cast<const char*>(H.Chars.Data), size_t(H.Chars.Size));
        EXPECT_NE(Shown.find(C.Shown), std::string::npos) << Shown;
    }
}

// A picture inserted without a selection fits the column that shows the caret's line; with a
// selection it fits the widest column of the section.
TEST_F(PaginateTest, NewPictureFitsTheCaretsColumn) {
    SmallPages(1440 * 6, 1440 * 3); // text width 7200 twips
    const int N = Capacity();
    Fill(N + 2);
    TSection& S = *Doc->Sections.back();
    S.Format.ColumnCount = 2;
    S.Format.EqualColumns = 0;
    S.Format.Columns[0] = TColumnEntry{0, 1800, 360, 0, 0};
    S.Format.Columns[1] = TColumnEntry{0, 5040, 0, 0, 0};
    SmallPages(1440 * 6, 1440 * 3);
    PaginateAll();
    ExpectConsistent();
    const int32_t Last = Doc->StoryCounts[stBody] - 1;
    ASSERT_EQ(Doc->Par(0).Lines[0]->Column, 0);
    ASSERT_EQ(Doc->Par(Last).Lines[0]->Column, 1);
    struct TCase {
        const char* Name;
        int32_t Par;
        bool Selected;
        int32_t Scale; // of a picture as wide as the text area
    } Cases[] = {
        {"caret in the narrow column", 0, false, 25},
        {"caret in the wide column", Last, false, 70},
        {"selection in the narrow column", 0, true, 70},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Doc->Caret = TDocPos{C.Par, 0, 0, 0};
        Doc->Selection->SetRange(C.Par, 0, C.Par, C.Selected ? 3 : 0);
        TDocPicture P(Doc.get());
        P.Width = 7200;
        P.Height = 720;
        Doc->FitPictureToPage(P);
        EXPECT_EQ(P.ScaleX, C.Scale);
        EXPECT_EQ(P.ScaleY, C.Scale);
    }
}

TEST_F(PaginateTest, DraftViewSimplifications) {
    SmallPages();
    const int N = Capacity();
    // Keep with next and page break before are ignored, a two-column section is one column.
    Fill(N - 1);
    const int32_t A = AddLines(1, [](TParFormat& F) { F.KeepWithNext = 1; });
    const int32_t B = AddLines(2, [](TParFormat& F) { F.KeepTogether = 0; });
    const int32_t C = AddLines(1, [](TParFormat& F) { F.PageBreakBefore = 1; });
    TSection& S = BreakSectionAt(C, sbContinuous);
    S.Format.ColumnCount = 2;
    AddLines(1);
    Doc->ViewMode = vmDraft;
    SmallPages();
    PaginateAll();
    ExpectConsistent();
    EXPECT_EQ(PageOf(A), 0);
    EXPECT_EQ(PageOf(B), 1);
    EXPECT_EQ(PageOf(C), 1);
    for (const auto& P : Lay().Pages) {
        EXPECT_EQ(P->HeaderExtra, 0);
        for (const TLine* L : P->BodyLines)
            EXPECT_EQ(L->Column, -1);
    }
}

TEST_F(PaginateTest, FootnotesGoWithTheirReferenceAndContinue) {
    SmallPages();
    const int N = Capacity();
    Fill(N - 4);
    const int32_t P = AddLines(1);
    TField* Ref = AddFootnote(P, 8); // far more than the page has room for
    const int32_t Q = AddLines(1);
    TField* Ref2 = AddFootnote(Q, 1);
    AddLines(1);
    SmallPages();
    PaginateAll();
    ExpectConsistent();
    const int32_t NotePar = Doc->StoryCounts[stBody];
    const TPar& Note = Doc->Par(NotePar);
    ASSERT_EQ(Note.LineCount(), 8);
    // The reference's page shows the first note lines with the separator above them.
    EXPECT_EQ(PageOf(P), 0);
    EXPECT_EQ(Lay().PageOfLine(Note.Lines[0].get()), 0);
    EXPECT_EQ(Note.Lines[0]->SeparatorSpace, 18);
    // The rest continues on the next page, directly below the separator and before the
    // footnotes referenced there.
    int32_t FirstOnNext = -1;
    for (int i = 0; i < 8; ++i)
        if (Lay().PageOfLine(Note.Lines[size_t(i)].get()) == 1) {
            FirstOnNext = i;
            break;
        }
    ASSERT_GT(FirstOnNext, 0);
    const TPage& Next = *Lay().Pages[1];
    ASSERT_FALSE(Next.FootnoteLines.empty());
    EXPECT_EQ(Next.FootnoteLines[0], Note.Lines[size_t(FirstOnNext)].get());
    EXPECT_EQ(Note.Lines[size_t(FirstOnNext)]->SeparatorSpace, 18);
    // Numbers follow the pages.
    EXPECT_EQ(Ref->NoteNumber, 1);
    EXPECT_EQ(Ref2->NoteNumber, 2);
    // Note lines sit below the body text of their page and inside it.
    for (const auto& Page : Lay().Pages) {
        if (Page->BodyLines.empty()) continue;
        const TLine* LastBody = Page->BodyLines.back();
        for (const TLine* L : Page->FootnoteLines)
            EXPECT_GE(L->Top + L->SpacingOverlap, LastBody->Top);
    }
}

TEST_F(PaginateTest, AFootnoteLongerThanTheTextGetsPagesOfItsOwn) {
    SmallPages();
    const int N = Capacity();
    const int32_t P = AddLines(1);
    AddFootnote(P, 2 * N);
    SmallPages();
    PaginateAll();
    ExpectConsistent();
    ASSERT_GE(Pages(), 3);
    const TPage& Last = *Lay().Pages.back();
    EXPECT_TRUE(Last.BodyLines.empty());
    EXPECT_FALSE(Last.FootnoteLines.empty());
    EXPECT_TRUE(Last.FootnoteQueue.empty());
    const TPar& Note = Doc->Par(Doc->StoryCounts[stBody]);
    for (const auto& L : Note.Lines)
        EXPECT_GE(Lay().PageOfLine(L.get()), 0);
}

TEST_F(PaginateTest, FootnoteNumberingRestartsOnEveryPage) {
    SmallPages();
    const int N = Capacity();
    std::vector<std::pair<int32_t, TField*>> Refs;
    for (int i = 0; i < 3 * N; ++i) {
        const int32_t P = AddLines(1);
        if (i % 3 == 0) Refs.push_back({P, AddFootnote(P, 1)});
    }
    for (auto& S : Doc->Sections) {
        S->FootnoteSettings.Restart = 2;
        S->FootnoteSettings.StartNumber = 5;
    }
    SmallPages();
    PaginateAll();
    ExpectConsistent();
    int32_t LastPage = -1, Expected = 0, PagesSeen = 0;
    for (const auto& [P, Ref] : Refs) {
        const int32_t Page = PageOf(P);
        if (Page != LastPage) {
            Expected = 5;
            LastPage = Page;
            ++PagesSeen;
        }
        EXPECT_EQ(Ref->NoteNumber, Expected) << "paragraph " << P << " on page " << Page;
        ++Expected;
    }
    EXPECT_GE(PagesSeen, 2);
    // Continuous numbering counts on over the pages.
    for (auto& S : Doc->Sections)
        S->FootnoteSettings.Restart = 0;
    PaginateAll();
    int32_t N2 = 5;
    for (const auto& [P, Ref] : Refs)
        EXPECT_EQ(Ref->NoteNumber, N2++);
}

TEST_F(PaginateTest, DraftViewPutsNotesAfterTheText) {
    SmallPages();
    const int32_t A = AddLines(1);
    AddFootnote(A, 1);
    const int32_t B = AddLines(1);
    Doc->ViewMode = vmDraft;
    SmallPages();
    PaginateAll();
    ExpectConsistent();
    const TPar& Note = Doc->Par(Doc->StoryCounts[stBody]);
    ASSERT_EQ(Note.LineCount(), 1);
    EXPECT_GT(Note.Lines[0]->Top, Doc->Par(B).Lines[0]->Top);
}

TEST_F(PaginateTest, AKeepChainReachingBackFromTheFirstColumnTakesThePreviousPageBack) {
    // Two columns; A (keep with next) and B (keep with next, three lines) end the second
    // column of page 1, B running over into page 2. The chain is taken back from page 2's
    // first column: A and B start page 2 together. Setting page 2 up again without taking
    // page 1 back walked page 1's paragraphs once more and left the chain apart.
    SmallPages();
    const int N = Capacity();
    Fill(2 * N - 2);
    const int32_t A = AddLines(1, [](TParFormat& F) { F.KeepWithNext = 1; });
    const int32_t B = AddLines(3, [](TParFormat& F) { F.KeepWithNext = 1; });
    const int32_t C = AddLines(1);
    for (auto& S : Doc->Sections) {
        S->Format.ColumnCount = 2;
        S->Format.EqualColumns = 1;
        S->Format.ColumnSpacing = 360;
    }
    SmallPages();
    PaginateAll();
    ExpectConsistent();
    EXPECT_EQ(PageOf(A - 1), 0);
    EXPECT_EQ(PageOf(A), 1);
    EXPECT_EQ(PageOf(B), 1);
    EXPECT_EQ(PageOf(C), 1);
    EXPECT_EQ(Lay().Pages[1]->BodyLines.front(), Doc->Par(A).Lines[0].get());
    EXPECT_EQ(Lay().GuardTrips, 0);
}

TEST_F(PaginateTest, WaitingForAHeaderParagraphToBePlacedEnds) {
    SmallPages();
    for (int i = 0; i < 20; ++i)
        AddLines(1);
    // A header area: pagination measures it for each page but never places its lines.
    auto Area = std::make_unique<TField>();
    Area->Kind = fkHeaderFooter;
    auto P = std::make_unique<TPar>(Doc.get());
    P->ParFormat = DefaultParFormat;
    AddRecord(*P, rcFieldStart, int32_t(Area->Handle()));
    AddPlain(*P, "Header");
    AddParMark(*P);
    AddRecord(*P, rcFieldEnd, int32_t(Area->Handle()));
    Doc->Paragraphs.push_back(std::move(P));
    ++Doc->StoryCounts[stHeadersFooters];
    Doc->ReindexParagraphs(0);
    Doc->Sections[0]->HeaderFooterAreas[1] = Area.get();
    Doc->Fields.push_back(std::move(Area));
    Doc->SetFlag(dfFieldPositionsStale);
    SmallPages();
    Lay().ResetPages();
    const int32_t HeaderPar = Doc->ParCount() - 1;
    EXPECT_FALSE(Lay().PaginateUntilPlaced(HeaderPar, NotSet));
    // A body paragraph is reached in growing steps.
    EXPECT_TRUE(Lay().PaginateUntilPlaced(19, NotSet));
    EXPECT_GE(PageOf(19), 0);
    // The header took its room on every page.
    EXPECT_EQ(Lay().Pages[0]->Header, Doc->Sections[0]->HeaderFooterAreas[1]);
}

TEST_F(PaginateTest, HeadersTakeTheirRoomAndShowTheirPageNumber) {
    SmallPages();
    for (int i = 0; i < 30; ++i)
        AddLines(1);
    TField* Tall = AddArea(5, false);
    TField* Short = AddArea(0, true);
    TSection& S = *Doc->Sections[0];
    S.HeaderFooterAreas[0] = Tall;  // even pages (odd index)
    S.HeaderFooterAreas[1] = Short; // odd pages
    S.PageSetup.DifferentOddEven = 1;
    SmallPages();
    S.PageSetup.DifferentOddEven = 1;
    PaginateAll();
    ExpectConsistent();
    ASSERT_GE(Pages(), 4);
    const TPageSetup& PS = S.PageSetup;
    for (int32_t i = 0; i < Pages(); ++i) {
        const TPage& P = *Lay().Pages[size_t(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(P.Header, i % 2 == 1 ? Tall : Short);
        // A short header stays above the top margin; a tall one pushes the text down.
        if (i % 2 == 0) {
            EXPECT_EQ(P.HeaderExtra, 0);
        } else {
            EXPECT_GT(P.HeaderExtra, 0);
            const TLine* First = P.BodyLines.front();
            EXPECT_GE(First->Top + First->SpacingOverlap, PS.TopMarginPx + P.HeaderExtra);
        }
    }
    // Pages with the tall header hold fewer lines.
    EXPECT_LT(Lay().Pages[1]->BodyLines.size(), Lay().Pages[0]->BodyLines.size());
    // The first page that shows an area: the odd pages' from the first, the even pages' from
    // the second; no area gives none.
    EXPECT_EQ(Lay().FirstPageShowingArea(Short), 0);
    EXPECT_EQ(Lay().FirstPageShowingArea(Tall), 1);
    EXPECT_EQ(Lay().FirstPageShowingArea(nullptr), -1);

    // Painting a page lays its header out with that page's number.
    TPage& Third = *Lay().Pages[2];
    platform::TDeviceContext DC(Lay().TwipsToZoomedX(PS.PageWidth) + 10,
                                Lay().TwipsToZoomedY(PS.PageHeight) + 10);
    DC.FillRect(TRect{0, 0, DC.Width(), DC.Height()}, clWhite);
    Third.Paint(DC, 0, NotSet, 0);
    int32_t First, Last;
    ASSERT_TRUE(Doc->FindFieldParSpan(Short, First, Last));
    const TPar& H = Doc->Par(First);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(H.Chars.Data), size_t(H.Chars.Size - 1)),
              "3");
    // The page's own lines are all back and the header's are gone from it.
    for (const TLine* L : Third.Lines) {
        ASSERT_NE(L, nullptr);
        EXPECT_EQ(L->Page, &Third);
    }
    // The header's number and the body text are drawn.
    const int32_t TextTop = Lay().ZoomY(PS.TopMarginPx);
    const TRect Head = test::InkBox(DC, clWhite, 96, TRect{0, 0, DC.Width(), TextTop});
    const TRect Body = test::InkBox(DC, clWhite, 96, TRect{0, TextTop, DC.Width(), TextTop + 60});
    EXPECT_GT(Head.Right - Head.Left, 0);
    EXPECT_GT(Body.Right - Body.Left, 0);
    EXPECT_GE(Head.Top, Lay().TwipsToZoomedY(PS.HeaderDistance) - 2);
}

TEST_F(PaginateTest, PaginationIsIncremental) {
    SmallPages();
    for (int i = 0; i < 120; ++i)
        AddLines(1);
    SmallPages();
    Lay().ResetPages();
    // Up to a limit: the first clean boundary past it.
    Lay().Paginate(0, 2, 0);
    EXPECT_EQ(Pages(), 3);
    EXPECT_FALSE(Lay().PaginationComplete());
    const TPage* Second = Lay().Pages[1].get();
    // Going on leaves the pages before untouched.
    Lay().Paginate(3, 5, 3);
    EXPECT_EQ(Pages(), 6);
    EXPECT_EQ(Lay().Pages[1].get(), Second);
    // A background slice finishes the rest.
    while (!Lay().PaginateSlice(50)) {
    }
    ExpectConsistent();
    const int32_t Total = Pages();
    EXPECT_EQ(Lay().CompletePageCount, Total);

    // A paragraph laid out again drops its lines from its page: the page is stale, and a run
    // from a later page starts over from it.
    const int32_t Par = Lay().FirstBodyParOfPage(4);
    TPage* Fourth = Lay().Pages[4].get();
    const TPage* Third = Lay().Pages[3].get();
    Doc->Par(Par).Relayout(true, 1440 * 3);
    EXPECT_TRUE(Fourth->Stale);
    EXPECT_EQ(Fourth->BodyLines.front(), nullptr);
    Lay().Paginate(6, 6, 6);
    EXPECT_EQ(PageOf(Par), 4);
    EXPECT_FALSE(Lay().Pages[4]->Stale);
    EXPECT_EQ(Lay().Pages[3].get(), Third);
    Lay().PaginateAll();
    ExpectConsistent();
    EXPECT_EQ(Pages(), Total);
}

TEST_F(PaginateTest, ALineBetweenColumnsOnlyBesideColumnsWithText) {
    SmallPages(1440 * 6, 1440 * 3);
    const int N = Capacity();
    auto SeparatorPixels = [&](int Lines) {
        Doc->Paragraphs.clear();
        Doc->StoryCounts = {0, 0, 0, 0};
        Fill(Lines);
        TSection& S = *Doc->Sections.back();
        S.Format.ColumnCount = 2;
        S.Format.EqualColumns = 1;
        S.Format.ColumnSpacing = 720;
        S.Format.LineBetween = 1;
        SmallPages(1440 * 6, 1440 * 3);
        PaginateAll();
        TColumnEntry Second{};
        S.GetColumnPlacement(S.PageSetup, 1, Second);
        const TPageSetup& PS = S.PageSetup;
        const int32_t Gap = Lay().ZoomX(PS.LeftMarginPx) + Lay().TwipsToZoomedX(Second.AreaLeft);
        platform::TDeviceContext DC(Lay().TwipsToZoomedX(PS.PageWidth),
                                    Lay().TwipsToZoomedY(PS.PageHeight));
        DC.FillRect(TRect{0, 0, DC.Width(), DC.Height()}, clWhite);
        Lay().Pages[0]->Paint(DC, 0, NotSet, 0);
        // Ink in a strip around the gap's left edge, over the text area.
        const int32_t Top = Lay().ZoomY(PS.TopMarginPx);
        const TRect Strip{Gap - 3, Top, Gap + 4, Top + Lay().ZoomY(PS.TextHeightPx) / 2};
        return Strip.Width() * Strip.Height() - test::CountPixels(DC, Strip, clWhite, 8);
    };
    EXPECT_EQ(SeparatorPixels(3), 0);
    EXPECT_GT(SeparatorPixels(2 * N), 10);
}

// The margin borders are dotted lines whose 5-pixel pattern (border on pixels 0 and 2) keeps
// its place in the document: the same at every scroll position, and running on unbroken from
// the page's own bands through its lines.
TEST_F(PaginateTest, MarginBorderDotsKeepTheirPlaceInTheDocument) {
    const bool Borders = Options.View.MarginBorders;
    Options.View.MarginBorders = true;
    AddLines(6);
    SmallPages();
    PaginateAll();
    Doc->ViewMode = vmPrintLayout;
    TPage& Page = *Lay().Pages[0];
    const TPageSetup& PS = Doc->Sections[0]->PageSetup;
    TPageSideMargins M;
    Lay().GetPageSideMargins(PS, 0, M);
    const int32_t W = Lay().TwipsToZoomedX(PS.PageWidth), H = Lay().TwipsToZoomedY(PS.PageHeight);
    const int32_t X = M.LeftZoomed - 1;
    const int32_t From = Lay().ZoomY(PS.TopMarginPx) - 8, To = Lay().ZoomY(PS.TopMarginPx) + 40;
    for (const int32_t DocTop : {10, 13, 17}) {
        SCOPED_TRACE(DocTop);
        Page.ScreenRect = TRect{10, DocTop, 10 + W, DocTop + H};
        Lay().InvalidRegion = TRect{};
        platform::TDeviceContext DC(W, H);
        DC.FillRect(TRect{0, 0, W, H}, clWhite);
        Page.Paint(DC, 0, NotSet, 0);
        std::string Seen, Wanted;
        for (int32_t Y = From; Y < To; ++Y) {
            if (Y == Lay().ZoomY(PS.TopMarginPx) - 1) continue; // the top border crosses here
            Seen += DC.GetPixel(X, Y) == clWhite ? '.' : '#';
            const int32_t Phase = ((Y + DocTop) % 5 + 5) % 5;
            Wanted += Phase == 0 || Phase == 2 ? '#' : '.';
        }
        EXPECT_EQ(Seen, Wanted);
    }
    Options.View.MarginBorders = Borders;
}

// The print preview shows the page as the default printer prints it: the text that reaches
// into the printer's minimum margins is not shown there; outside the preview, or when the
// printer cannot tell its margins, it is.
TEST_F(PaginateTest, PreviewHidesWhatLiesOutsideThePrintersPrintableArea) {
    AddLines(6);
    SmallPages(); // margins of 720 twips
    PaginateAll();
    Doc->ViewMode = vmPrintLayout;
    const TLayoutHooks Old = LayoutHooks();
    struct TRow {
        bool Preview;
        TRect (*Margins)(const TPageSetup&);
        bool Hidden;
    };
    const auto Wide = [](const TPageSetup&) { return TRect{1080, 1080, 0, 0}; };
    const auto Unknown = [](const TPageSetup&) { return TRect{}; };
    for (const TRow& Row : {TRow{true, Wide, true}, TRow{false, Wide, false},
                            TRow{true, Unknown, false}, TRow{true, nullptr, false}}) {
        TLayoutHooks H = Old;
        H.PrinterMinMargins = Row.Margins;
        SetLayoutHooks(H);
        Lay().PrintPreview = Row.Preview ? 1 : 0;
        const TPageSetup& PS = Doc->Sections[0]->PageSetup;
        const int32_t W = Lay().TwipsToZoomedX(PS.PageWidth),
                      Ht = Lay().TwipsToZoomedY(PS.PageHeight);
        TPage& Page = *Lay().Pages[0];
        Page.ScreenRect = TRect{0, 0, W, Ht};
        Lay().InvalidRegion = TRect{};
        platform::TDeviceContext DC(W, Ht);
        DC.FillRect(TRect{0, 0, W, Ht}, clWhite);
        Page.Paint(DC, 0, NotSet, 0);
        // The text's first line starts in the band between the margin (720) and 1080 twips.
        const int32_t From = Lay().TwipsToZoomedX(720), To = Lay().TwipsToZoomedX(1080);
        const TRect LeftBand{From, Lay().TwipsToZoomedY(720), To, Lay().TwipsToZoomedY(2160)};
        const TRect TopBand{From, Lay().TwipsToZoomedY(720), W / 2, Lay().TwipsToZoomedY(1080)};
        for (const TRect& Band : {LeftBand, TopBand}) {
            const int32_t Ink =
                Band.Width() * Band.Height() - test::CountPixels(DC, Band, clWhite, 8);
            EXPECT_EQ(Ink == 0, Row.Hidden) << "preview " << Row.Preview << " ink " << Ink;
        }
    }
    Lay().PrintPreview = 0;
    SetLayoutHooks(Old);
}

TEST_F(PaginateTest, FootnotesAtThePageBottomOrBelowTheText) {
    for (int32_t Position : {1, 2}) {
        SCOPED_TRACE(Position);
        Doc->Paragraphs.clear();
        Doc->StoryCounts = {0, 0, 0, 0};
        const int32_t A = AddLines(2);
        AddFootnote(A, 1);
        Doc->Sections[0]->FootnoteSettings.Position = Position;
        SmallPages();
        PaginateAll();
        ExpectConsistent();
        const TPageSetup& PS = Doc->Sections[0]->PageSetup;
        const TLine& Body = *Doc->Par(A).Lines.back();
        const TLine& Note = *Doc->Par(Doc->StoryCounts[stBody]).Lines[0];
        const int32_t NoteBottom = Note.Top + Note.Height;
        if (Position == 1) {
            EXPECT_NEAR(NoteBottom, PS.TopMarginPx + PS.TextHeightPx, 1);
        } else {
            EXPECT_EQ(Note.Top + Note.SpacingOverlap, Body.Top + Body.Height);
            EXPECT_LT(NoteBottom, PS.TopMarginPx + PS.TextHeightPx - 20);
        }
    }
}

TEST_F(PaginateTest, EndnotesFollowTheEndOfTheDocument) {
    SmallPages();
    const int N = Capacity();
    const int32_t A = AddLines(1);
    AddFootnote(A, 1, 1);
    Fill(N + 2);
    const int32_t Last = Doc->StoryCounts[stBody] - 1;
    SmallPages();
    PaginateAll();
    ExpectConsistent();
    const TPar& Note = Doc->Par(Doc->StoryCounts[stBody]);
    ASSERT_EQ(Note.LineCount(), 1);
    // On the last page, below its last body line, not on the reference's page.
    EXPECT_EQ(Lay().PageOfLine(Note.Lines[0].get()), PageOf(Last));
    EXPECT_GT(Note.Lines[0]->Top, Doc->Par(Last).Lines[0]->Top);
    EXPECT_EQ(PageOf(A), 0);
    EXPECT_FALSE(Lay().Pages.back()->EndnoteLines.empty());
}

TEST_F(PaginateTest, SpaceBeforeIsDroppedAtThePageTopUnlessAfterAPageBreak) {
    SmallPages();
    const int N = Capacity();
    Fill(N);
    const int32_t A = AddLines(1, [](TParFormat& F) { F.SpaceBefore = 240; });
    const int32_t B = AddLines(1);
    // B ends its section with a page break: the next paragraph keeps its space.
    BreakSectionAt(B, sbNextPage);
    const int32_t C = AddLines(1, [](TParFormat& F) { F.SpaceBefore = 240; });
    SmallPages();
    PaginateAll();
    ExpectConsistent();
    ASSERT_EQ(PageOf(A), 1);
    const TLine& La = *Doc->Par(A).Lines[0];
    EXPECT_EQ(La.SpacingOverlap, TopExtra(La));
    ASSERT_EQ(PageOf(C), 2);
    const TLine& Lc = *Doc->Par(C).Lines[0];
    EXPECT_EQ(Lc.SpacingOverlap, 0);
    EXPECT_EQ(Lc.Top, Doc->Sections[0]->PageSetup.TopMarginPx);
}

TEST_F(PaginateTest, TheHeaderBeingEditedKeepsItsLayoutThroughPagination) {
    SmallPages();
    for (int i = 0; i < 40; ++i)
        AddLines(1);
    TField* Header = AddArea(1, true);
    Doc->Sections[0]->HeaderFooterAreas[1] = Header;
    SmallPages();
    PaginateAll();
    ASSERT_GE(Pages(), 4);
    // Editing the header on page 2: its lines stay there, after the page's own.
    Doc->EditedHeaderFooter = Header;
    Doc->EditedHeaderFooterPage = 1;
    TPage& Second = *Lay().Pages[1];
    const size_t Own = Second.Lines.size();
    Second.PlaceHeaderFooter(Header);
    int32_t First, Last;
    ASSERT_TRUE(Doc->FindFieldParSpan(Header, First, Last));
    const TPar& H = Doc->Par(First);
    ASSERT_EQ(Second.Lines.size(), Own + size_t(H.LineCount()));
    const TLine* Edited = H.Lines[0].get();
    EXPECT_EQ(Edited->Page, &Second);
    const std::string Shown(reinterpret_cast<const char*>(H.Chars.Data), size_t(H.Chars.Size));
    // Later pages are rebuilt (measuring the header with their own numbers) without touching
    // the lines being edited.
    Lay().Paginate(3, 3, 3);
    EXPECT_EQ(Doc->EditedHeaderFooter, Header);
    EXPECT_EQ(H.Lines[0].get(), Edited);
    EXPECT_EQ(Edited->Page, &Second);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(H.Chars.Data), size_t(H.Chars.Size)),
              Shown);
    // Leaving: the lines come off the page.
    Second.RemoveHeaderFooterLines();
    EXPECT_EQ(Second.Lines.size(), Own);
    EXPECT_EQ(Edited->Page, nullptr);
    Doc->EditedHeaderFooter = nullptr;
}

// Random documents of every feature pagination knows: every run ends, every body and note line
// lands on exactly one page, in order, and no guard has to step in. Before the stops set by a
// take-back held for the whole page (the next column and the next row included), some of them
// sent a keep chain back and forth between two pages for ever.
TEST_F(PaginateTest, RandomDocumentsPaginateCompletelyAndInOrder) {
    std::mt19937 Rng(20261214);
    auto Pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
    for (int Round = 0; Round < 300; ++Round) {
        SCOPED_TRACE(Round);
        Doc->Paragraphs.clear();
        Doc->Fields.clear();
        Doc->StoryCounts = {0, 0, 0, 0};
        Doc->Sections.erase(Doc->Sections.begin(), Doc->Sections.end() - 1);
        Doc->Sections.back()->SetDefaults();
        Doc->ViewMode = Pick(0, 5) == 0 ? 1 : 0;
        const int Pars = Pick(1, 40);
        std::vector<int32_t> Breaks;
        for (int i = 0; i < Pars; ++i) {
            const int32_t P = AddLines(Pick(1, 14), [&](TParFormat& F) {
                F.KeepWithNext = Pick(0, 3) == 0;
                F.KeepTogether = Pick(0, 4) == 0;
                F.WidowControl = Pick(0, 1);
                F.PageBreakBefore = Pick(0, 12) == 0;
                F.SpaceBefore = Pick(0, 3) == 0 ? AutoSpacing : Pick(0, 2) * 120;
                F.SpaceAfter = Pick(0, 3) == 0 ? AutoSpacing : Pick(0, 2) * 120;
            });
            if (Pick(0, 4) == 0) AddFootnote(P, Pick(1, 25), uint8_t(Pick(0, 3) == 0));
            if (i + 1 < Pars && Pick(0, 7) == 0) Breaks.push_back(P);
        }
        for (int32_t B : Breaks) {
            TSection& S = BreakSectionAt(B, Pick(0, 3));
            S.Format.ColumnCount = Pick(1, 3);
            S.Format.EqualColumns = 1;
            S.Format.ColumnSpacing = 360;
            S.Format.LineBetween = Pick(0, 1);
            S.FootnoteSettings.Position = Pick(1, 2);
            S.FootnoteSettings.Restart = uint8_t(Pick(0, 2));
        }
        Doc->Sections.back()->Format.ColumnCount = Pick(1, 2);
        SmallPages();
        const int32_t TripsBefore = Lay().GuardTrips;
        PaginateAll();
        ASSERT_TRUE(Lay().PaginationComplete());
        ExpectConsistent();
        // Each line of the notes too is on one page, and no page lists a line twice.
        for (int32_t p = Doc->StoryCounts[stBody];
             p < Doc->StoryCounts[stBody] + Doc->StoryCounts[stFootnotes] +
                     Doc->StoryCounts[stEndnotes];
             ++p)
            for (const auto& L : Doc->Par(p).Lines)
                EXPECT_GE(Lay().PageOfLine(L.get()), 0) << "note paragraph " << p;
        for (const auto& Page : Lay().Pages) {
            std::vector<const TLine*> Seen(Page->Lines.begin(), Page->Lines.end());
            std::sort(Seen.begin(), Seen.end());
            EXPECT_EQ(std::adjacent_find(Seen.begin(), Seen.end()), Seen.end());
            for (const TLine* L : Page->Lines)
                EXPECT_EQ(L->Page, Page.get());
        }
        EXPECT_EQ(Lay().GuardTrips, TripsBefore);
        // Rebuilding from a page in the middle ends complete and consistent too.
        const int32_t Count = Pages();
        Lay().Paginate(Count / 2, 0x7FFFFFFF, Count / 2);
        ExpectConsistent();
        Lay().ResetPages();
    }
}

} // namespace
} // namespace mv
