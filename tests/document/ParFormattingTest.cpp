/*
 * Exercises the paragraph and page formatting commands of TDoc: direct requests, stepped indents,
 * spacing and list levels, resets to a style, and page settings. Every test starts from the same
 * three plain paragraphs, sets starting values straight into the stored formats, runs a command
 * through Run, and compares the stored fields afterwards. The operation that Run returns is part
 * of the result: null means the command recorded nothing. Iterations of a case table share one
 * document, so each writes the values it starts from first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/FormatSteps.h"
#include "document/Lists.h"
#include "document/Operations.h"
#include "document/Sections.h"
#include "foundation/Styles.h"
#include "tests/document/Fakes.h"

namespace mv {
namespace {

using test::AddParMark;
using test::Rng;
using test::AddPlain;

// Gives a request that asks for nothing; a test then sets just the fields it wants changed, and
// those left at NotSet keep the paragraph's own value.
TParFormat Request() {
    TParFormat F;
    ResetParFormat(F);
    return F;
}

class ParFormattingTest : public ::testing::Test {
protected:
    // Declared before Doc, so it is constructed first and outlives the document.
    test::TFakeServices Services;
    TDoc Doc{true};

    // Count paragraphs of plain text, each with its paragraph mark, one section.
    void Build(int Count) {
        Doc.Paragraphs.clear();
        for (int i = 0; i < Count; ++i) {
            Doc.Paragraphs.push_back(std::make_unique<TPar>(&Doc));
            TPar& P = Doc.Par(i);
            P.Index = i;
            // The tests rely on these defaults being equal in all paragraphs, with an alignment of
            // 0.
            P.ParFormat = DefaultParFormat;
            AddPlain(P, "Text " + std::to_string(i));
            AddParMark(P);
        }
        // The paragraphs were put in directly rather than by an edit, so the counts and the
        // section bounds have to be brought in line by hand.
        Doc.StoryCounts = {Count, 0, 0, 0};
        Doc.SetFlag(dfSectionBoundsStale);
    }
    void SetUp() override { Build(3); }

    template <class F> TOperation* Run(F&& Fn) { return test::RunOperation(Doc, 0, Fn); }
    // Writing through this reference bypasses the operations, so such a change is not recorded.
    TParFormat& Fmt(int P) { return Doc.Par(P).ParFormat; }
};

// With a hanging line the visible edge is LeftIndent + FirstIndent, and a requested left indent
// means that edge. In the first case 720 is asked for and the line hangs by 360, so LeftIndent
// becomes 720 + 360 = 1080. In the third, removing the hang from 1080 leaves the edge at 1080 -
// 360 = 720.
TEST_F(ParFormattingTest, IndentRequestsKeepTheVisibleLeftEdge) {
    struct TCase {
        int32_t OwnFirst, OwnLeft, ReqFirst, ReqLeft, First, Left;
    };
    const TCase Cases[] = {
        {-360, 360, NotSet, 720, -360, 1080}, // a hanging line keeps hanging
        {0, 720, -360, NotSet, -360, 1080},   // a new hanging line, edge stays at 720
        {-360, 1080, 0, NotSet, 0, 720},      // the hanging line removed, edge stays
        {-360, 1080, 200, 100, 200, 100},     // both given: taken as they are
        {0, 500, NotSet, 300, 0, 300},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.OwnFirst << "/" << C.OwnLeft);
        Fmt(1).FirstIndent = C.OwnFirst;
        Fmt(1).LeftIndent = C.OwnLeft;
        TParFormat F = Request();
        F.FirstIndent = C.ReqFirst;
        F.LeftIndent = C.ReqLeft;
        // An empty range inside a paragraph is enough to format the whole of it.
        const TDocRange R = Rng(1, 0, 1, 0);
        Run([&] { Doc.FormatParagraphs(nullptr, &R, F); });
        EXPECT_EQ(Fmt(1).FirstIndent, C.First);
        EXPECT_EQ(Fmt(1).LeftIndent, C.Left);
    }
}

TEST_F(ParFormattingTest, RequestsThatChangeNothingRecordNothing) {
    const TDocRange All = Rng(0, 0, 2, 0);
    EXPECT_EQ(Run([&] { Doc.FormatParagraphs(nullptr, &All, Request()); }), nullptr);
    TParFormat Same = Request();
    // Copied from paragraph 0, yet equal to the values of all three, since Build gives them the
    // same format.
    Same.Alignment = Fmt(0).Alignment;
    Same.SpaceAfter = Fmt(0).SpaceAfter;
    EXPECT_EQ(Run([&] { Doc.FormatParagraphs(nullptr, &All, Same); }), nullptr);
    // The selection is used when no range is given; only changed fields are recorded.
    Doc.Selection->SetRange(1, 0, 2, 3);
    TParFormat Centre = Request();
    Centre.Alignment = 1;
    TOperation* Op = Run([&] { Doc.FormatParagraphs(Doc.Selection.get(), nullptr, Centre); });
    ASSERT_NE(Op, nullptr);
    // Two paragraphs change, but a single field does, and one sub-operation covers both.
    EXPECT_EQ(Op->SubOperations.size(), 1u);
    EXPECT_EQ(Fmt(0).Alignment, 0);
    EXPECT_EQ(Fmt(1).Alignment, 1);
    EXPECT_EQ(Fmt(2).Alignment, 1);
    Doc.Undo();
    EXPECT_EQ(Fmt(2).Alignment, 0);
}

// Modes 2 and 3 lower and raise the space before, 4 and 5 the space after, by 60 twips: 100
// becomes 40, 120 becomes 180. Results are held between 0 and the maximum, so 30 ends at 0 and
// 6300 at 6336. Automatic spacing counts as 280 when raised, giving 340, but drops straight to 0
// when lowered.
TEST_F(ParFormattingTest, SpacingStepsTreatAutomaticSpacing) {
    // Page height 15840: at most 6336 twips of space.
    struct TCase {
        uint8_t Mode;
        int32_t Before, After;
        int32_t NewBefore, NewAfter;
    };
    const TCase Cases[] = {
        {3, AutoSpacing, 0, 340, 0}, {2, AutoSpacing, 0, 0, 0},
        {2, 100, 0, 40, 0},          {2, 30, 0, 0, 0},
        {3, 6300, 0, 6336, 0},       {5, 0, AutoSpacing, 0, 340},
        {4, 0, 200, 0, 140},         {5, 0, 120, 0, 180},
    };
    for (const TCase& C : Cases) {
        // The cast makes the trace print a number; a uint8_t would print as a character.
        SCOPED_TRACE(int(C.Mode));
        Fmt(0).SpaceBefore = C.Before;
        Fmt(0).SpaceAfter = C.After;
        const TDocRange R = Rng(0, 0, 0, 0);
        Run([&] { Doc.StepParFormat(nullptr, &R, C.Mode, 0); });
        EXPECT_EQ(Fmt(0).SpaceBefore, C.NewBefore);
        EXPECT_EQ(Fmt(0).SpaceAfter, C.NewAfter);
    }
}

TEST_F(ParFormattingTest, IndentStepsStayWithinThePage) {
    // Mode 0 with a hanging first line stops where the first line reaches the margin.
    Fmt(0).FirstIndent = -360;
    Fmt(0).LeftIndent = 720;
    const TDocRange R = Rng(0, 0, 0, 0);
    // The hang is 360, so the left indent cannot go below 360, where the first line stands at 0.
    Run([&] { Doc.StepParFormat(nullptr, &R, 0, -100000); });
    EXPECT_EQ(Fmt(0).LeftIndent, 360);
    // Without one it stops at 0 and at the text width (8640 on the default page).
    Run([&] { Doc.StepParFormat(nullptr, &R, 0, 100000); });
    EXPECT_EQ(Fmt(0).LeftIndent, 8640);
    // Mode 1 keeps the first line where it was.
    Fmt(1).FirstIndent = 0;
    Fmt(1).LeftIndent = 720;
    const TDocRange R1 = Rng(1, 0, 1, 0);
    // The left indent grows by 360 and the first indent shrinks by as much: 1080 - 360 is still
    // 720.
    Run([&] { Doc.StepParFormat(nullptr, &R1, 1, 360); });
    EXPECT_EQ(Fmt(1).LeftIndent, 1080);
    EXPECT_EQ(Fmt(1).FirstIndent, -360);
}

TEST_F(ParFormattingTest, IndentStepsUseEachSectionsTextWidth) {
    // Paragraph 0 closes a section whose text is 2000 twips wide.
    TPar& P0 = Doc.Par(0);
    // Text and Chars describe the same content and must be cleared together. The section break
    // added below then ends the paragraph in place of its mark.
    P0.Text.Clear();
    P0.Chars.Clear();
    AddPlain(P0, "First");
    auto S = std::make_unique<TSection>(&Doc);
    S->SetDefaults();
    S->PageSetup.PageWidth = 5600; // margins 1800 each: text 2000 wide
    // The handle has to be read before the section is moved into the document, as S is null
    // afterwards.
    test::AddRecord(P0, rcSectionBreak, int32_t(S->Handle()));
    // Placed in front because sections stand in text order: the new one ends with paragraph 0, and
    // the existing one keeps paragraphs 1 and 2.
    Doc.Sections.insert(Doc.Sections.begin(), std::move(S));
    Doc.SetFlag(dfSectionBoundsStale);
    const TDocRange R = Rng(0, 0, 2, 0);
    // One step of 5000 over both sections is cut to 2000 in the first and fits whole in the
    // second.
    Run([&] { Doc.StepParFormat(nullptr, &R, 0, 5000); });
    EXPECT_EQ(Fmt(0).LeftIndent, 2000);
    EXPECT_EQ(Fmt(1).LeftIndent, 5000);
    EXPECT_EQ(Fmt(2).LeftIndent, 5000);
}

TEST_F(ParFormattingTest, ListLevelStepsTakeTheLevelsIndents) {
    Doc.Lists.push_back(std::make_unique<TAutoList>());
    TAutoList& L = *Doc.Lists[0];
    L.Levels[1].ParFormat.FirstIndent = -360;
    L.Levels[1].ParFormat.LeftIndent = 1440;
    for (int p = 0; p < 2; ++p) {
        Fmt(p).SetListHandle(L.Handle());
        Fmt(p).ListLevel = 0;
    }
    const TDocRange R = Rng(0, 0, 1, 0);
    // Mode 7 moves one level deeper, mode 6 one level back. No other paragraph is at level 1 yet,
    // so the indents come from the list level itself.
    Run([&] { Doc.StepParFormat(nullptr, &R, 7, 0); });
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(Fmt(p).ListLevel, 1);
        EXPECT_EQ(Fmt(p).FirstIndent, -360);
        EXPECT_EQ(Fmt(p).LeftIndent, 1440);
    }
    // Paragraphs already at the level show the indents to use.
    Fmt(2).SetListHandle(L.Handle());
    Fmt(2).ListLevel = 0;
    const TDocRange R2 = Rng(2, 0, 2, 0);
    // Moves the level 1 paragraphs away from the level's own 1440, so the result for paragraph 2
    // tells which source was used.
    Fmt(0).LeftIndent = Fmt(1).LeftIndent = 2000;
    Run([&] { Doc.StepParFormat(nullptr, &R2, 7, 0); });
    EXPECT_EQ(Fmt(2).LeftIndent, 2000);
    // Up from level 0 is not possible.
    Fmt(2).ListLevel = 0;
    EXPECT_EQ(Run([&] { Doc.StepParFormat(nullptr, &R2, 6, 0); }), nullptr);
}

TEST_F(ParFormattingTest, ResettingUsesEachParagraphsOwnStyle) {
    TStyleList& Sheet = *Doc.Styles;
    for (int i = 0; i < 3; ++i) {
        auto S = std::make_unique<TStyle>(&Sheet);
        S->Name = S->DisplayName = "S" + std::to_string(i);
        ResetCharFormat(S->CharFormat);
        ResetParFormat(S->ParFormat);
        S->ParFormat.Alignment = i;
        S->CharFormat.Italic = i == 2 ? 1 : NotSet;
        Sheet.Add(std::move(S));
        Fmt(i).Style = i;
        // Differs from the alignment of all three styles, so each paragraph has something to
        // reset.
        Fmt(i).Alignment = 3;
    }
    // Paragraph 1 is bold throughout.
    Doc.Par(1).Text.Clear();
    Doc.Par(1).Chars.Clear();
    test::AddRecord(Doc.Par(1), cfBold, 1);
    AddPlain(Doc.Par(1), "Bold");
    AddParMark(Doc.Par(1));
    // Starts and ends inside paragraphs; the paragraph formats of the first and last are still
    // reset whole.
    const TDocRange R = Rng(0, 2, 2, 3);
    Run([&] { Doc.ResetToStyleFormat(nullptr, &R, 0); });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Fmt(i).Alignment, i);
    // Mode 0 above reset the paragraph formats; mode 1 resets the character formats.
    Run([&] { Doc.ResetToStyleFormat(nullptr, &R, 1); });
    TCharFormat F = DefaultCharFormat;
    // Replays the records in front of character 1 onto the default format, which yields the format
    // in force there.
    ApplyCharFormatRecords(F, Doc.Par(1).Text.Bytes(), Doc.Par(1).CharIndexToOffset(1));
    EXPECT_EQ(F.Bold, 0);
    // The records change F in place, so it must start from the defaults again.
    F = DefaultCharFormat;
    ApplyCharFormatRecords(F, Doc.Par(2).Text.Bytes(), Doc.Par(2).CharIndexToOffset(1));
    EXPECT_EQ(F.Italic, 1);
}

TEST_F(ParFormattingTest, PageSettingsAreLimitedToFortyPercent) {
    TPageSetup P;
    std::memset(&P, 0xFF, sizeof P);
    P.LeftMargin = P.RightMargin = P.BottomMargin = P.HeaderDistance = P.FooterDistance = NotSet;
    P.TopMargin = 10000;
    const TDocRange R = Rng(0, 0, 2, 0);
    // A copy, since the section's own record changes below.
    const TPageSetup Old = Doc.Sections[0]->PageSetup;
    Run([&] { Doc.ChangePageSettings(P, R); });
    // The limit is 40 percent of the page height: 15840 * 0.4 = 6336.
    EXPECT_EQ(Doc.Sections[0]->PageSetup.TopMargin, 6336);
    EXPECT_EQ(Doc.Sections[0]->PageSetup.LeftMargin, Old.LeftMargin);
    Doc.Undo();
    EXPECT_EQ(Doc.Sections[0]->PageSetup.TopMargin, Old.TopMargin);
    // All four margins set: the whole record.
    TPageSetup Whole = Old;
    Whole.LeftMargin = Whole.RightMargin = 1000;
    // Reaches the section because the margins copied from Old are all set, unlike in the request
    // above.
    Whole.PageWidth = 20000;
    Run([&] { Doc.ChangePageSettings(Whole, R); });
    EXPECT_EQ(Doc.Sections[0]->PageSetup.PageWidth, 20000);
    // Nothing set: nothing recorded.
    EXPECT_EQ(Run([&] {
                  TPageSetup None;
                  std::memset(&None, 0, sizeof None);
                  // Zero is a real value for these fields, so each must be marked NotSet; the
                  // remaining fields may stay zero without counting as a request.
                  None.LeftMargin = None.RightMargin = None.TopMargin = None.BottomMargin =
                      None.HeaderDistance = None.FooterDistance = None.Orientation = NotSet;
                  Doc.ChangePageSettings(None, R);
              }),
              nullptr);
}

} // namespace
} // namespace mv
