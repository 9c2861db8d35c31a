// The rulers: grid snapping and scale steps, the markers' places and pixels, and drags of
// indents, tab stops and margins that change the document as one undoable step each.
#include <gtest/gtest.h>

#include "document/Par.h"
#include "docwindow/Ruler.h"
#include "foundation/TabTables.h"
#include "foundation/Units.h"
#include "tests/docwindow/WindowFixture.h"
#include "tests/support/UiInput.h"

namespace mv::test {
namespace ruler_test {

struct TSnapRow {
    int32_t Unit, Value, Sticky;
    bool AllowAlt, AltDown;
    int32_t Expected;
};

// A letter page with one-inch margins; the first paragraph has a 0.5-inch left indent, a
// 0.25-inch first-line indent and a tab stop at 2 inches.
const char* const IndentedDoc =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\paperw12240\\paperh15840"
    "\\margl1440\\margr1440\\margt1440\\margb1440\\f0\\fs24\\pard\\li720\\fi360\\tx2880 "
    "Hello ruler world\\par\\pard Second paragraph\\par}";

const TColor MarkerColor = RGBColor(64, 64, 64);

uint32_t PixelAt(const platform::TBitmapPixels& Image, int X, int Y) {
    return Image.Pixels[size_t(Y) * size_t(Image.Width) + size_t(X)] & 0xFFFFFFu;
}
// The image's pixel as a colour value (the image holds 0xRRGGBB).
uint32_t AsImagePixel(TColor C) {
    return (uint32_t(C) & 0xFF) << 16 | (uint32_t(C) & 0xFF00) | ((uint32_t(C) >> 16) & 0xFF);
}

class RulerFixture : public WindowFixture {
protected:
    TRuler& Open() {
        Options.General.Measurements = 1; // inches
        TDocForm& F = WindowFixture::Open(IndentedDoc);
        Doc->SetSelection(0, 2, 0, 2, 0);
        F.Ruler->UpdateFromDoc();
        return *F.Ruler;
    }
    void Drag(TRuler& R, int X0, int Y0, int X1, int Y1) {
        platform::TShiftState S;
        R.MouseDown(platform::mbLeft, {}, X0, Y0);
        S << platform::ssLeft;
        R.MouseMove(S, X1, Y1);
        R.MouseUp(platform::mbLeft, {}, X1, Y1);
    }
    const TParFormat& Par0() { return Doc->Par(0).ParFormat; }
    std::vector<int32_t> TabPositions(int32_t Par) {
        std::vector<int32_t> V;
        if (const TTabTable* T = TabManager->GetTable(Doc->Par(Par).ParFormat.TabTable))
            for (TTabStop S : T->Tabs)
                V.push_back(TabPosition(S));
        return V;
    }
    int32_t LeftMargin() { return Doc->PageSetupSectionOfPar(0)->PageSetup.LeftMargin; }
};

} // namespace ruler_test

using namespace ruler_test;

TEST(RulerGrid, SnapsToHalfSubdivisionsWithStickyAndAltBypass) {
    const TSnapRow Rows[] = {
        // Inches: the grid is 1/16 inch (90 twips), kept to whole hundredths of an inch.
        {1, 1440, NoSticky, true, false, 1440},
        {1, 100, NoSticky, true, false, 86},    // 90 twips = 0.0625" -> 0.06" = 86 twips
        {1, 45, NoSticky, true, false, 0},      // half a grid step rounds to even (0)
        {1, 135, NoSticky, true, false, 187},   // 1.5 steps -> 2 steps = 180 -> 0.13" = 187
        {1, 1400, 1420, true, false, 1420},     // nearer the sticky value than to 1440
        {1, 1380, 1420, true, false, 1354},     // nearer the grid point (0.94")
        {1, 1391, NoSticky, true, true, 1391},  // Alt: exactly where the pointer is
        {1, 1391, NoSticky, false, true, 1354}, // no bypass allowed
        // Centimetres (grid 1.25 mm), points (3 pt), picas (0.5 pi), millimetres (1 mm).
        {0, 600, NoSticky, true, false, 567},
        {2, 100, NoSticky, true, false, 120},
        {3, 130, NoSticky, true, false, 120},
        {4, 60, NoSticky, true, false, 57},
    };
    for (const TSnapRow& R : Rows)
        EXPECT_EQ(SnapToRulerGrid(R.Value, R.Sticky, R.AllowAlt, R.AltDown, R.Unit), R.Expected)
            << "unit " << R.Unit << " value " << R.Value;
}

TEST(RulerGrid, LabelStepsDoubleAndSubdivisionsThinOutWithZoom) {
    struct TRow {
        int32_t Unit, Zoom, Step, Subdivisions;
    } Rows[] = {
        {1, 100, 100, 8},   {1, 25, 100, 4}, {1, 10, 200, 1}, {2, 100, 3600, 6},
        {4, 100, 2000, 10}, {0, 50, 100, 2}, {0, 10, 800, 1},
    };
    for (const TRow& R : Rows) {
        const TRulerScale S = CalcRulerScale(
            R.Unit, [&](int32_t T) { return int32_t(int64_t(T) * 96 * R.Zoom / 1440 / 100); });
        EXPECT_EQ(S.LabelStep, R.Step) << "unit " << R.Unit << " zoom " << R.Zoom;
        EXPECT_EQ(S.Subdivisions, R.Subdivisions) << "unit " << R.Unit << " zoom " << R.Zoom;
    }
}

TEST_F(RulerFixture, MarkersStandAtTheIndentsAndArePainted) {
    TRuler& R = Open();
    const int32_t Px720 = DL().TwipsToZoomedY(720);
    EXPECT_EQ(R.TextArea().Left - R.PageExtent().Left, DL().TwipsToZoomedY(1440));
    EXPECT_EQ(R.LeftIndentX(), R.TextArea().Left + Px720);
    EXPECT_EQ(R.FirstLineX(), R.TextArea().Left + DL().TwipsToZoomedY(1080));
    EXPECT_EQ(R.RightIndentX(), R.TextArea().Right);
    EXPECT_EQ(R.HitTest(R.LeftIndentX(), R.PageExtent().Bottom + 2).Kind, TRulerHit::LeftIndentBox);
    EXPECT_EQ(R.HitTest(R.LeftIndentX(), R.PageExtent().Bottom - 2).Kind, TRulerHit::HangingMarker);
    EXPECT_EQ(R.HitTest(R.FirstLineX(), 4).Kind, TRulerHit::FirstLineMarker);
    EXPECT_EQ(R.HitTest(R.TextArea().Left - 1, 10).Kind, TRulerHit::LeftMarginEdge);

    const platform::TBitmapPixels Image = GrabImage(&R);
    ASSERT_GT(Image.Width, R.TextArea().Right);
    const uint32_t Ink = AsImagePixel(MarkerColor);
    // First-line marker at the top, hanging marker above the extent's bottom, the box below.
    EXPECT_EQ(PixelAt(Image, R.FirstLineX(), 3), Ink);
    EXPECT_EQ(PixelAt(Image, R.LeftIndentX(), R.PageExtent().Bottom - 2), Ink);
    EXPECT_EQ(PixelAt(Image, R.LeftIndentX() - 4, R.PageExtent().Bottom + 2), Ink);
    EXPECT_EQ(PixelAt(Image, R.RightIndentX(), R.PageExtent().Bottom - 2), Ink);
    // No marker a few pixels beside them.
    EXPECT_NE(PixelAt(Image, R.LeftIndentX() + 12, R.PageExtent().Bottom - 2), Ink);
    EXPECT_NE(PixelAt(Image, R.FirstLineX() - 12, 3), Ink);
}

TEST_F(RulerFixture, DraggingTheLeftBoxAndTheHangingMarkerChangesIndentsAndUndoes) {
    TRuler& R = Open();
    const int32_t Step = DL().TwipsToZoomedY(720);
    const int32_t Y = R.PageExtent().Bottom + 2;
    // The box moves the first line with the left indent.
    Drag(R, R.LeftIndentX(), Y, R.LeftIndentX() + Step, Y);
    EXPECT_FALSE(R.Dragging());
    EXPECT_EQ(Par0().LeftIndent, 1440);
    EXPECT_EQ(Par0().FirstIndent, 360);
    EXPECT_EQ(Doc->Par(1).ParFormat.LeftIndent, 0); // only the caret's paragraph
    Doc->Undo();
    EXPECT_EQ(Par0().LeftIndent, 720);
    // The hanging marker keeps the first line where it is.
    R.UpdateFromDoc();
    Drag(R, R.LeftIndentX(), R.PageExtent().Bottom - 2, R.LeftIndentX() + Step,
         R.PageExtent().Bottom - 2);
    EXPECT_EQ(Par0().LeftIndent, 1440);
    EXPECT_EQ(Par0().FirstIndent, -360);
    Doc->Undo();
    EXPECT_EQ(Par0().LeftIndent, 720);
    EXPECT_EQ(Par0().FirstIndent, 360);
}

TEST_F(RulerFixture, DraggingATabMovesOrRemovesItAndUndoes) {
    TRuler& R = Open();
    ASSERT_EQ(TabPositions(0), std::vector<int32_t>{2880});
    const int32_t X = R.TextArea().Left + DL().TwipsToZoomedY(2880);
    const int32_t Y = R.TextArea().Bottom - 2;
    ASSERT_EQ(R.HitTest(X, Y).Kind, TRulerHit::TabStop);
    Drag(R, X, Y, X + DL().TwipsToZoomedY(360), Y);
    EXPECT_EQ(TabPositions(0), std::vector<int32_t>{3240});
    Doc->Undo();
    EXPECT_EQ(TabPositions(0), std::vector<int32_t>{2880});
    // Dragged below the ruler and released: the stop goes.
    R.UpdateFromDoc();
    Drag(R, X, Y, X, 60);
    EXPECT_TRUE(TabPositions(0).empty());
    Doc->Undo();
    EXPECT_EQ(TabPositions(0), std::vector<int32_t>{2880});
}

TEST_F(RulerFixture, ClickingTheTextAreaAddsATabOfTheCurrentKind) {
    TRuler& R = Open();
    const int32_t OldKind = TRuler::CurrentTabKind;
    TRuler::CurrentTabKind = tkRight;
    const int32_t X = R.TextArea().Left + DL().TwipsToZoomedY(3600);
    R.MouseDown(platform::mbLeft, {}, X, 10);
    R.MouseUp(platform::mbLeft, {}, X, 10);
    EXPECT_EQ(TabPositions(0), (std::vector<int32_t>{2880, 3600}));
    const TTabTable* T = TabManager->GetTable(Par0().TabTable);
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(TabKind(T->Tabs[1]), tkRight);
    EXPECT_TRUE(Host.Log.Has("PlayEvent 11060"));
    // Where a stop already lies nothing is added.
    R.UpdateFromDoc();
    R.MouseDown(platform::mbLeft, {}, X, 10);
    R.MouseUp(platform::mbLeft, {}, X, 10);
    EXPECT_EQ(TabPositions(0).size(), 2u);
    // The corner box switches the kind, bar wrapping round to left.
    TRuler::CurrentTabKind = tkBar;
    R.MouseDown(platform::mbLeft, {}, 10, 10);
    R.MouseUp(platform::mbLeft, {}, 10, 10);
    EXPECT_EQ(TRuler::CurrentTabKind, tkLeft);
    EXPECT_TRUE(Host.Log.Has("PlayEvent 11000"));
    TRuler::CurrentTabKind = OldKind;
}

TEST_F(RulerFixture, TheAddTabPreviewFollowsThePointerWhereNoStopLies) {
    TRuler& R = Open();
    const int32_t Col = R.TextArea().Left;
    R.MouseMove({}, Col + DL().TwipsToZoomedY(3600), 10);
    EXPECT_TRUE(R.AddTabPreviewShown());
    EXPECT_EQ(R.HintAt(Col + DL().TwipsToZoomedY(3600), 10),
              "Add new tab position: " + std::string(FormatTwips(3600)));
    R.MouseMove({}, Col + DL().TwipsToZoomedY(2880), 10); // the stop at 2 inches
    EXPECT_FALSE(R.AddTabPreviewShown());
    R.MouseMove({}, Col + DL().TwipsToZoomedY(3600), 10);
    EXPECT_TRUE(R.AddTabPreviewShown());
    R.MouseMove({}, R.PageExtent().Left + 5, 10); // over the margin
    EXPECT_FALSE(R.AddTabPreviewShown());
}

TEST_F(RulerFixture, DraggingTheLeftMarginChangesThePageSetupWithinItsLimitAndUndoes) {
    TRuler& R = Open();
    const int32_t X = R.TextArea().Left - 1;
    ASSERT_EQ(R.HitTest(X, 10).Kind, TRulerHit::LeftMarginEdge);
    Drag(R, X, 10, X + DL().TwipsToZoomedY(720), 10);
    EXPECT_EQ(LeftMargin(), 2160);
    Doc->Undo();
    EXPECT_EQ(LeftMargin(), 1440);
    // At most 40 % of the page width.
    R.UpdateFromDoc();
    Drag(R, X, 10, X + 600, 10);
    EXPECT_EQ(LeftMargin(), 12240 * 40 / 100);
    Doc->Undo();
    EXPECT_EQ(LeftMargin(), 1440);
}

TEST_F(RulerFixture, VerticalRulerScrollsOnlyWhileTheDraggedMarginIsNearItsEnd) {
    Options.General.Measurements = 1;
    TDocForm& F = WindowFixture::Open(LongBody(40));
    TRuler& V = *F.VerRuler;
    DL().SetScrollPos(TPoint{DL().ScrollPos.X, 50});
    V.UpdateFromDoc();
    const int32_t Edge = V.TextArea().Top - 1;
    ASSERT_GE(Edge, 20);
    ASSERT_EQ(V.HitTest(10, Edge).Kind, TRulerHit::TopMarginEdge);
    V.MouseDown(platform::mbLeft, {}, 10, Edge);
    ASSERT_TRUE(V.Dragging());
    // The pointer above the ruler with the margin edge far from its top: no scrolling.
    F.UpdateAutoScrollAt(V.ClientToScreen(TPoint{10, -30}));
    F.WMTimer(3);
    EXPECT_EQ(DL().ScrollPos.Y, 50);
    // The edge dragged near the top: the view scrolls up.
    platform::TShiftState S;
    S << platform::ssLeft;
    V.MouseMove(S, 10, 5);
    EXPECT_LT(V.TextArea().Top, 20);
    F.UpdateAutoScrollAt(V.ClientToScreen(TPoint{10, -30}));
    F.WMTimer(3);
    EXPECT_LT(DL().ScrollPos.Y, 50);
    F.WMCancelMode();
    EXPECT_FALSE(V.Dragging());
}

TEST_F(RulerFixture, MixedLeftIndentsShowGreyMarkersAtTheCaretParagraphsValues) {
    TRuler& R = Open();
    Doc->SetSelection(0, 0, 1, 3, 0);
    Doc->Caret = TDocPos{0, 0, 0, 0};
    R.UpdateFromDoc();
    EXPECT_EQ(R.LeftIndentX(), R.TextArea().Left + DL().TwipsToZoomedY(720));
    const platform::TBitmapPixels Image = GrabImage(&R);
    EXPECT_EQ(PixelAt(Image, R.LeftIndentX(), R.PageExtent().Bottom - 2),
              AsImagePixel(RGBColor(150, 150, 150)));
    EXPECT_EQ(PixelAt(Image, R.FirstLineX(), 3), AsImagePixel(RGBColor(150, 150, 150)));
    const std::string Hint = R.HintAt(R.LeftIndentX(), R.PageExtent().Bottom - 2);
    EXPECT_EQ(Hint.rfind("Left indent (", 0), 0u) << Hint;
    EXPECT_NE(Hint.find("(selected paragraphs have not the same value of left indent each)"),
              std::string::npos)
        << Hint;
}

TEST_F(RulerFixture, DoubleClicksRunTheMatchingCommands) {
    TRuler& R = Open();
    struct TRow {
        int X, Y;
        const char* Command;
    } Rows[] = {
        {R.LeftIndentX(), R.PageExtent().Bottom + 2, "Execute 9000"},
        {R.PageExtent().Left + 10, 10, "Execute 260"},
    };
    for (const TRow& Row : Rows) {
        Host.Log.Clear();
        R.MouseDown(platform::mbLeft, {}, Row.X, Row.Y);
        R.MouseUp(platform::mbLeft, {}, Row.X, Row.Y);
        R.DblClick();
        R.MouseUp(platform::mbLeft, {}, Row.X, Row.Y);
        EXPECT_TRUE(Host.Log.Has(Row.Command)) << Row.Command;
    }
}

TEST_F(RulerFixture, DraggingTheMiddleOfAGapKeepsTheSumOfTheTwoColumnsAndUndoes) {
    Options.General.Measurements = 1;
    TDocForm& F = WindowFixture::Open(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\paperw12240\\paperh15840"
        "\\margl1440\\margr1440\\margt1440\\margb1440\\sectd\\cols2\\colno1\\colw3000"
        "\\colsr720\\colno2\\colw5640\\f0\\fs24\\pard Columns\\par}");
    TRuler& R = *F.Ruler;
    R.UpdateFromDoc();
    const TSectionFormat& S = Doc->SectionOfPar(0)->Format;
    ASSERT_EQ(S.ColumnCount, 2);
    ASSERT_EQ(S.EqualColumns, 0);
    const int32_t Mid =
        R.TextArea().Left + (DL().TwipsToZoomedY(3000) + DL().TwipsToZoomedY(3720)) / 2;
    ASSERT_EQ(R.HitTest(Mid, 11).Kind, TRulerHit::GapMiddle);
    Drag(R, Mid, 11, Mid + DL().TwipsToZoomedY(720), 11);
    const TSectionFormat& After = Doc->SectionOfPar(0)->Format;
    EXPECT_EQ(After.Columns[0].Width, 3686); // 0.5 inch on, snapped to 2.56 inches
    EXPECT_EQ(After.Columns[0].Width + After.Columns[1].Width, 8640);
    Doc->Undo();
    EXPECT_EQ(Doc->SectionOfPar(0)->Format.Columns[0].Width, 3000);
}

} // namespace mv::test

