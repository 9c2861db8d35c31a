// Journeys with the document bar and document projects: switching documents and reordering
// them on the bar with the mouse, keeping them as a project and opening it again.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/Options.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/KeyState.h"
#include "shell/DocBar.h"
#include "shell/DocBarLayout.h"
#include "shell/DocDispatcher.h"
#include "shell/DocProject.h"
#include "shell/HotKeys.h"
#include "shell/MainForm.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

// Plays mouse input on the document bar and checks the bar, the document list, the view options
// and the project file against each other. The fixture turns a button index into a point from the
// button's current rectangle, then sends press, move and release events in the bar's own client
// coordinates. Documents are opened through the file dialog, and their order is read from the
// dispatcher, so bar and list are compared independently. The journeys that move the bar write to
// the global view options, call ArrangeRegions to apply them, and put the saved copy back near
// their end.
class DocBarJourney : public TJourney {
protected:
    // The file dialog's answer has to be queued before Ctrl+O, because that key opens the dialog.
    void Open(const std::string& StepName, const std::string& File) {
        Step(StepName, [&] {
            AnswerDialogs({AnswerFileDialog(File)});
            Key('O', Ctrl);
        });
    }
    TDocBar& Bar() { return *Main().DocBar; }
    // The rectangle is fetched on each call, as buttons change place when they are reordered or
    // the bar moves to another side. An edge pair of 10 and 50 gives 30.
    TPoint Middle(int32_t Button) {
        const TRect R = Bar().ButtonRect(Button);
        return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    }
    // Press and release fall on the same point with no move between them, so the bar sees a click
    // and not a drag.
    void ClickButton(int32_t Button) {
        const TPoint P = Middle(Button);
        test::SendMouse(&Bar(), platform::mbLeft, P.X, P.Y);
        test::SendMouse(&Bar(), platform::mbLeft, P.X, P.Y, {}, test::TMouseKind::Up);
    }
    // The pointer goes to the target by way of the halfway point: from X 30 to X 90 it passes 60.
    // Both moves carry ssLeft, as the button is held; the release does not, as it is up by then.
    void DragButton(int32_t Button, TPoint To) {
        const TPoint P = Middle(Button);
        test::SendMouse(&Bar(), platform::mbLeft, P.X, P.Y);
        test::SendMouse(&Bar(), platform::mbLeft, (P.X + To.X) / 2, (P.Y + To.Y) / 2,
                        {platform::ssLeft}, test::TMouseKind::Move);
        test::SendMouse(&Bar(), platform::mbLeft, To.X, To.Y, {platform::ssLeft},
                        test::TMouseKind::Move);
        test::SendMouse(&Bar(), platform::mbLeft, To.X, To.Y, {}, test::TMouseKind::Up);
    }
    std::vector<std::string> Order() {
        std::vector<std::string> Names;
        // Takes the file names without folder and extension, in the dispatcher's own order, so
        // one.rtf gives "one".
        for (const auto& D : GetDocDispatcher().Docs)
            Names.push_back(std::filesystem::path(D->FileName).stem().string());
        return Names;
    }
};

