// The window and help commands, and full screen, run through the command manager against a
// real main window with its document area: minimise all and its undo, tiling, window states,
// activation by number, the places full screen gives back, the side-by-side options and the
// help range.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "document/Doc.h"
#include "document/Hooks.h"
#include "docwindow/Hooks.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "layout/LayoutServices.h"
#include "platform/system/Process.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/MdiClient.h"
#include "shell/DocBar.h"
#include "shell/DocDispatcher.h"
#include "shell/DocDispatcherHosts.h"
#include "shell/HelpManager.h"
#include "foundation/Resources.h"
#include "shell/MainForm.h"
#include "shell/MainFormHosts.h"
#include "shell/StatusBar.h"
#include "shell/WebService.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"
#include "shell/commands/WindowCommands.h"
#include "tests/shell/MainFormTestEnv.h"
#include "tests/support/Hooks.h"
#include "tests/support/Managers.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace window_commands_test {

namespace fs = std::filesystem;
using platform::Application;
using TPlacement = TDocWindowArea::TDocWindowPlacement;

// Looks the active document up at each call instead of keeping a pointer, so a test may open,
// activate or close documents between two commands and the manager still gets the current one.
struct TActiveDocHost : TCommandHost {
    TDoc* ActiveDoc() override { return GetActiveDoc(); }
};

// The environment is a base class, so it is built before the manager and destroyed after it: the
// command handlers are gone before the environment is torn down.
class WindowCommandsTest : public ::testing::Test, protected test::TMainFormTestEnv {
protected:
    // The members are already constructed when this body runs, so the manager can be given the
    // address of Host. The main window is created first because the commands work on it.
    WindowCommandsTest() {
        CreateMain(true);
        Manager.SetHost(&Host);
        RegisterCommandHandlers(Manager);
    }

    // Relies on the dispatcher appending a newly opened document at the end of its list. The
    // reference is good only until that document is closed. EXPECT is used because a fatal
    // assertion cannot stand in a function that returns a value.
    TDoc& Open(const std::string& Name) {
        EXPECT_TRUE(GetDocDispatcher().OpenFile(WriteRtf(Name)));
        return *GetDocDispatcher().Docs.back();
    }
    int32_t StateOf(TDoc& Doc) { return Main->DocWindowState(Doc); }
    // Turns position and size into edges, so that windows can be compared by side: a placement of
    // left 20, top 15, width 310 and height 210 becomes the rectangle 20, 15, 330, 225.
    TRect Bounds(TDoc& Doc) {
        const TPlacement P = Main->GetDocWindowPlacement(Doc);
        return TRect{P.Left, P.Top, P.Left + P.Width, P.Top + P.Height};
    }

    TCommandManager Manager;
    TActiveDocHost Host;
};

// The windows start in two different states, two normal and one maximised, so an undo that gave
// all of them the same state would fail.
TEST_F(WindowCommandsTest, UndoMinimizeAllGivesBackTheStatesOfTheWindowsStillMarked) {
    TDoc& A = Open("a.rtf");
    TDoc& B = Open("b.rtf");
    TDoc& C = Open("c.rtf");
    Main->SetDocWindowState(C, MainWindowMaximized);
    ASSERT_EQ(StateOf(A), MainWindowNormal);
    ASSERT_EQ(StateOf(C), MainWindowMaximized);
    EXPECT_FALSE(Manager.IsCommandEnabled(cmUndoMinimizeAll));

    Manager.Execute(cmMinimizeAll);
    for (TDoc* D : {&A, &B, &C})
        EXPECT_EQ(StateOf(*D), MainWindowMinimized);
    // With each window minimised there is nothing left to minimise, so the command and its undo
    // swap their enabled states.
    EXPECT_FALSE(Manager.IsCommandEnabled(cmMinimizeAll));
    EXPECT_TRUE(Manager.IsCommandEnabled(cmUndoMinimizeAll));

    // The user restores one window meanwhile: it keeps its state and loses its mark.
    Main->SetDocWindowState(B, MainWindowNormal);
    Manager.Execute(cmUndoMinimizeAll);
    EXPECT_EQ(StateOf(A), MainWindowNormal);
    EXPECT_EQ(StateOf(B), MainWindowNormal);
    EXPECT_EQ(StateOf(C), MainWindowMaximized);
    // The undo uses up the marks, so it cannot be run a second time.
    EXPECT_FALSE(Manager.IsCommandEnabled(cmUndoMinimizeAll));
}

