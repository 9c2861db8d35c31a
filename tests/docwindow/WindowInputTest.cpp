// The document window driven as the user drives it: real toolkit events (keys, characters,
// mouse, wheel, input-method text) sent to the page view, checked on the document, the caret
// and the pixels the window shows. Nothing here calls a handler of the window directly.
#include <functional>

#include "document/DocFlags.h"
#include "document/Selection.h"
#include "foundation/Fonts.h"
#include "platform/ui/Controls.h"
#include "tests/docwindow/WindowFixture.h"
#include "tests/support/UiInput.h"

namespace mv::test {
namespace window_input {

using platform::TShiftState;

// A host standing in for the shell's hot-key manager: it records every key offered and runs
// the bindings a test gives it (a key with its shift bits).
class TBindingHost : public TRecordingHost, public TDocWindowKeys {
public:
    struct TBinding {
        uint8_t Shift;
        uint16_t Key;
        std::function<void()> Run;
    };
    std::vector<TBinding> Bindings;
    std::vector<uint16_t> Offered;
    int HandleKey(uint8_t Shift, uint16_t Key) override {
        Offered.push_back(Key);
        for (const TBinding& B : Bindings)
            if (B.Shift == Shift && B.Key == Key) {
                B.Run();
                return 1;
            }
        return 0;
    }
};

const TShiftState NoMods{}, WithShift{platform::ssShift}, WithCtrl{platform::ssCtrl},
    WithCtrlShift{platform::ssCtrl, platform::ssShift};

const char* const Text = "One two three. Four five six. Seven eight.\\par "
                         "Second paragraph here.\\par Third one.";

class WindowInputTest : public WindowFixture {
protected:
    WindowInputTest() {
        TDocWindowServices H;
        H.Use(Keys);
        SetDocWindowServices(H);
        // The fonts' coverage, as the start-up root installs it (the fixture puts the
        // document hooks back).
        SetDocumentHook(&TDocumentHooks::FontCovers, [](int32_t Font, char16_t Ch) {
            return FontManager != nullptr && FontManager->FontCovers(Font, Ch);
        });
    }

    // A shown window with the focus on its page view and everything painted.
    TDocForm& OpenFocused(const std::string& Rtf, int Width = 700, int Height = 500) {
        TDocForm& F = Open(Rtf, Width, Height);
        // Opened, the document is ready (scrolls and zooms re-create the caret), as the
        // shell leaves the documents it opens.
        Doc->SetFlag(dfReady);
        F.View()->SetFocus();
        test::ProcessEvents();
        return F;
    }
    platform::TCustomControl* View() { return Form().View(); }

    // Typing as on a keyboard: each character's key with its character.
    void Type(const std::string& S) {
        for (char c : S) {
            if (c >= 'a' && c <= 'z')
                test::SendKey(View(), uint16_t(c - 32));
            else if (c == ' ')
                test::SendKey(View(), platform::VK_SPACE);
            else
                test::SendChar(View(), WideChar(uint8_t(c)));
        }
    }
    void Press(uint16_t Key, TShiftState Shift = {}) { test::SendKey(View(), Key, Shift); }

    // The client rectangle of the line that holds character Char of paragraph Par (the
    // view's width).
    TRect LineRect(int32_t Par, int32_t Char) {
        TDocPos P;
        P.Par = Par;
        P.Char = Char;
        P.Line = LineHintEarlier;
        DL().LocatePosition(P, false);
        const TDocPos Keep = Doc->Caret;
        Doc->Caret = P;
        DL().UpdateCaretPos();
        const TPoint Top = Form().ViewToClient(TPoint{DL().CaretX, DL().CaretY});
        const int32_t H = DL().CaretHeight;
        Doc->Caret = Keep;
        DL().UpdateCaretPos();
        const TRect V = Form().ViewRect();
        return TRect{V.Left, Top.Y, V.Right, Top.Y + H};
    }

