#include "docwindow/Clipboard.h"
#include "files/DocFormats.h"
#include "platform/ui/Clipboard.h"
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Hooks.h"
#include "docwindow/DocForm.h"
#include "docwindow/Hooks.h"
#include "files/DocFiles.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "layout/LayoutServices.h"
#include "platform/system/InstanceChannel.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/KeyRouting.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MdiClient.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/DocBar.h"
#include "shell/DocDispatcher.h"
#include "shell/DocDispatcherHosts.h"
#include "shell/Emergency.h"
#include "shell/HotKeys.h"
#include "shell/IdleProcessing.h"
#include "shell/Instance.h"
#include "shell/MainForm.h"
#include "shell/MainFormHosts.h"
#include "shell/MainServices.h"
#include "shell/MainTimers.h"
#include "shell/ProgramHosts.h"
#include "shell/StatusBar.h"
#include "shell/TrayArea.h"
#include "shell/commands/CommandManager.h"
#include "tests/shell/MainFormTestEnv.h"
#include "tests/support/Hooks.h"
#include "tests/support/Managers.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiInput.h"

namespace mv {
namespace MainFormTest {

namespace fs = std::filesystem;
using platform::Application;

// Records the commands the hot-key manager runs.
struct TRecordingHotKeys : THotKeyHost {
    std::vector<int32_t> Executed;
    void Execute(int32_t Command) override { Executed.push_back(Command); }
};

class MainFormTest : public ::testing::Test, protected test::TMainFormTestEnv {
protected:
    MainFormTest() {
        BaseCaption = "Mervolin";
        CreateMain(true);
    }
    ~MainFormTest() override { BaseCaption.clear(); }

