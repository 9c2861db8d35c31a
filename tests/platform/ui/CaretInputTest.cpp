// The caret, mouse capture and input-method text of windowed controls, driven through real
// toolkit events (tests/support/UiInput.h), and what the user sees of them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QInputMethodQueryEvent>

#include <string>
#include <vector>

#include "platform/ui/Forms.h"
#include "platform/ui/UiPrivate.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/UiInput.h"

namespace mv::platform {
namespace caret_input_test {

uint32_t At(const TBitmapPixels& p, int x, int y) {
    return p.Pixels.at(size_t(y) * p.Width + x);
}

// A form with one painted control: red on the left half, white on the right.
struct PaintedForm {
    TForm Form{nullptr};
    TCustomControl* View = nullptr;
    int Paints = 0;

    PaintedForm() {
        Form.SetClientSize(200, 120);
        View = new TCustomControl(&Form);
        View->SetParent(&Form);
        View->SetBounds(0, 0, 100, 50);
        View->SetOpaque(true);
        View->OnPaint = [this](TObject*) {
            ++Paints;
            TCanvas& c = View->Canvas();
            c.Brush().Color = clRed;
            c.FillRect(TRect{0, 0, 50, 50});
            c.Brush().Color = clWhite;
            c.FillRect(TRect{50, 0, 100, 50});
        };
        Form.Show();
        test::ProcessEvents();
    }
    TBitmapPixels Seen() { return test::GrabImage(View); }
};

TEST(Caret, IsDrawnInvertedOverThePaintedImageAndMovesWithoutRepainting) {
    PaintedForm f;
    TCustomControl& v = *f.View;
    v.CreateCaret(2, 20);
    v.SetCaretPos(TPoint{10, 5});
    EXPECT_FALSE(v.CaretShown()); // created hidden
    EXPECT_EQ(At(f.Seen(), 10, 5), test::PixelArgb(clRed));
    v.ShowCaret();
    ASSERT_TRUE(v.CaretShown());
    EXPECT_EQ(v.CaretRect(), (TRect{10, 5, 12, 25}));
    TBitmapPixels px = f.Seen();
    EXPECT_EQ(At(px, 10, 5), test::PixelArgb(clAqua)); // red inverted
    EXPECT_EQ(At(px, 11, 24), test::PixelArgb(clAqua));
    EXPECT_EQ(At(px, 12, 5), test::PixelArgb(clRed));
    EXPECT_EQ(At(px, 10, 25), test::PixelArgb(clRed));
    // The caret never reaches the image the program paints into.
    ASSERT_NE(v.PaintSurface(), nullptr);
    v.Canvas().SetHandle(v.PaintSurface());
    EXPECT_EQ(v.Canvas().Pixel(10, 5), clRed);

    // Moving shows the old place as painted and the new one inverted, without Paint.
    const int paints = f.Paints;
    v.SetCaretPos(TPoint{60, 10});
    px = f.Seen();
    EXPECT_EQ(f.Paints, paints);
    EXPECT_EQ(At(px, 10, 5), test::PixelArgb(clRed));
    EXPECT_EQ(At(px, 60, 10), test::PixelArgb(clBlack)); // white inverted
    EXPECT_EQ(v.CaretRect(), (TRect{60, 10, 62, 30}));

    // Hiding counts like the system's caret: two hides need two shows.
    v.HideCaret();
    v.HideCaret();
    v.ShowCaret();
    EXPECT_FALSE(v.CaretShown());
    EXPECT_EQ(At(f.Seen(), 60, 10), test::PixelArgb(clWhite));
    v.ShowCaret();
    EXPECT_TRUE(v.CaretShown());
    EXPECT_EQ(At(f.Seen(), 60, 10), test::PixelArgb(clBlack));
    v.ShowCaret(); // more shows than hides change nothing
    v.HideCaret();
    EXPECT_FALSE(v.CaretShown());
    v.ShowCaret();

    // A full repaint keeps it drawn over the new content.
    v.Invalidate();
    EXPECT_EQ(At(f.Seen(), 61, 29), test::PixelArgb(clBlack));
    EXPECT_GT(f.Paints, paints);

    v.DestroyCaret();
    EXPECT_FALSE(v.CaretShown());
    EXPECT_EQ(v.CaretRect(), TRect{});
    EXPECT_EQ(At(f.Seen(), 60, 10), test::PixelArgb(clWhite));
}

TEST(Caret, BlinksWhileShownAndBelongsToTheLastWindowThatMadeIt) {
    PaintedForm f;
    TCustomControl& v = *f.View;
    const int blink = CaretBlinkTime();
    v.CreateCaret(1, 10);
    v.SetCaretPos(TPoint{20, 20});
    v.ShowCaret();
    EXPECT_EQ(At(f.Seen(), 20, 20), test::PixelArgb(clAqua));
    if (blink > 0) {
        test::ProcessEvents(blink + blink / 2);
        EXPECT_EQ(At(f.Seen(), 20, 20), test::PixelArgb(clRed)); // off phase
        EXPECT_TRUE(v.CaretShown());                 // still shown between blinks
        test::ProcessEvents(blink);
        EXPECT_EQ(At(f.Seen(), 20, 20), test::PixelArgb(clAqua)); // on again
    }

    // Another control's caret takes it away from this one.
    auto* other = new TCustomControl(&f.Form);
    other->SetParent(&f.Form);
    other->SetBounds(0, 60, 100, 50);
    other->CreateCaret(2, 2);
    EXPECT_FALSE(v.CaretShown());
    EXPECT_EQ(v.CaretRect(), TRect{});
    EXPECT_EQ(At(f.Seen(), 20, 20), test::PixelArgb(clRed));
    v.ShowCaret(); // not its caret any more
    EXPECT_FALSE(v.CaretShown());
    other->ShowCaret();
    EXPECT_TRUE(other->CaretShown());
    delete other; // a control that goes takes its caret with it
    v.CreateCaret(1, 1);
    EXPECT_FALSE(v.CaretShown());
}

// The program draws into the off-screen image between paints and shows or scrolls it
// without Paint; the caret stays over it.
TEST(PaintSurface, DrawnPixelsShowWithoutPaintAndScrollingPaintsOnlyTheUncoveredStrip) {
    PaintedForm f;
    TCustomControl& v = *f.View;
    TDeviceContext* dc = v.PrepareSurface();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc, v.PaintSurface());
    v.CreateCaret(2, 10);
    v.SetCaretPos(TPoint{70, 30});
    v.ShowCaret();
    const int paints = f.Paints;
    TCanvas c;
    c.SetHandle(dc);
    c.Brush().Color = clBlue;
    c.FillRect(TRect{60, 0, 100, 50});
    v.ShowSurface(TRect{60, 0, 100, 50});
    TBitmapPixels px = f.Seen();
    EXPECT_EQ(f.Paints, paints);
    EXPECT_EQ(At(px, 60, 0), test::PixelArgb(clBlue));
    EXPECT_EQ(At(px, 70, 30), test::PixelArgb(clYellow)); // blue inverted under the caret
    EXPECT_EQ(At(px, 55, 0), test::PixelArgb(clWhite));