// The mark goes with the window: a document opened after a marked one closed (its memory
// may well be the closed one's) has nothing to undo.
TEST_F(WindowCommandsTest, AWindowOpenedLaterCarriesNoMinimizeAllMark) {
    TDoc& A = Open("a.rtf");
    Manager.Execute(cmMinimizeAll);
    ASSERT_TRUE(Manager.IsCommandEnabled(cmUndoMinimizeAll));
    A.Modified = false;
    // The reference A must not be used after this call.
    GetDocDispatcher().CloseDocument(A, false);
    // Whether a new document gets the memory of the closed one is up to the allocator, so several
    // rounds give it more chances. A mark kept by address alone would then enable the undo again.
    for (int I = 0; I < 3; ++I) {
        TDoc& Again = Open("a.rtf");
        EXPECT_FALSE(Manager.IsCommandEnabled(cmUndoMinimizeAll)) << "opening " << I;
        Again.Modified = false;
        GetDocDispatcher().CloseDocument(Again, false);
    }
}

TEST_F(WindowCommandsTest, WindowsAreTiledArrangedAndActivatedByNumber) {
    TDoc& A = Open("a.rtf");
    TDoc& B = Open("b.rtf");
    // Only two documents are open, so number 3 has no window to activate. Numbers count from 1 in
    // the order of opening.
    EXPECT_FALSE(Manager.IsCommandEnabled(cmActivateDocument3));
    ASSERT_TRUE(Manager.IsCommandEnabled(cmActivateDocument1));
    Manager.Execute(cmActivateDocument1);
    EXPECT_EQ(GetActiveDoc(), &A);
    Manager.Execute(cmActivateDocument2);
    EXPECT_EQ(GetActiveDoc(), &B);

    // Side by side: one row, the area's width shared.
    Manager.Execute(cmTileVertical);
    TRect RA = Bounds(A), RB = Bounds(B);
    EXPECT_EQ(RA.Top, RB.Top);
    EXPECT_NE(RA.Left, RB.Left);
    // The two widths may fall short of the area by up to 3 pixels, which leaves room for rounding:
    // in an area 1001 wide, two windows of 500 add up to 1000 and pass.
    EXPECT_LE(RA.Width() + RB.Width(), Main->MdiClient->Width());
    EXPECT_GT(RA.Width() + RB.Width(), Main->MdiClient->Width() - 4);
    // One above the other.
    Manager.Execute(cmTileHorizontal);
    RA = Bounds(A);
    RB = Bounds(B);
    EXPECT_EQ(RA.Left, RB.Left);
    EXPECT_NE(RA.Top, RB.Top);
    EXPECT_GT(RA.Width(), Main->MdiClient->Width() - 4);

    // The active window's state commands, each disabled in its own state.
    ASSERT_EQ(StateOf(B), MainWindowNormal);
    EXPECT_FALSE(Manager.IsCommandEnabled(cmDocWindowNormal));
    Manager.Execute(cmDocWindowMaximized);
    EXPECT_EQ(StateOf(B), MainWindowMaximized);
    EXPECT_FALSE(Manager.IsCommandEnabled(cmDocWindowMaximized));
    Manager.Execute(cmDocWindowNormal);
    EXPECT_EQ(StateOf(B), MainWindowNormal);
}

TEST_F(WindowCommandsTest, FullScreenGivesEveryWindowItsPlaceBack) {
    TDoc* Docs[] = {&Open("a.rtf"), &Open("b.rtf"), &Open("c.rtf")};
    TPlacement Before[3];
    for (int i = 0; i < 3; ++i) {
        // Each window gets its own place and size, from 0, 0, 300, 200 for the first to 40, 30,
        // 320, 220 for the third, so places given back to the wrong window would show.
        Main->SetDocWindowPlacement(
            *Docs[i], TPlacement{MainWindowNormal, 20 * i, 15 * i, 300 + 10 * i, 200 + 10 * i});
        // Reads back the placement the window really took, so the comparison at the end does not
        // depend on the requested numbers being accepted unchanged.
        Before[i] = Main->GetDocWindowPlacement(*Docs[i]);
    }
    // Without the control board in full screen, its format-picking tool is left.
    struct TRecorder : TCommandHandler {
        std::vector<int32_t> Ran;
        bool Execute(TCommandManager&, int32_t Command, const void*) override {
            Ran.push_back(Command);
            return true;
        }
    };
    auto Recorder = std::make_unique<TRecorder>();
    // The manager takes ownership in the next statement; this reference keeps the recorder
    // reachable and stays good as long as the manager holds it.
    TRecorder& FileRange = *Recorder;
    Manager.AddHandler(std::move(Recorder), {TCommandRange::File});
    // The format-picking tool as its command leaves it: the editing view's tool remembers it.
    Main->CurrentToolMode = 6;
    // Options is shared by the whole program, so the old value is kept to be put back below.
    const uint8_t KeptMouseMode = Options.View.Flags.MouseMode;
    Options.View.Flags.MouseMode = 6;
    Options.View.FS_GUI = 0x80;

    Manager.Execute(cmFullScreen);
    EXPECT_TRUE(Main->FullScreen);
    EXPECT_EQ(FileRange.Ran, std::vector<int32_t>{cmToolNone});
    // The recorder only notes cmToolNone and changes no tool, so the remembered tool would still
    // be 6 when full screen is left.
    Options.View.Flags.MouseMode = KeptMouseMode;
    // A command state of 0 means checked and 1 means unchecked, here and in the other tests.
    EXPECT_EQ(Manager.GetCommandState(cmFullScreen), 0);
    EXPECT_EQ(StateOf(*Docs[2]), MainWindowMaximized);

    Manager.Execute(cmFullScreen);
    EXPECT_FALSE(Main->FullScreen);
    for (int i = 0; i < 3; ++i) {
        const TPlacement P = Main->GetDocWindowPlacement(*Docs[i]);
        EXPECT_EQ(P.State, MainWindowNormal) << i;
        EXPECT_EQ(P.Left, Before[i].Left) << i;
        EXPECT_EQ(P.Top, Before[i].Top) << i;
        EXPECT_EQ(P.Width, Before[i].Width) << i;
        EXPECT_EQ(P.Height, Before[i].Height) << i;
    }
}

