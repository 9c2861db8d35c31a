#include "docwindow/ObjectMouse.h"
#include "document/DocObjects.h"
#include "docwindow/HitTest.h"
#include "platform/ui/Graphics.h"
#include "tests/docwindow/WindowFixture.h"

namespace mv::test {

namespace objectmousetest {

// A one-inch picture between "a" and "b".
constexpr const char* PictureRtf = "a{\\pict\\emfblip\\picwgoal1440\\pichgoal1440 0a0b0c}b\\par";

class ObjectMouseFixture : public WindowFixture {
protected:
    // The hit over the middle of the picture (found by walking the view).
    THitInfo PictureHit(TDocForm& F) {
        THitInfo H;
        for (int32_t Y = 0; Y < 400; Y += 4)
            for (int32_t X = 0; X < 700; X += 4) {
                F.HitTest(X, Y, H);
                if (H.OverObject) {
                    const TRect& R = H.ObjectRect;
                    const TPoint Mid =
                        F.ViewToClient(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
                    F.HitTest(Mid.X, Mid.Y, H);
                    return H;
                }
            }
        ADD_FAILURE() << "no picture under any point";
        return H;
    }
    TPoint Client(TDocForm& F, int32_t X, int32_t Y) { return F.ViewToClient(TPoint{X, Y}); }
};

} // namespace objectmousetest

using namespace objectmousetest;

// A click on a picture selects its character alone; over the selected picture the handles
// answer at its corners and edges, and a picture that is not selected has none.
TEST_F(ObjectMouseFixture, ClickSelectsThePictureAndShowsHandles) {
    TDocForm& F = Open(PictureRtf);
    THitInfo H = PictureHit(F);
    ASSERT_TRUE(H.OverObject);
    EXPECT_EQ(H.PointedChar.Char, 1);
    EXPECT_EQ(H.Handle, 0);
    const TRect R = H.ObjectRect;

    THitInfo Corner;
    const TPoint TopLeft = Client(F, R.Left, R.Top);
    F.HitTest(TopLeft.X, TopLeft.Y, Corner);
    EXPECT_EQ(Corner.Handle, 0) << "no handles before the picture is selected";

    F.SelectObjectAt(H.PointedChar, H.ObjectRect);
    ASSERT_TRUE(Doc->HasSingleSelection());
    EXPECT_TRUE(Doc->IsObjectSelected());
    const TDocRange S = *Doc->Selection->First();
    EXPECT_EQ(S.From.Char, 1);
    EXPECT_EQ(S.To.Char, 2);

    const struct {
        int32_t X, Y;
        uint8_t Handle;
    } Rows[] = {
        {R.Left + 1, R.Top + 1, 1},
        {(R.Left + R.Right) / 2 - 3, R.Top + 1, 2},
        {R.Right - 6, R.Top + 1, 3},
        {R.Left + 1, (R.Top + R.Bottom) / 2 - 3, 4},
        {R.Right - 6, (R.Top + R.Bottom) / 2 - 3, 5},
        {R.Left + 1, R.Bottom - 1, 6},
        {(R.Left + R.Right) / 2 - 3, R.Bottom - 1, 7},
        {R.Right - 6, R.Bottom - 1, 8},
        {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2, 0},
    };
    for (const auto& Row : Rows) {
        const TPoint P = Client(F, Row.X, Row.Y);
        THitInfo Q;
        F.HitTest(P.X, P.Y, Q);
        EXPECT_EQ(Q.Handle, Row.Handle) << Row.X << "," << Row.Y;
        EXPECT_EQ(ObjectHandleCursor(Q.Handle),
                  Row.Handle == 0 ? platform::crArrow : ObjectHandleCursor(Row.Handle));
    }
}

// A Ctrl+press adds the picture to a text selection; a double click selects it and opens the
// picture format dialog.
TEST_F(ObjectMouseFixture, CtrlPressAddsAndDoubleClickOpensTheDialog) {
    TDocForm& F = Open(PictureRtf);
    const THitInfo H = PictureHit(F);
    ASSERT_TRUE(H.OverObject);
    Doc->SetSelection(0, 0, 0, 1, 0);
    F.AddObjectToSelection(H.PointedChar);
    EXPECT_EQ(Doc->Selection->Count(), 2);

    Doc->SetCaretAt(0, 0, 0, 4);
    F.ObjectDoubleClick(H.Pos, H.PointedChar);
    EXPECT_TRUE(Doc->HasSingleSelection());
    EXPECT_TRUE(Doc->IsObjectSelected());
    EXPECT_TRUE(Host.Log.Has("Execute 15000"));
}

// The limits are 5 % and 1000 % of the picture's own size whatever its scale; the offsets keep
// the grabbed edges under the pointer.
TEST_F(ObjectMouseFixture, ResizeLimitsAndOffsets) {
    Open(PictureRtf);
    TDocObject& O = *Doc->Objects[0];
    O.ScaleX = 300;
    O.ScaleY = 20;
    TResizeLimits L = ObjectResizeLimits(DL(), O);
    EXPECT_EQ(L.MinWidth, DL().TwipsToZoomedX(72));
    EXPECT_EQ(L.MaxWidth, DL().TwipsToZoomedX(14400));
    EXPECT_EQ(L.MinHeight, DL().TwipsToZoomedY(72));
    EXPECT_EQ(L.MaxHeight, DL().TwipsToZoomedY(14400));
    O.Width = O.Height = 10; // 5 % of 10 twips is nothing: still one pixel
    L = ObjectResizeLimits(DL(), O);
    EXPECT_EQ(L.MinWidth, 1);
    EXPECT_EQ(L.MinHeight, 1);

    const TRect R{100, 200, 196, 296};
    const TPoint Press{103, 205};
    const struct {
        uint8_t Handle;
        int32_t Dx, Dy;
    } Rows[] = {{1, -3, -5}, {2, 0, -5},  {3, 93, -5}, {4, -3, 0},
                {5, 93, 0},  {6, -3, 91}, {7, 0, 91},  {8, 93, 91}};
    for (const auto& Row : Rows) {
        const TPoint O2 = ResizeHandleOffsets(Row.Handle, R, Press);
        EXPECT_EQ(O2.X, Row.Dx) << int(Row.Handle);
        EXPECT_EQ(O2.Y, Row.Dy) << int(Row.Handle);
    }
}

// A press on a handle of the selected picture starts the resize with the picture's rectangle,
// limits and offsets; dragging the right handle by the picture's width and releasing doubles
// the horizontal scale as one undoable operation; a release without a change records nothing.
TEST_F(ObjectMouseFixture, HandleStartsAResize) {
    TDocForm& F = Open(PictureRtf);
    const THitInfo Mid = PictureHit(F);
    ASSERT_TRUE(Mid.OverObject);
    F.SelectObjectAt(Mid.PointedChar, Mid.ObjectRect);
    const TRect R = Mid.ObjectRect;
    const TPoint P = Client(F, R.Right - 6, (R.Top + R.Bottom) / 2 - 3);
    THitInfo H;
    F.HitTest(P.X, P.Y, H);
    ASSERT_EQ(H.Handle, 5);

    F.BeginObjectResize(H, P.X, P.Y);
    EXPECT_TRUE(F.WindowFlags() & dwResizing);
    EXPECT_EQ(F.FResize.Object, Doc->Objects[0].get());
    EXPECT_EQ(F.FResize.Handle, 5);
    EXPECT_EQ(F.FResize.Pos.Char, 1);
    EXPECT_EQ(F.FResize.PressRect.Left, R.Left);
    EXPECT_EQ(F.FResize.PressRect.Right, R.Right);
    EXPECT_EQ(F.FResize.OffsetX, Client(F, R.Right, 0).X - P.X);
    EXPECT_EQ(F.FResize.OffsetY, 0);
    EXPECT_EQ(F.FResize.MaxWidth, DL().TwipsToZoomedX(14400));

    // Released where it was pressed: nothing changes.
    const size_t Ops = Doc->UndoList.size();
    EXPECT_FALSE(F.EndObjectResize());
    EXPECT_FALSE(F.WindowFlags() & dwResizing);
    EXPECT_EQ(Doc->UndoList.size(), Ops);

    F.BeginObjectResize(H, P.X, P.Y);
    F.ObjectResizeMove(P.X + R.Width(), P.Y);
    EXPECT_EQ(Host.Status, 2);
    EXPECT_EQ(F.FResize.Rect.Width(), 2 * R.Width());
    EXPECT_TRUE(F.EndObjectResize());
    const TDocObject& O = *Doc->Objects[0];
    EXPECT_NEAR(O.ScaleX, 200, 2);
    EXPECT_EQ(O.ScaleY, 100);
    Doc->Undo();
    EXPECT_EQ(Doc->Objects[0]->ScaleX, 100);
}

} // namespace mv::test