namespace mv::test {
namespace ruler_test {

// A letter page with one-inch margins, a header and a footer half an inch from the edges.
const char* const HeaderFooterDoc =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\paperw12240\\paperh15840"
    "\\margl1440\\margr1440\\margt1440\\margb1440\\headery720\\footery720\\f0\\fs24"
    "{\\header\\pard Head line\\par}{\\footer\\pard Foot line\\par}\\pard Body text\\par}";

int32_t SetupField(TDoc& D, int32_t TPageSetup::*Field) {
    return D.PageSetupSectionOfPar(0)->PageSetup.*Field;
}

} // namespace ruler_test

// While a header or footer is edited the vertical ruler's shaded areas bound that area, its
// scale starts at the area's top, its hints and edges stand for the area's distances and
// margins, and the margin beside the area keeps room for it.
TEST_F(RulerFixture, VerticalRulerBoundsTheEditedHeaderOrFooter) {
    Options.General.Measurements = 1;
    TDocForm& F = WindowFixture::Open(HeaderFooterDoc);
    TRuler& V = *F.VerRuler;
    V.UpdateFromDoc();
    int32_t PageTop = V.PageExtent().Top;
    const auto Px = [&](int32_t Twips) { return DL().TwipsToZoomedY(Twips); };
    EXPECT_EQ(V.TextArea().Top, PageTop + Px(1440)) << "normal editing: the top margin";
    EXPECT_EQ(V.HintAt(10, V.TopMarginArea().Top + 1), "Top margin (1\")");

    // The header.
    ASSERT_NE(DL().Pages[0]->Header, nullptr);
    Doc->ToggleHeaderFooter(DL().Pages[0]->Header, 0, nullptr);
    ASSERT_NE(Doc->EditedHeaderFooter, nullptr);
    V.UpdateFromDoc();
    PageTop = V.PageExtent().Top;
    EXPECT_FALSE(V.State().EditingFooter);
    const int32_t Area = V.State().AreaHeight;
    EXPECT_GT(Area, 200) << "a line of 12 points";
    EXPECT_LT(Area, 720);
    EXPECT_EQ(V.TextArea().Top, PageTop + Px(720));
    EXPECT_EQ(V.TextArea().Bottom, PageTop + Px(std::max(720 + Area, 1440)));
    EXPECT_EQ(V.HintAt(10, V.TopMarginArea().Top + 1), "Top margin (0.5\")");
    EXPECT_EQ(V.HintAt(10, V.BottomMarginArea().Bottom - 2), "");
    // The bottom edge is the top margin: dragged an inch down it becomes two inches.
    const int32_t Edge = V.TextArea().Bottom;
    ASSERT_EQ(V.HitTest(10, Edge).Kind, TRulerHit::BottomMarginEdge);
    Drag(V, 10, Edge, 10, Edge + Px(1440));
    EXPECT_EQ(SetupField(*Doc, &TPageSetup::TopMargin), 2880);
    EXPECT_EQ(SetupField(*Doc, &TPageSetup::HeaderDistance), 720);
    Doc->Undo();
    EXPECT_EQ(SetupField(*Doc, &TPageSetup::TopMargin), 1440);

    // The footer: the shaded top area reaches down to the footer area's top.
    Doc->EditHeaderFooter(DL().Pages[0]->Footer, 0);
    V.UpdateFromDoc();
    ASSERT_TRUE(V.State().EditingFooter);
    PageTop = V.PageExtent().Top;
    const int32_t FootArea = V.State().AreaHeight;
    EXPECT_EQ(V.TextArea().Top, PageTop + Px(15840 - std::max(1440, 720 + FootArea)));
    EXPECT_EQ(V.TextArea().Bottom, V.PageExtent().Bottom - Px(720));
    EXPECT_EQ(V.HintAt(10, V.TopMarginArea().Top + 1), "");
    EXPECT_EQ(V.HintAt(10, V.BottomMarginArea().Bottom - 2), "Bottom margin (0.5\")");
    // The top edge is the bottom margin, measured from the page's bottom: it cannot shrink
    // below the footer distance and the footer's height.
    const int32_t Top = V.TextArea().Top - 1;
    ASSERT_EQ(V.HitTest(10, Top).Kind, TRulerHit::TopMarginEdge);
    Drag(V, 10, Top, 10, V.PageExtent().Bottom - 2);
    EXPECT_EQ(SetupField(*Doc, &TPageSetup::BottomMargin), 720 + FootArea);
    EXPECT_EQ(SetupField(*Doc, &TPageSetup::FooterDistance), 720);
}

} // namespace mv::test

