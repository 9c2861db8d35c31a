#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "platform/ui/Keys.h"
#include "platform/ui/MdiClient.h"
#include "shell/DocDispatcher.h"
#include "shell/FloatingToolbar.h"
#include "shell/MainForm.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"
#include "shell/commands/CommandParams.h"
#include "tests/shell/MainFormTestEnv.h"
#include "tests/support/UiInput.h"

namespace mv {
namespace SideBySideTest {

class SideBySideTest : public ::testing::Test, protected test::TMainFormTestEnv {
protected:
    SideBySideTest() {
        GetCommandManager().SetHost(&Host);
        RegisterCommandHandlers(GetCommandManager());
        Options.Internal.SideBySide_Orientation = true;
        Options.Internal.SideBySide_SyncScroll = true;
        Options.Internal.SideBySide_Zoom = 75;
        Options.Internal.SideBySide_ZoomKind = 0;
        CreateMain(true);
        // The toolbars stand as they do once the program has started: the document area is
        // what is left below them.
        Main->UpdateToolbars();
    }
    ~SideBySideTest() override { FreeCommandManager(); }

    // A document of many paragraphs, long enough to scroll.
    TDoc& OpenLong(const std::string& Name) {
        const std::filesystem::path P = Dir / Name;
        std::ofstream Out(P, std::ios::binary);
        Out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
        for (int i = 0; i < 300; ++i)
            Out << "Line " << i << " of " << Name << "\\par ";
        Out << "}";
        Out.close();
        EXPECT_TRUE(GetDocDispatcher().OpenFile(P.string()));
        return *GetDocDispatcher().Docs.back();
    }
    TDocDispatcher& D() { return GetDocDispatcher(); }
    TCommandManager& Commands() { return GetCommandManager(); }
    TRect BoundsOf(TDoc& Doc) {
        const auto P = Main->GetDocWindowPlacement(Doc);
        return {P.Left, P.Top, P.Left + P.Width, P.Top + P.Height};
    }
    struct TActiveDocHost : TCommandHost {
        TDoc* ActiveDoc() override { return GetActiveDoc(); }
    } Host;
};

TEST_F(SideBySideTest, TwoDocumentsShareTheAreaScrollInStepAndGetTheirPlacesBack) {
    TDoc& A = OpenLong("a.rtf");
    TDoc& B = OpenLong("b.rtf");
    D().ActivateDocument(A);
    Main->SetDocWindowState(A, MainWindowMaximized);
    const int32_t ZoomBefore = DocLayout(A).Zoom;
    ASSERT_TRUE(Commands().IsCommandEnabled(cmSideBySide));
    ASSERT_TRUE(Commands().Execute(cmSideBySide));
    ASSERT_TRUE(D().HasFlag(ddfSideBySide));
    EXPECT_EQ(D().SideBySideDocA, &A);
    EXPECT_EQ(D().SideBySideDocB, &B);
    EXPECT_EQ(GetActiveDoc(), &A);

    // Left and right halves of the area less 4 pixels, both at the view's zoom.
    const TPoint Area = Main->GetDocumentArea();
    EXPECT_EQ(BoundsOf(A), (TRect{0, 0, (Area.X - 4) / 2, Area.Y - 4}));
    EXPECT_EQ(BoundsOf(B), (TRect{(Area.X - 4) / 2, 0, Area.X - 4, Area.Y - 4}));
    EXPECT_EQ(DocLayout(A).Zoom, 75);
    EXPECT_EQ(DocLayout(B).Zoom, 75);
    // The options write "Maximize" from the state the first document had before the view.
    bool Maximize = false;
    D().PutMaximizeInto(Maximize);
    EXPECT_TRUE(Maximize);

    // Scrolling one scrolls the other; zooming one zooms the other.
    DocLayout(A).SetScrollPos({DocLayout(A).ScrollPos.X, 600});
    ASSERT_GT(DocLayout(A).ScrollPos.Y, 0);
    EXPECT_EQ(DocLayout(B).ScrollPos.Y, DocLayout(A).ScrollPos.Y);
    TZoomParam Zoom;
    Zoom.Percent = 120;
    {
        TTargetDocScope Target(Commands(), &B);
        Commands().ExecuteWithParam(cmSetZoom, &Zoom);
    }
    EXPECT_EQ(DocLayout(A).Zoom, 120);
    EXPECT_EQ(Options.Internal.SideBySide_Zoom, 120);

    // One above the other.
    ASSERT_TRUE(Commands().Execute(cmSideBySideHorizontal));
    EXPECT_EQ(BoundsOf(A), (TRect{0, 0, Area.X - 4, (Area.Y - 4) / 2}));
    EXPECT_EQ(BoundsOf(B), (TRect{0, (Area.Y - 4) / 2, Area.X - 4, Area.Y - 4}));

    // Closing one ends the view: the other is maximised again at its former zoom.
    D().CloseDocument(B, false);
    EXPECT_FALSE(D().HasFlag(ddfSideBySide));
    EXPECT_EQ(Main->DocWindowState(A), MainWindowMaximized);
    EXPECT_EQ(DocLayout(A).Zoom, ZoomBefore);
}

// Full screen takes a side-by-side pair along: the pair leaves the view for the switch, is
// shown side by side again in the full-screen area once the idle pass comes, and again in
// the normal area when full screen ends.
TEST_F(SideBySideTest, FullScreenShowsThePairSideBySideInItsAreaAndAfterwards) {
    TDoc& A = OpenLong("a.rtf");
    TDoc& B = OpenLong("b.rtf");
    D().ActivateDocument(A);
    ASSERT_TRUE(Commands().Execute(cmSideBySide));
    D().ActivateDocument(B);
    auto Halves = [this](TDoc& Doc, bool Left) {
        const TPoint Area = Main->GetDocumentArea();
        return Left ? TRect{0, 0, (Area.X - 4) / 2, Area.Y - 4}
                    : TRect{(Area.X - 4) / 2, 0, Area.X - 4, Area.Y - 4};
        (void)Doc;
    };

    ASSERT_TRUE(Commands().Execute(cmFullScreen));
    EXPECT_NE(Main->DocWindowState(B), MainWindowMaximized);
    EXPECT_TRUE(Main->Idle().Requests.SideBySideRearrangeRequested);
    Main->Idle().Requests.SideBySideRearrangeRequested = false;
    Main->RearrangeSideBySide(); // the idle pass's step
    ASSERT_TRUE(D().HasFlag(ddfSideBySide));
    EXPECT_EQ(D().SideBySideDocA, &A);
    EXPECT_EQ(D().SideBySideDocB, &B);
    EXPECT_EQ(BoundsOf(A), Halves(A, true));
    EXPECT_EQ(BoundsOf(B), Halves(B, false));
    EXPECT_EQ(GetActiveDoc(), &B);

    ASSERT_TRUE(Commands().Execute(cmFullScreen));
    ASSERT_TRUE(D().HasFlag(ddfSideBySide));
    EXPECT_EQ(BoundsOf(A), Halves(A, true));
    EXPECT_EQ(BoundsOf(B), Halves(B, false));
    EXPECT_EQ(D().SideBySideResumeA, nullptr);

    // A pair whose document closed in full screen is not asked for again.
    ASSERT_TRUE(Commands().Execute(cmFullScreen));
    D().CloseDocument(B, false);
    EXPECT_EQ(D().SideBySideResumeB, nullptr);
    Main->RearrangeSideBySide();
    EXPECT_FALSE(D().HasFlag(ddfSideBySide));
    ASSERT_TRUE(Commands().Execute(cmFullScreen));
}

// The side-by-side toolbar never has the focus: a wheel turned over it scrolls the active
// document, whatever window lies under the toolbar.
TEST_F(SideBySideTest, TheWheelOverTheToolbarScrollsTheActiveDocument) {
    TDoc& A = OpenLong("a.rtf");
    TDoc& B = OpenLong("b.rtf");
    D().ActivateDocument(B);
    ASSERT_TRUE(Commands().Execute(cmSideBySide));
    Main->UpdateUI();
    TFloatingToolbar* Bar = GetFloatingToolbars().SideBySideBar();
    ASSERT_NE(Bar, nullptr);
    const TDoc& Active = *GetActiveDoc();
    const int32_t Before = DocLayout(Active).ScrollPos.Y;
    const TPoint OverA = DocFormOf(A)->ClientToScreen(TPoint{20, 20});
    EXPECT_TRUE(Bar->DoMouseWheel({}, -120, OverA));
    EXPECT_GT(DocLayout(Active).ScrollPos.Y, Before);
    // Without a document the wheel is left alone.
    Commands().Execute(cmSideBySide);
    D().CloseDocument(A, false);
    D().CloseDocument(B, false);
    EXPECT_FALSE(TFloatingToolbar::WheelToActiveDocument({}, -120));
}

// Keys that carry the caret beyond the view scroll that view; the partner follows in step,
// down and back up.
TEST_F(SideBySideTest, CaretMovedByKeysBeyondTheViewScrollsThePartner) {
    TDoc& A = OpenLong("a.rtf");
    TDoc& B = OpenLong("b.rtf");
    D().ActivateDocument(A);
    ASSERT_TRUE(Commands().Execute(cmSideBySide));
    platform::TWinControl* View = DocFormOf(A)->View();
    const struct {
        uint16_t Key;
        platform::TShiftState Shift;
        bool Down;
    } Moves[] = {{platform::VK_NEXT, {}, true},
                 {platform::VK_END, platform::TShiftState{platform::ssCtrl}, true},
                 {platform::VK_HOME, platform::TShiftState{platform::ssCtrl}, false}};
    for (const auto& M : Moves) {
        SCOPED_TRACE(M.Key);
        const int32_t Before = DocLayout(A).ScrollPos.Y;
        for (int i = 0; i < 3; ++i)
            test::SendKey(View, M.Key, M.Shift);
        test::ProcessEvents();
        EXPECT_EQ(M.Down, DocLayout(A).ScrollPos.Y > Before);
        EXPECT_EQ(DocLayout(B).ScrollPos.Y, DocLayout(A).ScrollPos.Y);
    }
}

// Text dragged from one of the pair into the other: the source's window follows the target's
// scroll position; between documents that are not the pair nothing scrolls.
TEST_F(SideBySideTest, TextMovedBetweenThePairScrollsTheSourceToTheTarget) {
    TDoc& A = OpenLong("a.rtf");
    TDoc& B = OpenLong("b.rtf");
    D().ActivateDocument(A);
    ASSERT_TRUE(Commands().Execute(cmSideBySide));
    ASSERT_EQ(D().SideBySideDocA, &A);
    ASSERT_EQ(D().SideBySideDocB, &B);
    TDoc& C = OpenLong("c.rtf");
    Options.Internal.SideBySide_SyncScroll = false;
    DocLayout(B).SetScrollPos(TPoint{0, 400});
    Options.Internal.SideBySide_SyncScroll = true;
    ASSERT_NE(DocLayout(A).ScrollPos.Y, DocLayout(B).ScrollPos.Y);
    TDocWindowDocuments& Host = *DocWindowServices().Documents;
    Host.MovedBetweenWindows(C, B);
    EXPECT_NE(DocLayout(A).ScrollPos.Y, DocLayout(B).ScrollPos.Y);
    Host.MovedBetweenWindows(A, B);
    EXPECT_EQ(DocLayout(A).ScrollPos.Y, DocLayout(B).ScrollPos.Y);
}

TEST_F(SideBySideTest, TheCommandEndsTheViewAndSwapKeepsEachDocumentsOwnState) {
    TDoc& A = OpenLong("a.rtf");
    TDoc& B = OpenLong("b.rtf");
    D().ActivateDocument(B);
    const TRect BeforeA = BoundsOf(A), BeforeB = BoundsOf(B);
    Commands().Execute(cmSideBySide);
    ASSERT_EQ(D().SideBySideDocA, &B);
    Commands().Execute(cmSideBySideSwap);
    EXPECT_EQ(D().SideBySideDocA, &A);
    const TPoint Area = Main->GetDocumentArea();
    EXPECT_EQ(BoundsOf(A).Left, 0);
    EXPECT_EQ(BoundsOf(B).Left, (Area.X - 4) / 2);
    Commands().Execute(cmSideBySide);
    EXPECT_FALSE(D().HasFlag(ddfSideBySide));
    EXPECT_EQ(BoundsOf(A), BeforeA);
    EXPECT_EQ(BoundsOf(B), BeforeB);
    // One document alone cannot be shown side by side.
    D().CloseDocument(B, false);
    EXPECT_FALSE(Commands().IsCommandEnabled(cmSideBySide));
}

// With three documents the user chooses the partner; the chooser never offers the active one,
// and Cancel starts nothing.
TEST_F(SideBySideTest, WithMoreThanTwoDocumentsThePartnerIsChosen) {
    TDoc& A = OpenLong("a.rtf");
    OpenLong("b.rtf");
    TDoc& C = OpenLong("c.rtf");
    D().ActivateDocument(A);
    // The chooser of the main-window services' dialog role.
    struct TChooser : TDialogRequests {
        TDoc* Answer = nullptr;
        TDoc* Excluded = nullptr;
        std::string Caption;
        TDoc* ChooseOpenDocument(const std::string& Title, TDoc* Exclude, int32_t) override {
            Caption = Title;
            Excluded = Exclude;
            return Answer;
        }
    } Chooser;
    TMainServices Services = MainServices();
    Services.Dialogs = &Chooser;
    SetMainServices(Services);
    Commands().Execute(cmSideBySide);
    EXPECT_EQ(Chooser.Caption, "View Side by Side With ...");
    EXPECT_EQ(Chooser.Excluded, &A);
    EXPECT_FALSE(D().HasFlag(ddfSideBySide)) << "cancelled";
    Chooser.Answer = &C;
    Commands().Execute(cmSideBySide);
    EXPECT_TRUE(D().HasFlag(ddfSideBySide));
    EXPECT_EQ(D().SideBySideDocA, &A);
    EXPECT_EQ(D().SideBySideDocB, &C);
    Services.Dialogs = nullptr;
    SetMainServices(Services);
}

} // namespace SideBySideTest
} // namespace mv