    // Scrolling 20 pixels left inside the whole area: red 0..50, white 50..60 and blue
    // 60..100 move to red 0..30, white 30..40, blue 40..80; the right strip is painted.
    std::vector<TRect> clips;
    v.OnPaint = [&](TObject*) {
        ++f.Paints;
        clips.push_back(v.Canvas().ClipRect());
        v.Canvas().Brush().Color = clLime;
        v.Canvas().FillRect(v.ClientRect());
    };
    v.ScrollSurface(-20, 0, v.ClientRect());
    px = f.Seen();
    EXPECT_EQ(At(px, 29, 10), test::PixelArgb(clRed));
    EXPECT_EQ(At(px, 30, 10), test::PixelArgb(clWhite));
    EXPECT_EQ(At(px, 40, 10), test::PixelArgb(clBlue));
    EXPECT_EQ(At(px, 79, 10), test::PixelArgb(clBlue));
    EXPECT_EQ(At(px, 80, 10), test::PixelArgb(clLime));
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips.back(), (TRect{80, 0, 100, 50}));
    // A vertical scroll inside a part of the area leaves the rest alone.
    v.ScrollSurface(0, 10, TRect{0, 0, 30, 50});
    px = f.Seen();
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips.back(), (TRect{0, 0, 30, 10}));
    EXPECT_EQ(At(px, 10, 5), test::PixelArgb(clLime));
    EXPECT_EQ(At(px, 10, 15), test::PixelArgb(clRed));
    EXPECT_EQ(At(px, 29, 49), test::PixelArgb(clRed));
    EXPECT_EQ(At(px, 30, 5), test::PixelArgb(clWhite));

    // A resized control gets a new image of its size, which the canvas draws into.
    v.SetBounds(0, 0, 120, 50);
    TDeviceContext* bigger = v.PrepareSurface();
    ASSERT_NE(bigger, nullptr);
    EXPECT_EQ(bigger->Width(), 120);
    EXPECT_EQ(v.Canvas().Handle(), bigger);
}