TEST_F(DocBarJourney, SwitchReorderAndKeepTheDocumentsAsAProject) {
    const std::string One = WriteRtf("one.rtf", "First document");
    const std::string Two = WriteRtf("two.rtf", "Second document");
    Open("open a first document", One);
    Open("open a second document", Two);
    ASSERT_EQ(DocCount(), 2);
    ASSERT_TRUE(Bar().Visible());
    ASSERT_EQ(Bar().ButtonCount(), 2);
    EXPECT_EQ(Bar().ShownCaption(0), "one");
    EXPECT_EQ(Bar().ActiveIndex(), 1);

    Step("switch to the first document with its button", [&] { ClickButton(0); });
    EXPECT_EQ(Doc().FileName, One);
    EXPECT_EQ(Bar().ActiveIndex(), 0);

    Step("drag the first button behind the second", [&] {
        const TRect Last = Bar().ButtonRect(1);
        // Dropped 2 pixels inside the far end of the second button, so that the first one lands
        // behind it.
        DragButton(0, {Last.Right - 2, (Last.Top + Last.Bottom) / 2});
    });
    EXPECT_EQ(Order(), (std::vector<std::string>{"two", "one"}));
    EXPECT_EQ(Bar().ShownCaption(0), "two");
    // Reordering must not switch documents: the first document stays active and only its index
    // goes from 0 to 1.
    EXPECT_EQ(Doc().FileName, One);
    EXPECT_EQ(Bar().ActiveIndex(), 1);

    const std::string Project = PathOf("work.mvdp");
    Step("make a new project of the open documents", [&] {
        AnswerDialogs({AnswerFileDialog(Project)});
        Main().ExecuteCommand(cmNewDocProject);
    });
    ASSERT_NE(CurrentDocProject(), nullptr);
    EXPECT_NE(Main().MainCaptionText().find("[Project \"work\"]"), std::string::npos);
    Step("save the project", [&] { Main().ExecuteCommand(cmSaveDocProject); });
    // One path per line in the order of the bar, with CRLF between them and none at the end. The
    // asterisk stands before the active document, which is how the reopened project can show the
    // same one again.
    EXPECT_EQ(test::ReadFileBytes(Project), Two + "\r\n*" + One);

    // Closing the project closes its documents too, so the reopening below has to restore order
    // and active document from the file alone.
    Step("close the project", [&] { Main().ExecuteCommand(cmCloseDocProject); });
    EXPECT_EQ(DocCount(), 0);
    EXPECT_EQ(Bar().ButtonCount(), 0);
    EXPECT_EQ(CurrentDocProject(), nullptr);

    Step("open the project again", [&] {
        AnswerDialogs({AnswerFileDialog(Project)});
        Main().ExecuteCommand(cmOpenDocProject);
    });
    EXPECT_EQ(Order(), (std::vector<std::string>{"two", "one"}));
    EXPECT_EQ(Doc().FileName, One);
    EXPECT_EQ(Bar().ActiveIndex(), 1);
    EXPECT_EQ(Text(Doc()), "First document");

    // The same command starts and ends the view, so it is sent a second time below.
    Step("view the two side by side", [&] { Main().ExecuteCommand(cmSideBySide); });
    TDocDispatcher& List = GetDocDispatcher();
    ASSERT_TRUE(List.HasFlag(ddfSideBySide));
    ASSERT_NE(List.SideBySideDocA, nullptr);
    ASSERT_NE(List.SideBySideDocB, nullptr);
    const auto A = Main().GetDocWindowPlacement(*List.SideBySideDocA);
    const auto B = Main().GetDocWindowPlacement(*List.SideBySideDocB);
    EXPECT_EQ(A.Left, 0);
    // The second window begins exactly where the first one ends, without gap or overlap.
    EXPECT_EQ(B.Left, A.Width);
    EXPECT_EQ(A.Height, B.Height);
    Step("end the side-by-side view", [&] { Main().ExecuteCommand(cmSideBySide); });
    EXPECT_FALSE(List.HasFlag(ddfSideBySide));
    Step("close the project at the end", [&] { Main().ExecuteCommand(cmCloseDocProject); });
}

