#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/DocText.h"
#include "document/Hooks.h"
#include "foundation/CommandIds.h"
#include "foundation/DocPos.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/SysFuncs.h"
#include "layout/LayoutServices.h"
#include "platform/ui/Forms.h"
#include "shell/DocDispatcher.h"
#include "shell/IdleProcessing.h"
#include "shell/MainServices.h"
#include "tests/shell/ShellTestEnv.h"
#include "tests/support/Hooks.h"
#include "tests/support/Managers.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace IdleTest {

namespace fs = std::filesystem;

// Records what the idle pass asks of the main window.
struct TRecordingMain : TInterfaceRefresh,
                        TStatusLine,
                        TWindowModes,
                        TDocumentBar,
                        TMainCommandSink,
                        TProgramState,
                        TSoundControl,
                        TDesktop,
                        TToolWindowUpkeep,
                        TProgressDisplay {
    std::vector<std::string> Log;
    bool Startup = false;
    bool Muted = false;
    int MenuUpdates = 0, StatusUpdates = 0, Aligns = 0;
    void UpdateMenus() override { ++MenuUpdates; }
    void UpdateStatusPanels() override { ++StatusUpdates; }
    void DisableAlign() override { ++Aligns; }
    void EnableAlign() override { --Aligns; }
    void UpdateDocBar(bool Rebuild, bool ScrollToActive) override {
        Log.push_back(std::string("DocBar ") + (Rebuild ? "rebuild " : "") +
                      (ScrollToActive ? "scroll" : ""));
    }
    bool StartupPending() override { return Startup; }
    bool ExecuteCommand(int32_t Command) override {
        Log.push_back("Execute " + std::to_string(Command) + (Muted ? " muted" : ""));
        return true;
    }
    void MuteSounds(bool Mute) override { Muted = Mute; }
    void ShowSpellingMenuAtCaret() override { Log.push_back("SpellMenu"); }
    int TrayRemovals = 0;
    void RemoveTrayIcon() override { ++TrayRemovals; }
    void RejoinClipboardChain() override { Log.push_back("RejoinClipboard"); }
    bool FullScreen = false;
    bool FullScreenMode() override { return FullScreen; }
    bool Enabled = true;
    bool MainWindowEnabled() override { return Enabled; }
    bool Progress = false;
    bool ProgressShown() override { return Progress; }
    void ClearProgressShown() override { Progress = false; }
};

// The idle pass over a fake clock and a document list of the test's.
struct TTestIdle : TIdleProcessing {
    uint32_t Clock = 100000;
    uint32_t Step = 0; // added to the clock at every reading
    uint32_t Sequence = 0;
    int Collected = 0;
    std::vector<TDoc*> Docs;
    TDoc* Active = nullptr;
    uint32_t Now() override { return Clock += Step; }
    TDoc* ActiveDoc() override { return Active; }
    std::vector<TDoc*> OpenDocs() override { return Docs; }
    uint32_t ClipboardSequence() override { return Sequence; }
    void IdleDocument(TDoc&, bool) override {}
    void CollectClipboard() override { ++Collected; }
};

class IdleTest : public ::testing::Test {
protected:
    IdleTest() {
        ClearPendingMsgDlgs();
        // The user was last active long ago.
        LastActivityTickAt(Idle.Clock - 60000);
    }
    ~IdleTest() override {
        DestroyDocDispatcher();
        ClearPendingMsgDlgs();
    }

    // An RTF document of Pars paragraphs of four words each, opened in the open-document list.
    TDoc& Open(int Pars) {
        TDoc& D = Env.OpenGenerated(Pars, "Paragraph number", " here");
        Idle.Docs.push_back(&D);
        Idle.Active = &D;
        return D;
    }

    TRecordingMain Main;
    test::TShellTestEnv Env{Main};
    test::TMessageRecorder& Messages = Env.Messages;
    TTestIdle Idle;
};