    // A small RTF document written into the scratch folder.
    std::string WriteRtf(const std::string& Name, const std::string& Text = "Some text") {
        return TMainFormTestEnv::WriteRtf(Name, Text);
    }
    TDocDispatcher& D() { return GetDocDispatcher(); }
    platform::TForm* FormOf(TDoc& Doc) { return DocFormOf(Doc); }
};

TEST_F(MainFormTest, DocumentWindowsLiveInTheDocumentAreaAndFollowActivation) {
    EXPECT_EQ(GetMainForm(), Main);
    EXPECT_EQ(MainServices().Windows, static_cast<TDocWindowArea*>(Main));
    EXPECT_EQ(MainServices().Commands, static_cast<TMainCommandSink*>(Main));
    ASSERT_TRUE(D().OpenFile(WriteRtf("a.rtf")));
    ASSERT_TRUE(D().OpenFile(WriteRtf("b.rtf")));
    TDoc& A = *D().Docs[0];
    TDoc& B = *D().Docs[1];
    EXPECT_EQ(Main->MdiClient->ChildCount(), 2);
    EXPECT_EQ(Main->MdiClient->ActiveChild(), FormOf(B));
    EXPECT_TRUE(Main->IsActiveDocWindow(B));
    EXPECT_EQ(GetActiveDoc(), &B);
    EXPECT_EQ(FormOf(A)->Caption(), "a.rtf");
    // The second window was placed one cascade step on from the first.
    EXPECT_GT(Main->CascadePoint.X, 0);
    EXPECT_EQ(WindowHostImpl.MdiChildCount(), 3);

    // Activating a document brings its window to the front and makes it the active one.
    D().ActivateDocument(A);
    EXPECT_EQ(Main->MdiClient->ActiveChild(), FormOf(A));
    EXPECT_EQ(GetActiveDoc(), &A);
    EXPECT_FALSE(Main->IsActiveDocWindow(B));

    // The frame names the active document only while its window is maximised.
    EXPECT_EQ(Main->Caption(), "Mervolin");
    TMainFormSaveHost SaveHost;
    SaveHost.MaximizeWindow(A);
    EXPECT_TRUE(Main->DocWindowMaximized(A));
    EXPECT_TRUE(SaveHost.ActiveWindowMaximized());
    EXPECT_EQ(Main->Caption(), "Mervolin - [a.rtf]");
    D().ActivateDocument(B);
    EXPECT_EQ(Main->Caption(), "Mervolin - [b.rtf]");

    // A window that leaves the area (the Didido Vori's) is hidden; the next one is active.
    Main->HideDocWindow(B);
    EXPECT_EQ(Main->MdiClient->ChildCount(), 1);
    EXPECT_FALSE(Main->MdiClient->HasChild(FormOf(B)));
    EXPECT_FALSE(FormOf(B)->Visible());
    EXPECT_EQ(Main->MdiClient->ActiveChild(), FormOf(A));
    EXPECT_EQ(GetActiveDoc(), &A);

    // Closing a document frees its window; the area keeps no trace of it.
    D().CloseDocument(A, false);
    Application->ProcessMessages();
    EXPECT_EQ(Main->MdiClient->ChildCount(), 0);
    EXPECT_EQ(Main->MdiClient->ActiveChild(), nullptr);
}

TEST_F(MainFormTest, DocumentWindowsOutliveTheMainWindow) {
    ASSERT_TRUE(D().OpenFile(WriteRtf("a.rtf")));
    ASSERT_TRUE(D().OpenFile(WriteRtf("b.rtf")));
    TDocWindowArea* Windows = Main;
    DeleteMain();
    EXPECT_EQ(GetMainForm(), nullptr);
    // The roles went back to their defaults with the window's install.
    EXPECT_NE(MainServices().Windows, Windows);
    // The windows went back to being windows of their own; closing still works.
    ASSERT_EQ(D().Docs.size(), 2u);
    EXPECT_FALSE(FormOf(*D().Docs[0])->Visible());
    D().CloseDocument(*D().Docs[1], false);
    Application->ProcessMessages();
    EXPECT_EQ(D().Docs.size(), 1u);
}

TEST_F(MainFormTest, CloseQueryAsksEveryModifiedDocumentAndACancelKeepsTheWindow) {
    ASSERT_TRUE(D().OpenFile(WriteRtf("a.rtf")));
    ASSERT_TRUE(D().OpenFile(WriteRtf("b.rtf")));
    D().Docs[1]->Modified = true;

    Messages.Answer = mbCancel;
    EXPECT_FALSE(Main->CloseQuery());
    ASSERT_EQ(Messages.Questions.size(), 1u);
    EXPECT_NE(Messages.Questions[0].find("b.rtf"), std::string::npos);
    EXPECT_EQ(D().Docs.size(), 2u);
    EXPECT_FALSE(Main->Closing);
    // A session end asks the same question; refused, the session does not end.
    EXPECT_FALSE(Main->QueryEndSession());
    EXPECT_EQ(Messages.Questions.size(), 2u);
    EXPECT_FALSE(Main->EndingSession);
    EXPECT_EQ(D().Docs.size(), 2u);

    // "No" closes the modified document unsaved and the unmodified one without a question.
    Messages.Clear();
    Messages.Answer = mbNo;
    Main->SetFullScreenMode(true);
    EXPECT_TRUE(Main->CloseQuery());
    EXPECT_EQ(Messages.Questions.size(), 1u);
    EXPECT_TRUE(D().Docs.empty());
    // The window leaves full-screen mode before it closes.
    EXPECT_FALSE(Main->FullScreenMode());
    Application->ProcessMessages();
    EXPECT_EQ(Main->MdiClient->ChildCount(), 0);
}

// Closed from the notification area in full-screen mode, the program comes back from it first:
// the stay-on-top windows it hid there are shown again and the window leaves full screen.
TEST_F(MainFormTest, ClosingFromTheNotificationAreaInFullScreenComesBackFirst) {
    struct TAreaOnDesktop : TTrayIconRole {
        bool Available() override { return true; }
        void AddIcon(const std::string&, std::function<void()>,
                     std::function<void(TPoint)>) override {}
        void RemoveIcon() override {}
    } Area;
    SetTrayIconRole(&Area);
    platform::TForm OnTop(nullptr);
    OnTop.SetFormStyle(platform::fsStayOnTop);
    OnTop.SetVisible(true);
    Main->SetVisible(true);
    Main->SetFullScreenMode(true);
    Main->MinimizeToTray();
    ASSERT_TRUE(Main->Tray.InTray);
    ASSERT_FALSE(OnTop.Visible());
    EXPECT_TRUE(Main->FormCloseQuery());
    EXPECT_FALSE(Main->Tray.InTray);
    EXPECT_TRUE(OnTop.Visible()) << "the window hidden with the program is back";
    EXPECT_FALSE(Main->FullScreenMode());
    EXPECT_EQ(Main->SoundsMuted, 0) << "the sounds are on again";
    SetTrayIconRole(nullptr);
}

// Data copied from an encrypted document and left on the clipboard is asked about when the
// window closes; Cancel keeps the window open.
TEST_F(MainFormTest, CloseQueryAsksAboutEncryptedDataOnTheClipboard) {
    platform::SetClipboardItems({{"text/plain", {'s', 'e', 'c'}}});
    ClipboardManager().LastCopyFormat = dfmtEncrypted;
    Messages.Answer = mbCancel;
    EXPECT_FALSE(Main->CloseQuery());
    ASSERT_EQ(Messages.Questions.size(), 1u);
    EXPECT_NE(Messages.Questions[0].find("encrypted document"), std::string::npos);
    Messages.Clear();
    Messages.Answer = mbNo;
    EXPECT_TRUE(Main->CloseQuery());
    EXPECT_TRUE(platform::ClipboardFormats().empty());
    ClipboardManager().LastCopyFormat = -1;
}

TEST_F(MainFormTest, PlacementRoundTripsThroughTheOptions) {
    struct TCase {
        TMainWndOptions Stored, Expected;
    };
    const TCase Cases[] = {
        {{0, 40, 30, 700, 500}, {0, 40, 30, 700, 500}},
        // A minimised window opens normal; too small a window grows to the smallest size.
        {{1, 50, 60, 100, 200}, {0, 50, 60, 370, 370}},
        // A maximised window keeps its restored rectangle.
        {{2, 20, 25, 640, 480}, {2, 20, 25, 640, 480}},
    };
    for (const TCase& C : Cases) {
        Options.Internal.MainWnd = C.Stored;
        Main->RestorePlacement();
        Application->ProcessMessages();
        Options.Internal.MainWnd = TMainWndOptions{7, 0, 0, 0, 0};
        Main->SavePlacement();
        const TMainWndOptions& W = Options.Internal.MainWnd;
        EXPECT_EQ(W.State, C.Expected.State) << C.Stored.x;
        EXPECT_EQ(W.x, C.Expected.x);
        EXPECT_EQ(W.y, C.Expected.y);
        EXPECT_EQ(W.cx, C.Expected.cx);
        EXPECT_EQ(W.cy, C.Expected.cy);
    }

    // The monitor origin follows the window's centre, rounded down to whole screens.
    Options.Internal.MainWnd = TMainWndOptions{0, 0, 0, 400, 400};
    Main->RestorePlacement();
    const int SW = platform::Screen->Width(), SH = platform::Screen->Height();
    Main->SetBounds(SW + 10, 10, 400, 400);
    Main->UpdateMonitorOrigin();
    EXPECT_EQ(MonitorLeft, SW);
    EXPECT_EQ(MonitorTop, (10 + 200) / SH * SH);
    Main->SetBounds(-500, 10, 400, 400);
    Main->UpdateMonitorOrigin();
    EXPECT_EQ(MonitorLeft, -SW);
}

TEST_F(MainFormTest, TheWindowNeverGetsSmallerThanItsSmallestSize) {
    Main->AfterStart(0);
    EXPECT_FALSE(Main->StartupPending());
    Main->SetBounds(20, 20, 100, 500);
    Application->ProcessMessages();
    EXPECT_EQ(Main->Width(), MainWindowMinSize);
    EXPECT_EQ(Main->Height(), 500);
    Main->SavePlacement();
    EXPECT_EQ(Options.Internal.MainWnd.cx, MainWindowMinSize);
}

TEST_F(MainFormTest, FullScreenKeepsOnlyTheRegionsTheOptionKeeps) {
    Options.View.DocBar = true;
    Options.View.Flags.StatusBar = true;
    Options.View.FS_GUI = fsgStatusBar | fsgWorkArea;
    auto* Menu = new platform::TMainMenu(Main);
    auto* File = new platform::TMenuItem(Menu);
    File->SetCaption("&File");
    Menu->Items()->Add(File);
    Main->SetMenu(Menu);
    Main->ArrangeRegions();
    // The document bar shows by its option, and in full screen only when the mode keeps it.
    EXPECT_TRUE(Main->DocBar->Visible());
    EXPECT_TRUE(Main->StatusBar->Visible());
    const TPoint Normal = Main->GetDocumentArea();
    Main->SetFullScreenMode(true);
    EXPECT_TRUE(Main->FullScreenMode());
    EXPECT_FALSE(Main->DocBar->Visible());
    EXPECT_FALSE(Main->ToolbarArea->Visible());
    EXPECT_TRUE(Main->StatusBar->Visible());
    EXPECT_EQ(Main->Menu(), nullptr);
    const TPoint Full = Main->GetDocumentArea();
    EXPECT_GT(Full.Y, 0);
    Main->SetFullScreenMode(false);
    EXPECT_EQ(Main->Menu(), Menu);
    EXPECT_TRUE(Main->DocBar->Visible());
    EXPECT_TRUE(Main->ToolbarArea->Visible());
    (void)Normal;
}

// Full screen covers the desktop's panels too, unless the option keeps their work area free;
// leaving it, the window is an ordinary one again.
TEST_F(MainFormTest, FullScreenCoversTheWholeScreenUnlessTheWorkAreaIsKept) {
    Main->SetVisible(true);
    for (const bool KeepWorkArea : {false, true}) {
        SCOPED_TRACE(KeepWorkArea ? "work area kept" : "whole screen");
        Options.View.FS_GUI = KeepWorkArea ? fsgWorkArea : 0;
        Main->SetFullScreenMode(true);
        EXPECT_EQ(Main->CoversScreen(), !KeepWorkArea);
        EXPECT_EQ(Main->WindowState(), platform::wsMaximized);
        Main->SetFullScreenMode(false);
        EXPECT_FALSE(Main->CoversScreen());
    }
}

TEST_F(MainFormTest, AnInstanceRequestIsServedThroughTheSocket) {
    ASSERT_TRUE(Main->StartInstanceServer());
    const std::string Endpoint = Main->InstanceEndpoint();
    ASSERT_FALSE(Endpoint.empty());
    const std::string File = WriteRtf("handed.rtf");

    // A sender blocks on the answer, so it runs on a thread while the loop serves.
    auto OnThread = [&](const std::function<void()>& Work) {
        std::atomic<bool> Done{false};
        std::thread T([&] {
            Work();
            Done = true;
        });
        const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Done && std::chrono::steady_clock::now() < Until) {
            Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        T.join();
    };
    auto Send = [&](uint32_t Code, const std::string& Text) {
        int32_t Answer = -1;
        bool Sent = false;
        OnThread(
            [&] { Sent = platform::SendInstanceRequest(Endpoint, Code, Text, Answer, 10000); });
        EXPECT_TRUE(Sent);
        return Answer;
    };
    EXPECT_EQ(Send(icCanAcceptDocs, {}), 1);
    EXPECT_EQ(Send(icOpenFile, File), 1);
    ASSERT_EQ(D().Docs.size(), 1u);
    EXPECT_EQ(D().Docs[0]->FileName, File);
    EXPECT_EQ(Main->MdiClient->ChildCount(), 1);
    EXPECT_EQ(Send(icReportState, {}), 0);
    // The listening instance is found by the senders' search.
    std::string Found;
    OnThread([&] { Found = FindInstanceWindow(isAccepting); });
    EXPECT_EQ(Found, Endpoint);

    Main->StopInstanceServer();
    int32_t Answer = 0;
    EXPECT_FALSE(platform::SendInstanceRequest(Endpoint, icCanAcceptDocs, {}, Answer, 1000));
}

TEST_F(MainFormTest, FilesDroppedOnTheDocumentAreaOpen) {
    const std::string A = WriteRtf("a.rtf"), B = WriteRtf("b.rtf");
    platform::TDropTarget* Target = platform::DropTargetOf(Main->MdiClient);
    ASSERT_NE(Target, nullptr);
    platform::TItemsDataObject Files({platform::TItemsDataObject::FileList({A, B})});
    EXPECT_EQ(Target->DragEnter(Files, 0, TPoint{}, platform::deCopy), platform::deCopy);
    EXPECT_EQ(Target->Drop(Files, 0, TPoint{}, platform::deCopy), platform::deCopy);
    ASSERT_EQ(D().Docs.size(), 2u);
    EXPECT_EQ(Main->MdiClient->ChildCount(), 2);

    // Text alone is no drop; with the option off nothing is taken.
    platform::TItemsDataObject Text({platform::TClipboardItem{"text/plain", {'x'}}});
    EXPECT_EQ(Target->DragEnter(Text, 0, TPoint{}, platform::deCopy), platform::deNone);
    Options.Edit.DragDrop = false;
    Main->UpdateDropTarget();
    EXPECT_EQ(platform::DropTargetOf(Main->MdiClient), nullptr);
}

TEST_F(MainFormTest, EscapeAsAHotKeyOnlyAsksARunningOperationToStop) {
    TCommandManager& M = GetCommandManager();
    {
        TCancellableRunScope Run(M);
        Main->SetFocus();
        Application->ProcessMessages();
        Main->HotKeyPressed(EscHotKeyId);
        EXPECT_EQ(M.CancelRequested(), Application->Active());
    }
    M.SetStateFlag(TCommandStateFlags::CancelRequested, false);
    // Any other hot key runs its command.
    TRecordingHotKeys Host;
    GetHotKeyManager().SetHost(&Host);
    Main->HotKeyPressed(845);
    EXPECT_EQ(Host.Executed, std::vector<int32_t>{845});
    // A registered program-wide key reaches the main window.
    ASSERT_TRUE(platform::RegisterHotKey(90140, platform::MOD_CONTROL, 'Q'));
    EXPECT_TRUE(platform::DispatchRegisteredHotKey(platform::MOD_CONTROL, 'Q'));
    platform::UnregisterHotKey(90140);
    GetHotKeyManager().SetHost(nullptr);
    EXPECT_EQ(Host.Executed, (std::vector<int32_t>{845, 90140}));
}

TEST_F(MainFormTest, KeysReachTheHotKeyManagerFromMarkedControlsAndTheWindow) {
    THotKeyManager& H = GetHotKeyManager();
    TRecordingHotKeys Host;
    H.SetHost(&Host);
    constexpr int32_t BoldCommand = 12345, EnterCommand = 12346;
    H.AddCommandKey(BoldCommand, MakeKeyCode(kcCtrl, 'B'));
    H.AddCommandKey(EnterCommand, MakeKeyCode(0, platform::VK_RETURN));

    Options.View.ControlBoard = true;
    Main->ArrangeRegions();
    auto* Marked = new platform::TEdit(Main);
    Marked->SetParent(Main->ControlBoard);
    platform::SetHotKeysActive(Marked, true);
    auto* Plain = new platform::TEdit(Main);
    Plain->SetParent(Main->ControlBoard);
    Plain->SetTop(40);

    platform::SendKey(Marked, 'B', {platform::ssCtrl});
    EXPECT_EQ(Host.Executed, std::vector<int32_t>{BoldCommand});
    // Enter stays with the control; an unmarked control keeps its keys.
    platform::SendKey(Marked, platform::VK_RETURN);
    platform::SendKey(Plain, 'B', {platform::ssCtrl});
    EXPECT_EQ(Host.Executed, std::vector<int32_t>{BoldCommand});
    // Keys the main window itself receives go to the manager as well.
    platform::SendKey(Main, 'B', {platform::ssCtrl});
    EXPECT_EQ(Host.Executed, (std::vector<int32_t>{BoldCommand, BoldCommand}));

    H.RemoveCommandKey(BoldCommand, MakeKeyCode(kcCtrl, 'B'));
    H.RemoveCommandKey(EnterCommand, MakeKeyCode(0, platform::VK_RETURN));
    H.SetHost(nullptr);
}

// Counts the status-bar refreshes the idle pass asks of the main window.
class TCountingMainForm : public TMainForm {
public:
    using TMainForm::TMainForm;
    int PanelRefreshes = 0;
    void UpdateStatusPanels() override {
        ++PanelRefreshes;
        TMainForm::UpdateStatusPanels();
    }
};

TEST_F(MainFormTest, ARequestedRefreshReachesTheStatusPanelsInOneIdlePass) {
    DeleteMain();
    auto* Counting = platform::TForm::Create<TCountingMainForm>(nullptr);
    InstallMain(*Counting);
    Main->SetBounds(10, 10, 900, 700);
    Main->SetVisible(true);
    Options.View.Flags.StatusBar = true;
    Options.View.SBarPanels = 639; // the caret, modified and count panels among them
    ASSERT_TRUE(D().OpenFile(WriteRtf("a.rtf", "three little words")));
    TDoc& Doc = *D().Docs[0];
    TIdleProcessing& Idle = Main->Idle();

    // Before start-up is over the idle pass does nothing.
    MainServices().Refresh->RequestUpdateUI();
    Idle.OnAppIdle();
    EXPECT_EQ(Counting->PanelRefreshes, 0);
    EXPECT_TRUE(Idle.Requests.UIUpdateRequested);

    // Afterwards the passes settle: the counts reach the panels and the requests run out.
    Main->AfterStart(0);
    for (int i = 0; i < 10 && Idle.Requests.UIUpdateRequested; ++i)
        Idle.OnAppIdle();
    EXPECT_FALSE(Idle.Requests.UIUpdateRequested);
    EXPECT_EQ(Idle.CountTotals(Doc).Words, 3);
    EXPECT_NE(Main->StatusBar->PanelText(spkWords).find("Words: 3"), std::string::npos);
    EXPECT_EQ(Main->StatusBar->PanelText(spkModified).find("Modified"), std::string::npos);

    // A change shows after one request and one pass, which refreshes the panels once; a pass
    // without a request refreshes nothing.
    Doc.Modified = true;
    const int Before = Counting->PanelRefreshes;
    MainServices().Refresh->RequestUpdateUI();
    Idle.OnAppIdle();
    EXPECT_EQ(Counting->PanelRefreshes, Before + 1);
    EXPECT_NE(Main->StatusBar->PanelText(spkModified).find("Modified"), std::string::npos);
    // (A panel that grew asks for one more refresh to be built wider.)
    for (int i = 0; i < 10 && Idle.Requests.UIUpdateRequested; ++i)
        Idle.OnAppIdle();
    const int Settled = Counting->PanelRefreshes;
    Idle.OnAppIdle();
    EXPECT_EQ(Counting->PanelRefreshes, Settled);

    // The window's requests are the idle pass's flags.
    MainServices().DocBar->RequestDocBarRebuild();
    MainServices().DocBar->RequestActiveDocButton();
    MainServices().Program->RequestDididoVoriStart();
    EXPECT_TRUE(Idle.Requests.DocBarRebuildRequested);
    EXPECT_TRUE(Idle.Requests.DocBarActiveChanged);
    EXPECT_TRUE(Idle.Requests.DididoVoriStartRequested);
    Idle.Requests = TUIRequests{};
    Doc.Modified = false;
}

TEST_F(MainFormTest, ProgressAndStatusTextsReachTheStatusBar) {
    ASSERT_TRUE(D().OpenFile(WriteRtf("a.rtf")));
    TMainStatusBar& Bar = *Main->StatusBar;
    ASSERT_TRUE(Bar.Visible());
    const TMainServices& S = MainServices();

    S.Progress->BeginProgress(100, "Saving");
    EXPECT_TRUE(S.Progress->ProgressShown());
    EXPECT_EQ(Bar.StatusMode(), smProgress);
    EXPECT_EQ(S.Status->GetStatusText(), "Saving");
    EXPECT_EQ(WindowHostImpl.StatusMode(), int(smProgress));
    S.Progress->SetProgress(50);
    EXPECT_GT(Bar.ProgressPosition(), 0);
    EXPECT_LT(Bar.ProgressPosition(), ProgressMax);

    // A nested progress keeps the outer one aside and puts it back.
    S.Progress->SaveProgressState();
    S.Status->SaveStatusBarState();
    S.Status->SetStatusText("Checking");
    EXPECT_EQ(Bar.GetStatusText(), "Checking");
    S.Status->RestoreStatusBarState();
    S.Progress->RestoreProgressState();
    EXPECT_EQ(Bar.GetStatusText(), "Saving");
    EXPECT_TRUE(Bar.ProgressShown());

    // The end completes the bar and brings the panels back.
    S.Progress->EndProgress();
    EXPECT_FALSE(S.Progress->ProgressShown());
    EXPECT_EQ(Bar.ProgressPosition(), ProgressMax);
    EXPECT_EQ(Bar.StatusMode(), smPanels);
    S.Status->SetStatusMode(smSimpleText);
    EXPECT_EQ(Bar.StatusMode(), smSimpleText);
    WindowHostImpl.SetStatusMode(smPanels);
    EXPECT_EQ(Bar.StatusMode(), smPanels);

    // A progress that a failed operation never ended stops counting as running at the next
    // idle pass (long operations then show their own progress again).
    Main->AfterStart(0); // the idle pass runs once start-up is over
    S.Progress->BeginProgress(100, "Failing");
    ASSERT_TRUE(S.Progress->ProgressShown());
    Main->Idle().OnAppIdle();
    EXPECT_FALSE(S.Progress->ProgressShown());
    S.Progress->EndProgress();
}

TEST_F(MainFormTest, TheOwnedTimersRunWithTheWindowAndReachTheOpenDocuments) {
    TMainTimers& Timers = Main->Timers();
    EXPECT_TRUE(Timers.TimerRunning(tmPagination));
    EXPECT_TRUE(Timers.TimerRunning(tmUpkeep));
    EXPECT_FALSE(Timers.TimerRunning(tmSafeCopies));

    // Restoring the placement applies the options' safe-copy interval.
    Options.LoadSave.AutoSave = 1;
    Main->RestorePlacement();
    EXPECT_TRUE(Timers.TimerRunning(tmSafeCopies));
    EXPECT_EQ(Timers.TimerInterval(tmSafeCopies), 60000u);

    ASSERT_TRUE(D().OpenFile(WriteRtf("a.rtf")));
    TDoc& Doc = *D().Docs[0];
    Doc.Modified = true;
    Doc.SetFlag(dfSafeCopyDue);
    // While start-up is pending the timers keep still.
    Timers.Tick(tmSafeCopies);
    EXPECT_FALSE(DocFiles(Doc).SafeCopyExists);
    Main->AfterStart(0);
    Timers.Tick(tmSafeCopies);
    EXPECT_TRUE(DocFiles(Doc).SafeCopyExists);
    // An unexpected error being handled holds them too, and other instances are refused.
    EXPECT_EQ(Main->AnswerInstance(icCanAcceptDocs, ""), 1);
    SetEmergencyInProgress(true);
    EXPECT_FALSE(Timers.MayAct());
    EXPECT_EQ(Main->AnswerInstance(icCanAcceptDocs, ""), 0);
    SetEmergencyInProgress(false);
    EXPECT_TRUE(Timers.MayAct());
    Doc.Modified = false;
}

// Copy, Cut or another program changes the clipboard: the next refresh of the commands reads
// it again, so Paste follows what the clipboard holds.
TEST_F(MainFormTest, PasteFollowsEveryChangeOfTheClipboard) {
    TProgramCommandHost Host;
    TCommandManager& Commands = GetCommandManager();
    Commands.SetHost(&Host);
    struct TRestoreHost {
        TCommandManager& Commands;
        ~TRestoreHost() { Commands.SetHost(nullptr); }
    } Restore{Commands};
    ASSERT_TRUE(D().OpenFile(WriteRtf("a.rtf", "Copied words")));
    TDoc& Doc = *D().Docs[0];

    platform::SetClipboardItems({});
    EXPECT_FALSE(Commands.IsCommandEnabled(cmPaste));
    // The program's own Copy.
    Doc.Selection->SetRange(0, 0, 0, 6);
    ASSERT_TRUE(ClipboardManager().Copy(Doc));
    EXPECT_TRUE(Main->Idle().Requests.ClipboardChanged);
    EXPECT_TRUE(Main->Idle().Requests.UIUpdateRequested);
    EXPECT_TRUE(Commands.IsCommandEnabled(cmPaste));
    // Emptied (another program took it and left nothing), then text from elsewhere.
    platform::SetClipboardItems({});
    EXPECT_FALSE(Commands.IsCommandEnabled(cmPaste));
    platform::SetClipboardItems({{"text/plain", {'x'}}});
    EXPECT_TRUE(Commands.IsCommandEnabled(cmPaste));
    platform::SetClipboardItems({});
}

// Keys that only move the caret or the selection change no text, yet the status bar and the
// commands' states follow them at the next idle pass.
TEST_F(MainFormTest, CaretAndSelectionMovesReachTheStatusBarAtTheNextIdlePass) {
    Options.View.Flags.StatusBar = true;
    Options.View.SBarPanels = 639; // page and caret panels among them
    std::string Text;
    for (int i = 1; i <= 150; ++i)
        Text += "Paragraph " + std::to_string(i) + "\\par ";
    ASSERT_TRUE(D().OpenFile(WriteRtf("long.rtf", Text + "End")));
    TDoc& Doc = *D().Docs[0];
    TIdleProcessing& Idle = Main->Idle();
    Main->AfterStart(0);
    auto Settle = [&] {
        for (int i = 0; i < 10 && Idle.Requests.UIUpdateRequested; ++i)
            Idle.OnAppIdle();
    };
    platform::TCustomControl* View = DocFormOf(Doc)->View();
    View->SetFocus();
    Settle();
    const std::string Top = Main->StatusBar->PanelText(spkLineColumn);
    EXPECT_NE(Top.find("Line 1 "), std::string::npos) << Top;

    test::SendKey(View, platform::VK_END, {platform::ssCtrl});
    EXPECT_TRUE(Idle.Requests.UIUpdateRequested);
    Settle();
    // The panels equal a fresh reading of the document: the last page, after "End".
    TStatusDocInfo Fresh;
    FillStatusDocInfo(Doc, Fresh);
    EXPECT_GT(Fresh.Page, 1);
    const std::string Page =
        "Page " + std::to_string(Fresh.Page) + "/" + std::to_string(Fresh.PageCount);
    EXPECT_NE(Main->StatusBar->PanelText(spkPageSection).find(Page), std::string::npos)
        << Main->StatusBar->PanelText(spkPageSection);
    EXPECT_NE(Main->StatusBar->PanelText(spkLineColumn).find("Col 4"), std::string::npos)
        << Main->StatusBar->PanelText(spkLineColumn);

    test::SendKey(View, platform::VK_HOME, {platform::ssShift});
    EXPECT_TRUE(Doc.HasSelection());
    EXPECT_TRUE(Idle.Requests.UIUpdateRequested);
}

// Document windows open cascaded inside the document area, titled with their whole file
// names; a maximised window stays maximised when another file opens.
TEST_F(MainFormTest, CascadedWindowsStayInsideTheAreaAndMaximisedStaysMaximised) {
    const TPoint Area = Main->GetDocumentArea();
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(
            D().OpenFile(WriteRtf("document_with_a_long_name_" + std::to_string(i) + ".rtf")));
        Application->ProcessMessages();
        TDoc& Doc = *D().Docs.back();
        const TRect R = Main->MdiClient->ChildBounds(FormOf(Doc));
        // 12 pixels of the area stay free at the right and the bottom.
        EXPECT_EQ(R.Right, Area.X - 12);
        EXPECT_EQ(R.Bottom, Area.Y - 12);
        EXPECT_EQ(FormOf(Doc)->Caption(),
                  "document_with_a_long_name_" + std::to_string(i) + ".rtf");
    }
    TDoc& Last = *D().Docs.back();
    Main->MaximizeDocWindow(Last);
    ASSERT_TRUE(Main->DocWindowMaximized(Last));
    // Handed over by a second start.
    Main->AnswerInstance(icActivate, "");
    EXPECT_EQ(Main->AnswerInstance(icOpenFile, WriteRtf("next.rtf")), 1);
    Application->ProcessMessages();
    TDoc& Next = *D().Docs.back();
    EXPECT_TRUE(Main->DocWindowMaximized(Next));
    // Only the active window shows maximised; the one behind comes back maximised.
    D().ActivateDocument(Last);
    Application->ProcessMessages();
    EXPECT_TRUE(Main->DocWindowMaximized(Last));
    EXPECT_FALSE(Main->IsDocWindowMinimized(Next));
}

// Opening and looking change nothing: a text file just opened and a document whose header
// was opened for editing close without a question.
TEST_F(MainFormTest, OpeningATextFileOrEditingAHeaderLeavesTheDocumentUnchanged) {
    Options.View.Flags.StatusBar = true;
    Options.View.SBarPanels = 639; // the count panels among them
    const fs::path Txt = Dir / "plain.txt";
    std::ofstream(Txt, std::ios::binary) << "one\r\ntwo\r\n";
    ASSERT_TRUE(D().OpenFile(Txt.string()));
    TDoc& Text = *D().Docs.back();
    ASSERT_TRUE(D().OpenFile(WriteRtf("a.rtf")));
    TDoc& Doc = *D().Docs.back();
    Main->AfterStart(0);
    for (int i = 0; i < 5; ++i) {
        Application->ProcessMessages();
        Main->Idle().OnAppIdle();
    }
    EXPECT_FALSE(Text.Modified);
    Doc.ToggleHeaderFooter(nullptr, 0, nullptr);
    EXPECT_NE(Doc.EditedHeaderFooter, nullptr);
    EXPECT_FALSE(Doc.Modified);
    Doc.ToggleHeaderFooter(nullptr, 0, nullptr);
    EXPECT_FALSE(Doc.Modified);
    EXPECT_TRUE(Main->FormCloseQuery());
    EXPECT_TRUE(Messages.Questions.empty());
}

// A second start hands a file over while a dialog shows: the request is answered at once and
// the file opens when the dialog has closed.
TEST_F(MainFormTest, FilesHandedOverDuringADialogOpenWhenItCloses) {
    Main->AfterStart(0);
    const std::string Path = WriteRtf("handed.rtf");
    platform::TForm Dialog(nullptr);
    int32_t Answered = -1;
    size_t DocsDuring = 99;
    auto OldModalBegin = Application->OnModalBegin;
    Application->OnModalBegin = [&](platform::TComponent*) {
        Answered = Main->AnswerInstance(icOpenFile, Path);
        Main->Idle().OnAppIdle();
        DocsDuring = D().Docs.size();
        Dialog.SetModalResult(platform::mrOk);
    };
    Dialog.ShowModal();
    Application->OnModalBegin = OldModalBegin;
    EXPECT_EQ(Answered, 1);
    EXPECT_EQ(DocsDuring, 0u);
    Main->Idle().OnAppIdle();
    ASSERT_EQ(D().Docs.size(), 1u);
    EXPECT_EQ(D().Docs[0]->FileName, Path);
}

// Two cascaded windows overlap: the wheel over the overlap scrolls the one on top.
TEST_F(MainFormTest, TheWheelScrollsTheDocumentWindowOnTop) {
    std::string Text;
    for (int i = 1; i <= 120; ++i)
        Text += "Paragraph " + std::to_string(i) + "\\par ";
    ASSERT_TRUE(D().OpenFile(WriteRtf("a.rtf", Text)));
    ASSERT_TRUE(D().OpenFile(WriteRtf("b.rtf", Text)));
    TDoc& A = *D().Docs[0];
    TDoc& B = *D().Docs[1];
    ASSERT_EQ(Main->MdiClient->ActiveChild(), FormOf(B));
    Application->ProcessMessages();
    TDocForm& Top = *DocFormOf(B);
    TDocForm& Behind = *DocFormOf(A);
    // A point of the top window's view that lies in the view of the one behind as well.
    const TRect V = Top.ViewRect();
    const TPoint Client{V.Left + 40, V.Top + 40};
    const TPoint Screen = Top.ClientToScreen(Client);
    const TPoint InBehind = Behind.ScreenToClient(Screen);
    const TRect BV = Behind.ViewRect();
    ASSERT_TRUE(InBehind.X >= BV.Left && InBehind.X < BV.Right && InBehind.Y >= BV.Top &&
                InBehind.Y < BV.Bottom);

    const int32_t TopBefore = DocLayout(B).ScrollPos.Y, BehindBefore = DocLayout(A).ScrollPos.Y;
    const TPoint InView = Top.View()->ScreenToClient(Screen);
    test::SendWheel(Top.View(), -120, InView.X, InView.Y);
    EXPECT_GT(DocLayout(B).ScrollPos.Y, TopBefore);
    EXPECT_EQ(DocLayout(A).ScrollPos.Y, BehindBefore);
}

// A shortcut with Shift+Alt gives no character of its own: the character of the next key is
// typed, not taken for the shortcut's.
TEST_F(MainFormTest, TheKeyAfterAShiftAltShortcutTypesItsCharacter) {
    TProgramWindowHost ProgramHost;
    const TDocWindowServices Old = DocWindowServices();
    TDocWindowServices Hooks = Old;
    Hooks.Use(ProgramHost);
    SetDocWindowServices(Hooks);
    THotKeyManager& Keys = GetHotKeyManager();
    TRecordingHotKeys Recorder;
    Keys.SetHost(&Recorder);
    constexpr int32_t ShortcutCommand = 12347;
    const KeyCode ShiftAltP = MakeKeyCode(kcShift | kcAlt, 'P');
    Keys.AddCommandKey(ShortcutCommand, ShiftAltP);

    ASSERT_TRUE(D().OpenFile(WriteRtf("a.rtf", "")));
    TDoc& Doc = *D().Docs[0];
    platform::TCustomControl* View = DocFormOf(Doc)->View();
    View->SetFocus();
    // Shift and Alt are held while P is pressed.
    platform::SetKeyDownState(platform::VK_SHIFT, true);
    platform::SetKeyDownState(platform::VK_MENU, true);
    test::SendKey(View, 'P', {platform::ssShift, platform::ssAlt});
    platform::ClearKeyDownStates();
    EXPECT_EQ(Recorder.Executed, std::vector<int32_t>{ShortcutCommand});
    test::SendKey(View, 'Z', {platform::ssShift});
    test::SendKey(View, 'Q');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Doc.Par(0).Chars.Data), 2), "Zq");

    Keys.RemoveCommandKey(ShortcutCommand, ShiftAltP);
    Keys.SetHost(nullptr);
    SetDocWindowServices(Old);
}