TEST_F(WindowCommandsTest, TheDocumentBarTakesRoomByItsOptionAndItsCommandSwitchesIt) {
    Open("a.rtf");
    Options.View.DocBar = false;
    // Setting an option directly moves nothing; the regions have to be arranged again before the
    // area is measured.
    Main->ArrangeRegions();
    const TPoint Without = Main->GetDocumentArea();
    Options.View.DocBar = true;
    Main->ArrangeRegions();
    EXPECT_TRUE(Main->DocBar->Visible());
    EXPECT_TRUE(Main->DocBarVisible());
    // The bar's height comes off the document area: with 600 pixels without the bar and a bar of
    // 25, 575 remain.
    EXPECT_EQ(Main->GetDocumentArea().Y, Without.Y - Main->DocBar->Height());
    EXPECT_TRUE(Manager.IsCommandEnabled(cmDocumentBar));
    EXPECT_EQ(Manager.GetCommandState(cmDocumentBar), 0);
    Manager.Execute(cmDocumentBar);
    EXPECT_FALSE(Options.View.DocBar);
    Manager.Execute(cmDocumentBar);
    EXPECT_TRUE(Options.View.DocBar);

    // The option is written as it is, so the bar shows once it exists.
    TOptionsHolder Holder;
    const fs::path Registry = Dir / "registry";
    {
        // The inner scope ends the writer before a second object opens the same registry for
        // reading.
        TRegistryEx Reg(Registry);
        Reg.Path = OptionsRootKey;
        Holder.WriteOptions(Options, Reg);
    }
    // Set to the opposite of what was written, so the true found after reading can only have come
    // from the registry.
    Options.View.DocBar = false;
    TRegistryEx Reg(Registry);
    Reg.Path = OptionsRootKey;
    Holder.ReadOptions(Options, Reg);
    EXPECT_TRUE(Options.View.DocBar);
}

TEST_F(WindowCommandsTest, TheMainWindowsRegionsFollowTheViewCommands) {
    Open("a.rtf");
    Options.View.Flags.StatusBar = true;
    Options.View.DocBar = true;
    Main->ArrangeRegions();
    ASSERT_TRUE(Main->StatusBar->Visible());
    Manager.Execute(cmStatusBar);
    // No call to ArrangeRegions stands between the command and this check: the command itself has
    // to bring the window up to date.
    EXPECT_FALSE(Main->StatusBar->Visible());
    Manager.Execute(cmDocumentBar);
    EXPECT_FALSE(Main->DocBar->Visible());
    Manager.Execute(cmControlBoard);
    // The test does not set this option beforehand, so the board is compared with the option's new
    // value and not with a fixed one.
    EXPECT_EQ(Main->ControlBoard->Visible(), Options.View.ControlBoard);
    // In print preview the status bar follows the preview's own copy of the settings.
    Manager.Execute(cmStatusBar);
    ASSERT_TRUE(Main->StatusBar->Visible());
    Options.Preview.Flags.StatusBar = false;
    Manager.Execute(cmPrintPreview);
    Main->ArrangeRegions();
    EXPECT_FALSE(Main->StatusBar->Visible());
    Manager.Execute(cmStatusBar);
    // The switch goes to the preview's copy, from false to true. Had the command changed the
    // editing view's copy, the bar would have stayed hidden here.
    EXPECT_TRUE(Options.Preview.Flags.StatusBar);
    EXPECT_TRUE(Main->StatusBar->Visible());
}