TEST_F(IdleTest, ManyRequestsLeadToOneRefreshAndEachRequestIsCarriedOutOnce) {
    for (int i = 0; i < 5; ++i)
        Idle.RequestUpdateUI();
    Idle.Requests.DocBarRebuildRequested = true;
    Idle.Requests.SpellMenuRequested = true;
    Idle.Requests.TipRequested = true;
    Idle.OnAppIdle();
    EXPECT_EQ(Main.MenuUpdates, 1);
    EXPECT_EQ(Main.StatusUpdates, 1);
    EXPECT_EQ(Main.Aligns, 0); // the alignment was resumed
    EXPECT_FALSE(Idle.Requests.UIUpdateRequested);
    EXPECT_FALSE(Idle.Requests.DocBarRebuildRequested);
    const std::vector<std::string> Once{
        "DocBar rebuild ", "Execute " + std::to_string(cmTips) + " muted", "SpellMenu"};
    EXPECT_EQ(Main.Log, Once);
    EXPECT_FALSE(Main.Muted);

    Idle.OnAppIdle();
    EXPECT_EQ(Main.MenuUpdates, 1);
    EXPECT_EQ(Main.Log, Once);

    // A stale toolbar alone refreshes too; locked refreshes wait with the flag kept.
    Idle.Requests.ToolbarStatesStale = true;
    Idle.OnAppIdle();
    EXPECT_EQ(Main.MenuUpdates, 2);
    EXPECT_FALSE(Idle.Requests.ToolbarStatesStale);
    Idle.Requests.UIUpdatesLocked = true;
    Idle.RequestUpdateUI();
    Idle.OnAppIdle();
    EXPECT_EQ(Main.MenuUpdates, 2);
    EXPECT_TRUE(Idle.Requests.UIUpdateRequested);
    Idle.Requests.UIUpdatesLocked = false;
    Idle.OnAppIdle();
    EXPECT_EQ(Main.MenuUpdates, 3);
}

// A progress left open by a failed operation stops counting as shown once the main window is
// enabled again (not while a modal window disables it).
TEST_F(IdleTest, AProgressLeftOpenIsForgottenWhenTheMainWindowIsEnabled) {
    Main.Progress = true;
    Main.Enabled = false;
    Idle.OnAppIdle();
    EXPECT_TRUE(Main.Progress);
    Main.Enabled = true;
    Idle.OnAppIdle();
    EXPECT_FALSE(Main.Progress);
}

TEST_F(IdleTest, NothingRunsWhileStartUpIsPending) {
    Main.Startup = true;
    Idle.RequestUpdateUI();
    Idle.Requests.ClipboardChanged = true;
    PostMsgDlg("later", mtInformation, mbOKOnly);
    Idle.OnAppIdle();
    EXPECT_EQ(Main.MenuUpdates, 0);
    EXPECT_EQ(Idle.Collected, 0);
    EXPECT_TRUE(Messages.Texts.empty());
    EXPECT_TRUE(Main.Log.empty());

    Main.Startup = false;
    Idle.OnAppIdle();
    EXPECT_EQ(Main.MenuUpdates, 1);
    EXPECT_EQ(Idle.Collected, 1);
    EXPECT_EQ(Messages.Texts, std::vector<std::string>{"later"});
}

TEST_F(IdleTest, DeferredMessagesShowOnePerPassInOrder) {
    PostMsgDlg("first", mtInformation, mbOKOnly);
    PostMsgDlg("second", mtWarning, mbOKOnly);
    Idle.OnAppIdle();
    EXPECT_EQ(Messages.Texts, std::vector<std::string>{"first"});
    EXPECT_EQ(PendingMsgDlgCount(), 1u);
    Idle.OnAppIdle();
    EXPECT_EQ(Messages.Texts, (std::vector<std::string>{"first", "second"}));
    Idle.OnAppIdle();
    EXPECT_EQ(Messages.Texts.size(), 2u);

    // The refused drop explains itself once.
    Idle.Requests.DropOnDocBarRefused = true;
    Idle.OnAppIdle();
    Idle.OnAppIdle();
    ASSERT_EQ(Messages.Infos.size(), 2u); // "first", then the explanation
    EXPECT_EQ(Messages.Infos[1].rfind("Sorry, but you cannot drop an item onto a document", 0), 0u);
}

