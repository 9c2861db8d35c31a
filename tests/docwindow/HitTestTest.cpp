#include <any>

#include "document/Par.h"
#include "document/PerformOp.h"
#include "document/SmallCommands.h"
#include "docwindow/HitTest.h"
#include "foundation/Options.h"
#include "layout/LineLayout.h"
#include "tests/docwindow/WindowFixture.h"

namespace mv::test {

namespace hittest {

// View geometry of laid-out lines, read from the layout itself: the caret's x for a boundary
// (the caret is drawn CaretXShift left of it) and the line's band on its page.
struct TGeometry {
    TDoc& Doc;
    TDocForm& Form;

    TLine& Line(int32_t Par, int32_t Index = 0) { return *Doc.Par(Par).Lines[size_t(Index)]; }
    TRect PageRect(const TLine& L) { return L.Page->ScreenRect; }
    // The view x of the boundary before character Char of paragraph Par.
    int32_t BoundaryX(int32_t Par, int32_t Char) {
        TDocLayout& DL = DocLayout(Doc);
        const TDocPos Kept = Doc.Caret;
        TDocPos P;
        MakePos(Par, Char, P);
        DL.LocatePosition(P, false);
        Doc.Caret = P;
        DL.UpdateCaretPos();
        const int32_t X = DL.CaretX + DL.CaretXShift;
        Doc.Caret = Kept;
        DL.UpdateCaretPos();
        return X;
    }
    // The view y of the middle of a line.
    int32_t MiddleY(const TLine& L) {
        TDocLayout& DL = DocLayout(Doc);
        return PageRect(L).Top + DL.ZoomY(L.Top) + DL.ZoomY(L.Height) / 2;
    }
    THitInfo Hit(int32_t ViewX, int32_t ViewY) {
        const TPoint C = Form.ViewToClient(TPoint{ViewX, ViewY});
        THitInfo Info;
        Form.HitTest(C.X, C.Y, Info);
        return Info;
    }
};

} // namespace hittest

using hittest::TGeometry;

// Positions within a line: the nearer boundary gives the caret (halfway goes right), the
// character whose cell holds the point is the pointed one, a space under the point is none.
TEST_F(WindowFixture, HitTestFindsCaretAndPointedCharacter) {
    TDocForm& F = Open("Wide words here");
    TGeometry G{*Doc, F};
    TLine& L = G.Line(0);
    const int32_t Y = G.MiddleY(L);
    const int32_t X0 = G.BoundaryX(0, 1), X1 = G.BoundaryX(0, 2); // around "i"
    ASSERT_GT(X1 - X0, 1);
    const struct {
        int32_t X;
        int32_t Pos, Pointed, Under;
    } Cases[] = {
        {X0 + (X1 - X0) / 2 + ((X1 - X0) % 2 ? 1 : 0), 2, 1, 1}, // halfway or just past: right
        {X0 + 1, 1, 1, 1},
        {X1 - 1, 2, 1, 1},
        {X1, 2, 2, 1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.X - X0);
        const THitInfo H = G.Hit(C.X, Y);
        EXPECT_EQ(H.Kind, hkText);
        EXPECT_EQ(H.Pos.Par, 0);
        EXPECT_EQ(H.Pos.Char, C.Pos);
        EXPECT_EQ(H.Pos.Line, 0);
        EXPECT_EQ(H.Pos.Page, 0);
        EXPECT_EQ(H.PointedChar.Char, C.Pointed);
        EXPECT_EQ(H.CharUnder.Char, C.Under);
        EXPECT_TRUE(H.InLineHeight);
        EXPECT_TRUE(H.InLineWidth);
        EXPECT_FALSE(H.OverObject);
    }
    // Exactly halfway between two boundaries the caret goes after the character.
    const int32_t A = G.BoundaryX(0, 5), B = G.BoundaryX(0, 6); // "w" of "words"
    if ((B - A) % 2 == 0) {
        EXPECT_EQ(G.Hit(A + (B - A) / 2, Y).Pos.Char, 6);
    }
    // A point on the space between the words: nothing under it.
    const int32_t S = G.BoundaryX(0, 4), S2 = G.BoundaryX(0, 5);
    const THitInfo OnSpace = G.Hit((S + S2 + 1) / 2, Y);
    EXPECT_EQ(OnSpace.PointedChar.Char, 4);
    EXPECT_EQ(OnSpace.CharUnder.Char, kNone);
}

// Left of a line: 10 pixels of grace before the selection bar (5 beside a list label, whose
// own width sets OnListLabel); right of the paragraph mark: kind 5, caret before the mark.
TEST_F(WindowFixture, HitTestLeftAndRightOfALine) {
    TDocForm& F = Open("Plain line\\par\\pard\\fi-360\\li720{\\*\\pn\\pnlvlblt\\pnf0\\pnindent360"
                       "{\\pntxtb o}}Listed\\par\\pard Last\\par");
    TGeometry G{*Doc, F};
    ASSERT_TRUE(ShowsListLabel(G.Line(1)));
    ASSERT_FALSE(ShowsListLabel(G.Line(0)));
    const struct {
        int32_t Par, Dx;
        uint8_t Kind;
        bool OnLabel;
    } Cases[] = {
        {0, -7, hkText, false},    {0, -10, hkText, false}, {0, -11, hkSelBar, false},
        {0, -40, hkSelBar, false}, {1, -4, hkText, false},  {1, -6, hkSelBar, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Par << " " << C.Dx);
        TLine& L = G.Line(C.Par);
        const int32_t X0 = G.BoundaryX(C.Par, 0);
        const THitInfo H = G.Hit(X0 + C.Dx, G.MiddleY(L));
        EXPECT_EQ(H.Kind, C.Kind);
        EXPECT_EQ(H.Pos.Par, C.Par);
        EXPECT_EQ(H.Pos.Char, 0);
        EXPECT_FALSE(H.InLineWidth);
        EXPECT_EQ(H.OnListLabel, C.OnLabel);
        // The selection bar clamps X to the line's first character.
        if (C.Kind == hkSelBar) {
            EXPECT_EQ(H.X, G.Hit(X0, G.MiddleY(L)).X);
        }
    }
    // Far left of the label: still the selection bar, not the label.
    {
        const int32_t X0 = G.BoundaryX(1, 0);
        const THitInfo H = G.Hit(X0 - 100, G.MiddleY(G.Line(1)));
        EXPECT_EQ(H.Kind, hkSelBar);
        EXPECT_FALSE(H.OnListLabel);
    }
    // Right of the mark of the last paragraph.
    TLine& Last = G.Line(2);
    ASSERT_EQ(Doc->Par(2).CharCount(), 5);
    ASSERT_EQ(Last.CharCount, 5);
    const THitInfo H = G.Hit(G.BoundaryX(2, 4) + 40, G.MiddleY(Last));
    EXPECT_EQ(H.Kind, hkRightOfEnd);
    EXPECT_EQ(H.Pos.Par, 2);
    EXPECT_EQ(H.Pos.Char, 4);
    EXPECT_FALSE(H.InLineWidth);
    EXPECT_FALSE(H.OverObject);
    EXPECT_FALSE(H.OnAddress);
    EXPECT_TRUE(F.FFieldsAtPointer.empty());
}

} // namespace mv::test
