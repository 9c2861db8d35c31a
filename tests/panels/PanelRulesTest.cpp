// The window-free rules of the page settings, columns, picture and font size dialogs, as
// tables of cases.
#include <gtest/gtest.h>

#include "foundation/Options.h"
#include "foundation/Units.h"
#include "panels/ColumnsRules.h"
#include "panels/FontSizesRules.h"
#include "panels/ObjFrmatRules.h"
#include "panels/PageFrmtRules.h"

namespace mv {
namespace {

// Checks the calculations behind the dialogs by calling them directly on plain structs, with no
// window or document. The page and column cases start from Page or TextWidthPage, change one setup
// through several calls and check the fields after each, so later steps in a test often rely on
// earlier ones. Lengths are in twips, picture scales in per cent, and the font size list holds
// half points. Many expected values are written as the sum that yields them, so a failure can be
// worked out by hand.
TPageSetup Page(int32_t W, int32_t H, bool Landscape = false) {
    TPageSetup P{};
    P.PageWidth = W;
    P.PageHeight = H;
    P.Orientation = Landscape ? 1 : 0;
    return P;
}

// Both sides must be near the listed size, in either order: 12250 by 15830 is 10 off on each side
// and still Letter, 15840 by 12240 is Letter lying across, and 12300 is 60 too wide and so custom.
TEST(PageSettingsRules, PaperRowMatchesWithin20Twips) {
    struct {
        int32_t W, H;
        const char* Name; // nullptr: custom
    } Cases[] = {
        {12240, 15840, "US Letter"}, {12250, 15830, "US Letter"}, {15840, 12240, "US Letter"},
        {12300, 15840, nullptr},     {11906, 16838, "A4"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.W) + "x" + std::to_string(C.H));
        const int Row = PaperRowOf(Page(C.W, C.H));
        if (!C.Name) {
            EXPECT_EQ(Row, CustomPaperSize);
            continue;
        }
        ASSERT_LT(Row, CustomPaperSize);
        // Only the start of the name is compared, so the text may go on after the paper's name.
        EXPECT_EQ(GetPaperSizeName(Row, false).rfind(C.Name, 0), 0u)
            << GetPaperSizeName(Row, false);
    }
}

TEST(PageSettingsRules, OrientationAndPaperChoicesSwapTheSides) {
    const int A4 = PaperRowOf(Page(11906, 16838));
    ASSERT_LT(A4, CustomPaperSize);
    // The 1 by 1 page is a dummy size, so both sides seen afterwards must come from ChoosePaper.
    TPageSetup P = Page(1, 1);
    ChoosePaper(P, A4);
    // The sides are read back and not assumed to be 11906 by 16838, since the row was found with a
    // tolerance and the table may differ slightly.
    const int32_t W = P.PageWidth, H = P.PageHeight;
    ASSERT_LT(W, H);
    ChooseOrientation(P, true);
    EXPECT_EQ(P.PageWidth, H);
    EXPECT_EQ(P.PageHeight, W);
    EXPECT_TRUE(P.Landscape());
    ChooseOrientation(P, true); // no change: no swap
    EXPECT_EQ(P.PageWidth, H);
    ChooseOrientation(P, false);
    EXPECT_EQ(P.PageWidth, W);
    EXPECT_EQ(P.PageHeight, H);
    EXPECT_FALSE(P.Landscape());
    // A paper chosen for a landscape page lies across.
    TPageSetup L = Page(1, 1, true);
    ChoosePaper(L, A4);
    EXPECT_EQ(L.PageWidth, H);
    EXPECT_EQ(L.PageHeight, W);
    ChoosePaper(L, CustomPaperSize); // "custom" keeps the size
    EXPECT_EQ(L.PageWidth, H);
    // Landscape on a page already wider than high keeps its sides.
    TPageSetup Wide = Page(16000, 10000);
    // The sides are swapped only when they contradict the chosen orientation. This page is marked
    // portrait but is already wider than high, so a blind swap would make it 10000 wide.
    ChooseOrientation(Wide, true);
    EXPECT_EQ(Wide.PageWidth, 16000);
}

TEST(PageSettingsRules, MarginMaximaFollowThePage) {
    // Each maximum is 40 per cent of its side: 15840 gives 6336 and 12240 gives 4896. Header and
    // footer follow the height, so 20160 gives 8064 for them too.
    TMarginMaxima M = MarginMaxima(Page(12240, 15840));
    EXPECT_EQ(M.TopBottom, 6336);
    EXPECT_EQ(M.LeftRight, 4896);
    EXPECT_EQ(M.HeaderFooter, 6336);
    M = MarginMaxima(Page(12240, 20160));
    EXPECT_EQ(M.TopBottom, 8064);
    EXPECT_EQ(M.HeaderFooter, 8064);
}

TEST(PageSettingsRules, PrintableAreaCheckAndRaise) {
    TPageSetup P = Page(12240, 15840);
    P.LeftMargin = P.RightMargin = P.TopMargin = P.BottomMargin = 1440;
    P.HeaderDistance = P.FooterDistance = 100;
    // Left and right need 300, top and bottom 400. Header and footer distances are held to the top
    // and bottom figures, so 100 fails as soon as they count.
    const TRect Min{300, 400, 300, 400};
    // Small header and footer distances pass while no page has a header or footer.
    EXPECT_TRUE(MarginsPrintable(P, Min, false));
    EXPECT_FALSE(MarginsPrintable(P, Min, true));
    EXPECT_TRUE(MarginsPrintable(P, TRect{}, true)); // no printer: nothing to check
    P.LeftMargin = 200;
    EXPECT_FALSE(MarginsPrintable(P, Min, false));
    TPageSetup R = P;
    // Raising only lifts what is too small: left goes from 200 to 300, right stays at 1440. With
    // the flag false the header distance is left at 100; the second call, with true, lifts it to
    // 400.
    RaiseMarginsToMinimum(R, Min, false);
    EXPECT_EQ(R.LeftMargin, 300);
    EXPECT_EQ(R.RightMargin, 1440);
    EXPECT_EQ(R.HeaderDistance, 100);
    RaiseMarginsToMinimum(R, Min, true);
    EXPECT_EQ(R.HeaderDistance, 400);
    EXPECT_EQ(R.FooterDistance, 400);
    EXPECT_TRUE(MarginsPrintable(R, Min, true));
}

// Builds a page whose sides agree with its stored text width: 8640 gives a page 12240 wide, less
// two margins of 1800.
TPageSetup TextWidthPage(int32_t TextWidth) {
    TPageSetup P = Page(TextWidth + 3600, 15840);
    P.LeftMargin = P.RightMargin = 1800;
    P.TextWidth = TextWidth;
    return P;
}

// The miniatures: a default page with three quarters of its text width, the presets for that
// width, the equal ones 360 twips further apart.
TEST(ColumnsRules, PresetMiniaturePage) {
    TPageSetup Page;
    TColumnPresets P;
    PresetMiniature(Page, P);
    // Three quarters of 8640 is 6480, the width the presets below are worked out for.
    EXPECT_EQ(Page.PageWidth - Page.LeftMargin - Page.RightMargin, 8640 * 3 / 4);
    EXPECT_EQ(Page.LeftMargin, Page.RightMargin);
    EXPECT_EQ(P[cpOne].ColumnSpacing, 720);
    EXPECT_EQ(P[cpTwo].ColumnSpacing, 1080);
    EXPECT_EQ(P[cpThree].ColumnSpacing, 1080);
    // Left gives the narrow column a third of what remains after the gap: 6480 less 720 is 5760,
    // so 1920 here and 3840 for the wide column of Right.
    EXPECT_EQ(P[cpLeft].Columns[0].Width, (6480 - 720) / 3);
    EXPECT_EQ(P[cpRight].Columns[0].Width, (6480 - 720) * 2 / 3);
}

TEST(ColumnsRules, PresetsAndTheirFrame) {
    const TColumnPresets Presets = MakeColumnPresets(8640);
    TSectionFormat Work = DefaultSectionFormat;
    Work.LineBetween = 1;
    ChooseColumnPreset(Work, Presets[cpLeft]);
    EXPECT_EQ(Work.ColumnCount, 2);
    EXPECT_EQ(Work.EqualColumns, 0);
    // 8640 less the gap of 720 leaves 7920, split one to two into 2640 and 5280; with the gap they
    // fill the text width again.
    EXPECT_EQ(Work.Columns[0].Width, 2640);
    EXPECT_EQ(Work.Columns[1].Width, 5280);
    EXPECT_EQ(Work.Columns[0].SpacingAfter, 720);
    EXPECT_EQ(Work.LineBetween, 1) << "the line-between flag stays";
    EXPECT_TRUE(SameColumnLayout(Work, Presets[cpLeft]));
    EXPECT_FALSE(SameColumnLayout(Work, Presets[cpRight]));
    EXPECT_FALSE(SameColumnLayout(Work, Presets[cpTwo]));
    EXPECT_EQ(Presets[cpRight].Columns[0].Width, 5280);
    EXPECT_EQ(Presets[cpThree].ColumnCount, 3);
    EXPECT_EQ(Presets[cpThree].ColumnSpacing, 720);
}

TEST(ColumnsRules, CountChangesAndEqualWidths) {
    const TPageSetup P = TextWidthPage(8640);
    const TColumnPresets Presets = MakeColumnPresets(8640);
    TSectionFormat Work = Presets[cpLeft];
    // More columns: four columns of the equal layout, written out.
    SetColumnCount(Work, 4, P, Presets);
    EXPECT_EQ(Work.ColumnCount, 4);
    for (int I = 0; I < 4; ++I) {
        // Three gaps of 720 take 2160 of the 8640, leaving 1620 for each of the four columns. The
        // last column has no gap to check.
        EXPECT_EQ(Work.Columns[size_t(I)].Width, (8640 - 3 * 720) / 4) << I;
        if (I < 3) {
            EXPECT_EQ(Work.Columns[size_t(I)].SpacingAfter, 720) << I;
        }
    }
    // Fewer: the first two keep their entries.
    Work.Columns[1].Width = 1234;
    SetColumnCount(Work, 2, P, Presets);
    EXPECT_EQ(Work.ColumnCount, 2);
    EXPECT_EQ(Work.Columns[1].Width, 1234);
    // One column is the "One" preset.
    SetColumnCount(Work, 1, P, Presets);
    EXPECT_TRUE(SameColumnLayout(Work, Presets[cpOne]));
    // Equal columns: a typed width sets the spacing that fills the text width.
    TSectionFormat Eq = Presets[cpThree];
    struct {
        int32_t Width, Spacing;
    } Cases[] = {{2000, 1320}, {2880, 0}, {4000, 0}};
    for (const auto& C : Cases) {
        // What three columns leave is shared by two gaps: 8640 less 6000 is 2640, so 1320 each. At
        // 2880 nothing is left, and at 4000 the columns are wider than the text, so the spacing
        // stops at 0 and does not go negative.
        SetEqualColumnWidth(Eq, C.Width, 8640);
        EXPECT_EQ(Eq.ColumnSpacing, C.Spacing) << C.Width;
    }
    // Unchecking equal widths starts from the equal layout.
    TSectionFormat Three = Presets[cpThree];
    // The widths are written out while the layout is still equal, so each column has a real entry,
    // 7200 / 3 = 2400, once the flag is cleared.
    FillColumnWidths(Three, P);
    Three.EqualColumns = 0;
    EXPECT_EQ(Three.Columns[2].Width, (8640 - 2 * 720) / 3);
}

TEST(PictureRules, ScalesRoundHalfToEven) {
    // Only exact halves go to the even neighbour: 12.5 falls to 12 while 13.5 rises to 14.
    // Ordinary rounding away from zero would give 13 for the first.
    struct {
        double In;
        int32_t Out;
    } Cases[] = {{12.5, 12}, {13.5, 14}, {0.5, 0}, {2.49, 2}, {2.51, 3}, {50, 50}, {999.5, 1000}};
    for (const auto& C : Cases)
        EXPECT_EQ(RoundHalfEven(C.In), C.Out) << C.In;
}

TEST(PictureRules, LockedSizesAndStoredScales) {
    // The record holds the original width and height, the two scales and the lock flag.
    std::vector<TObjectFormat> One{{2000, 1000, 100, 80, 1}};
    TPictureScales S(One);
    EXPECT_TRUE(S.SameSize);
    EXPECT_TRUE(S.Lock);
    // With the lock on, the height takes the same scale as the width. It goes from 80 to 50, not
    // to 40 as it would if the old ratio were kept.
    S.SetWidth(1000); // 50 % of the original width
    EXPECT_DOUBLE_EQ(S.X, 50);
    EXPECT_DOUBLE_EQ(S.Y, 50);
    EXPECT_EQ(S.Height(), 500);
    S.Lock = false;
    S.SetWidth(250); // 12.5 %
    // 250 of 2000 is 12.5 per cent, and the exact half is rounded to the even 12 only when stored.
    // With the lock off, the vertical scale stays at 50.
    S.Store(One);
    EXPECT_EQ(One[0].ScaleX, 12);
    EXPECT_EQ(One[0].ScaleY, 50);
    EXPECT_EQ(One[0].LockAspect, 0);
    // Different original sizes: no size edits, the scales go to both.
    std::vector<TObjectFormat> Two{{2000, 1000, 100, 100, 0}, {3000, 1000, 70, 70, 1}};
    TPictureScales D(Two);
    EXPECT_FALSE(D.SameSize);
    D.SetScaleX(150);
    // Both records get the scales and lock of the first, so the second one's vertical scale goes
    // from 70 to 100 although only the horizontal scale was edited.
    D.Store(Two);
    EXPECT_EQ(Two[1].ScaleX, 150);
    EXPECT_EQ(Two[1].ScaleY, 100);
    EXPECT_EQ(Two[1].LockAspect, 0) << "the first record's lock flag";
}

TEST(FontSizeRules, AddRemoveAndDefault) {
    std::vector<int32_t> Sizes = DefaultFontSizes();
    EXPECT_TRUE(IsDefaultFontSizeList(Sizes));
    // The argument is in tenths of a point and the list in half points, so 105 becomes 21. It
    // lands between 20 and 22 because the list stays sorted.
    const int Row = AddFontSize(Sizes, 105); // 10.5 pt
    EXPECT_EQ(Sizes[size_t(Row)], 21);
    EXPECT_EQ(Sizes[size_t(Row) - 1], 20);
    EXPECT_EQ(Sizes[size_t(Row) + 1], 22);
    EXPECT_EQ(FontSizeText(21), "10.5");
    EXPECT_EQ(FontSizeText(20), "10");
    EXPECT_FALSE(IsDefaultFontSizeList(Sizes));
    const size_t Count = Sizes.size();
    // 10.2 points rounds to the half point value 20, which is already listed, so its row is
    // returned and nothing is added.
    EXPECT_EQ(AddFontSize(Sizes, 102), Row - 1) << "10.2 pt is the existing 10";
    EXPECT_EQ(Sizes.size(), Count);
    // The row of an entry added at the end equals the old length of the list.
    EXPECT_EQ(AddFontSize(Sizes, 20000), int(Count)) << "at the end";
    EXPECT_EQ(AddFontSize(Sizes, 20), 0) << "2 pt at the start";
    int Selected = -1;
    // Removing the last row moves the selection to the new last row; the size is read again after
    // the removal.
    ASSERT_TRUE(RemoveFontSize(Sizes, int(Sizes.size()) - 1, Selected));
    EXPECT_EQ(Selected, int(Sizes.size()) - 1);
    std::vector<int32_t> Single{24};
    // The only remaining size cannot be removed, so the list never becomes empty.
    EXPECT_FALSE(RemoveFontSize(Single, 0, Selected));
    EXPECT_EQ(Single.size(), 1u);
    EXPECT_TRUE(ScalesFonts(120));
    EXPECT_FALSE(ScalesFonts(100));
}

} // namespace
} // namespace mv