TEST_F(IdleTest, ClipboardIsCollectedAfterAPauseAndALostWatchIsNoticed) {
    // Within 50 ms of user activity the change waits.
    Idle.Requests.ClipboardChanged = true;
    LastActivityTickAt(Idle.Clock - 10);
    Idle.OnAppIdle();
    EXPECT_EQ(Idle.Collected, 0);
    Idle.Clock += 100;
    Idle.OnAppIdle();
    EXPECT_EQ(Idle.Collected, 1);
    EXPECT_FALSE(Idle.Requests.ClipboardChanged);

    // A change the system did not announce within 5 seconds: the watch is joined again and
    // the content collected.
    LastActivityTickAt(Idle.Clock - 60000);
    Idle.Sequence = 7;
    Idle.OnAppIdle();
    Idle.Clock += 4000;
    Idle.OnAppIdle();
    EXPECT_EQ(Idle.Collected, 1);
    Idle.Clock += 1500;
    Idle.OnAppIdle(); // noticed here: the next pass collects
    EXPECT_EQ(std::count(Main.Log.begin(), Main.Log.end(), "RejoinClipboard"), 1);
    Idle.OnAppIdle();
    EXPECT_EQ(Idle.Collected, 2);

    // An announced change resets the watch, whether the pass saw the new number before the
    // notice or (as usually, the notice coming while the change is made) after it.
    for (const bool NoticeFirst : {false, true}) {
        SCOPED_TRACE(NoticeFirst);
        const int Before = Idle.Collected;
        ++Idle.Sequence;
        if (!NoticeFirst) Idle.OnAppIdle();
        Idle.ClipboardNotified();
        if (NoticeFirst) Idle.OnAppIdle();
        Idle.Clock += 6000;
        Idle.OnAppIdle();
        EXPECT_EQ(Idle.Collected, Before + 1);
        EXPECT_EQ(std::count(Main.Log.begin(), Main.Log.end(), "RejoinClipboard"), 1);
    }
}

TEST_F(IdleTest, TrayIconGoesAfterAPauseAndAClosedDocumentToActivateIsForgotten) {
    LastActivityTickAt(Idle.Clock - 100);
    Idle.OnAppIdle();
    EXPECT_EQ(Main.TrayRemovals, 0);
    Idle.Clock += 150;
    Idle.OnAppIdle();
    EXPECT_EQ(Main.TrayRemovals, 1);

    TDoc& A = Open(1);
    TDoc& B = Open(1);
    EXPECT_EQ(GetActiveDoc(), &B);
    Idle.Requests.DocToActivate = &A;
    Idle.OnAppIdle();
    EXPECT_EQ(GetActiveDoc(), &A);
    EXPECT_EQ(Idle.Requests.DocToActivate, nullptr);
    TDoc Closed(true);
    Idle.Requests.DocToActivate = &Closed;
    Idle.OnAppIdle();
    EXPECT_EQ(GetActiveDoc(), &A);
    EXPECT_EQ(Idle.Requests.DocToActivate, nullptr);
}

// Words and characters of the main text, counted at once.
TCountTotals CountAtOnce(TDoc& Doc) {
    TDocRange Main;
    Doc.GetMainTextRange(Main);
    auto Scope = std::make_unique<TCompoundFragment>();
    Scope->SetRange(Main);
    std::swap(Doc.Selection, Scope);
    TDocStatistics S;
    {
        TFlagScope Flags(Doc, {dfWordsAndCharsOnly, dfCountFieldStats});
        Doc.CollectStatistics(S);
    }
    std::swap(Doc.Selection, Scope);
    return TCountTotals{S.Words, S.CharsWithSpaces, S.CharsWithoutSpaces};
}