// The bar at the left, right of the control board: its inner edge shows the sizing pointer and
// dragged sets its width; its left edge has its bevel; a dragged button shows the drop
// pointers.
TEST_F(DocBarJourney, LeftBarWidthBevelAndPointers) {
    const auto SavedView = Options.View;
    Open("open one.rtf", WriteRtf("one.rtf", "First document"));
    Open("open two.rtf", WriteRtf("two.rtf", "Second document"));
    Step("the bar to the left, the control board shown", [&] {
        Options.View.DocBar = true;
        Options.View.DocBarAlign = dbaLeft;
        Options.View.DocBarWidth = 120;
        // The command toggles the board, so it is sent only when the board is hidden.
        if (!Options.View.ControlBoard) Menu(cmControlBoard);
        Main().ArrangeRegions();
    });
    ASSERT_TRUE(Bar().Visible());
    ASSERT_EQ(Bar().Width(), 120);
    // A left position above zero shows that the control board takes up the space before the bar.
    ASSERT_GT(Bar().Left(), 0);
    // Near the lower end of the bar. The same height serves the edge drags and, further down, the
    // row of pixels searched for the bevel.
    const int Y = Bar().Height() - 4;
    Step("the pointer over the bar's inner edge", [&] {
        test::SendMouse(&Bar(), platform::mbLeft, Bar().Width() - 2, Y, {}, test::TMouseKind::Move);
    });
    EXPECT_EQ(Bar().Cursor(), platform::crSizeWE);
    // The edge keeps the distance the press had from it, wherever in the 4-pixel strip the
    // press was: the width changes by exactly what the pointer moved.
    Step("the inner edge pressed 2 pixels inside and dragged 50 pixels to the right", [&] {
        // The left edge of this bar stays put while its width changes, so client coordinates hold
        // for the whole drag. The press at 118 and the move to 168 widen the bar from 120 to 170.
        const int X = Bar().Width() - 2;
        test::SendMouse(&Bar(), platform::mbLeft, X, Y);
        test::SendMouse(&Bar(), platform::mbLeft, X + 50, Y, {platform::ssLeft},
                        test::TMouseKind::Move);
        test::SendMouse(&Bar(), platform::mbLeft, X + 50, Y, {}, test::TMouseKind::Up);
    });
    EXPECT_EQ(Bar().Width(), 170);
    EXPECT_EQ(Options.View.DocBarWidth, 170);
    // Two more places in the strip, starting from a width of 170. With 4 the press is at 166 and
    // the move goes to 196, with 1 from 169 to 199; both must give 200, and going back gives 170
    // for the next round.
    for (const int Inside : {4, 1}) {
        Step("the edge pressed " + std::to_string(Inside) +
                 " pixels inside, dragged 30 pixels right, then 30 back",
             [&] {
                 const int X = Bar().Width() - Inside;
                 test::SendMouse(&Bar(), platform::mbLeft, X, Y);
                 test::SendMouse(&Bar(), platform::mbLeft, X + 30, Y, {platform::ssLeft},
                                 test::TMouseKind::Move);
                 EXPECT_EQ(Bar().Width(), 200);
                 test::SendMouse(&Bar(), platform::mbLeft, X, Y, {platform::ssLeft},
                                 test::TMouseKind::Move);
                 test::SendMouse(&Bar(), platform::mbLeft, X, Y, {}, test::TMouseKind::Up);
             });
        EXPECT_EQ(Bar().Width(), 170);
    }
    // Escape ends an edge drag wherever the keyboard is (here in the document): the bar keeps
    // the width it had before the press, and Escape is no longer the program's hot key.
    Step("the inner edge dragged 30 pixels further, then Escape in the document", [&] {
        const int X = Bar().Width() - 2;
        test::SendMouse(&Bar(), platform::mbLeft, X, Y);
        // Escape is a registered hot key only while the edge is held, which is how it reaches the
        // bar when the document has the keyboard.
        EXPECT_EQ(platform::FindRegisteredHotKey(0, platform::VK_ESCAPE), EscHotKeyId);
        test::SendMouse(&Bar(), platform::mbLeft, X + 30, Y, {platform::ssLeft},
                        test::TMouseKind::Move);
        EXPECT_EQ(Bar().Width(), 200);
        Key(platform::VK_ESCAPE);
        // After Escape the pointer moves on and the button is let go; neither may change the
        // width, because the drag is already over.
        test::SendMouse(&Bar(), platform::mbLeft, X + 60, Y, {platform::ssLeft},
                        test::TMouseKind::Move);
        test::SendMouse(&Bar(), platform::mbLeft, X + 60, Y, {}, test::TMouseKind::Up);
    });
    EXPECT_EQ(Bar().Width(), 170);
    EXPECT_EQ(Options.View.DocBarWidth, 170);
    EXPECT_FALSE(Bar().HasCapture());
    EXPECT_EQ(platform::FindRegisteredHotKey(0, platform::VK_ESCAPE), -1);
    const platform::TBitmapPixels Shot = platform::GrabPixels(&Bar(), true);
    ASSERT_FALSE(Shot.Empty());
    // Index of the first pixel of row Y in the flat pixel array: a Y of 296 in a picture 170 wide
    // gives 50320.
    const size_t Row = size_t(Y) * size_t(Shot.Width);
    // The third pixel stands for the bar's plain face, and both pixels left of it must differ from
    // it, so the bevel is two pixels wide.
    EXPECT_NE(Shot.Pixels[Row + 0], Shot.Pixels[Row + 2]) << "no bevel along the left edge";
    EXPECT_NE(Shot.Pixels[Row + 1], Shot.Pixels[Row + 2]) << "no bevel along the left edge";
    Step("the first button dragged below the second", [&] {
        const TPoint P = Middle(0);
        const TRect Second = Bar().ButtonRect(1);
        test::SendMouse(&Bar(), platform::mbLeft, P.X, P.Y);
        test::SendMouse(&Bar(), platform::mbLeft, P.X, Second.Bottom - 2, {platform::ssLeft},
                        test::TMouseKind::Move);
        EXPECT_EQ(Bar().Cursor(), platform::TCursor(crDragText));
        // Out here, 40 pixels beyond the bar's right edge, the pointer changes to the removing
        // one.
        test::SendMouse(&Bar(), platform::mbLeft, Bar().Width() + 40, P.Y, {platform::ssLeft},
                        test::TMouseKind::Move);
        EXPECT_EQ(Bar().Cursor(), platform::TCursor(crDragRmv));
        // The right press comes while the left button is still held. The left release after it
        // then finds no drag to finish, and both documents stay open.
        test::SendMouse(&Bar(), platform::mbRight, Bar().Width() + 40, P.Y);
        test::SendMouse(&Bar(), platform::mbLeft, Bar().Width() + 40, P.Y, {},
                        test::TMouseKind::Up);
    });
    EXPECT_EQ(DocCount(), 2) << "a right press ends the drag without closing";
    Step("the bar back at the bottom, the board as it was", [&] {
        // The board is toggled back before the options are restored. Once the saved view is in
        // place the flag would already be off, and the command would turn the board on again.
        if (!SavedView.ControlBoard) Menu(cmControlBoard);
        Options.View = SavedView;
        Main().ArrangeRegions();
    });
    ASSERT_TRUE(Bar().Visible());
    ASSERT_EQ(Bar().Align(), platform::alBottom);
    Step("a double click on the bottom bar's upper edge hides the bar", [&] {
        // A double click arrives as press, release, double, release. The first press also takes
        // hold of the edge, but with no move before the release it leaves the size alone.
        test::SendMouse(&Bar(), platform::mbLeft, 50, 0);
        test::SendMouse(&Bar(), platform::mbLeft, 50, 0, {}, test::TMouseKind::Up);
        test::SendMouse(&Bar(), platform::mbLeft, 50, 0, {}, test::TMouseKind::Double);
        test::SendMouse(&Bar(), platform::mbLeft, 50, 0, {}, test::TMouseKind::Up);
    });
    EXPECT_FALSE(Bar().Visible());
    EXPECT_FALSE(Options.View.DocBar);
    Step("the bar shown again", [&] { Menu(cmDocumentBar); });
    EXPECT_TRUE(Bar().Visible());
}

