/*
 * Checks section handling in documents: placing and fitting columns, drawing the page preview, and
 * changing section, page, note and header settings. The tests at the top call the column and
 * drawing functions with tables of inputs. The later ones share a fixture that builds a small
 * document whose paragraphs end in marks or section breaks; they change it through an operation or
 * an opcode, and many compare a byte snapshot taken before the change with one taken after undo.
 * Tests that need a layout or a shell swap the document hooks and put the old ones back at the
 * end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/PagePreview.h"
#include "document/PerformOp.h"
#include "document/SectionCommands.h"
#include "document/SectionSteps.h"
#include "document/Sections.h"
#include "platform/gdi/DeviceContext.h"
#include "tests/document/Fakes.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;
using test::Rng;

// Writes the text width straight over the defaults, so it need not agree with the page width and
// margins in the same setup. That suits functions that read just the text width.
TPageSetup PageWithTextWidth(int32_t W) {
    TPageSetup P;
    SetDefaultPageParams(P);
    P.TextWidth = W;
    return P;
}

// Starts from the default format, so the custom column entries and the line between keep their
// default values.
TSectionFormat EqualColumns(int32_t n, int32_t Spacing) {
    TSectionFormat F = DefaultSectionFormat;
    F.ColumnCount = n;
    F.ColumnSpacing = Spacing;
    return F;
}

// Each pair is a width and the spacing after that column. The list is copied without a bound
// check, so it must not be longer than the format's column array. An empty list gives a count of
// 0, and the caller then has to set the count itself.
TSectionFormat CustomColumns(std::vector<std::pair<int32_t, int32_t>> Columns) {
    TSectionFormat F = DefaultSectionFormat;
    F.ColumnCount = int32_t(Columns.size());
    F.EqualColumns = 0;
    for (size_t i = 0; i < Columns.size(); ++i) {
        F.Columns[i].Width = Columns[i].first;
        F.Columns[i].SpacingAfter = Columns[i].second;
    }
    return F;
}

// A request that sets nothing.
TSectionFormat NoSectionChange() {
    TSectionFormat F;
    // Goes through the format by index, so a field counted by SectionFormatFieldCount is covered
    // without being named here. Callers then set just the fields they ask for.
    for (int n = 0; n < SectionFormatFieldCount; ++n)
        F[n] = NotSet;
    return F;
}

TEST(ColumnPlacementTest, EqualAndCustomColumns) {
    struct TCase {
        const char* Name;
        TSectionFormat Format;
        int32_t TextWidth;
        int32_t Index;
        TColumnEntry Expected; // left, width, spacing, area left, area right
    };
    // Three equal columns in 9000: (9000 - 2 * 720) / 3 = 2520 wide, with the middle one starting
    // at 2520 + 720 = 3240. An area reaches half the spacing to each side, 3240 - 360 = 2880 to
    // 5760 + 360 = 6120, and the outer areas stop at the text edges. The custom case works alike:
    // 3000 + 500 = 3500, less half of 500 gives 3250, and 5500 plus half of 300 gives 5650.
    const TCase Cases[] = {
        {"three equal, first", EqualColumns(3, 720), 9000, 0, {0, 2520, 720, 0, 2880}},
        {"three equal, middle", EqualColumns(3, 720), 9000, 1, {3240, 2520, 720, 2880, 6120}},
        {"three equal, last", EqualColumns(3, 720), 9000, 2, {6480, 2520, 720, 6120, 9000}},
        {"spacing capped", EqualColumns(2, 9000), 8640, 1, {7344, 1296, 6048, 4320, 8640}},
        {"64 columns", EqualColumns(64, 720), 8640, 63, {63 * 136, 40, 96, 63 * 136 - 48, 8608}},
        {"no text width", EqualColumns(4, 720), 0, 2, {0, 0, 0, 0, 0}},
        {"count beyond 64 uses 64",
         EqualColumns(1000, 720),
         8640,
         70,
         {63 * 136, 40, 96, 63 * 136 - 48, 8608}},
        {"custom",
         CustomColumns({{3000, 500}, {2000, 300}, {1000, 0}}),
         8640,
         1,
         {3500, 2000, 300, 3250, 5650}},
        {"custom of zero width", CustomColumns({{0, 0}, {0, 0}}), 8640, 1, {0, 0, 0, 0, 0}},
    };
    // In the capped cases all spacings together take at most 6048, which is 70 percent of 8640.
    // Two columns keep (8640 - 6048) / 2 = 1296 each. With 64 columns each gap is 6048 / 63 = 96
    // and each width 2592 / 64 = 40 after rounding down, so the last column ends at 63 * 136 + 40
    // = 8608 and not at 8640.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TColumnEntry P{};
        CalcColumnPlacement(C.Format, PageWithTextWidth(C.TextWidth), C.Index, P);
        EXPECT_EQ(P.Left, C.Expected.Left);
        EXPECT_EQ(P.Width, C.Expected.Width);
        EXPECT_EQ(P.SpacingAfter, C.Expected.SpacingAfter);
        EXPECT_EQ(P.AreaLeft, C.Expected.AreaLeft);
        EXPECT_EQ(P.AreaRight, C.Expected.AreaRight);
    }
}

TEST(ColumnPlacementTest, FittingCustomColumnsNeverDividesByZeroNorGoesNegative) {
    struct TCase {
        const char* Name;
        TSectionFormat Format;
        int32_t TextWidth;
        std::vector<int32_t> Widths;
    };
    // Fitting shares out what the spacings leave, in proportion to the widths: (8640 - 500) / 2 =
    // 4070 each. 4000 + 640 + 4000 is already 8640, so nothing moves. When the spacings alone
    // exceed the text, the widths become 0 and not negative. Equal columns do not use the entries,
    // which keep the 0 they had.
    const TCase Cases[] = {
        {"scaled to the text width", CustomColumns({{3000, 500}, {3000, 0}}), 8640, {4070, 4070}},
        {"already fitting", CustomColumns({{4000, 640}, {4000, 0}}), 8640, {4000, 4000}},
        {"all widths zero", CustomColumns({{0, 100}, {0, 0}}), 8640, {0, 0}},
        // The sum of the widths is 2^32: in 32 bits it is 0.
        {"widths summing past 32 bits",
         CustomColumns({{1 << 30, 0}, {1 << 30, 0}, {1 << 30, 0}, {1 << 30, 0}}),
         8000,
         {2000, 2000, 2000, 2000}},
        {"spacings wider than the text", CustomColumns({{1000, 9000}, {1000, 0}}), 8640, {0, 0}},
        {"equal columns untouched", EqualColumns(2, 720), 8640, {0, 0}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TSectionFormat F = C.Format;
        FitColumnsToTextWidth(F, PageWithTextWidth(C.TextWidth));
        // The expected list sets how many columns are compared; entries beyond it are not looked
        // at.
        for (size_t i = 0; i < C.Widths.size(); ++i)
            EXPECT_EQ(F.Columns[i].Width, C.Widths[i]) << i;
    }
}

TEST(ColumnPlacementTest, FormatsFromFilesAreClampedToWhatThePlacementHandles) {
    TSectionFormat F = CustomColumns({{-500, -20}, {3000, 500}});
    F.ColumnCount = 1000;
    F.EqualColumns = 7;
    F.ColumnSpacing = -1;
    F.LineBetween = 3;
    // Flags above 1 become 1, negative measures become 0 and the count is brought down to the
    // maximum, while the valid width of 3000 in the second column passes through unchanged.
    ClampSectionFormat(F);
    EXPECT_EQ(F.ColumnCount, MaxSectionColumns);
    EXPECT_EQ(F.EqualColumns, 1);
    EXPECT_EQ(F.ColumnSpacing, 0);
    EXPECT_EQ(F.LineBetween, 1);
    EXPECT_EQ(F.Columns[0].Width, 0);
    EXPECT_EQ(F.Columns[0].SpacingAfter, 0);
    EXPECT_EQ(F.Columns[1].Width, 3000);

    TSectionFormat Few = DefaultSectionFormat;
    // The lower bound of the count is 1, so later divisions by the column count have a divisor.
    Few.ColumnCount = -4;
    ClampSectionFormat(Few);
    EXPECT_EQ(Few.ColumnCount, 1);

    // All 64 custom columns of a clamped format fit and are placed inside the text width.
    TSectionFormat Many = CustomColumns({});
    // The count is set by hand because the empty list above left it at 0. Each entry then gets the
    // largest 32-bit width and spacing, the input most likely to overflow when the columns are
    // added up.
    Many.ColumnCount = 5000;
    for (auto& C : Many.Columns)
        C = TColumnEntry{0, INT32_MAX, INT32_MAX, 0, 0};
    ClampSectionFormat(Many);
    const TPageSetup Page = PageWithTextWidth(8640);
    // The order matters: clamping bounds the single values first, then fitting scales the widths
    // to the page, and placement works on the result.
    FitColumnsToTextWidth(Many, Page);
    TColumnEntry Last{};
    CalcColumnPlacement(Many, Page, MaxSectionColumns - 1, Last);
    // The last column is the one to look at, because its left edge is the sum of all widths and
    // spacings before it, and a wrapped 32-bit sum can show up as a negative number.
    EXPECT_GE(Last.Width, 0);
    EXPECT_GE(Last.Left, 0);
}

// Runs of one colour along a row of a context from X0 to X1: their colours in order.
std::vector<TColor> ColorRuns(platform::TDeviceContext& Dc, int32_t Y, int32_t X0, int32_t X1) {
    // Pending drawing has to reach the bitmap before single pixels are read back.
    Dc.Flush();
    std::vector<TColor> Runs;
    for (int32_t X = X0; X < X1; ++X) {
        const TColor C = Dc.GetPixel(X, Y);
        // A pixel starts a new entry only when it differs from the one before it, so a row of A A
        // B A gives A, B, A. X1 itself is not read, and an empty span gives an empty list.
        if (Runs.empty() || Runs.back() != C) Runs.push_back(C);
    }
    return Runs;
}

TEST(PagePreviewTest, ColumnsFacingPagesAndFrames) {
    constexpr TColor Back = RGBColor(200, 200, 200);
    TPageSetup Page;
    SetDefaultPageParams(Page);
    {
        // Two columns with a line between: along a text row, text, page, the line, page,
        // text; the border around the page is the background.
        platform::TDeviceContext Dc(200, 150);
        // The line between is off in the default format, so it is switched on here to have
        // something to find between the columns.
        TSectionFormat Two = EqualColumns(2, 720);
        Two.LineBetween = 1;
        DrawPagePreview(Dc, TRect{0, 0, 200, 150}, Back, Page, &Two, nullptr, 0, 0);
        const std::vector<TColor> Row = ColorRuns(Dc, 75, 0, 200);
        // The nine runs are the five from text to text plus, on each side, the page margin and the
        // background. The size is asserted because the indexes below would otherwise run past the
        // end.
        ASSERT_EQ(Row.size(), 9u);
        EXPECT_EQ(Row[0], Back);
        EXPECT_EQ(Row[2], Row[4]); // text, the line and text share a colour
        EXPECT_EQ(Row[4], Row[6]);
        EXPECT_EQ(Row[3], Row[5]); // the page between them
        EXPECT_NE(Row[2], Row[3]);
        EXPECT_EQ(Row[8], Back);
        // The row below a text row shows only the line between the columns.
        EXPECT_EQ(ColorRuns(Dc, 76, 0, 200).size(), 5u);
    }
    {
        // Mirror margins without a columns record: two facing pages, each framed.
        platform::TDeviceContext Dc(300, 150);
        // Page is shared with the block above, which drew it as a single page; the flag is set
        // here so that it affects just this drawing.
        Page.MirrorMargins = 1;
        DrawPagePreview(Dc, TRect{0, 0, 300, 150}, Back, Page, nullptr, nullptr, 0, ppfFrame);
        // Runs are counted, not pixels, so the thickness of a frame side does not matter. Row 40
        // crosses two vertical sides on each of the two pages.
        int Frames = 0;
        for (TColor C : ColorRuns(Dc, 40, 0, 300))
            Frames += C == RGBColor(0, 0, 0);
        EXPECT_EQ(Frames, 4); // the left and right frame of both pages
    }
}

// ---- Documents with sections -------------------------------------------------------------------

class SectionsTest : public ::testing::Test {
protected:
    // Declared before the document, so it is constructed first and destroyed last, and the
    // document lives entirely within its lifetime.
    test::TFakeServices Services;
    std::unique_ptr<TDoc> Owner = std::make_unique<TDoc>(false);
    // Bound once to the document made above; Owner must keep that object for as long as the
    // fixture is in use.
    TDoc& Doc = *Owner;

    // Count paragraphs "Text i"; each listed paragraph ends its section with a break of the
    // given kind instead of a paragraph mark.
    void Build(int Count, const std::vector<std::pair<int, int>>& Breaks = {}) {
        Doc.Paragraphs.clear();
        // The last section stays because it is the one that ends with the document and has no
        // break of its own. The others go, and the survivor is reset, so a test can call this
        // again on a changed document.
        Doc.Sections.erase(Doc.Sections.begin(), Doc.Sections.end() - 1);
        Doc.Sections.back()->SetDefaults();
        for (int i = 0; i < Count; ++i) {
            auto P = std::make_unique<TPar>(&Doc);
            P->ParFormat = DefaultParFormat;
            AddPlain(*P, "Text " + std::to_string(i));
            // -1 means an ordinary paragraph. If a paragraph is listed twice, the later entry
            // wins.
            int Kind = -1;
            for (const auto& [At, K] : Breaks)
                if (At == i) Kind = K;
            if (Kind >= 0) {
                auto S = std::make_unique<TSection>(&Doc);
                S->SetDefaults();
                S->Format.BreakKind = Kind;
                // The break record carries the handle of the section it ends, which is what ties
                // the text to the entry in Doc.Sections. It must be written before the section is
                // moved into the list.
                AddRecord(*P, rcSectionBreak, int32_t(S->Handle()));
                // Inserting before the final section keeps the list in the order of the breaks:
                // with breaks at 1 and 3, the sections of those breaks come first and second and
                // the closing one third.
                Doc.Sections.insert(Doc.Sections.end() - 1, std::move(S));
            } else {
                AddParMark(*P);
            }
            Doc.Paragraphs.push_back(std::move(P));
        }
        // All paragraphs belong to the body and the other stories start empty, so leftovers from
        // an earlier build are not counted.
        Doc.StoryCounts = {Count, 0, 0, 0};
        Doc.ReindexParagraphs(0);
        // The sections were replaced by hand, so the bounds are marked stale before they are asked
        // for below; the counts and paragraph indexes must already be right by then.
        Doc.SetFlag(dfSectionBoundsStale);
        // An old selection or caret could point at paragraphs that no longer exist.
        Doc.Selection->Clear();
        MakePos(0, 0, Doc.Caret);
        Doc.UpdateSectionBounds();
    }
    // Most tests rely on this layout: section 0 holds paragraphs 0 and 1, section 1 holds 2 and 3,
    // section 2 holds 4 and 5. "Text i" has six characters, so the mark or break of each paragraph
    // is at character 6.
    void SetUp() override { Build(6, {{1, sbNextPage}, {3, sbNextPage}}); }

    // Refreshes the bounds on each call, so FirstPar and LastPar can be read right after an edit.
    // The reference is to a separately allocated section: inserting others does not move it, but
    // it dangles once that section is removed.
    TSection& Sec(int i) {
        Doc.UpdateSectionBounds();
        return *Doc.Sections[size_t(i)];
    }
    // Runs the function as one undoable operation. The result is null when nothing was recorded,
    // which several tests use to check that a request had no effect.
    template <class F> TOperation* Run(F&& Fn) { return test::RunOperation(Doc, 0, Fn); }

    // Paragraphs, section settings (not bounds), note-mark formats and listed fields.
    std::string Snapshot() {
        // Two snapshots are equal when undo has restored the same state down to handles and
        // pointers, not merely similar settings.
        std::string S = test::ParagraphSnapshot(Doc);
        auto Bytes = [&S](const void* P, size_t n) { S.append(static_cast<const char*>(P), n); };
        for (const auto& Sec : Doc.Sections) {
            S += "\nsection " + std::to_string(Sec->Handle()) + ":";
            Bytes(&Sec->Format, sizeof(TSectionFormat));
            TPageSetup P = Sec->PageSetup;
            // Zeroed in a copy, so the document is untouched and a difference in the text width
            // alone does not count as a change.
            P.TextWidth = 0;
            Bytes(&P, sizeof(P));
            // These are the pointers themselves, so undo has to bring back the same field objects;
            // equal copies would fail the comparison.
            Bytes(Sec->HeaderFooterAreas.data(), sizeof(Sec->HeaderFooterAreas));
            Bytes(&Sec->PageNumberFormat, 4);
            Bytes(&Sec->PageNumberStart, 4);
            for (const TNoteSettings* N : {&Sec->FootnoteSettings, &Sec->EndnoteSettings})
                S += " " + std::to_string(N->Position) + "/" + std::to_string(N->NumberFormat) +
                     "/" + std::to_string(N->StartNumber) + "/" + std::to_string(N->Restart);
        }
        Bytes(&Doc.FootnoteMarkFormat, sizeof(TCharFormat));
        Bytes(&Doc.EndnoteMarkFormat, sizeof(TCharFormat));
        std::vector<const TField*> Fields;
        for (const auto& F : Doc.Fields)
            Fields.push_back(F.get());
        // The list may be in a different order after a field was taken out and put back. Sorting
        // by handle leaves that order out of the comparison.
        std::sort(Fields.begin(), Fields.end(),
                  [](const TField* A, const TField* B) { return A->Handle() < B->Handle(); });
        for (const TField* F : Fields)
            S += "\nfield " + std::to_string(F->Handle()) + " kind " + std::to_string(F->Kind) +
                 " note " + std::to_string(F->NoteKind);
        return S;
    }

    // Adds a header/footer area of one paragraph with the text at the end of story 3.
    TField* AddArea(const std::string& Text) {
        // The new area is not yet used by a section; the caller puts the returned pointer into a
        // HeaderFooterAreas slot.
        auto A = std::make_unique<TField>();
        A->Kind = fkHeaderFooter;
        auto P = std::make_unique<TPar>(&Doc);
        P->ParFormat = DefaultParFormat;
        // The field start and end records carry the same handle and enclose the text together with
        // its paragraph mark. That pair is how the paragraphs of an area are found again later.
        AddRecord(*P, rcFieldStart, int32_t(A->Handle()));
        AddPlain(*P, Text);
        AddParMark(*P);
        AddRecord(*P, rcFieldEnd, int32_t(A->Handle()));
        // Appending is right as long as no later story has paragraphs, since stories lie one after
        // another in this single list.
        Doc.Paragraphs.push_back(std::move(P));
        // The count goes up before reindexing, so the new paragraph is seen as part of this story.
        ++Doc.StoryCounts[stHeadersFooters];
        Doc.ReindexParagraphs(0);
        // Taken before the move, because the document owns the field afterwards and the unique
        // pointer is empty.
        TField* Raw = A.get();
        Doc.Fields.push_back(std::move(A));
        return Raw;
    }
};

TEST_F(SectionsTest, EveryStepIsTakenBackAndAppliedAgainExactly) {
    TField* Area = AddArea("Header");
    // A footnote and its reference, for the note steps.
    auto Ref = std::make_unique<TField>();
    auto Text = std::make_unique<TField>();
    Ref->Kind = fkNoteRef;
    Text->Kind = fkNoteText;
    // Reference and note text point at each other, so a step that starts from one can reach the
    // other.
    Ref->NoteText = Text.get();
    Text->NoteRef = Ref.get();
    {
        TPar& P = Doc.Par(0);
        // The paragraph is refilled from scratch because the reference has to stand before the
        // paragraph mark, and the helpers used here append at the end.
        P.Text.Clear();
        P.Chars.Clear();
        AddPlain(P, "Text 0");
        AddRecord(P, rcFieldStart, int32_t(Ref->Handle()));
        AddRecord(P, rcSpecialChar, scNoteRefMark);
        AddRecord(P, rcFieldEnd, int32_t(Ref->Handle()));
        AddParMark(P);
    }
    // Kept as a raw pointer for the conversion case below, since the move empties Text.
    TField* NoteText = Text.get();
    Doc.Fields.push_back(std::move(Ref));
    Doc.Fields.push_back(std::move(Text));

    // Makes the sections differ from one another, so a step that undid them all to one common
    // value would be noticed.
    Sec(0).PageNumberStart = 5;
    Sec(1).PageSetup.PageWidth = 14000;
    // All touches the three sections; Middle, paragraphs 2 to 3, is exactly section 1.
    const TDocRange All = Rng(0, 0, 5, 0);
    const TDocRange Middle = Rng(2, 0, 3, 0);
    struct TCase {
        const char* Name;
        std::function<void()> Apply;
    };
    // The cases are functions so that Sec() is looked up when each one runs. They share one
    // document, and each starts from the same state because the loop undoes the case before it.
    const TCase Cases[] = {
        {"section format",
         [&] {
             TSectionFormat F = NoSectionChange();
             F.ColumnCount = 3;
             F.EqualColumns = 1;
             F.ColumnSpacing = 500;
             F.LineBetween = 1;
             Doc.FormatSections(All, F);
         }},
        {"one margin",
         [&] {
             TPageSetup P;
             // The remaining fields get a filler pattern instead of real page values, and the six
             // distances are marked as not set, so the top margin is the one value asked for.
             std::memset(&P, 0x80, sizeof(P));
             for (int32_t* V : {&P.LeftMargin, &P.RightMargin, &P.TopMargin, &P.BottomMargin,
                                &P.HeaderDistance, &P.FooterDistance})
                 *V = NotSet;
             P.TopMargin = 2000;
             Doc.ChangePageSettings(P, Middle);
         }},
        {"whole page setup",
         [&] {
             TPageSetup P;
             SetDefaultPageParams(P);
             P.PageWidth = 16000;
             P.MirrorMargins = 1;
             Doc.ChangePageSettings(P, Middle);
         }},
        {"orientation",
         [&] {
             auto Step = std::make_unique<TChangePageParamsOperation>(&Doc, Middle, ppOrientation);
             Step->Records.resize(2);
             // A step built by hand is applied first and then given to the running operation,
             // which owns it from there on. Without the second call the change would be made but
             // could not be undone.
             Step->Redo();
             Doc.AddSubOperation(std::move(Step));
         }},
        {"whole settings of two sections",
         [&] {
             auto Step = std::make_unique<TExchangeSectFormattingOperation>(&Doc, &Sec(0), &Sec(2));
             Step->Redo();
             Doc.AddSubOperation(std::move(Step));
         }},
        {"note settings and marks",
         [&] {
             TCharFormat Mark;
             ResetCharFormat(Mark);
             // Bold is set for one kind of note mark while the other format stays reset, so the
             // two mark formats have to be handled separately.
             Mark.Bold = 1;
             TCharFormat None;
             ResetCharFormat(None);
             Doc.FormatNotes(Middle, TNoteSettings{2, 1, 3, 1}, {Mark, None},
                             TNoteSettings{0, 0, 1, 0});
         }},
        {"note kinds",
         [&] {
             auto Step =
                 std::make_unique<TConvertNotesOperation>(&Doc, std::vector<TField*>{NoteText});
             Step->Redo();
             Doc.AddSubOperation(std::move(Step));
         }},
        {"header/footer areas",
         [&] {
             // Areas other than slot 1 are null, so section 1 ends up with one area of its own.
             std::array<TField*, 6> Areas{};
             Areas[1] = Area;
             Doc.ChangeSectHeaders(&Sec(1), Areas);
         }},
        {"page numbering",
         [&] {
             auto Step = std::make_unique<TFormatPageNumberOperation>(&Doc, All, 2, 7);
             Step->Redo();
             Doc.AddSubOperation(std::move(Step));
         }},
        {"section break", [&] { Doc.ChangeSectionBreak(1, sbOddPage); }},
        {"assign and merge", [&] { Doc.AssignSection(&Sec(2), &Sec(1)); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Before = Snapshot();
        TOperation* Op = Run(C.Apply);
        ASSERT_NE(Op, nullptr);
        const std::string After = Snapshot();
        // Shows that the step did something; otherwise the undo checks below would pass on a step
        // without effect.
        EXPECT_NE(After, Before);
        Doc.Undo();
        EXPECT_EQ(Snapshot(), Before);
        Doc.Redo();
        EXPECT_EQ(Snapshot(), After);
        // The second undo checks that redo left the step able to be undone again, and it also
        // returns the document to the starting state for the next case.
        Doc.Undo();
        EXPECT_EQ(Snapshot(), Before);
    }
}

TEST_F(SectionsTest, MarginsAreCappedPerSectionAndUndoRestoresEachOwn) {
    Sec(0).PageSetup.LeftMargin = 1000;
    Sec(1).PageSetup.LeftMargin = 1500;
    Sec(1).PageSetup.PageWidth = 10000;
    TPageSetup P;
    SetDefaultPageParams(P);
    // Just the left margin is requested; the other three sides of the default setup are taken back
    // out.
    P.RightMargin = P.TopMargin = P.BottomMargin = NotSet;
    P.LeftMargin = 9000;
    // The range ends in paragraph 2, so it covers sections 0 and 1. The requested 9000 is cut to
    // 40 percent of each section's own page width: 4896 for 12240 and 4000 for 10000.
    Run([&] { Doc.ChangePageSettings(P, Rng(0, 0, 2, 0)); });
    EXPECT_EQ(Sec(0).PageSetup.LeftMargin, 12240 * 40 / 100);
    EXPECT_EQ(Sec(1).PageSetup.LeftMargin, 4000);
    EXPECT_EQ(Sec(2).PageSetup.LeftMargin, 1800); // outside the range
    Doc.Undo();
    EXPECT_EQ(Sec(0).PageSetup.LeftMargin, 1000);
    EXPECT_EQ(Sec(1).PageSetup.LeftMargin, 1500);
}

TEST_F(SectionsTest, OrientationTurnsThePageAndUndoRestoresItExactly) {
    struct TCase {
        int32_t Width, Height, Orientation;
        int32_t NewWidth, NewHeight, NewOrientation;
    };
    const TCase Cases[] = {
        {12240, 15840, 0, 15840, 12240, 1},             // portrait to landscape
        {15840, 12240, 1, 12240, 15840, 0},             // landscape to portrait
        {15840, 12240, 0, 15840, 12240, 1},             // inconsistent: only the orientation flips
        {0x1200, 0x1000, 0x301, 0x1000, 0x1200, 0x300}, // the other bytes stay
    };
    // Width and height are swapped when they agree with the orientation. In the last case the low
    // byte of 0x301 says landscape and the width is the larger, so the sides are swapped and just
    // that byte goes to 0, giving 0x300.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Width);
        TPageSetup& P = Sec(0).PageSetup;
        P.PageWidth = C.Width;
        P.PageHeight = C.Height;
        P.Orientation = C.Orientation;
        // The sizes were written by hand, so the values derived from them are brought up to date
        // before the copy is taken. The comparison after undo covers the whole structure, derived
        // values included.
        Doc.UpdatePageMetrics();
        const TPageSetup Old = P;
        Run([&] {
            auto Step =
                std::make_unique<TChangePageParamsOperation>(&Doc, Rng(0, 0, 0, 0), ppOrientation);
            // One record for the one section in the range.
            Step->Records.resize(1);
            Step->Redo();
            Doc.AddSubOperation(std::move(Step));
        });
        EXPECT_EQ(Sec(0).PageSetup.PageWidth, C.NewWidth);
        EXPECT_EQ(Sec(0).PageSetup.PageHeight, C.NewHeight);
        EXPECT_EQ(Sec(0).PageSetup.Orientation, C.NewOrientation);
        Doc.Undo();
        EXPECT_EQ(std::memcmp(&Sec(0).PageSetup, &Old, sizeof(Old)), 0);
    }
}

TEST_F(SectionsTest, WholePageSetupsShareMirrorMarginsAcrossTheDocument) {
    TPageSetup P;
    SetDefaultPageParams(P);
    P.MirrorMargins = 1;
    P.DifferentOddEven = 1;
    // The range lies in section 1 alone, yet the two settings checked below must arrive in the
    // other sections as well.
    Run([&] { Doc.ChangePageSettings(P, Rng(2, 0, 2, 0)); });
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Sec(i).PageSetup.MirrorMargins, 1) << i;
        EXPECT_EQ(Sec(i).PageSetup.DifferentOddEven, 1) << i;
    }
    Doc.Undo();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Sec(i).PageSetup.MirrorMargins, 0) << i;
}

TEST_F(SectionsTest, SectionFormatRequestsKeepWhatTheyDoNotSet) {
    Sec(0).Format = EqualColumns(2, 720);
    Sec(0).Format.LineBetween = 1;
    Sec(1).Format = CustomColumns({{3000, 640}, {5000, 0}});
    Sec(2).Format = EqualColumns(1, 720);
    // The three sections still have the default page, so this width serves for the expected values
    // of any of them.
    const int32_t W = Sec(0).PageSetup.TextWidth;

    // -1 keeps equal columns where they are and writes widths out elsewhere.
    TSectionFormat Keep = NoSectionChange();
    Keep.EqualColumns = -1;
    // This value leaves the breaks alone, as the two Kind() checks below show.
    Keep.BreakKind = 0xFF;
    Run([&] { Doc.FormatSections(Rng(0, 0, 5, 0), Keep); });
    EXPECT_EQ(Sec(0).Format.EqualColumns, 1);
    EXPECT_EQ(Sec(0).Format.LineBetween, 1);
    EXPECT_EQ(Sec(1).Format.EqualColumns, 0);
    // The widths of 3000 and 5000 give way to two even columns. CustomColumns left the column
    // spacing at its default of 720, and that is the gap taken out of the text width.
    EXPECT_EQ(Sec(1).Format.Columns[0].Width, (W - 720) / 2);
    EXPECT_EQ(Sec(1).Format.Columns[0].SpacingAfter, 720);
    EXPECT_EQ(Sec(0).Format.Kind(), sbNextPage);
    EXPECT_EQ(Sec(2).Format.Kind(), sbNextPage);
    // Section 0 goes back to two equal columns with a line, the starting point for the next
    // request.
    Doc.Undo();
    EXPECT_EQ(Sec(1).Format.Columns[0].Width, 3000);

    // Custom widths asked for without a count: equal columns are written out first.
    TSectionFormat Custom = NoSectionChange();
    Custom.EqualColumns = 0;
    Run([&] { Doc.FormatSections(Rng(0, 0, 0, 0), Custom); });
    EXPECT_EQ(Sec(0).Format.EqualColumns, 0);
    EXPECT_EQ(Sec(0).Format.ColumnCount, 2);
    EXPECT_EQ(Sec(0).Format.Columns[1].Width, (W - 720) / 2);

    // A new count with a break kind: the break kind is taken, the line keeps its value.
    TSectionFormat Three = NoSectionChange();
    Three.ColumnCount = 3;
    Three.EqualColumns = 1;
    Three.BreakKind = sbContinuous;
    // The request before this one was not undone, so section 0 has two custom columns here. It
    // must become three equal ones while the spacing of 720 and the line, neither of them
    // requested, survive.
    Run([&] { Doc.FormatSections(Rng(0, 0, 0, 0), Three); });
    EXPECT_EQ(Sec(0).Format.ColumnCount, 3);
    EXPECT_EQ(Sec(0).Format.ColumnSpacing, 720);
    EXPECT_EQ(Sec(0).Format.LineBetween, 1);
    EXPECT_EQ(Sec(0).Format.Kind(), sbContinuous);
}

TEST_F(SectionsTest, NoteSettingsThatChangeNothingLeaveNoStep) {
    TCharFormat None;
    ResetCharFormat(None);
    TNoteSettings Foot, End;
    SetDefaultNoteSettings(Foot, End);
    // The defaults equal what the sections already hold and the two mark formats set nothing, so
    // the range over the whole document yields no operation.
    EXPECT_EQ(Run([&] { Doc.FormatNotes(Rng(0, 0, 5, 0), Foot, {None, None}, End); }), nullptr);

    // The endnote position holds for every section, also outside the range.
    End.Position = 0;
    // The range covers just the first section. The old position, seen again after undo, was 3.
    ASSERT_NE(Run([&] { Doc.FormatNotes(Rng(0, 0, 0, 0), Foot, {None, None}, End); }), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Sec(i).EndnoteSettings.Position, 0) << i;
    EXPECT_EQ(Sec(1).EndnoteSettings.NumberFormat, 2); // only the position spreads
    Doc.Undo();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Sec(i).EndnoteSettings.Position, 3) << i;
}

TEST_F(SectionsTest, ABreakChangedToItsOwnKindRecordsNothing) {
    EXPECT_EQ(Run([&] { Doc.ChangeSectionBreak(1, sbNextPage); }), nullptr);
    EXPECT_EQ(Run([&] { Doc.ChangeSectionBreak(0, sbContinuous); }), nullptr); // no break there
    // The break at the end of paragraph 3 belongs to section 1, so the new kind appears in that
    // section's format.
    ASSERT_NE(Run([&] { Doc.ChangeSectionBreak(3, sbEvenPage); }), nullptr);
    EXPECT_EQ(Sec(1).Format.Kind(), sbEvenPage);
}

TEST_F(SectionsTest, MergingTwoSectionsKeepsTheTextAndTheSourceSettings) {
    Sec(0).PageSetup.PageWidth = 14000;
    Sec(1).PageSetup.PageWidth = 11000;
    const std::string Before = Snapshot();
    // The first argument takes over the settings of the second. Being neighbours with equal
    // settings, the two become one section: the break in paragraph 1 turns into a paragraph mark
    // and the section covers paragraphs 0 to 3 with the width of 14000.
    ASSERT_NE(Run([&] { Doc.AssignSection(&Sec(1), &Sec(0)); }), nullptr);
    ASSERT_EQ(Doc.Sections.size(), 2u);
    EXPECT_EQ(Doc.ParCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(test::PlainText(Doc, i), "Text " + std::to_string(i)) << i;
    EXPECT_EQ(Sec(0).FirstPar, 0);
    EXPECT_EQ(Sec(0).LastPar, 3);
    EXPECT_EQ(Sec(0).PageSetup.PageWidth, 14000);
    EXPECT_EQ(Doc.Par(1).Chars.Data[Doc.Par(1).CharCount() - 1], scParMark);
    Doc.Undo();
    EXPECT_EQ(Snapshot(), Before);
    EXPECT_EQ(Doc.Sections.size(), 3u);
    EXPECT_EQ(Sec(1).PageSetup.PageWidth, 11000);
}

TEST_F(SectionsTest, PageSetupRunsFollowContinuousBreaks) {
    // Gives four sections: paragraph 0, paragraph 1, paragraphs 2 to 3 and paragraphs 4 to 5.
    // Sections joined by continuous breaks can share a page, so 1, 2 and 3 form one run.
    Build(6, {{0, sbNextPage}, {1, sbContinuous}, {3, sbContinuous}});
    struct TCase {
        TDocRange Range;
        int32_t FromPar, ToPar;
    };
    const TCase Cases[] = {
        {Rng(2, 3, 2, 4), 1, 5}, // run of sections 1..3
        {Rng(0, 1, 0, 2), 0, 0}, // the first section ends with a next-page break
        {Rng(5, 0, 5, 0), 1, 5}, // the last section
    };
    for (const TCase& C : Cases) {
        TDocRange R;
        ExpandToPageSetupRuns(Doc, C.Range, R);
        EXPECT_EQ(R.From.Par, C.FromPar);
        EXPECT_EQ(R.From.Char, 0);
        EXPECT_EQ(R.To.Par, C.ToPar);
        // The range ends on the last character of the paragraph, its mark or break, which is at
        // CharCount() - 1 and not one past it.
        EXPECT_EQ(R.To.Char, Doc.Par(C.ToPar).CharCount() - 1);
    }
}

TEST_F(SectionsTest, ApplyToListFitsTheSelection) {
    // Two sections this time, paragraphs 0 to 2 and 3 to 5. The note added below becomes paragraph
    // 6.
    Build(6, {{2, sbNextPage}});
    // Adds a footnote story paragraph after the body.
    auto Note = std::make_unique<TPar>(&Doc);
    Note->ParFormat = DefaultParFormat;
    AddPlain(*Note, "note");
    AddParMark(*Note);
    Doc.Paragraphs.push_back(std::move(Note));
    Doc.StoryCounts[stFootnotes] = 1;
    Doc.ReindexParagraphs(0);

    struct TCase {
        const char* Name;
        uint8_t Mode;
        std::vector<TDocRange> Selection; // empty: the caret at (CaretPar, CaretChar)
        int32_t CaretPar, CaretChar;
        std::vector<uint8_t> Codes;
        uint8_t Choice; // from 255
    };
    // The order of the codes counts, and the expected choice is the first of them in each case.
    // Code 1 is offered for a caret within the text but not at its very start or on its last mark.
    // With several ranges the page settings mode offers less than the columns mode, and selecting
    // the whole text drops code 2.
    const TCase Cases[] = {
        {"caret", amPageSettings, {}, 1, 2, {3, 0, 1}, 3},
        {"caret at the start", amPageSettings, {}, 0, 0, {3, 0}, 3},
        {"caret on the last mark", amColumns, {}, 5, 6, {3, 0}, 3},
        {"range in one section", amColumns, {Rng(0, 1, 1, 2)}, 0, 0, {2, 3, 0}, 2},
        {"range over two sections", amPageSettings, {Rng(1, 1, 4, 2)}, 0, 0, {4, 2, 0}, 4},
        {"several ranges, columns",
         amColumns,
         {Rng(0, 1, 0, 2), Rng(4, 0, 4, 3)},
         0,
         0,
         {4, 2, 0},
         4},
        {"several ranges, page settings",
         amPageSettings,
         {Rng(0, 1, 0, 2), Rng(4, 0, 4, 3)},
         0,
         0,
         {0},
         0},
        {"the whole main text", amColumns, {Rng(0, 0, 5, 6)}, 0, 0, {4, 0}, 4},
        {"in a footnote", amNotes, {Rng(6, 0, 6, 2)}, 0, 0, {3, 0}, 3},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The document is shared by the cases, so the last selection has to go before the caret is
        // what counts.
        Doc.Selection->Clear();
        MakePos(C.CaretPar, C.CaretChar, Doc.Caret);
        if (!C.Selection.empty()) {
            // The ranges must exist before they can be written through Ranges().
            Doc.Selection->SetCount(int32_t(C.Selection.size()));
            for (size_t i = 0; i < C.Selection.size(); ++i)
                *Doc.Selection->Ranges(int32_t(i)) = C.Selection[i];
        }
        std::vector<TApplyToItem> Items;
        // Starts at 255, which no case expects, so a choice that was not filled in is noticed.
        uint8_t Choice = 255;
        FillApplyToList(Doc, C.Mode, Items, Choice);
        std::vector<uint8_t> Codes;
        for (const auto& I : Items) {
            Codes.push_back(I.Code);
            EXPECT_EQ(I.Name, ApplyToName(I.Code));
        }
        EXPECT_EQ(Codes, C.Codes);
        EXPECT_EQ(Choice, C.Choice);
    }
}

TEST_F(SectionsTest, ThisPointForwardSplitsOnlyInsideASection) {
    TPageSetup P;
    SetDefaultPageParams(P);
    P.PageWidth = 15000;
    TSectionSettingsRequest Request;
    Request.PageSetup = P;

    // At the start of a section's first paragraph no break goes in.
    MakePos(2, 0, Doc.Caret);
    // Paragraph 2 already begins section 1, so that section and the one after it simply take the
    // new width.
    ASSERT_TRUE(ApplySectionSettings(Doc, atThisPointForward, nullptr, Request, ssPageSetup));
    EXPECT_EQ(Doc.Sections.size(), 3u);
    EXPECT_EQ(Sec(0).PageSetup.PageWidth, 12240);
    EXPECT_EQ(Sec(1).PageSetup.PageWidth, 15000);
    EXPECT_EQ(Sec(2).PageSetup.PageWidth, 15000);
    Doc.Undo();

    // Inside a paragraph: the paragraph is split, no empty paragraph stays behind.
    const std::string Before = Snapshot();
    // The caret stands after "Te" in paragraph 4. The split gives a seventh paragraph and a fourth
    // section: section 2 keeps "Te" with the old width and section 3 starts at "xt 4".
    MakePos(4, 2, Doc.Caret);
    ASSERT_TRUE(ApplySectionSettings(Doc, atThisPointForward, nullptr, Request, ssPageSetup));
    ASSERT_EQ(Doc.Sections.size(), 4u);
    EXPECT_EQ(Doc.ParCount(), 7);
    EXPECT_EQ(test::PlainText(Doc, 4), "Te");
    EXPECT_EQ(test::PlainText(Doc, 5), "xt 4");
    EXPECT_EQ(Sec(2).LastPar, 4);
    EXPECT_EQ(Sec(2).PageSetup.PageWidth, 12240);
    EXPECT_EQ(Sec(3).FirstPar, 5);
    EXPECT_EQ(Sec(3).PageSetup.PageWidth, 15000);
    // The new break was continuous; a page size change makes it a next-page break.
    EXPECT_EQ(Sec(2).Format.Kind(), sbNextPage);
    // The break and the page setup are one operation, so a single undo removes both.
    Doc.Undo();
    EXPECT_EQ(Snapshot(), Before);

    // At a paragraph's start the previous paragraph takes the break.
    MakePos(5, 0, Doc.Caret);
    ASSERT_TRUE(ApplySectionSettings(Doc, atThisPointForward, nullptr, Request, ssPageSetup));
    // The mark of paragraph 4 is replaced by the break, so a section is added without adding a
    // paragraph.
    EXPECT_EQ(Doc.ParCount(), 6);
    EXPECT_EQ(test::PlainText(Doc, 4), "Text 4");
    EXPECT_EQ(Sec(3).FirstPar, 5);
    EXPECT_EQ(Sec(3).PageSetup.PageWidth, 15000);
}

TEST_F(SectionsTest, SelectedTextBecomesSectionsOfItsOwn) {
    TSectionSettingsRequest Request;
    Request.Format = NoSectionChange();
    Request.Format.ColumnCount = 2;
    Request.Format.EqualColumns = 1;
    struct TCase {
        const char* Name;
        TDocRange Selection;
        std::vector<std::string> Texts; // paragraphs afterwards
        int Sections;
        int Target; // the section with two columns
        int32_t FirstPar, LastPar;
    };
    // Three sections exist at the start. A selection inside "Text 4" needs a break on both sides,
    // giving five. One that ends at character 0 of paragraph 5 leaves that paragraph out and needs
    // one break. One that already matches a section needs none. One that starts on the mark of
    // paragraph 2 turns that mark into a break, so the new section begins with "Tex".
    const TCase Cases[] = {
        {"inside one paragraph",
         Rng(4, 2, 4, 4),
         {"Text 0", "Text 1", "Text 2", "Text 3", "Te", "xt", " 4", "Text 5"},
         5,
         3,
         5,
         5},
        {"whole paragraphs",
         Rng(4, 0, 5, 0),
         {"Text 0", "Text 1", "Text 2", "Text 3", "Text 4", "Text 5"},
         4,
         2,
         4,
         4},
        {"a whole section",
         Rng(2, 0, 3, 6),
         {"Text 0", "Text 1", "Text 2", "Text 3", "Text 4", "Text 5"},
         3,
         1,
         2,
         3},
        {"from a paragraph's end",
         Rng(2, 6, 3, 3),
         {"Text 0", "Text 1", "Text 2", "Tex", "t 3", "Text 4", "Text 5"},
         5,
         2,
         3,
         3},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Before = Snapshot();
        Doc.Selection->SetRange(C.Selection);
        ASSERT_TRUE(ApplySectionSettings(Doc, atSelectedText, nullptr, Request, ssSectionFormat));
        std::vector<std::string> Texts;
        for (int32_t p = 0; p < Doc.StoryCounts[stBody]; ++p)
            Texts.push_back(test::PlainText(Doc, p));
        EXPECT_EQ(Texts, C.Texts);
        ASSERT_EQ(int(Doc.Sections.size()), C.Sections);
        for (int i = 0; i < C.Sections; ++i)
            EXPECT_EQ(Sec(i).Format.ColumnCount, i == C.Target ? 2 : 1) << i;
        EXPECT_EQ(Sec(C.Target).FirstPar, C.FirstPar);
        EXPECT_EQ(Sec(C.Target).LastPar, C.LastPar);
        // The caret ends up in the first paragraph of the newly formatted section, so it does not
        // stay where the selection was.
        EXPECT_EQ(Doc.Caret.Par, C.FirstPar);
        // One undo must remove the new breaks and the column change together, which also makes the
        // document ready for the next case.
        Doc.Undo();
        EXPECT_EQ(Snapshot(), Before);
    }
}

TEST_F(SectionsTest, APageSizeChangeEndsContinuousBreaksAroundIt) {
    Build(6, {{1, sbContinuous}, {3, sbContinuous}});
    TSectionSettingsRequest Request;
    SetDefaultPageParams(Request.PageSetup);
    Request.PageSetup.PageWidth = 9000;
    // Section 1, which has a continuous break at both of its ends; the kind of a break is stored
    // in the section that it ends.
    const TDocRange Middle = Rng(2, 0, 3, 0);
    ASSERT_TRUE(ApplySectionSettings(Doc, atSelectedSections, &Middle, Request, ssPageSetup));
    EXPECT_EQ(Sec(0).Format.Kind(), sbNextPage);
    EXPECT_EQ(Sec(1).Format.Kind(), sbNextPage);
    EXPECT_EQ(Sec(1).PageSetup.PageWidth, 9000);
    // With page breaks on both sides, paragraph 3 takes its page setup from its own section, and
    // paragraph 4 from the section after it.
    EXPECT_EQ(Doc.PageSetupSectionOfPar(3), &Sec(1));
    EXPECT_EQ(Doc.PageSetupSectionOfPar(4), &Sec(2));
    Doc.Undo();
    EXPECT_EQ(Sec(0).Format.Kind(), sbContinuous);
    EXPECT_EQ(Sec(1).Format.Kind(), sbContinuous);
}

// The layout answers which section a page belongs to.
class TPageSectionLayout : public test::TFakeLayout {
public:
    TSection* Section = nullptr;
    // The page number is ignored: a test sets Section to the one it wants the current page to
    // belong to. Until then the answer is null.
    TSection* SectionOfPage(TDoc&, int32_t) override { return Section; }
};

// A section break typed into a section that has headers and footers: the new section before
// the break takes them over and the section after it keeps none of its own, so every page
// shows what it showed before; undo gives both sections back their areas.
TEST_F(SectionsTest, ATypedSectionBreakHandsTheAreasToTheSectionBeforeIt) {
    Build(3);
    TField* Header = AddArea("head");
    TField* Footer = AddArea("foot");
    Sec(0).HeaderFooterAreas[1] = Header;
    Sec(0).HeaderFooterAreas[3] = Footer;
    // Remembers the object, not the index, because the new section is put in front and the old one
    // moves from index 0 to 1.
    TSection* Old = &Sec(0);
    const std::string Before = Snapshot();
    MakePos(1, 2, Doc.Caret);
    TMemory Typed;
    const uint8_t Break[3] = {12, 0, 2};
    Typed.Append(Break, 3);
    ASSERT_TRUE(Doc.PerformOperation(opTypeFormattedText, TOpArgs{&Typed, uint16_t(0)}).Recorded());
    ASSERT_EQ(Doc.Sections.size(), 2u);
    EXPECT_NE(&Sec(0), Old);
    EXPECT_EQ(Sec(0).HeaderFooterAreas[1], Header);
    EXPECT_EQ(Sec(0).HeaderFooterAreas[3], Footer);
    EXPECT_EQ(&Sec(1), Old);
    for (const TField* A : Sec(1).HeaderFooterAreas)
        EXPECT_EQ(A, nullptr);
    Doc.Undo();
    EXPECT_EQ(Snapshot(), Before);
    Doc.Redo();
    EXPECT_EQ(Sec(0).HeaderFooterAreas[1], Header);
}

// Deleting a section break: the areas the first section has and the following one lacks
// pass to the following one, so its pages keep the header they showed; an area both have
// stays the following section's, and the first one's goes with the deleted section.
TEST_F(SectionsTest, DeletingASectionBreakHandsTheAreasOn) {
    Build(3, {{1, sbNextPage}});
    TField* Header = AddArea("head");
    TField* Footer = AddArea("foot");
    TField* OwnFooter = AddArea("own foot");
    Sec(0).HeaderFooterAreas[1] = Header;
    Sec(0).HeaderFooterAreas[3] = Footer;
    Sec(1).HeaderFooterAreas[3] = OwnFooter;
    const std::string Before = Snapshot();
    // The range runs from "Te" in paragraph 1 to "xt 2" in paragraph 2 and so includes the break
    // at character 6 of paragraph 1.
    TDocPos From, To;
    MakePos(1, 2, From);
    MakePos(2, 2, To);
    ASSERT_TRUE(Doc.PerformOperation(opDeleteText, TOpArgs{std::monostate{}, From, To, uint16_t(0)})
                    .Recorded());
    ASSERT_EQ(Doc.Sections.size(), 1u);
    // Slot 1 was empty in the following section and is filled from the deleted one, while slot 3
    // was taken and keeps its own area.
    EXPECT_EQ(Sec(0).HeaderFooterAreas[1], Header);
    EXPECT_EQ(Sec(0).HeaderFooterAreas[3], OwnFooter);
    int32_t First, Last;
    // The header's paragraph is still in the text after its section has gone, whereas the unused
    // footer has left the document's fields altogether.
    EXPECT_TRUE(Doc.FindFieldParSpan(Header, First, Last));
    EXPECT_FALSE(Doc.HasField(Footer));
    Doc.Undo();
    EXPECT_EQ(Snapshot(), Before);
}

TEST_F(SectionsTest, SameAsPreviousLinksAndUnlinksHeaderText) {
    TPageSectionLayout Layout;
    TDocumentHooks Hooks = DocumentHooks();
    // A copy of the hooks as they were, since the other copy is about to be changed.
    const TDocumentHooks Old = Hooks;
    Hooks.SetLayout(&Layout);
    SetDocumentHooks(Hooks);

    // The first section's header holds a bold word inside a field (one whose result the
    // program does not recompute, so that the copy's text can be compared).
    TField* Header = AddArea("");
    auto Field = std::make_unique<TField>();
    Field->FieldType = ftHyperlink;
    Field->Code = "HYPERLINK x";
    {
        // Rewrites the paragraph made by AddArea: the inner field has to lie between the start and
        // end records of the area, with the bold record before it.
        TPar& P = Doc.Par(Doc.StoryFirstPar(stHeadersFooters));
        P.Text.Clear();
        P.Chars.Clear();
        AddRecord(P, rcFieldStart, int32_t(Header->Handle()));
        AddRecord(P, cfBold, 1);
        AddRecord(P, rcFieldStart, int32_t(Field->Handle()));
        AddPlain(P, "7");
        AddRecord(P, rcFieldEnd, int32_t(Field->Handle()));
        AddParMark(P);
        AddRecord(P, rcFieldEnd, int32_t(Header->Handle()));
    }
    Doc.Fields.push_back(std::move(Field));
    Sec(0).HeaderFooterAreas[1] = Header;
    // Section 1 has no header of its own and so shows the one of section 0. The layout places the
    // page being edited in section 1 while the edited area still belongs to section 0, which is
    // the linked state that the opcode toggles.
    Layout.Section = &Sec(1);
    Doc.EditedHeaderFooter = Header;
    const std::string Before = Snapshot();

    // Unlink: the second section gets its own copy.
    ASSERT_TRUE(Doc.PerformOperation(opSameAsPrevious, {}).Recorded());
    TField* Copy = Sec(1).HeaderFooterAreas[1];
    ASSERT_NE(Copy, nullptr);
    EXPECT_NE(Copy, Header);
    EXPECT_EQ(Doc.EditedHeaderFooter, Copy);
    EXPECT_EQ(Doc.StoryCounts[stHeadersFooters], 2);
    int32_t First, Last;
    ASSERT_TRUE(Doc.FindFieldParSpan(Copy, First, Last));
    EXPECT_EQ(test::PlainText(Doc, First), "7");
    EXPECT_EQ(test::FormatAt(Doc, First, 0).Bold, 1);
    // The inner field must be copied along with the text: one from the first header and one in the
    // copy make two.
    int Fields = 0;
    for (const auto& F : Doc.Fields)
        if (F->Kind == fkField && F->Code == "HYPERLINK x") ++Fields;
    EXPECT_EQ(Fields, 2);
    EXPECT_EQ(Doc.Caret.Par, First);
    const std::string Unlinked = Snapshot();

    // Link again: the copy goes and the previous section's header shows.
    ASSERT_TRUE(Doc.PerformOperation(opSameAsPrevious, {}).Recorded());
    EXPECT_EQ(Sec(1).HeaderFooterAreas[1], nullptr);
    EXPECT_EQ(Doc.EditedHeaderFooter, Header);
    EXPECT_EQ(Doc.StoryCounts[stHeadersFooters], 1);

    // Each toggle was an operation of its own, so it takes two undos, with the unlinked state in
    // between.
    Doc.Undo();
    EXPECT_EQ(Snapshot(), Unlinked);
    Doc.Undo();
    EXPECT_EQ(Snapshot(), Before);
    // The current hooks point at Layout, a local of this test, so they are replaced before it goes
    // out of scope.
    SetDocumentHooks(Old);
}

// Unlinking copies a header's picture and embedded object too: the new area holds copies of
// its own (with the image format and the object's data), the previous section keeps its own.
TEST_F(SectionsTest, UnlinkingSameAsPreviousCopiesPicturesAndObjects) {
    TPageSectionLayout Layout;
    TDocumentHooks Hooks = DocumentHooks();
    const TDocumentHooks Old = Hooks;
    Hooks.SetLayout(&Layout);
    SetDocumentHooks(Hooks);

    auto Picture = std::make_unique<TDocPicture>(&Doc);
    // Values other than the defaults, so a picture newly made instead of copied would show up in
    // the checks below.
    Picture->Width = 1440;
    Picture->ScaleX = 50;
    // The document takes ownership in the next line; the pointer is kept to tell the original from
    // its copy.
    TDocObject* Logo = Picture.get();
    Doc.AddObject(std::move(Picture));
    auto Object = std::make_unique<TDocOLEObject>(&Doc);
    Object->ClassName = "Paint.Picture";
    Object->NativeData = {1, 2, 3};
    TDocObject* Embedded = Object.get();
    Doc.AddObject(std::move(Object));
    TField* Header = AddArea("");
    {
        TPar& P = Doc.Par(Doc.StoryFirstPar(stHeadersFooters));
        P.Text.Clear();
        P.Chars.Clear();
        AddRecord(P, rcFieldStart, int32_t(Header->Handle()));
        AddRecord(P, rcPicture, int32_t(Logo->Handle()));
        AddPlain(P, "logo");
        AddRecord(P, rcOLEObject, int32_t(Embedded->Handle()));
        AddParMark(P);
        AddRecord(P, rcFieldEnd, int32_t(Header->Handle()));
    }
    Sec(0).HeaderFooterAreas[1] = Header;
    Layout.Section = &Sec(1);
    Doc.EditedHeaderFooter = Header;

    ASSERT_TRUE(Doc.PerformOperation(opSameAsPrevious, {}).Recorded());
    TField* Copy = Sec(1).HeaderFooterAreas[1];
    ASSERT_NE(Copy, nullptr);
    int32_t First, Last;
    ASSERT_TRUE(Doc.FindFieldParSpan(Copy, First, Last));
    // 1 + 4 + 1 + 1 = 7: the field records around the area take up no character position.
    ASSERT_EQ(Doc.Par(First).CharCount(), 7) << "picture, four letters, object, mark";
    TDocPos At;
    MakePos(First, 0, At);
    const auto* LogoCopy = dynamic_cast<TDocPicture*>(Doc.GetObjectAt(At));
    ASSERT_NE(LogoCopy, nullptr);
    EXPECT_NE(LogoCopy, Logo);
    EXPECT_EQ(LogoCopy->Width, 1440);
    EXPECT_EQ(LogoCopy->ScaleX, 50);
    // The picture is at 0 and the letters of "logo" at 1 to 4, which puts the object at 5.
    MakePos(First, 5, At);
    const auto* ObjectCopy = dynamic_cast<TDocOLEObject*>(Doc.GetObjectAt(At));
    ASSERT_NE(ObjectCopy, nullptr);
    EXPECT_NE(ObjectCopy, Embedded);
    EXPECT_EQ(ObjectCopy->ClassName, "Paint.Picture");
    EXPECT_EQ(ObjectCopy->NativeData, (std::vector<uint8_t>{1, 2, 3}));
    // The first section's header keeps its own picture.
    ASSERT_TRUE(Doc.FindFieldParSpan(Header, First, Last));
    MakePos(First, 0, At);
    EXPECT_EQ(Doc.GetObjectAt(At), Logo);
    SetDocumentHooks(Old);
}

TEST_F(SectionsTest, SectionOpcodesRecordTheirOperations) {
    TSectionFormat F = NoSectionChange();
    F.LineBetween = 1;
    struct TCase {
        uint8_t Opcode;
        TOpArgs Args;
        TPerformStatus Status;
        int Kind;
    };
    // The section pointers are taken here, before the first operation runs. That works because the
    // two operations ahead of the assignment change settings but remove no section.
    const TCase Cases[] = {
        {opFormatSections, TOpArgs{std::any(Rng(0, 0, 5, 0)), std::any(F)},
         TPerformStatus::Recorded, 44},
        {opChangeSectionBreak, TOpArgs{int32_t(1), uint8_t(sbOddPage)}, TPerformStatus::Recorded,
         52},
        {opAssignSection, TOpArgs{std::any(&Sec(1)), std::any(&Sec(0))}, TPerformStatus::Recorded,
         44},
        {opSameAsPrevious, TOpArgs{}, TPerformStatus::NothingChanged, 0}, // no header edited
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(int(C.Opcode));
        const TPerformResult R = Doc.PerformOperation(C.Opcode, C.Args);
        EXPECT_EQ(int(R.Status), int(C.Status));
        // Checked just for recorded operations; otherwise the last operation would still be the
        // one from the case before.
        if (R.Recorded()) {
            EXPECT_EQ(Doc.LastOperation()->Kind, C.Kind);
        }
    }
    // The assignment joined sections 0 and 1. Undoing everything must split them again and also
    // take back the line and the changed break.
    EXPECT_EQ(Doc.Sections.size(), 2u);
    Doc.UndoAll();
    EXPECT_EQ(Doc.Sections.size(), 3u);
    EXPECT_EQ(Sec(0).Format.Kind(), sbNextPage);
    EXPECT_EQ(Sec(0).Format.LineBetween, 0);
}

TEST_F(SectionsTest, MovingTextToTheEndOfTheMainTextLeavesSectionSettingsAlone) {
    // Two sections, paragraphs 0 to 1 and 2 to 3; the column counts of 2 and 1 tell them apart
    // afterwards.
    Build(4, {{1, sbNextPage}});
    Sec(0).Format = EqualColumns(2, 720);
    const std::string Before = Snapshot();
    // The text runs from (1, 2) to the last mark of the body at (3, 6), takes in the section break
    // at the end of paragraph 1, and goes to (0, 1).
    ASSERT_TRUE(Doc.PerformOperation(opMoveText,
                                     TOpArgs{std::monostate{}, TDocPos{1, 2, 0, 0},
                                             TDocPos{3, 6, 0, 0}, TDocPos{0, 1, 0, 0}, uint16_t(0)})
                    .Recorded());
    // Whatever sections the move leaves, the closing one must keep its single column and those
    // before it the two columns of the first.
    for (const auto& S : Doc.Sections)
        EXPECT_EQ(S->Format.ColumnCount, S.get() == Doc.Sections.back().get() ? 1 : 2);
    Doc.Undo();
    EXPECT_EQ(Snapshot(), Before);
    EXPECT_EQ(Sec(1).Format.ColumnCount, 1);
}

class TPropertiesShell : public test::TFakeShell, public TUserPrompts {
public:
    // The result the properties dialog is to report: true for accepted changes, false for none.
    bool Answer = true;
    bool ShowDocumentProperties(TDoc&) override { return Answer; }
};

TEST_F(SectionsTest, EditedPropertiesKeepTheDocumentModified) {
    TPropertiesShell Shell;
    TDocumentHooks Hooks = DocumentHooks();
    const TDocumentHooks Old = Hooks;
    Hooks.SetShell(&Shell);
    SetDocumentHooks(Hooks);
    // Gives the undo list an entry, so there is something to undo and redo at the end.
    Doc.PerformOperation(opChangeSectionBreak, TOpArgs{int32_t(1), uint8_t(sbOddPage)});
    Doc.SetModified(false);
    // Makes this the saved state: not modified, with the saved index equal to the current one.
    Doc.SavedUndoIndex = Doc.UndoIndex;

    Shell.Answer = false;
    Doc.EditDocumentProperties();
    EXPECT_FALSE(Doc.Modified);
    Shell.Answer = true;
    Doc.EditDocumentProperties();
    EXPECT_TRUE(Doc.Modified);
    EXPECT_TRUE(Doc.Flag(dfHeaderFooterFieldsDue));
    Doc.Undo();
    Doc.Redo();
    // Undo and redo lead back to the saved index, where the document would otherwise count as
    // unmodified. The edited properties are not part of the undo list, so the flag has to stay
    // set.
    EXPECT_TRUE(Doc.Modified);
    SetDocumentHooks(Old);
}

} // namespace
} // namespace mv