    void Mouse(TPoint P, TMouseKind Kind, TShiftState Shift = {},
               platform::TMouseButton Button = platform::mbLeft) {
        test::SendMouse(View(), Button, P.X, P.Y, Shift, Kind);
    }
    void Click(TPoint P, TShiftState Shift = {}) {
        Mouse(P, TMouseKind::Down, Shift);
        Mouse(P, TMouseKind::Up, Shift);
    }
    void DoubleClick(TPoint P) {
        Click(P);
        Mouse(P, TMouseKind::Double);
        Mouse(P, TMouseKind::Up);
    }
    void Drag(TPoint From, TPoint To, TShiftState Shift = {}) {
        Mouse(From, TMouseKind::Down, Shift);
        TShiftState Held = Shift;
        Held << platform::ssLeft;
        Mouse(To, TMouseKind::Move, Held);
        Mouse(To, TMouseKind::Up, Shift);
    }

    // The caret as "par:char", with the first selected range as " [from-to]".
    std::string Where() {
        std::string S = std::to_string(Doc->Caret.Par) + ":" + std::to_string(Doc->Caret.Char);
        if (Doc->HasSelection()) {
            const TDocRange& R = *Doc->Selection->First();
            S += " [" + std::to_string(R.From.Par) + ":" + std::to_string(R.From.Char) + "-" +
                 std::to_string(R.To.Par) + ":" + std::to_string(R.To.Char) + "]";
        }
        return S;
    }
    std::string TextOf(int32_t Par) {
        return std::string(reinterpret_cast<const char*>(Doc->Par(Par).Chars.Data),
                           size_t(Doc->Par(Par).Chars.Size));
    }
    WideString WideText(int32_t Par) {
        WideString W;
        Doc->GetParagraphDisplayText(Par, W);
        return W;
    }