// The bar at the right: its left edge is the one dragged, and it moves with the width, so the
// pointer's place in the bar changes under a still pointer. The edge keeps the distance the
// press had from it, for a press anywhere in the strip.
TEST_F(DocBarJourney, RightBarEdgeFollowsThePointerFromWhereItWasPressed) {
    // A copy of all view options, since the side and width of the bar are set directly below.
    const auto SavedView = Options.View;
    Open("open one.rtf", WriteRtf("one.rtf", "First document"));
    Step("the bar to the right, 120 pixels wide", [&] {
        Options.View.DocBar = true;
        Options.View.DocBarAlign = dbaRight;
        Options.View.DocBarWidth = 120;
        Main().ArrangeRegions();
    });
    ASSERT_TRUE(Bar().Visible());
    ASSERT_EQ(Bar().Width(), 120);
    const int Y = Bar().Height() / 2;
    // A move of the pointer to a screen point given from the press.
    auto MoveTo = [&](TPoint Screen, bool Release) {
        // Converted again for every move, because the bar's left edge has shifted since the last
        // one. Pressed 2 pixels inside at screen X 500, the bar begins at 498; after a move to 470
        // it begins at 468, and the pointer is again 2 pixels inside.
        const TPoint P = Bar().ScreenToClient(Screen);
        if (Release)
            test::SendMouse(&Bar(), platform::mbLeft, P.X, P.Y, {}, test::TMouseKind::Up);
        else
            test::SendMouse(&Bar(), platform::mbLeft, P.X, P.Y, {platform::ssLeft},
                            test::TMouseKind::Move);
    };
    // Each round starts from the width the last one left: 120, then 160, then 200, ending at 240.
    // That is why the checks are relative to Before.
    for (const int Inside : {0, 2, 3}) {
        const int Before = Bar().Width();
        Step("the left edge pressed " + std::to_string(Inside) +
                 " pixels inside, dragged 30 pixels left, then 10 more",
             [&] {
                 // The press is kept as a screen point, taken while the bar is still in its old
                 // place, and both moves are measured from it.
                 const TPoint Press = Bar().ClientToScreen(TPoint{Inside, Y});
                 test::SendMouse(&Bar(), platform::mbLeft, Inside, Y);
                 MoveTo(TPoint{Press.X - 30, Press.Y}, false);
                 EXPECT_EQ(Bar().Width(), Before + 30);
                 // Ten pixels beyond the last move but 40 from the press, so the total must be 40
                 // and not 70. The release at the same point adds nothing.
                 MoveTo(TPoint{Press.X - 40, Press.Y}, false);
                 MoveTo(TPoint{Press.X - 40, Press.Y}, true);
             });
        EXPECT_EQ(Bar().Width(), Before + 40);
        EXPECT_EQ(Options.View.DocBarWidth, Before + 40);
    }
    Step("the bar back where it was", [&] {
        Options.View = SavedView;
        Main().ArrangeRegions();
    });
}

} // namespace
} // namespace mv::journey