TEST_F(WindowCommandsTest, SideBySideOptionsAndTheViewsCommands) {
    Open("a.rtf");
    Open("b.rtf");
    // The view's commands and the notification area's are there.
    for (int32_t Id : {cmSideBySide, cmSideBySideRestore, cmSideBySideSwap, cmMinimizeToTray})
        EXPECT_TRUE(Manager.IsCommandEnabled(Id)) << Id;
    Options.Internal.SideBySide_SyncScroll = true;
    Manager.Execute(cmSideBySideSyncScroll);
    EXPECT_FALSE(Options.Internal.SideBySide_SyncScroll);
    EXPECT_EQ(Manager.GetCommandState(cmSideBySideSyncScroll), 1);
    Manager.Execute(cmSideBySideHorizontal);
    // Both orientation commands share one option, false for horizontal and true for vertical. Each
    // sets its own value instead of toggling.
    EXPECT_FALSE(Options.Internal.SideBySide_Orientation);
    EXPECT_EQ(Manager.GetCommandState(cmSideBySideHorizontal), 0);
    Manager.Execute(cmSideBySideVertical);
    EXPECT_TRUE(Options.Internal.SideBySide_Orientation);
}

TEST_F(WindowCommandsTest, HelpRangeWithoutADocument) {
    // Takes the place of the real process launcher while Scoped lives, so opening a web page is
    // recorded as a request and no browser starts.
    platform::TRecordingLauncher Launcher;
    platform::TScopedProcessLauncher Scoped{&Launcher};
    struct TCase {
        int32_t Command;
        bool Enabled;
    };
    for (TCase C : {TCase{cmHelpContents, true},
                    {cmHelpIndex, true},
                    {cmHelpHotKeys, true},
                    {100500, true}, // a help topic number
                    {cmTips, false},
                    {cmCheckForUpdates, false},
                    {cmWebSite, true},
                    {cmAbout, true},
                    {101500, true},
                    {cmCascade, false},
                    {cmRestoreFromTray, true},
                    {cmWindowList, false}})
        EXPECT_EQ(Manager.IsCommandEnabled(C.Command), C.Enabled) << C.Command;

    SetAboutVersionText("1.2.3.4");
    Options.LoadSave.CipherStrength = true;
    Manager.Execute(cmAbout);
    ASSERT_EQ(Messages.Infos.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // text begins and leaves the rest of the box free.
    EXPECT_EQ(Messages.Infos[0].rfind(
                  "Mervolin Word Processor (version 1.2.3.4)\rCipher strength: 256-bit\r", 0),
              0u);
    Options.LoadSave.CipherStrength = false;
    // The text is built anew from the current option at each call, so the changed cipher setting
    // shows without running the command again.
    EXPECT_NE(AboutBoxText().find("Cipher strength: 128-bit"), std::string::npos);

    Manager.Execute(cmWebSite);
    ASSERT_EQ(Launcher.Requests.size(), 1u);
    EXPECT_EQ(Launcher.Requests[0].Argv.back(), HomePageAddress());
    // Help without its pages says where it looked; a topic the index lacks does nothing.
    const std::vector<TIdTableEntry> Index{{100070, "keys.htm"}};
    const std::vector<uint8_t> Table = BuildIdTable(Index);
    // The index knows topic 100070 only, so 100500 has no page. The previous manager is kept
    // because the replacement is program-wide and has to be undone at the end.
    auto Old = ReplaceHelpManager(std::make_unique<THelpManager>(Table, "/nonexistent/help"));
    const size_t Before = Messages.Texts.size();
    Manager.Execute(100500);
    EXPECT_EQ(Messages.Texts.size(), Before);
    for (int32_t Command : {cmHelpContents, cmHelpIndex, cmHelpHotKeys}) {
        Manager.Execute(Command);
        ASSERT_EQ(Messages.Texts.size(), Before + 1) << Command;
        EXPECT_EQ(Messages.Texts.back(),
                  "Cannot find the Help file\r\"/nonexistent/help\".\rYou might have to reinstall it.");
        // Taking the message off again brings the count back to Before, so each of the three
        // commands has to add exactly one message of its own.
        Messages.Texts.pop_back();
    }
    // Still the single request from the web site command: none of the help commands tried to open
    // a page.
    EXPECT_EQ(Launcher.Requests.size(), 1u);
    ReplaceHelpManager(std::move(Old));
}

} // namespace window_commands_test
} // namespace mv