namespace mv::test {

// Gaps between equal columns: a gap wider than 14 pixels shows a dotted stroke 3 pixels inside
// each edge (its edges can be dragged); a narrower one shows none.
TEST_F(RulerFixture, WideColumnGapsShowGripsInsideTheirEdges) {
    struct TRow {
        int32_t Spacing; // twips
        bool Grips;
    };
    for (const TRow Row : {TRow{720, true}, TRow{180, false}}) {
        Options.General.Measurements = 1;
        const std::string Rtf =
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\paperw12240\\paperh15840"
            "\\margl1440\\margr1440\\margt1440\\margb1440\\sectd\\cols2\\colsx" +
            std::to_string(Row.Spacing) + "\\f0\\fs24\\pard Columns\\par}";
        TDocForm& F = WindowFixture::Open(Rtf.c_str());
        TRuler& R = *F.Ruler;
        R.UpdateFromDoc();
        const int32_t Column = (9360 - Row.Spacing) / 2; // equal columns
        const int32_t Left = R.TextArea().Left + DL().TwipsToZoomedY(Column);
        const int32_t Right = R.TextArea().Left + DL().TwipsToZoomedY(Column + Row.Spacing);
        ASSERT_EQ(Row.Grips, Right - Left > 14) << Row.Spacing;
        const int32_t Y = (R.TextArea().Top + R.TextArea().Bottom) / 2 - 3;
        const platform::TBitmapPixels Image = GrabImage(&R);
        const uint32_t White = 0xFFFFFF;
        for (const int32_t X : {Left + 3, Right - 4}) {
            EXPECT_EQ(PixelAt(Image, X, Y) == White, Row.Grips) << Row.Spacing << " x " << X;
            EXPECT_EQ(PixelAt(Image, X, Y + 2) == White, Row.Grips) << Row.Spacing << " x " << X;
            EXPECT_NE(PixelAt(Image, X, Y + 1), White) << "dotted, " << Row.Spacing;
        }
    }
}

// While a print job runs, both rulers show their part of the job's picture of the main window
// (the document is laid out at the printer's resolution then) and paint themselves again after.
TEST_F(RulerFixture, RulersShowThePrintJobsPictureWhileAJobRuns) {
    TRuler& R = Open();
    const platform::TBitmapPixels Before = GrabImage(&R);
    platform::TBitmapPixels Picture;
    Picture.Width = 4000;
    Picture.Height = 3000;
    Picture.Pixels.assign(size_t(Picture.Width) * Picture.Height, 0x123456);
    Host.Snapshot = &Picture;
    Host.SnapshotOrigin = TPoint{-1000, -1000}; // every control lies inside the picture
    for (TRuler* Ruler : {&R, Form().VerRuler}) {
        const platform::TBitmapPixels Shown = GrabImage(Ruler);
        ASSERT_GT(Shown.Width, 0);
        for (const uint32_t P : Shown.Pixels)
            ASSERT_EQ(P & 0xFFFFFFu, 0x123456u);
    }
    Host.Snapshot = nullptr;
    EXPECT_EQ(GrabImage(&R).Pixels, Before.Pixels);
}

// The vertical ruler's scale numbers read upwards along it: the ink of the "1" at one inch
// below the text area's top lies lengthwise, wider than tall (upright it is taller than wide).
TEST_F(RulerFixture, VerticalRulerLabelsAreTurnedToReadUpwards) {
    Options.General.Measurements = 1;
    TDocForm& F = WindowFixture::Open(IndentedDoc);
    TRuler& V = *F.VerRuler;
    V.UpdateFromDoc();
    const TRect Area = V.TextArea();
    const int32_t At = Area.Top + DL().TwipsToZoomedY(1440);
    ASSERT_LT(At + 8, V.Height()) << "the ruler is too short to show the one-inch label";
    const platform::TBitmapPixels Image = GrabImage(&V);
    const uint32_t Paper = PixelAt(Image, Area.Left + 1, At - 8);
    int32_t L = Area.Right, R = Area.Left, T = At + 8, B = At - 8;
    for (int32_t Y = At - 7; Y <= At + 7; ++Y)
        for (int32_t X = Area.Left; X < Area.Right; ++X)
            if (PixelAt(Image, X, Y) != Paper) {
                L = std::min(L, X), R = std::max(R, X + 1);
                T = std::min(T, Y), B = std::max(B, Y + 1);
            }
    ASSERT_LT(L, R) << "no label ink near the one-inch mark";
    EXPECT_GT(R - L, B - T) << "ink " << L << "," << T << " to " << R << "," << B;
    EXPECT_LE(std::abs((T + B) / 2 - At), 2) << "the label is centred on its mark";
}

} // namespace mv::test
