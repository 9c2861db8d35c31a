/*
 * Drives the main window's timers mostly by hand: a test sets up documents, options and a fake
 * clock, calls Tick with a timer's id, then reads the counters in TTestTimers and the call log of
 * TRecordingMain. One test runs real timers through the message loop instead. Fake time moves when
 * a pagination slice runs, so tick budgets come out the same on a slow machine. Options, command
 * state and the installed spellcheck are shared beyond one test object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "document/Doc.h"
#include "document/Hooks.h"
#include "foundation/Backups.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/SysFuncs.h"
#include "layout/DocLayout.h"
#include "layout/LayoutServices.h"
#include "platform/base/Clock.h"
#include "platform/ui/Classes.h"
#include "platform/ui/Forms.h"
#include "shell/DocDispatcher.h"
#include "shell/MainServices.h"
#include "shell/MainTimers.h"
#include "shell/commands/CommandManager.h"
#include "tests/shell/ShellTestEnv.h"
#include "tests/support/Hooks.h"
#include "tests/support/Managers.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace MainTimersTest {

namespace fs = std::filesystem;

// One log takes the calls of several roles, so a test can check their order across roles. With
// Hover left null, DropHoverDoc reports no document.
struct TRecordingMain : TInterfaceRefresh, TStatusLine, TDocumentBar, TProgramState {
    std::vector<std::string> Log;
    bool Startup = false, Emergency = false;
    TDoc* Hover = nullptr;
    bool StartupPending() override { return Startup; }
    bool EmergencyInProgress() override { return Emergency; }
    void SaveStatusBarState() override { Log.push_back("Save"); }
    void RestoreStatusBarState() override { Log.push_back("Restore"); }
    void RequestUpdateUI() override { Log.push_back("RequestUpdateUI"); }
    void UpdateUI() override { Log.push_back("UpdateUI"); }
    void StatusBarBlink(int Phase) override { Log.push_back("Blink " + std::to_string(Phase)); }
    void UpdateStatusPanels() override { Log.push_back("UpdateStatusPanels"); }
    TDoc* DropHoverDoc() override { return Hover; }
};

// The timers over a fake clock: each pagination slice takes SliceMs.
struct TTestTimers : TMainTimers {
    uint32_t Clock = 100000;
    uint32_t SliceMs = 20;
    int Slices = 0;
    // Compared with Slices, a running total over ticks: with three slices done, a value of 4 lets
    // one more run.
    int SlicesToComplete = 1000;
    bool UseRealPagination = false;
    TDoc* Active = nullptr;
    std::vector<TDoc*> Docs;
    std::vector<int> BackupResults; // per document visited: 0 none, 1 made, 2 failed
    std::vector<TDoc*> BackedUp;
    uint32_t Now() override { return Clock; }
    TDoc* ActiveDoc() override { return Active; }
    std::vector<TDoc*> OpenDocs() override { return Docs; }
    // The fake clock moves by SliceMs even when real pages are built, so a tick's time budget does
    // not depend on machine speed.
    void PaginateSlice(TDoc& Doc) override {
        ++Slices;
        Clock += SliceMs;
        if (UseRealPagination) TMainTimers::PaginateSlice(Doc);
    }
    bool PaginationComplete(TDoc& Doc) override {
        return UseRealPagination ? TMainTimers::PaginationComplete(Doc)
                                 : Slices >= SlicesToComplete;
    }
    bool Panning = false;
    TPoint PanAnchor, PanMouse;
    bool PanState(TDoc&, TPoint& Anchor, TPoint& Mouse) override {
        Anchor = PanAnchor;
        Mouse = PanMouse;
        return Panning;
    }
    // Results are taken by position in BackedUp, which grows across rounds, so the list for a
    // second round must keep entries for the earlier visits. Visits past its end count as made
    // (1).
    int BackupDocument(TDoc& Doc, bool) override {
        BackedUp.push_back(&Doc);
        const size_t I = BackedUp.size() - 1;
        return I < BackupResults.size() ? BackupResults[I] : 1;
    }
};

struct TTestSpellcheck : TBackgroundSpellcheck {
    bool Running = true;
    int Steps = 0;
    TMainTimers* Timers = nullptr;
    bool TimerOffDuringStep = false;
    bool EndsPass = false; // the next step ends the pass
    bool Checking(TDoc&) override { return Running; }
    // Timers must be set before the first step. Running drops inside the step, so the caller can
    // notice the end of the pass on return.
    void Step(TDoc&) override {
        ++Steps;
        if (EndsPass) Running = false;
        TimerOffDuringStep = !Timers->TimerRunning(tmSpellcheck);
    }
};

class MainTimersTest : public ::testing::Test {
protected:
    MainTimersTest() {
        // A minute without activity, well over the 300 ms pause that pagination waits for, so
        // tests can tick at once.
        LastActivityTickAt(T.Clock - 60000);
        T.Active = &Windowless;
    }
    ~MainTimersTest() override {
        // A test installs a local object here, so the pointer must not stay set for the next test.
        SetBackgroundSpellcheck(nullptr);
        GetCommandManager().SetStateFlag(TCommandStateFlags::CancellableRun, false);
        DestroyDocDispatcher();
    }

    TDoc& Open(int Pars) {
        TDoc& D = Env.OpenGenerated(Pars);
        T.Docs.push_back(&D);
        T.Active = &D;
        return D;
    }

    // The order of these members matters: Env is built from Main, and Messages refers into Env, so
    // Main comes first and is destroyed last.
    TRecordingMain Main;
    test::TShellTestEnv Env{Main};
    test::TMessageRecorder& Messages = Env.Messages;
    TTestTimers T;
    TDoc Windowless{true};
};

TEST_F(MainTimersTest, WindowTimersStartWithTheTableAndSafeCopiesFollowTheOptions) {
    T.Start(nullptr);
    const std::vector<std::pair<uint32_t, uint32_t>> Window{
        {1, 100}, {2, 15000}, {9, 10}, {10, 300}, {11, 1}, {12, 150}, {100, 100}};
    for (auto [Id, Ms] : Window) {
        EXPECT_TRUE(T.TimerRunning(Id)) << Id;
        EXPECT_EQ(T.TimerInterval(Id), Ms) << Id;
    }
    EXPECT_FALSE(T.TimerRunning(tmSafeCopies));
    EXPECT_FALSE(T.TimerRunning(tmDropHover));

    // The first options load always applies the interval.
    EXPECT_EQ(T.SafeCopyInterval, -1);
    Options.LoadSave.AutoSave = 3;
    T.UpdateSafeCopyTimer();
    EXPECT_TRUE(T.SafeCopyTimerRunning);
    // Minutes become milliseconds: 3 * 60000 = 180000.
    EXPECT_EQ(T.TimerInterval(tmSafeCopies), 180000u);
    Options.LoadSave.AutoSave = 0;
    T.UpdateSafeCopyTimer();
    EXPECT_FALSE(T.TimerRunning(tmSafeCopies));
    EXPECT_EQ(T.SafeCopyInterval, 0);

    T.Stop();
    EXPECT_FALSE(T.TimerRunning(tmPagination));
}

TEST_F(MainTimersTest, RealTimersDeliverTheirTicks) {
    ASSERT_NE(platform::Application, nullptr);
    platform::TComponent Window(nullptr);
    int Calls = 0;
    T.TimerCallback = [&](uint32_t) { ++Calls; };
    T.Start(&Window);
    // The wait uses the real clock, since T's own is fake, and gives up after 5 seconds so that a
    // dead timer fails the test instead of hanging it.
    const uint32_t Start = platform::GetTickCount();
    while (Calls < 2 && platform::GetTickCount() - Start < 5000) {
        platform::Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(Calls, 2);
    // T outlives this body, while Window and Calls are locals, so the timers must stop before it
    // returns.
    T.Stop();
    const int Seen = Calls;
    for (int i = 0; i < 40; ++i) {
        platform::Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(Calls, Seen);
}

TEST_F(MainTimersTest, NoTimerActsWhileStartUpErrorsOrCancellableRunsHoldItOff) {
    int Calls = 0;
    T.TimerCallback = [&](uint32_t Id) {
        EXPECT_EQ(Id, uint32_t(tmCallback));
        ++Calls;
    };
    auto TickAll = [&] {
        for (const TMainTimerInfo& I : MainTimerTable)
            T.Tick(I.Id);
    };
    // The three hold-offs are tried one at a time, so each has to stop the timers by itself.
    Main.Startup = true;
    TickAll();
    Main.Startup = false;
    Main.Emergency = true;
    TickAll();
    Main.Emergency = false;
    GetCommandManager().SetStateFlag(TCommandStateFlags::CancellableRun, true);
    TickAll();
    EXPECT_EQ(Calls, 0);
    EXPECT_EQ(T.Slices, 0);
    EXPECT_EQ(T.BlinkPhase, 0);
    EXPECT_TRUE(Main.Log.empty());

    GetCommandManager().SetStateFlag(TCommandStateFlags::CancellableRun, false);
    // The same ticks act once nothing holds them off, so the zeros above were due to the flags.
    TickAll();
    EXPECT_EQ(Calls, 1);
    EXPECT_GT(T.Slices, 0);
    EXPECT_EQ(T.BlinkPhase, 1);
}

TEST_F(MainTimersTest, PaginationWaitsForAPauseAndStopsATickAfterFiftyMilliseconds) {
    // Within 300 ms of user activity nothing is paginated.
    LastActivityTickAt(T.Clock - 299);
    T.Tick(tmPagination);
    EXPECT_EQ(T.Slices, 0);

    // 20 ms a slice: the third slice passes 50 ms and ends the tick.
    LastActivityTickAt(T.Clock - 300);
    T.Tick(tmPagination);
    // Exactly 300 ms is already pause enough. Two slices take 40 ms, so a third starts and the
    // tick ends at 60.
    EXPECT_EQ(T.Slices, 3);
    // One pair for three slices: the status bar is saved and restored once a tick, not once a
    // slice.
    EXPECT_EQ(Main.Log, (std::vector<std::string>{"Save", "Restore"}));

    // A slice that completes the pagination ends the tick early; a complete document is
    // left alone.
    T.SlicesToComplete = 4;
    T.Tick(tmPagination);
    EXPECT_EQ(T.Slices, 4);
    T.Tick(tmPagination);
    EXPECT_EQ(T.Slices, 4);

    // No active document: nothing.
    T.SlicesToComplete = 1000;
    T.Active = nullptr;
    T.Tick(tmPagination);
    EXPECT_EQ(T.Slices, 4);
}

TEST_F(MainTimersTest, BackgroundPaginationBuildsTheActiveDocumentsPages) {
    TDoc& D = Open(1500);
    TDocLayout& L = DocLayout(D);
    // Drops the pages already built so that the ticks have work to do; without this the test could
    // pass with nothing paginated.
    L.ResetPages();
    ASSERT_FALSE(L.PaginationComplete());
    T.UseRealPagination = true;
    T.SliceMs = 20; // three slices of five pages in a tick
    T.Tick(tmPagination);
    EXPECT_EQ(T.Slices, 3);
    EXPECT_GE(L.PageCount(), 3);
    for (int i = 0; i < 100 && !L.PaginationComplete(); ++i)
        T.Tick(tmPagination);
    EXPECT_TRUE(L.PaginationComplete());
    EXPECT_GT(L.PageCount(), 5);
}

TEST_F(MainTimersTest, BackupIntervalsAndTheBackupRound) {
    const int32_t Minutes[] = {1, 2, 5, 10, 15, 20, 30, 45, 60, 120, 180, 240};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(BackupIntervalMinutes[i], Minutes[i]) << i;

    TDoc A(true), B(true), C(true);
    T.Docs = {&A, &B, &C};
    // Backups off: no round.
    Options.LoadSave.CreateBackup = false;
    T.Tick(tmUpkeep);
    EXPECT_TRUE(T.BackedUp.empty());

    // A failed write ends the round; the documents after it wait for the next tick.
    Options.LoadSave.CreateBackup = true;
    T.BackupResults = {1, 2, 1};
    T.Tick(tmUpkeep);
    EXPECT_EQ(T.BackedUp, (std::vector<TDoc*>{&A, &B}));
    EXPECT_FALSE(T.BackupRoundRunning);
    // Reading goes on at index 2, after the visits to A and B, so this round gets 0, 0, 0. A
    // result of 0 is no failure and the round visits all three: 2 + 3 = 5.
    T.BackupResults = {1, 2, 0, 0, 0};
    T.Tick(tmUpkeep);
    EXPECT_EQ(T.BackedUp.size(), 5u);

    // A round never starts inside another one.
    T.BackupRoundRunning = true;
    T.Tick(tmUpkeep);
    EXPECT_EQ(T.BackedUp.size(), 5u);
}

TEST_F(MainTimersTest, PanModeScrollsByFivePercentOutsideTheDeadZone) {
    struct TCase {
        TPoint Mouse;
        TPoint Step;
    };
    // Each axis is judged alone: an offset up to 16 pixels gives 0, as the 5 in {100, 5} does.
    // Beyond that the step is 5 percent, with halves rounded away from zero: 17 gives 0.85, so 1;
    // -30 gives -1.5, so -2; -210 gives -10.5, so -11.
    const TCase Cases[] = {
        {{16, -16}, {0, 0}}, {{17, 0}, {1, 0}},        {{30, -30}, {2, -2}},
        {{100, 5}, {5, 0}},  {{-210, 400}, {-11, 20}},
    };
    for (const TCase& C : Cases) {
        const TPoint Anchor{500, 300};
        const TPoint Step =
            PanScrollStep(Anchor, TPoint{Anchor.X + C.Mouse.X, Anchor.Y + C.Mouse.Y});
        EXPECT_EQ(Step, C.Step) << C.Mouse.X << "," << C.Mouse.Y;
    }
}

TEST_F(MainTimersTest, PanTicksMoveTheActiveDocumentsScrollPositionWithinItsView) {
    TDoc& D = Open(300);
    TDocLayout& L = DocLayout(D);
    L.PaginateAll();
    L.SetScrollPos(TPoint{0, 0});
    T.PanAnchor = TPoint{200, 100};
    T.PanMouse = TPoint{200, 300}; // 200 pixels below: 10 a tick
    T.Tick(tmPan);
    EXPECT_EQ(L.ScrollPos.Y, 0); // not panning
    T.Panning = true;
    T.Tick(tmPan);
    T.Tick(tmPan);
    EXPECT_EQ(L.ScrollPos.Y, 20);
    EXPECT_EQ(L.ScrollPos.X, 0);
    // Upwards it stops at the top.
    T.PanMouse = TPoint{200, -900};
    // The mouse is 1000 pixels above the anchor, so a tick asks for 50 upwards; from 20 the first
    // would reach -30 and is held at 0.
    for (int i = 0; i < 5; ++i)
        T.Tick(tmPan);
    EXPECT_EQ(L.ScrollPos.Y, 0);
}

TEST_F(MainTimersTest, BlinkAndSpellcheckStepsFollowTheBackgroundCheck) {
    TTestSpellcheck Spell;
    Spell.Timers = &T;
    SetBackgroundSpellcheck(&Spell);
    T.Start(nullptr);

    for (int i = 0; i < 6; ++i)
        T.Tick(tmBlink);
    // The phase runs from 1 to 5 and then back to 0, so six ticks come full circle.
    EXPECT_EQ(T.BlinkPhase, 0);
    EXPECT_EQ(std::count(Main.Log.begin(), Main.Log.end(), "RequestUpdateUI"), 6);
    // With the check running a tick logs two entries, the blink and then the update request, so
    // index 8 opens the fifth tick.
    EXPECT_EQ(Main.Log[8], "Blink 5");
    Spell.Running = false;
    Main.Log.clear();
    T.Tick(tmBlink);
    EXPECT_EQ(Main.Log, std::vector<std::string>{"Blink 1"});

    // A step runs with the timer stopped, and the timer runs again afterwards.
    Spell.Running = true;
    // Without this bit a tick takes no step, as the later tick with it cleared shows.
    Options.Spellcheck.Flags2 |= 0x80;
    T.Tick(tmSpellcheck);
    EXPECT_EQ(Spell.Steps, 1);
    EXPECT_TRUE(Spell.TimerOffDuringStep);
    EXPECT_TRUE(T.TimerRunning(tmSpellcheck));
    EXPECT_FALSE(std::count(Main.Log.begin(), Main.Log.end(), "UpdateStatusPanels"));
    T.SpellcheckPaused = true;
    T.Tick(tmSpellcheck);
    T.SpellcheckPaused = false;
    Options.Spellcheck.Flags2 &= ~0x80;
    T.Tick(tmSpellcheck);
    EXPECT_EQ(Spell.Steps, 1);

    // The step that ends the pass shows the state it ended in on the status bar at once.
    Options.Spellcheck.Flags2 |= 0x80;
    Spell.EndsPass = true;
    Main.Log.clear();
    T.Tick(tmSpellcheck);
    EXPECT_EQ(Spell.Steps, 2);
    // The earlier step left the check running and logged no such entry; the update comes with the
    // end of the pass.
    EXPECT_EQ(Main.Log, std::vector<std::string>{"UpdateStatusPanels"});
    Options.Spellcheck.Flags2 &= ~0x80;
}

TEST_F(MainTimersTest, DropHoverActivatesTheDocumentOnceAndStops) {
    TDoc& A = Open(1);
    Open(1);
    T.StartDropHoverTimer();
    EXPECT_TRUE(T.DropHoverPending);
    EXPECT_EQ(T.TimerInterval(tmDropHover), 1000u);
    Main.Hover = &A;
    T.Tick(tmDropHover);
    EXPECT_EQ(GetActiveDoc(), &A);
    EXPECT_FALSE(T.DropHoverPending);
    // This timer is one-shot: its tick stops it, so another hover needs StartDropHoverTimer again.
    EXPECT_FALSE(T.TimerRunning(tmDropHover));
    EXPECT_EQ(Main.Log.back(), "UpdateUI");
}

} // namespace MainTimersTest
} // namespace mv
