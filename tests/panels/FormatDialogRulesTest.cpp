#include <gtest/gtest.h>

#include "foundation/Options.h"
#include "foundation/TabTables.h"
#include "panels/ColorPalRules.h"
#include "panels/FontFormatRules.h"
#include "panels/ParFormatRules.h"
#include "panels/TabStopRules.h"

namespace mv {
namespace {

TParFormat Par(int32_t First, int32_t Left) {
    TParFormat F;
    ResetParFormat(F);
    F.FirstIndent = First;
    F.LeftIndent = Left;
    return F;
}

// ---- Paragraph -------------------------------------------------------------------------------

// The left edge shown is the leftmost line's; first-line kinds move the other lines by an
// outdent and take it back.
TEST(ParFormatRulesTest, IndentsAndOutdents) {
    struct TCase {
        const char* Name;
        int32_t First, Left;
        int Kind;      // the list changed to this kind (-1: a size typed instead)
        bool HasValue; // the first-line edit holds a number
        int32_t Size;  // the typed size
        int32_t WantFirst, WantLeft, WantShown;
    };
    const TCase Cases[] = {
        {"outdent to none", -720, 1440, flkNone, true, 0, 0, 720, 720},
        {"none to outdent without value", 0, 720, flkOutdent, false, 0, -720, 1440, 720},
        {"indent to outdent keeps size", 360, 720, flkOutdent, true, 0, -360, 1080, 720},
        {"outdent to indent", -360, 1080, flkIndent, true, 0, 360, 720, 720},
        {"none to indent without value", 0, 0, flkIndent, false, 0, 720, 0, 0},
        {"typed outdent size", -360, 1080, -1, true, 500, -500, 1220, 720},
        {"typed zero outdent", -360, 1080, -1, true, 0, 0, 720, 720},
    };
    for (const TCase& C : Cases) {
        TParFormat F = Par(C.First, C.Left);
        if (C.Kind >= 0)
            ChangeFirstLineKind(F, C.Kind, C.HasValue);
        else
            ChangeFirstLineSize(F, FirstLineKindOf(F), C.Size);
        EXPECT_EQ(F.FirstIndent, C.WantFirst) << C.Name;
        EXPECT_EQ(F.LeftIndent, C.WantLeft) << C.Name;
        EXPECT_EQ(ShownLeftIndent(F), C.WantShown) << C.Name;
    }
    // A typed size while "(none)" shows switches to "Indent"; 0 goes back to "(none)".
    TParFormat F = Par(0, 0);
    EXPECT_EQ(ChangeFirstLineSize(F, flkNone, 200), flkIndent);
    EXPECT_EQ(ChangeFirstLineSize(F, flkIndent, 0), flkNone);
    // A typed left edge keeps the outdent.
    F = Par(-720, 1440);
    StoreShownLeftIndent(F, 1000);
    EXPECT_EQ(F.LeftIndent, 1720);
    EXPECT_EQ(ShownLeftIndent(Par(NotSet, NotSet)), NotSet);
    EXPECT_EQ(FirstLineKindOf(Par(NotSet, 0)), -1);
}

TEST(ParFormatRulesTest, AutomaticSpacingIsMinusTwentyTwips) {
    struct TCase {
        const char* Text;
        bool Auto;
    };
    for (TCase C : {TCase{"Auto", true},
                    {"auto", true},
                    {" AUTO ", true},
                    {"Autos", false},
                    {"12", false},
                    {"", false}}) {
        int32_t V = 0;
        EXPECT_EQ(ParseAutoSpacing(C.Text, V), C.Auto) << C.Text;
        if (C.Auto) EXPECT_EQ(SpacingFromPt100(V), AutoSpacing) << C.Text;
    }
    // -0.5 pt is stored as automatic too; -1 pt is -20; 0 and positive stay.
    EXPECT_EQ(SpacingFromPt100(-50), AutoSpacing);
    EXPECT_EQ(SpacingFromPt100(-5), AutoSpacing);
    EXPECT_EQ(SpacingFromPt100(0), 0);
    EXPECT_EQ(SpacingFromPt100(600), 120);
    EXPECT_TRUE(IsAutoSpacing(-20));
    EXPECT_FALSE(IsAutoSpacing(-40));
}

TEST(ParFormatRulesTest, LineSpacingInLinesAndPoints) {
    struct TCase {
        int32_t Value, Rule;
        bool ShowsMultiple;
        int32_t Item;
        bool Lines, HasValue;
        int32_t Shown;
    };
    const TCase Cases[] = {
        {240, 1, false, lsiSingle, true, false, 0},
        {360, 1, false, lsiOneAndHalf, true, false, 0},
        {480, 1, false, lsiDouble, true, false, 0},
        {480, 1, true, lsiMultiple, true, true, 200}, // "Multiple" stays while shown
        {300, 1, false, lsiMultiple, true, true, 125},
        {240, 0, false, lsiAtLeast, false, true, 1200},
        {-280, 0, false, lsiExactly, false, true, 1400},
        {0, 0, false, lsiExactly, false, true, 0},
        {NotSet, 1, false, lsiNone, true, false, 0},
    };
    for (const TCase& C : Cases) {
        TParFormat F = Par(0, 0);
        F.LineSpacing = C.Value;
        F.LineSpacingRule = C.Rule;
        const TLineSpacingView V = ShowLineSpacing(F, C.ShowsMultiple);
        EXPECT_EQ(V.Item, C.Item) << C.Value << "/" << C.Rule;
        EXPECT_EQ(V.LinesMode, C.Lines) << C.Value;
        EXPECT_EQ(V.HasValue, C.HasValue) << C.Value;
        if (C.HasValue) EXPECT_EQ(V.Value, C.Shown) << C.Value;
    }
    // Reading back: lines times 240, points negated unless "At least".
    TParFormat F = Par(0, 0);
    ReadLineSpacing(F, lsiMultiple, true, 125);
    EXPECT_EQ(F.LineSpacing, 300);
    EXPECT_EQ(F.LineSpacingRule, 1);
    ReadLineSpacing(F, lsiExactly, false, 1400);
    EXPECT_EQ(F.LineSpacing, -280);
    EXPECT_EQ(F.LineSpacingRule, 0);
    ReadLineSpacing(F, lsiAtLeast, false, 1400);
    EXPECT_EQ(F.LineSpacing, 280);
    // The presets of the list.
    const int32_t Presets[][2] = {{240, 1}, {360, 1}, {480, 1}, {240, 0}, {-240, 0}, {720, 1}};
    for (int32_t Item = lsiSingle; Item <= lsiMultiple; ++Item) {
        ChooseLineSpacing(F, Item);
        EXPECT_EQ(F.LineSpacing, Presets[Item][0]) << Item;
        EXPECT_EQ(F.LineSpacingRule, Presets[Item][1]) << Item;
    }
}

// ---- Tab list ------------------------------------------------------------------------------

TEST(TabStopRulesTest, TabListEdits) {
    TTabListEdit E;
    EXPECT_FALSE(E.AlignEnabled());
    EXPECT_EQ(E.Add(1440), TTabListEdit::TAddResult::Added);
    EXPECT_EQ(E.Add(720), TTabListEdit::TAddResult::Added);
    EXPECT_EQ(E.Selected, 0); // sorted: 720 first
    E.SetKindLeader(tkDecimal, tlDots);
    // Adding an existing stop adds nothing and selects it.
    E.Selected = 1;
    EXPECT_EQ(E.Add(720), TTabListEdit::TAddResult::Existing);
    EXPECT_EQ(E.Table.Count(), 2);
    EXPECT_EQ(E.Selected, 0);
    // Moving the 1440 stop onto 720 leaves one stop there, with that stop's kind and leader.
    E.Selected = 1;
    E.Modify(720);
    ASSERT_EQ(E.Table.Count(), 1);
    EXPECT_EQ(E.Selected, 0);
    EXPECT_EQ(E.SelectedStop(), (TTabStopRec{720, tkDecimal, tlDots}));
    // A moved stop keeps its kind and leader at its new place.
    E.Modify(2000);
    EXPECT_EQ(E.SelectedStop(), (TTabStopRec{2000, tkDecimal, tlDots}));
    // A bar stop keeps its leader stored, and the leader buttons are off.
    E.SetKindLeader(tkBar, -1);
    EXPECT_EQ(E.SelectedStop(), (TTabStopRec{2000, tkBar, tlDots}));
    EXPECT_FALSE(E.LeaderEnabled());
    EXPECT_TRUE(E.AlignEnabled());
    E.SetKindLeader(tkLeft, -1);
    EXPECT_EQ(E.SelectedStop().Leader, tlDots);
    // A position below 16 twips is stored as 15.
    E.Add(10);
    EXPECT_EQ(E.SelectedStop().Position, 15);
    // Deleting every stop turns the controls off and stores no table.
    E.Delete();
    E.Delete();
    EXPECT_FALSE(E.HasStops());
    EXPECT_EQ(E.Selected, -1);
    EXPECT_FALSE(E.AlignEnabled());
    EXPECT_EQ(E.Register(), -1);
}

TEST(TabStopRulesTest, FiftyStopsAtMost) {
    TTabListEdit E;
    for (int i = 0; i < MaxTabs; ++i)
        ASSERT_EQ(E.Add(100 * (i + 1)), TTabListEdit::TAddResult::Added);
    EXPECT_EQ(E.Add(99999), TTabListEdit::TAddResult::Full);
    EXPECT_EQ(E.Table.Count(), MaxTabs);
    EXPECT_EQ(E.RowAt(99999), -1);
}

// ---- Font ----------------------------------------------------------------------------------

TEST(FontFormatRulesTest, CheckBoxCrossEffects) {
    TCharFormat F;
    ResetCharFormat(F);
    F.Color = AutoColor;
    F.Strike = 0;
    F.DoubleStrike = 1;
    ApplyFontCheckBox(F, cfStrike, 1);
    EXPECT_EQ(F.Strike, 1);
    EXPECT_EQ(F.DoubleStrike, 0);
    ApplyFontCheckBox(F, cfDoubleStrike, 1);
    EXPECT_EQ(F.Strike, 0);
    // Emboss turns an automatic colour white; unchecking turns white back to automatic.
    ApplyFontCheckBox(F, cfEmboss, 1);
    EXPECT_EQ(F.Color, 0xFFFFFF);
    ApplyFontCheckBox(F, cfEmboss, 0);
    EXPECT_EQ(F.Color, AutoColor);
    // Shadow clears emboss and engrave and turns white automatic.
    ApplyFontCheckBox(F, cfEngrave, 1);
    EXPECT_EQ(F.Color, 0xFFFFFF);
    ApplyFontCheckBox(F, cfShadow, 1);
    EXPECT_EQ(F.Engrave, 0);
    EXPECT_EQ(F.Emboss, 0);
    EXPECT_EQ(F.Color, AutoColor);
    // Emboss clears shadow, outline and engrave.
    F.Outline = 1;
    ApplyFontCheckBox(F, cfEmboss, 1);
    EXPECT_EQ(F.Shadow, 0);
    EXPECT_EQ(F.Outline, 0);
    // Small capitals against all capitals; a grayed box leaves its field not set.
    ApplyFontCheckBox(F, cfAllCaps, 1);
    ApplyFontCheckBox(F, cfSmallCaps, 1);
    EXPECT_EQ(F.AllCaps, 0);
    ApplyFontCheckBox(F, cfBold, CheckGrayed);
    EXPECT_EQ(F.Bold, NotSet);
}

TEST(FontFormatRulesTest, SpacingKindsSizesAndKerning) {
    // "Expanded" from 0 gives 1.00 pt; "Compressed" after 2 pt gives -2 pt.
    EXPECT_EQ(ValueForSignKind(0, 1, 20), 20);
    EXPECT_EQ(ValueForSignKind(NotSet, 2, 20), -20);
    EXPECT_EQ(ValueForSignKind(40, 2, 20), -40);
    EXPECT_EQ(ValueForSignKind(-40, 0, 20), 0);
    EXPECT_EQ(ValueForSignKind(0, 1, 3), 3);
    EXPECT_EQ(SignKindOf(-5), 2);
    EXPECT_EQ(SignKindOf(NotSet), -1);
    // Tenths of a point to half-points, rounded.
    EXPECT_EQ(HalfPointsFromTenths(140), 28);
    EXPECT_EQ(HalfPointsFromTenths(105), 21);
    EXPECT_EQ(HalfPointsFromTenths(103), 21);
    EXPECT_EQ(HalfPointsFromTenths(102), 20);
    EXPECT_EQ(TenthsFromHalfPoints(21), 105);
    TCharFormat F;
    ResetCharFormat(F);
    EXPECT_EQ(KerningForCheck(F, 1), 20);
    F.Size = 28;
    EXPECT_EQ(KerningForCheck(F, 1), 28);
    EXPECT_EQ(KerningForCheck(F, 0), 0);
}

// ---- Colour palette ------------------------------------------------------------------------

TEST(ColorPalRulesTest, PopupLayoutAndColourListEdits) {
    TColorPopupLayout L;
    L.Colors = 40;
    EXPECT_EQ(L.Rows(), 5);
    EXPECT_EQ(L.Height(), 148);
    EXPECT_EQ(L.ColorRect(9).Left, 7 + 18);
    EXPECT_EQ(L.ColorRect(9).Top, 29 + 18);
    L.Specials = 2;
    EXPECT_EQ(L.Height(), 170);
    EXPECT_EQ(L.BottomRect(1).Left, 7 + 72);

    TColorListEdit E;
    E.Colors = {1, 2, 3};
    E.Add(2); // listed: only selected
    EXPECT_EQ(E.Colors.size(), 3u);
    EXPECT_EQ(E.Selected, 1);
    E.Add(9);
    EXPECT_EQ(E.Selected, 3);
    E.Delete(); // the last row: the selection moves up
    EXPECT_EQ(E.Selected, 2);
    E.Selected = 0;
    E.Delete(); // stays at its index
    EXPECT_EQ(E.Selected, 0);
    EXPECT_EQ(E.Colors, (std::vector<TColor>{2, 3}));
    E.Move(1);
    EXPECT_EQ(E.Colors, (std::vector<TColor>{3, 2}));
    EXPECT_EQ(E.Selected, 1);
    EXPECT_FALSE(E.CanDown());
    E.Delete();
    E.Delete();
    EXPECT_EQ(E.Selected, -1);
    E.RestoreDefault();
    EXPECT_EQ(E.Colors.size(), 40u);
    EXPECT_EQ(E.Selected, 0);

    // The options keep the automatic colour first.
    const TOptions Saved = Options;
    SetPaletteColors({5, 6});
    EXPECT_EQ(Options.Colors.ColPal, (std::vector<TColor>{TColor(0xFF000000u), 5, 6}));
    EXPECT_EQ(PaletteColors(), (std::vector<TColor>{5, 6}));
    Options = Saved;
}

} // namespace
} // namespace mv