TEST_F(IdleTest, CountingFillsInOverSeveralSlicesAndTotalsFollowEveryTenthPass) {
    TDoc& D = Open(120);
    const TCountTotals Expected = CountAtOnce(D);
    ASSERT_EQ(Expected.Words, 120 * 4);
    D.SetCaret(TDocPos{3, 2, 0, 0}, 0);

    // One millisecond per clock reading: a slice of 20 ms counts about twenty paragraphs.
    Idle.Step = 1;
    int Slices = 0;
    while (!Idle.CountSlice(D, 20)) {
        ++Slices;
        EXPECT_EQ(Idle.CountTotals(D), TCountTotals{}); // no totals before all is counted
        ASSERT_LT(Slices, 100);
    }
    EXPECT_GE(Slices, 4);
    EXPECT_EQ(Idle.CountTotals(D), Expected);
    // The document's own caret and selection came back.
    EXPECT_FALSE(D.HasSelection());

    // An edit: the paragraph is counted again, the totals change on the tenth pass after
    // the last summing one.
    TDocPos From{5, 0, 0, 0}, To{5, 10, 0, 0}; // "Paragraph "
    ASSERT_TRUE(D.DeleteText(nullptr, From, To, 0));
    const TCountTotals Edited = CountAtOnce(D);
    ASSERT_EQ(Edited.Words, Expected.Words - 1);
    for (int Pass = 1; Pass < TIdleProcessing::ResumEvery; ++Pass) {
        EXPECT_TRUE(Idle.CountSlice(D, 20));
        EXPECT_EQ(Idle.CountTotals(D), Expected) << Pass;
    }
    EXPECT_TRUE(Idle.CountSlice(D, 20));
    EXPECT_EQ(Idle.CountTotals(D), Edited);
    EXPECT_TRUE(Main.MenuUpdates == 0); // totals only ask for a refresh
}

TEST_F(IdleTest, TheIdlePassCountsOnlyWhenTheStatusBarShowsCounts) {
    TDoc& D = Open(3);
    Options.View.SBarPanels = 0x7F; // no count panels
    Idle.OnAppIdle();
    EXPECT_EQ(Idle.CountTotals(D), TCountTotals{});
    Options.View.SBarPanels = 0x27F;
    // Full screen without the status bar ("FS_GUI" bit 0x40 off).
    Main.FullScreen = true;
    Options.View.FS_GUI = 0;
    Idle.OnAppIdle();
    EXPECT_EQ(Idle.CountTotals(D), TCountTotals{});
    Options.View.FS_GUI = 0x40;
    D.SetFlag(dfPerforming); // a box shown inside an operation
    Idle.OnAppIdle();
    EXPECT_EQ(Idle.CountTotals(D), TCountTotals{});
    D.ClearFlag(dfPerforming);
    // The pass that ends the count shows the totals at once (no later pass may come).
    Idle.Requests.UIUpdateRequested = false;
    const int StatusUpdates = Main.StatusUpdates;
    Idle.OnAppIdle();
    EXPECT_EQ(Idle.CountTotals(D).Words, 12);
    EXPECT_EQ(Main.StatusUpdates, StatusUpdates + 1);
    EXPECT_TRUE(Idle.Requests.UIUpdateRequested);
}

struct TTree : TDeferredTree {
    explicit TTree(std::vector<int>& Log, int Id) : Log(Log), Id(Id) {}
    ~TTree() override { Log.push_back(Id); }
    std::vector<int>& Log;
    int Id;
};

TEST_F(IdleTest, DeferredTreesAreFreedDeepestAndLastFirst) {
    std::vector<int> Log;
    auto Root = std::make_unique<TTree>(Log, 1);
    Root->Items.push_back(std::make_unique<TTree>(Log, 2));
    Root->Items.push_back(std::make_unique<TTree>(Log, 3));
    Root->Items[1]->Items.push_back(std::make_unique<TTree>(Log, 4));
    FreeDeferred(std::move(Root));
    FreeDeferred(std::make_unique<TTree>(Log, 5));
    EXPECT_EQ(DeferredFreeCount(), 2u);
    EXPECT_TRUE(FreeDeferredObjects(UINT32_MAX));
    EXPECT_EQ(Log, (std::vector<int>{5, 4, 3, 2, 1}));
}

TEST_F(IdleTest, InstalledHandlerRunsAsTheApplicationsIdleStep) {
    ASSERT_NE(platform::Application, nullptr);
    const platform::TIdleEvent Old = platform::Application->OnIdle;
    {
        TTestIdle Installed;
        Installed.InstallIdleHandler();
        Installed.RequestUpdateUI();
        bool Done = true;
        platform::Application->DoIdle(Done);
        EXPECT_FALSE(Installed.Requests.UIUpdateRequested);
        EXPECT_EQ(Main.MenuUpdates, 1);
    }
    // Gone with its object.
    EXPECT_FALSE(platform::Application->OnIdle);
    platform::Application->OnIdle = Old;
}

} // namespace IdleTest
} // namespace mv