// A message box runs a modal loop in which the timers go on: the background spellcheck is held
// off while it shows, boxes inside boxes keep it held until the outermost ends, and a pause
// set before the box stays.
TEST_F(MainFormTest, MessageBoxesHoldTheBackgroundSpellcheck) {
    TProgramMsgDlgHost Host;
    test::SetFoundationHook(&TFoundationHooks::MsgDlgHost, static_cast<TMsgDlgHost*>(&Host));
    struct TWatching : test::TMessageRecorder {
        TMainForm* Main = nullptr;
        std::vector<bool> Paused;
        bool Nest = false;
        TModalResult ShowModal(TMessageDlgForm& Form) override {
            Paused.push_back(Main->Timers().SpellcheckPaused);
            if (std::exchange(Nest, false)) {
                ShowInfoMsg("inner");
                Paused.push_back(Main->Timers().SpellcheckPaused);
            }
            return TMessageRecorder::ShowModal(Form);
        }
    } Boxes;
    Boxes.Main = Main;
    test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter,
                            static_cast<TMsgDlgPresenter*>(&Boxes));
    Main->Timers().SpellcheckPaused = false;
    Boxes.Nest = true;
    ShowInfoMsg("outer");
    EXPECT_EQ(Boxes.Paused, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(Main->Timers().SpellcheckPaused);
    Main->Timers().SpellcheckPaused = true;
    ShowInfoMsg("again");
    EXPECT_TRUE(Main->Timers().SpellcheckPaused);
    Main->Timers().SpellcheckPaused = false;
    test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter,
                            static_cast<TMsgDlgPresenter*>(&Messages));
    test::SetFoundationHook(&TFoundationHooks::MsgDlgHost, static_cast<TMsgDlgHost*>(nullptr));
}

} // namespace MainFormTest
} // namespace mv