// Records what reaches a painted control.
struct Recorder {
    std::vector<std::string> Log;
    void Attach(TCustomControl* C, const std::string& Name) {
        C->OnMouseDown = [this, Name](TObject*, TMouseButton B, TShiftState S, int X, int Y) {
            Log.push_back(Name + " down " + std::to_string(int(B)) + " " + std::to_string(X) + "," +
                          std::to_string(Y) + (S.Contains(ssDouble) ? " double" : ""));
        };
        C->OnMouseUp = [this, Name](TObject*, TMouseButton B, TShiftState, int X, int Y) {
            Log.push_back(Name + " up " + std::to_string(int(B)) + " " + std::to_string(X) + "," +
                          std::to_string(Y));
        };
        C->OnMouseMove = [this, Name](TObject*, TShiftState S, int X, int Y) {
            Log.push_back(Name + " move " + std::to_string(X) + "," + std::to_string(Y) +
                          (S.Contains(ssLeft) ? " left" : ""));
        };
        C->OnCancelMode = [this, Name](TObject*) { Log.push_back(Name + " cancel"); };
    }
};

TEST(Capture, RoutesTheMouseAndCancelsTheModeOfTheControlThatLosesIt) {
    PaintedForm f;
    auto* b = new TCustomControl(&f.Form);
    b->SetParent(&f.Form);
    b->SetBounds(0, 60, 100, 50);
    TCustomControl* a = f.View;
    Recorder r;
    r.Attach(a, "a");
    r.Attach(b, "b");

    // Without capture the pointer's control gets the move.
    test::SendMouse(a, mbLeft, 10, 70, {}, test::TMouseKind::Move);
    a->SetCapture();
    EXPECT_TRUE(a->HasCapture());
    // Over b, and outside the form: a gets them in its own client coordinates.
    test::SendMouse(a, mbLeft, 10, 70, {}, test::TMouseKind::Move);
    test::SendMouse(a, mbLeft, 20, 65, {}, test::TMouseKind::Down);
    test::SendMouse(a, mbLeft, 20, 65, {}, test::TMouseKind::Up);
    test::SendMouse(a, mbLeft, 500, -30, {}, test::TMouseKind::Move);
    EXPECT_EQ(r.Log, (std::vector<std::string>{"b move 10,10", "a move 10,70", "a down 0 20,65",
                                               "a up 0 20,65", "a move 500,-30"}));
    r.Log.clear();

    // b takes the capture: a's mouse mode ends.
    b->SetCapture();
    EXPECT_FALSE(a->HasCapture());
    EXPECT_TRUE(b->HasCapture());
    a->ReleaseCapture(); // not a's to release
    EXPECT_TRUE(b->HasCapture());
    test::SendMouse(a, mbLeft, 5, 5, {}, test::TMouseKind::Move);
    EXPECT_EQ(r.Log, (std::vector<std::string>{"a cancel", "b move 5,-55"}));
    r.Log.clear();

    // The window is deactivated: the holder's mode ends and the capture goes.
    test::SendWindowDeactivate(&f.Form);
    EXPECT_FALSE(b->HasCapture());
    test::SendMouse(a, mbLeft, 5, 5, {}, test::TMouseKind::Move);
    EXPECT_EQ(r.Log, (std::vector<std::string>{"b cancel", "a move 5,5"}));

    // A holder that goes lets go of the capture.
    b->SetCapture();
    delete b;
    r.Log.clear();
    test::SendMouse(a, mbLeft, 5, 5, {}, test::TMouseKind::Move);
    EXPECT_EQ(r.Log, (std::vector<std::string>{"a move 5,5"}));
    EXPECT_FALSE(a->HasCapture());
}