    TBindingHost Keys;
};

// Rows of the two images that differ, within [Top, Bottom).
int ChangedRows(const platform::TBitmapPixels& A, const platform::TBitmapPixels& B, int32_t Top,
                int32_t Bottom) {
    int N = 0;
    for (int32_t Y = std::max(0, Top); Y < std::min<int32_t>(Bottom, A.Height); ++Y)
        for (int32_t X = 0; X < A.Width; ++X)
            if (A.Pixels[size_t(Y) * size_t(A.Width) + size_t(X)] !=
                B.Pixels[size_t(Y) * size_t(B.Width) + size_t(X)]) {
                ++N;
                break;
            }
    return N;
}

// Dark pixels of an image inside a rectangle.
int Ink(const platform::TBitmapPixels& Image, const TRect& R) {
    int N = 0;
    for (int32_t Y = std::max(0, R.Top); Y < std::min(R.Bottom, int32_t(Image.Height)); ++Y)
        for (int32_t X = std::max(0, R.Left); X < std::min(R.Right, int32_t(Image.Width)); ++X) {
            const uint32_t P = Image.Pixels[size_t(Y) * size_t(Image.Width) + size_t(X)];
            if (((P >> 16) & 0xFF) + ((P >> 8) & 0xFF) + (P & 0xFF) < 200) ++N;
        }
    return N;
}

// Typing a word inserts it at the caret and moves the caret after it; only the typed line's
// pixels change; Ctrl+Z, offered to the hot-key manager (here a stand-in binding it to undo,
// as the shell does), brings the text back.
TEST_F(WindowInputTest, TypingRepaintsItsLineAndUndoes) {
    TDocForm& F = OpenFocused(Text);
    Keys.Bindings.push_back({WithCtrl.Bits(), uint16_t('Z'), [&] { Doc->Undo(); }});
    Doc->SetCaretAt(1, 7, 0, 4);
    const std::string Before = TextOf(1);
    test::ProcessEvents();
    const platform::TBitmapPixels Old = test::GrabImage(View());
    const TRect Line = LineRect(1, 7);

    Type("new ");
    EXPECT_EQ(TextOf(1), "Second new paragraph here.\x02");
    EXPECT_EQ(Where(), "1:11");
    const platform::TBitmapPixels New = test::GrabImage(View());
    ASSERT_EQ(New.Width, Old.Width);
    EXPECT_EQ(ChangedRows(Old, New, 0, Line.Top), 0) << "rows above the typed line";
    // The line's ink reaches below its caret box (descenders): the rows below it are those
    // of the next paragraph's line.
    const int32_t Below = LineRect(2, 0).Top;
    EXPECT_EQ(ChangedRows(Old, New, Below, F.ViewRect().Bottom), 0) << "rows below the line";
    EXPECT_GT(ChangedRows(Old, New, Line.Top, Line.Bottom), 0) << "the typed line";

    Press('Z', WithCtrl);
    EXPECT_EQ(TextOf(1), Before);
    EXPECT_EQ(Keys.Offered.back(), uint16_t('Z'));
}

// Navigation keys move the caret; with Shift they extend the selection.
TEST_F(WindowInputTest, NavigationKeys) {
    OpenFocused(Text);
    struct TCase {
        int32_t Par, Char;
        uint16_t Key;
        TShiftState Shift;
        const char* Expected;
    } Cases[] = {
        {0, 5, platform::VK_RIGHT, NoMods, "0:6"},
        {0, 5, platform::VK_LEFT, NoMods, "0:4"},
        {0, 5, platform::VK_RIGHT, WithShift, "0:6 [0:5-0:6]"},
        {0, 5, platform::VK_LEFT, WithShift, "0:4 [0:4-0:5]"},
        {0, 5, platform::VK_RIGHT, WithCtrl, "0:8"},
        {0, 10, platform::VK_LEFT, WithCtrl, "0:8"},
        {0, 5, platform::VK_HOME, NoMods, "0:0"},
        {0, 5, platform::VK_END, NoMods, "0:42"},
        {0, 5, platform::VK_END, WithShift, "0:43 [0:5-0:43]"},
        {1, 3, platform::VK_HOME, WithCtrl, "0:0"},
        {0, 5, platform::VK_END, WithCtrl, "2:10"},
        {0, 5, platform::VK_END, WithCtrlShift, "2:11 [0:5-2:11]"},
        {0, 41, platform::VK_RIGHT, NoMods, "0:42"},
        {0, 42, platform::VK_RIGHT, NoMods, "1:0"},
        {1, 0, platform::VK_LEFT, NoMods, "0:42"},
        {0, 5, platform::VK_DOWN, WithCtrl, "1:0"},
        {1, 0, platform::VK_UP, NoMods, "0:0"},
        {2, 0, platform::VK_UP, WithShift, "1:0 [1:0-1:23]"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Par << ":" << C.Char << " key " << C.Key);
        // A click puts the caret there (and forgets the x that Up and Down keep).
        Click(PointAt(C.Par, C.Char));
        ASSERT_EQ(Where(), std::to_string(C.Par) + ":" + std::to_string(C.Char));
        Press(C.Key, C.Shift);
        EXPECT_EQ(Where(), C.Expected);
    }
    // Down keeps the caret's column: it lands where a click straight below would.
    for (const auto& [Par, Char] : {std::pair{0, 5}, std::pair{0, 30}, std::pair{1, 12}}) {
        SCOPED_TRACE(testing::Message() << "Down from " << Par << ":" << Char);
        const TPoint From = PointAt(Par, Char);
        Click(TPoint{From.X, PointAt(Par + 1, 0).Y});
        const std::string Below = Where();
        Click(From);
        Press(platform::VK_DOWN);
        EXPECT_EQ(Where(), Below);
        Press(platform::VK_UP);
        EXPECT_EQ(Where(), std::to_string(Par) + ":" + std::to_string(Char));
    }
    // A moving key collapses the selection it starts from.
    Click(PointAt(0, 5));
    Press(platform::VK_RIGHT, WithShift);
    Press(platform::VK_RIGHT, WithShift);
    Press(platform::VK_LEFT);
    EXPECT_EQ(Where(), "0:5");
}

// Page Down moves the caret a screen down and scrolls the view with it; Shift extends.
TEST_F(WindowInputTest, PageDown) {
    TDocForm& F = OpenFocused(LongBody(60));
    Doc->SetCaretAt(0, 0, 0, 4);
    Press(platform::VK_NEXT);
    EXPECT_GT(DL().ScrollPos.Y, 0);
    EXPECT_GT(Doc->Caret.Par, 1);
    EXPECT_FALSE(Doc->HasSelection());
    // The caret keeps its place on the screen: it stays inside the view.
    const TPoint C = F.ViewToClient(TPoint{DL().CaretX, DL().CaretY});
    EXPECT_GE(C.Y, F.ViewRect().Top);
    EXPECT_LT(C.Y, F.ViewRect().Bottom);
    const TDocPos After = Doc->Caret;
    Press(platform::VK_NEXT, WithShift);
    ASSERT_TRUE(Doc->HasSelection());
    EXPECT_EQ(Doc->Selection->First()->From.Par, After.Par);
    EXPECT_GT(Doc->Caret.Par, After.Par);
}

// Backspace and Delete are the hot-key manager's (its bindings run the delete commands):
// the window offers both keys to it. Without a binding they do nothing: the Backspace
// character is a control character, which typing leaves alone.
TEST_F(WindowInputTest, BackspaceAndDeleteGoToTheHotKeys) {
    OpenFocused("abcd");
    Doc->SetCaretAt(0, 2, 0, 4);
    Press(platform::VK_BACK);
    Press(platform::VK_DELETE);
    EXPECT_EQ(TextOf(0), "abcd\x02");
    EXPECT_EQ(Where(), "0:2");
    EXPECT_FALSE(Doc->CanUndo());
    EXPECT_EQ(Keys.Offered, (std::vector<uint16_t>{platform::VK_BACK, platform::VK_DELETE}));
    // Bound, the manager's command runs and the character after Backspace types nothing.
    Keys.Bindings.push_back(
        {NoMods.Bits(), uint16_t(platform::VK_BACK), [&] { Doc->SetCaretAt(0, 1, 0, 4); }});
    Press(platform::VK_BACK);
    EXPECT_EQ(TextOf(0), "abcd\x02");
    EXPECT_EQ(Where(), "0:1");
}

// Clicks place the caret at the clicked character; drags, double and triple clicks,
// Shift+click and Alt+drag select.
TEST_F(WindowInputTest, MouseSelects) {
    OpenFocused(Text);
    // "five" is characters 20..23 of paragraph 0.
    struct TCase {
        const char* Name;
        std::function<void()> Act;
        const char* Expected;
    } Cases[] = {
        {"a click before a character", [&] { Click(PointAt(0, 5)); }, "0:5"},
        {"a click on a character's right half",
         [&] {
             const TPoint M = MidOf(1, 3);
             Click(TPoint{M.X + 1, M.Y});
         },
         "1:4"},
        {"a drag inside a word selects the word", [&] { Drag(PointAt(0, 9), PointAt(0, 11)); },
         "0:13 [0:8-0:13]"},
        {"a drag across words selects whole words", [&] { Drag(PointAt(0, 2), PointAt(0, 5)); },
         "0:7 [0:0-0:7]"},
        {"a double click", [&] { DoubleClick(MidOf(0, 21)); }, "0:20 [0:20-0:24]"},
        {"a triple click",
         [&] {
             DoubleClick(MidOf(0, 21));
             Click(MidOf(0, 21));
         },
         "0:0 [0:0-0:43]"},
        {"a Shift+click",
         [&] {
             Click(PointAt(0, 4));
             Click(PointAt(1, 6), WithShift);
         },
         "1:6 [0:4-1:6]"},
        {"a double click and a drag select by words",
         [&] {
             Click(MidOf(0, 21));
             Mouse(MidOf(0, 21), TMouseKind::Double);
             Mouse(MidOf(0, 31), TMouseKind::Move, TShiftState{platform::ssLeft});
             Mouse(MidOf(0, 31), TMouseKind::Up);
         },
         "0:35 [0:20-0:35]"},
        {"a Shift+click extends a dragged selection to the end of the clicked word",
         [&] {
             Drag(PointAt(0, 9), PointAt(0, 11));
             Click(PointAt(1, 3), WithShift);
         },
         "1:6 [0:8-1:6]"},
        {"a drag without whole-word snapping",
         [&] {
             Options.Edit.SelWholeWords = false;
             Drag(PointAt(0, 2), PointAt(0, 5));
             Options.Edit.SelWholeWords = true;
         },
         "0:5 [0:2-0:5]"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Doc->SetCaretAt(2, 0, LineHintEarlier, 4);
        // Three pointer moves end the time in which a press counts as a triple click.
        for (int i = 0; i < 3; ++i)
            Mouse(PointAt(2, 2), TMouseKind::Move);
        C.Act();
        EXPECT_EQ(Where(), C.Expected);
        EXPECT_FALSE(View()->HasCapture()) << "the release ends the mouse mode";
    }
}

// Alt+drag selects a column block: one range in each line between the press and the pointer.
TEST_F(WindowInputTest, AltDragSelectsAColumnBlock) {
    OpenFocused(Text);
    const TShiftState Alt{platform::ssAlt};
    const TPoint From = PointAt(0, 2), To = PointAt(2, 5);
    Mouse(From, TMouseKind::Down, Alt);
    EXPECT_TRUE(Form().WindowFlags() & dwColumnBlock);
    Mouse(To, TMouseKind::Move, TShiftState{platform::ssAlt, platform::ssLeft});
    Mouse(To, TMouseKind::Up, Alt);
    ASSERT_TRUE(Doc->HasSelection());
    EXPECT_TRUE(Doc->Selection->ColumnBlock);
    ASSERT_EQ(Doc->Selection->Count(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TDocRange& R = *Doc->Selection->Ranges(i);
        EXPECT_EQ(R.From.Par, i);
        EXPECT_EQ(R.To.Par, i);
        EXPECT_LT(R.From.Char, R.To.Char);
    }
}

// A drag held below the view arms the auto-scroll timer; its ticks scroll the view and extend
// the selection; the release stops them.
TEST_F(WindowInputTest, DragBelowTheViewScrolls) {
    TDocForm& F = OpenFocused(LongBody(60));
    const TRect V = F.ViewRect();
    const TPoint From = PointAt(0, 0);
    Mouse(From, TMouseKind::Down);
    const TPoint Below{From.X, V.Bottom + 20};
    Mouse(Below, TMouseKind::Move, TShiftState{platform::ssLeft});
    EXPECT_TRUE(F.WindowFlags() & dwAutoScrollTimer);
    ASSERT_TRUE(Doc->HasSelection());
    const TDocPos FirstEnd = Doc->Selection->First()->To;
    test::ProcessEvents(150);
    EXPECT_GT(DL().ScrollPos.Y, 0);
    ASSERT_TRUE(Doc->HasSelection());
    EXPECT_EQ(Doc->Selection->First()->From.Char, 0);
    EXPECT_GT(ComparePos(Doc->Selection->First()->To, FirstEnd), 0);
    Mouse(Below, TMouseKind::Up);
    EXPECT_FALSE(F.WindowFlags() & dwAutoScrollTimer);
    const int32_t Stopped = DL().ScrollPos.Y;
    test::ProcessEvents(50);
    EXPECT_EQ(DL().ScrollPos.Y, Stopped);
}

// The middle button starts auto-scrolling with its anchor; the release, or anything that
// cancels the mouse mode, ends it.
TEST_F(WindowInputTest, MiddleButtonAutoScroll) {
    TDocForm& F = OpenFocused(LongBody(60));
    const TPoint P{300, 200};
    for (bool ByRelease : {true, false}) {
        SCOPED_TRACE(ByRelease);
        Mouse(P, TMouseKind::Down, {}, platform::mbMiddle);
        EXPECT_TRUE(F.WindowFlags() & dwMiddleScroll);
        EXPECT_TRUE(F.FScrollAnchorShown);
        EXPECT_TRUE(View()->HasCapture());
        EXPECT_EQ(F.FAnchorPoint, P);
        if (ByRelease)
            Mouse(P, TMouseKind::Up, {}, platform::mbMiddle);
        else
            test::SendWindowDeactivate(View());
        test::ProcessEvents();
        EXPECT_FALSE(F.WindowFlags() & dwMiddleScroll);
        EXPECT_FALSE(View()->HasCapture());
    }
}

// The wheel scrolls; with Ctrl it asks the shell for the zoom commands instead.
TEST_F(WindowInputTest, WheelScrollsAndCtrlWheelZooms) {
    TDocForm& F = OpenFocused(LongBody(60));
    const TRect V = F.ViewRect();
    const int X = (V.Left + V.Right) / 2, Y = (V.Top + V.Bottom) / 2;
    test::SendWheel(View(), -120, X, Y);
    const int32_t Scrolled = DL().ScrollPos.Y;
    EXPECT_GT(Scrolled, 0);
    test::SendWheel(View(), -120, X, Y, WithCtrl);
    test::SendWheel(View(), 120, X, Y, WithCtrl);
    EXPECT_EQ(DL().ScrollPos.Y, Scrolled);
    EXPECT_EQ(Keys.Log.Count("Execute 6195"), 1);
    EXPECT_EQ(Keys.Log.Count("Execute 6196"), 1);
    test::SendWheel(View(), 120, X, Y);
    EXPECT_EQ(DL().ScrollPos.Y, 0);
}

// Input-method text goes in at the caret, also characters outside the code page.
TEST_F(WindowInputTest, InputMethodText) {
    OpenFocused("ab");
    Doc->SetCaretAt(0, 1, 0, 4);
    test::SendImeCommit(View(), u"\u00e9\u0416");
    const WideString W = WideText(0);
    ASSERT_GE(W.size(), 4u);
    EXPECT_EQ(W.substr(0, 4), u"a\u00e9\u0416b");
    EXPECT_EQ(Doc->Caret.Char, 3);
}

// The view shows the text, and the caret after the idle pass, at the caret's place.
TEST_F(WindowInputTest, PaintsTextAndCaret) {
    TDocForm& F = OpenFocused(Text);
    Doc->SetCaretAt(1, 6, 0, 4);
    F.RecreateCaret();
    const platform::TBitmapPixels Before = test::GrabImage(View());
    EXPECT_GT(Ink(Before, LineRect(0, 0)), 100) << "the first line's text";
    EXPECT_FALSE(View()->CaretShown()) << "the caret waits for the idle pass";
    F.IdleShowCaret();
    ASSERT_TRUE(View()->CaretShown());
    const TRect Caret = View()->CaretRect();
    const TPoint Expected = PointAt(1, 6);
    EXPECT_LE(std::abs(Caret.Left - Expected.X), 2);
    EXPECT_LE(Caret.Top, Expected.Y);
    EXPECT_GE(Caret.Bottom, Expected.Y);
    const platform::TBitmapPixels After = test::GrabImage(View());
    EXPECT_GT(ChangedRows(Before, After, Caret.Top, Caret.Bottom), 0) << "the caret is drawn";
    EXPECT_EQ(ChangedRows(Before, After, 0, Caret.Top), 0);
    EXPECT_EQ(ChangedRows(Before, After, Caret.Bottom, Before.Height), 0);
}

// Repainting a range whose lines hold the caret (a find that selected its hits, a drop) hides
// the caret while the lines are drawn; the caret comes back at the next idle pass.
TEST_F(WindowInputTest, RepaintingTheCaretsLineShowsTheCaretAgain) {
    TDocForm& F = OpenFocused(Text);
    Doc->SetCaretAt(1, 6, 0, 4);
    F.RecreateCaret();
    F.IdleShowCaret();
    ASSERT_TRUE(View()->CaretShown());
    TDocRange Line;
    MakeRange(1, 0, 1, 10, Line);
    Doc->RedrawRange(Line);
    F.IdleShowCaret();
    EXPECT_TRUE(View()->CaretShown());
}

} // namespace window_input
} // namespace mv::test

namespace mv::test {
namespace window_input {

// With the view scrolled away from the caret, a click lands on the character under the
// pointer, and typing brings the caret back into view; the caret is drawn where it now is.
TEST_F(WindowInputTest, ScrolledViewClicksAndTyping) {
    TDocForm& F = OpenFocused(LongBody(60));
    const TRect V = F.ViewRect();
    const int X = (V.Left + V.Right) / 2, Y = (V.Top + V.Bottom) / 2;
    for (int i = 0; i < 5; ++i)
        test::SendWheel(View(), -120, X, Y);
    ASSERT_GT(DL().ScrollPos.Y, 0);
    // The paragraph under the middle of the view.
    int32_t Par = -1;
    for (int32_t P = 0; P < Doc->ParCount() && Par < 0; ++P) {
        const TPoint Pt = PointAt(P, 4);
        if (Pt.Y > Y) Par = P;
    }
    ASSERT_GE(Par, 0);
    Click(PointAt(Par, 4));
    EXPECT_EQ(Where(), std::to_string(Par) + ":4");
    // Scrolled back to the top, the caret is out of sight; typing shows it again.
    for (int i = 0; i < 5; ++i)
        test::SendWheel(View(), 120, X, Y);
    ASSERT_EQ(DL().ScrollPos.Y, 0);
    Type("x");
    EXPECT_EQ(TextOf(Par).substr(0, 6), "Paraxg");
    EXPECT_GT(DL().ScrollPos.Y, 0);
    const TPoint Caret = PointAt(Par, 5);
    EXPECT_GE(Caret.Y, V.Top);
    EXPECT_LT(Caret.Y, V.Bottom);
    F.IdleShowCaret();
    ASSERT_TRUE(View()->CaretShown());
    EXPECT_LE(std::abs(View()->CaretRect().Left - Caret.X), 2);
    EXPECT_LE(View()->CaretRect().Top, Caret.Y);
    EXPECT_GE(View()->CaretRect().Bottom, Caret.Y);
    // A notch of the wheel that keeps the caret in view takes the drawn caret along.
    const int32_t Scrolled = DL().ScrollPos.Y;
    test::SendWheel(View(), 120, X, Y);
    ASSERT_LT(DL().ScrollPos.Y, Scrolled);
    test::ProcessEvents();
    F.IdleShowCaret();
    const TPoint Moved = PointAt(Par, 5);
    EXPECT_EQ(Moved.Y - Caret.Y, Scrolled - DL().ScrollPos.Y);
    ASSERT_TRUE(View()->CaretShown());
    EXPECT_LE(View()->CaretRect().Top, Moved.Y);
    EXPECT_GE(View()->CaretRect().Bottom, Moved.Y);
}

// Typing over a selection replaces it with the typed character.
TEST_F(WindowInputTest, TypingReplacesTheSelection) {
    OpenFocused(Text);
    Drag(PointAt(0, 8), PointAt(0, 13));
    ASSERT_EQ(Where(), "0:13 [0:8-0:13]");
    Type("3");
    EXPECT_EQ(TextOf(0).substr(0, 10), "One two 3.");
    EXPECT_EQ(Where(), "0:9");
}

} // namespace window_input
} // namespace mv::test

namespace mv::test {
namespace window_input {

// A drag paints the selection over the dragged words only; a click elsewhere takes it away
// and the line looks as before.
TEST_F(WindowInputTest, SelectionIsPainted) {
    OpenFocused(Text);
    Click(PointAt(2, 0));
    test::ProcessEvents();
    const platform::TBitmapPixels Before = test::GrabImage(View());
    const TRect Line = LineRect(0, 0);
    const TPoint From = PointAt(0, 8), To = PointAt(0, 13);
    Drag(From, To);
    ASSERT_EQ(Where(), "0:13 [0:8-0:13]");
    test::ProcessEvents();
    const platform::TBitmapPixels Selected = test::GrabImage(View());
    const TRect Word{From.X, Line.Top, To.X, Line.Bottom};
    int Changed = 0, Outside = 0;
    for (int32_t Y = Line.Top - 4; Y < LineRect(1, 0).Top; ++Y)
        for (int32_t X = 0; X < Before.Width; ++X) {
            const size_t I = size_t(Y) * size_t(Before.Width) + size_t(X);
            if (Before.Pixels[I] == Selected.Pixels[I]) continue;
            if (X >= Word.Left - 1 && X <= Word.Right + 1)
                ++Changed;
            else
                ++Outside;
        }
    EXPECT_GT(Changed, (Word.Right - Word.Left) * (Line.Bottom - Line.Top) / 2)
        << "the selected word is highlighted";
    EXPECT_EQ(Outside, 0) << "nothing else on the line changes";
    // The highlight covers the line's whole height, a little more than its caret's.
    EXPECT_EQ(ChangedRows(Before, Selected, 0, Line.Top - 4), 0);
    EXPECT_EQ(ChangedRows(Before, Selected, LineRect(1, 0).Top, Before.Height), 0);
    Click(PointAt(2, 0));
    test::ProcessEvents();
    const platform::TBitmapPixels After = test::GrabImage(View());
    EXPECT_EQ(ChangedRows(Before, After, 0, LineRect(1, 0).Top), 0);
}

} // namespace window_input
} // namespace mv::test

namespace mv::test {
namespace window_input {

// What the window shows after typing, reflows, scrolling and selecting is what a full repaint
// shows (the view painted anew, everything shown again as an uncovered window would be): the
// partial repaints and the moved pixels leave nothing stale, and nothing drawn between
// paints lands in the strips around the view.
TEST_F(WindowInputTest, PartialRepaintsMatchAFullRepaint) {
    TDocForm& F = OpenFocused(LongBody(30));
    auto Same = [&](const char* What) {
        SCOPED_TRACE(What);
        test::ProcessEvents();
        F.HideDocCaret();
        const platform::TBitmapPixels Shown = test::GrabImage(View());
        F.InvalidateView(F.ViewRect());
        View()->Invalidate();
        test::ProcessEvents();
        const platform::TBitmapPixels Full = test::GrabImage(View());
        ASSERT_EQ(Shown.Width, Full.Width);
        EXPECT_EQ(ChangedRows(Shown, Full, 0, Full.Height), 0);
    };
    Click(PointAt(1, 10));
    Type("lots of new words that push the rest of the paragraph onto another line ");
    Same("typing that adds a line");
    const TRect V = F.ViewRect();
    test::SendWheel(View(), -120, V.Left + 50, V.Top + 50);
    Same("a notch down");
    test::SendWheel(View(), -360, V.Left + 50, V.Top + 50);
    Same("three notches down");
    test::SendWheel(View(), 120, V.Left + 50, V.Top + 50);
    Same("a notch up");
    Press(platform::VK_NEXT);
    Same("Page Down");
    Drag(PointAt(Doc->Caret.Par, 0), PointAt(Doc->Caret.Par + 1, 5));
    Same("a selection");
    const TPoint Mid{(V.Left + V.Right) / 2, (V.Top + V.Bottom) / 2};
    Mouse(Mid, TMouseKind::Down, {}, platform::mbMiddle);
    Mouse(Mid, TMouseKind::Up, {}, platform::mbMiddle);
    Same("the auto-scroll anchor drawn and taken away");
    Mouse(PointAt(Doc->Caret.Par, 2), TMouseKind::Down, TShiftState{platform::ssAlt});
    Mouse(PointAt(Doc->Caret.Par + 1, 8), TMouseKind::Move,
          TShiftState{platform::ssAlt, platform::ssLeft});
    Mouse(PointAt(Doc->Caret.Par + 1, 8), TMouseKind::Up, TShiftState{platform::ssAlt});
    Same("a column block");
    Press(platform::VK_HOME, WithCtrl);
    const TPoint Start = PointAt(0, 0);
    Mouse(Start, TMouseKind::Down);
    Mouse(TPoint{Start.X, V.Bottom + 15}, TMouseKind::Move, TShiftState{platform::ssLeft});
    test::ProcessEvents(100);
    Mouse(TPoint{Start.X, V.Bottom + 15}, TMouseKind::Up);
    ASSERT_GT(DL().ScrollPos.Y, 0);
    Same("a selection that scrolled the view by itself");
    Press(platform::VK_END, WithCtrl);
    Type("and the last paragraph grows by a few words that need another line or two at the end");
    Same("typing at the end");
    test::SendImeCommit(View(), u"\u00e9\u0416");
    Same("input-method text");
}

} // namespace window_input
} // namespace mv::test