TEST(Capture, AConfinedPointerIsReportedInsideItsRectangle) {
    PaintedForm f;
    TCustomControl* v = f.View;
    Recorder r;
    r.Attach(v, "v");
    v->SetCapture();
    const TPoint origin = v->ClientToScreen(TPoint{0, 0});
    const TRect clip{origin.X + 10, origin.Y + 5, origin.X + 40, origin.Y + 25};
    ClipCursor(&clip);
    TRect got;
    EXPECT_TRUE(GetClipCursor(got));
    EXPECT_EQ(got, clip);
    test::SendMouse(v, mbLeft, 20, 10, {}, test::TMouseKind::Move);
    test::SendMouse(v, mbLeft, 80, -20, {}, test::TMouseKind::Move);
    test::SendMouse(v, mbLeft, 0, 90, {}, test::TMouseKind::Move);
    ClipCursor(nullptr);
    EXPECT_FALSE(GetClipCursor(got));
    test::SendMouse(v, mbLeft, 80, -20, {}, test::TMouseKind::Move);
    v->ReleaseCapture();
    EXPECT_EQ(r.Log, (std::vector<std::string>{"v move 20,10", "v move 39,5", "v move 10,24",
                                               "v move 80,-20"}));
}

// A key whose handler frees its control (Ctrl+W closing a document window) frees the control's
// event routing while the key is being delivered: the routing reads nothing of itself after
// that (the instrumented build would report it).
TEST(SyntheticInput, AKeyWhoseHandlerFreesItsControlEndsThere) {
    PaintedForm f;
    TCustomControl* v = f.View;
    v->SetTabStop(true);
    int Keys = 0;
    v->OnKeyDown = [&](TObject*, uint16_t&, TShiftState) {
        ++Keys;
        f.View = nullptr;
        delete v;
    };
    test::PostKey(v, 'W');
    Application->ProcessMessages();
    EXPECT_EQ(Keys, 1);
    EXPECT_EQ(f.View, nullptr);
}

TEST(SyntheticInput, KeysCharactersMouseAndWheelReachAPaintedControl) {
    PaintedForm f;
    TCustomControl* v = f.View;
    v->SetTabStop(true);
    Recorder r;
    r.Attach(v, "v");
    v->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState S) {
        r.Log.push_back("key " + std::to_string(Key) + (S.Contains(ssShift) ? " shift" : "") +
                        (S.Contains(ssCtrl) ? " ctrl" : "") + (S.Contains(ssAlt) ? " alt" : ""));
    };
    v->OnKeyUp = [&](TObject*, uint16_t& Key, TShiftState) {
        r.Log.push_back("keyup " + std::to_string(Key));
    };
    v->OnKeyPress = [&](TObject*, WideChar& Ch) { r.Log.push_back("char " + std::to_string(Ch)); };
    v->OnMouseWheel = [&](TObject*, TShiftState S, int Delta, TPoint P, bool& Handled) {
        const TPoint c = v->ScreenToClient(P);
        r.Log.push_back("wheel " + std::to_string(Delta) + " " + std::to_string(c.X) + "," +
                        std::to_string(c.Y) + (S.Contains(ssCtrl) ? " ctrl" : ""));
        Handled = true;
    };
    test::SendKey(v, 'A', TShiftState{ssShift});
    test::SendKey(v, '2', TShiftState{ssShift});
    test::SendKey(v, VK_LEFT);
    test::SendKey(v, 'C', TShiftState{ssCtrl});
    test::SendChar(v, u'\u00E9');
    // Alt combinations come as keys with Alt and no character.
    test::SendKey(v, 'F', TShiftState{ssAlt});
    EXPECT_EQ(r.Log, (std::vector<std::string>{"key 65 shift", "char 65", "keyup 65",
                                               "key 50 shift", "char 64", "keyup 50", "key 37",
                                               "keyup 37", "key 67 ctrl", "char 3", "keyup 67",
                                               "char 233", "key 70 alt", "keyup 70"}));
    r.Log.clear();
    test::SendMouse(v, mbLeft, 30, 40);
    test::SendMouse(v, mbLeft, 35, 41, TShiftState{ssLeft}, test::TMouseKind::Move);
    test::SendMouse(v, mbLeft, 35, 41, {}, test::TMouseKind::Up);
    test::SendMouse(v, mbLeft, 35, 41, {}, test::TMouseKind::Double);
    test::SendMouse(v, mbLeft, 35, 41, {}, test::TMouseKind::Up);
    test::SendMouse(v, mbRight, 3, 4);
    test::SendMouse(v, mbRight, 3, 4, {}, test::TMouseKind::Up);
    test::SendWheel(v, -240, 12, 13, TShiftState{ssCtrl});
    EXPECT_EQ(r.Log,
              (std::vector<std::string>{"v down 0 30,40", "v move 35,41 left", "v up 0 35,41",
                                        "v down 0 35,41 double", "v up 0 35,41", "v down 1 3,4",
                                        "v up 1 3,4", "wheel -240 12,13 ctrl"}));
}

TEST(InputMethod, CommittedTextReachesControlsThatAcceptIt) {
    PaintedForm f;
    TCustomControl* v = f.View;
    std::u16string typed;
    v->OnKeyPress = [&](TObject*, WideChar& Ch) { typed += Ch; };
    test::SendImeCommit(v, u"\u65E5\u672C");
    EXPECT_EQ(typed, u""); // input methods are off by default
    v->SetAcceptsInputMethod(true);
    EXPECT_TRUE(v->AcceptsInputMethod());
    test::SendImeCommit(v, u"\u65E5\u672C");
    EXPECT_EQ(typed, u"\u65E5\u672C");
    // A handler of the committed text takes it whole instead.
    std::u16string committed;
    v->OnInputMethodCommit = [&](TObject*, const WideString& Text) { committed += Text; };
    test::SendImeCommit(v, u"\uD55C\uAE00");
    EXPECT_EQ(committed, u"\uD55C\uAE00");
    EXPECT_EQ(typed, u"\u65E5\u672C");
    // The input method asks where to open its window: at the caret.
    v->CreateCaret(2, 16);
    v->SetCaretPos(TPoint{30, 7});
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImCursorRectangle);
    QCoreApplication::sendEvent(WidgetOf(v), &query);
    EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
    EXPECT_EQ(query.value(Qt::ImCursorRectangle).toRect(), QRect(30, 7, 2, 16));
}

} // namespace caret_input_test
} // namespace mv::platform
