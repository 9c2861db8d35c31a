#include "shell/IdleProcessing.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string_view>
#include <utility>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/DocText.h"
#include "document/Par.h"
#include "docwindow/Clipboard.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/DocPos.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/SysFuncs.h"
#include "layout/Printing.h"
#include "platform/base/Clock.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Forms.h"
#include "shell/DocDispatcher.h"
#include "shell/MainMenu.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

// The idle pass's time limits and waits (milliseconds).
constexpr uint32_t ClipboardCollectWait = 50;    // without user activity before collecting
constexpr uint32_t ClipboardChainTimeout = 5000; // a change without notice: the watch is lost
constexpr uint32_t TrayIconRemovalWait = 200;
constexpr uint32_t CountingSliceMs = 100;
constexpr uint32_t OverusedDataWait = 5000;
constexpr uint32_t DeferredFreeWait = 10;
constexpr uint32_t DeferredFreeSliceMs = 100;
// Status-bar panels that show counts: characters without and with spaces, words.
constexpr uint16_t CountPanelsMask = (1u << 7) | (1u << 8) | (1u << 9);
// The bit of "FS_GUI" that keeps the status bar in full-screen mode.
constexpr uint32_t FullScreenKeepsStatusBar = 0x40;

const char* const DropOnDocBarRefusedText =
    "Sorry, but you cannot drop an item onto a document button.\r\rBut if you drag the item "
    "over a document button without releasing the mouse button for about a second, the "
    "corresponding document window will be activated and you can then drag the item into the "
    "document window.";

// Sounds off for a scope (commands run from the idle pass make no sound).
struct TMuteScope {
    TMuteScope() { MainServices().Sounds->MuteSounds(true); }
    ~TMuteScope() { MainServices().Sounds->MuteSounds(false); }
};

// ---- The deferred free list ----------------------------------------------------------------

std::vector<std::unique_ptr<TDeferredTree>>& DeferredFreeList() {
    static std::vector<std::unique_ptr<TDeferredTree>> List;
    return List;
}

// Frees one node: the deepest last item under the list's last entry (the entry itself once it
// has no items left).
void FreeOneDeferredNode(std::vector<std::unique_ptr<TDeferredTree>>& List) {
    std::vector<std::unique_ptr<TDeferredTree>>* Parent = &List;
    while (!Parent->back()->Items.empty())
        Parent = &Parent->back()->Items;
    Parent->pop_back();
}

size_t ParTextHash(const TPar& P) {
    const std::string_view Bytes(reinterpret_cast<const char*>(P.Text.Data),
                                 size_t(std::max(0, P.Text.Size)));
    return std::hash<std::string_view>{}(Bytes);
}

} // namespace

void FreeDeferred(std::unique_ptr<TDeferredTree> Tree) {
    if (Tree) DeferredFreeList().push_back(std::move(Tree));
}

bool FreeDeferredObjects(uint32_t TimeLimitMs) {
    auto& List = DeferredFreeList();
    const uint32_t Start = platform::GetTickCount();
    const bool Unlimited = TimeLimitMs == std::numeric_limits<uint32_t>::max();
    while (!List.empty()) {
        if (!Unlimited && uint32_t(platform::GetTickCount() - Start) >= TimeLimitMs) break;
        FreeOneDeferredNode(List);
    }
    return List.empty();
}

size_t DeferredFreeCount() {
    return DeferredFreeList().size();
}

// ---- TIdleProcessing -----------------------------------------------------------------------

TIdleProcessing::TIdleProcessing() = default;

TIdleProcessing::~TIdleProcessing() {
    if (FInstalled) InstallIdleHandler(false);
}

uint32_t TIdleProcessing::Now() {
    return platform::GetTickCount();
}

TDoc* TIdleProcessing::ActiveDoc() {
    return GetActiveDoc();
}

std::vector<TDoc*> TIdleProcessing::OpenDocs() {
    std::vector<TDoc*> Docs;
    for (const auto& D : GetDocDispatcher().Docs)
        Docs.push_back(D.get());
    return Docs;
}

uint32_t TIdleProcessing::ClipboardSequence() {
    return platform::Application ? platform::ClipboardChangeCount() : 0;
}

void TIdleProcessing::IdleDocument(TDoc& Doc, bool) {
    if (TDocForm* Form = DocFormOf(Doc)) Form->IdleShowCaret();
}

void TIdleProcessing::CollectClipboard() {
    CollectClipboardIntoDididoVori(ActiveDoc(), MainServices().Program->MainWindowEnabled());
}

bool TIdleProcessing::ServeDeferredMessage() {
    return ServePendingMsgDlg();
}

bool TIdleProcessing::IdleFor(uint32_t Ms) {
    return TimeSinceActivityAtLeastAt(Ms, Now());
}

void TIdleProcessing::InstallIdleHandler(bool Install) {
    if (!platform::Application) return;
    if (Install)
        platform::Application->OnIdle = [this](platform::TObject*, bool&) { OnAppIdle(); };
    else if (FInstalled)
        platform::Application->OnIdle = nullptr;
    FInstalled = Install;
}

void TIdleProcessing::ClipboardNotified() {
    Requests.ClipboardChanged = true;
    // The announced change is the one the watch would otherwise take for a lost notice.
    FClipboardSequence = ClipboardSequence();
    FClipboardChangeSeen = false;
}

void TIdleProcessing::UpdateUI() {
    const TMainServices& Main = MainServices();
    if ((platform::Application && platform::Application->Terminated()) ||
        Main.Program->IsTerminating() || Main.Program->EmergencyInProgress() ||
        Requests.UIUpdatesLocked)
        return;
    // A refresh asked for while one runs (the status bar's page count paginated further)
    // comes at the next pass.
    if (FUpdatingUI) {
        Requests.UIUpdateRequested = true;
        return;
    }
    struct TUpdatingScope {
        bool& Flag;
        explicit TUpdatingScope(bool& F) : Flag(F) { Flag = true; }
        ~TUpdatingScope() { Flag = false; }
    } Updating(FUpdatingUI);
    TDoc* Active = ActiveDoc();
    Requests.UIUpdateRequested = false;
    // The commands' enabled states are asked of the active document for this refresh. The
    // pin is taken back afterwards: a pin left in place would outlive a closed document.
    TTargetDocScope Pin(GetCommandManager(), Active);
    struct TAlignScope {
        const TMainServices& Main;
        explicit TAlignScope(const TMainServices& M) : Main(M) { Main.Refresh->DisableAlign(); }
        ~TAlignScope() { Main.Refresh->EnableAlign(); }
    } Align(Main);

    Main.Refresh->UpdateMenus();
    if (Active) Main.Refresh->RestoreToolMode(*Active);
    Main.Refresh->UpdateToolbars();
    Requests.ToolbarStatesStale = false;
    if (Active)
        if (TDocForm* Form = DocFormOf(*Active)) Form->RefreshRulers();
    Main.Refresh->UpdateControlBoard();
    Main.Status->UpdateStatusPanels();
    const bool Rebuild = std::exchange(Requests.DocBarRebuildRequested, false);
    const bool ScrollToActive = std::exchange(Requests.DocBarActiveChanged, false);
    Main.DocBar->UpdateDocBar(Rebuild, ScrollToActive);
    Main.Refresh->UpdateGoToWindow();
    Requests.MainCaptionStale = true;
}

void TIdleProcessing::OnAppIdle() {
    const TMainServices& Main = MainServices();
    if ((platform::Application && platform::Application->Terminated()) ||
        Main.Program->IsTerminating() || !Main.Program->HasMainWindow() ||
        Main.Program->StartupPending() || Main.Program->EmergencyInProgress())
        return;

    // 1. New clipboard content for the Didido Vori, once the user paused.
    if (Requests.ClipboardChanged && IdleFor(ClipboardCollectWait)) {
        Requests.ClipboardChanged = false;
        CollectClipboard();
        RequestUpdateUI();
    }

    // 2. The clipboard watch: a change the system did not announce within 5 seconds means
    // the watch was lost; the main window watches again and the change is collected.
    const uint32_t Sequence = ClipboardSequence();
    if (Sequence != 0 && Sequence != FClipboardSequence) {
        FClipboardSequence = Sequence;
        FClipboardChangeTime = Now();
        FClipboardChangeSeen = true;
    }
    if (FClipboardChangeSeen && uint32_t(Now() - FClipboardChangeTime) > ClipboardChainTimeout) {
        FClipboardChangeSeen = false;
        Main.Desktop->RejoinClipboardChain();
        Requests.ClipboardChanged = true;
    }

    // 3. The open documents, last first.
    TDoc* Active = ActiveDoc();
    const std::vector<TDoc*> Docs = OpenDocs();
    for (auto It = Docs.rbegin(); It != Docs.rend(); ++It)
        IdleDocument(**It, *It == Active);

    // 4. The interface refresh.
    if ((Requests.UIUpdateRequested || Requests.ToolbarStatesStale) && !PrintingInProgress)
        UpdateUI();

    if (std::exchange(Requests.MainCaptionStale, false)) Main.Refresh->UpdateMainCaption();

    // 5.-9. Requests raised while something else ran.
    if (std::exchange(Requests.CursorRefreshRequested, false)) {
        Active = ActiveDoc();
        if (Active && !Active->IsMouseTracking()) Main.Refresh->RefreshCursorUnderMouse();
    }
    if (std::exchange(Requests.SideBySideRearrangeRequested, false))
        Main.Windows->RearrangeSideBySide();
    if (std::exchange(Requests.HeaderFooterScrollRequested, false))
        Main.Upkeep->ScrollHeaderFooterIntoView();
    if (std::exchange(Requests.TipRequested, false)) {
        TMuteScope Mute;
        Main.Commands->ExecuteCommand(cmTips);
    }
    if (std::exchange(Requests.DididoVoriStartRequested, false)) {
        Main.Commands->ExecuteCommand(cmDididoVoriWindow);
        TDocDispatcher& Dispatcher = GetDocDispatcher();
        if (!Dispatcher.DocToActivate.empty()) {
            TMuteScope Mute;
            if (TDoc* D = Dispatcher.FindDoc(Dispatcher.DocToActivate, true))
                Dispatcher.ActivateDocument(*D);
        }
    }

    // 10.-12.
    if (!Main.Desktop->InTray() && IdleFor(TrayIconRemovalWait)) Main.Desktop->RemoveTrayIcon();

    // 13. One queued message box per pass (the queue itself keeps two from showing at once).
    ServeDeferredMessage();
    // Files another start handed over while a modal window showed open once it closed; the
    // menus and bars show them in this pass (the refresh above ran before they opened).
    TDoc* BeforeHandOvers = ActiveDoc();
    Main.Program->ServeDeferredHandOvers();
    if (ActiveDoc() != BeforeHandOvers && !PrintingInProgress) UpdateUI();

    // 14.-17.
    if (std::exchange(Requests.DocWindowsRefreshRequested, false))
        GetDocDispatcher().RefreshAllDocWindows();
    if (Main.Program->MainWindowEnabled()) Main.Progress->ClearProgressShown();
    Main.Upkeep->UpdateListPreviewButton();
    if (std::exchange(Requests.SpellMenuRequested, false)) Main.Upkeep->ShowSpellingMenuAtCaret();

    // 18. Word and character counts of the active document, a slice at a time.
    CountStep();

    // 19. A document to activate (forgotten when it was closed meanwhile).
    if (TDoc* D = std::exchange(Requests.DocToActivate, nullptr)) {
        const std::vector<TDoc*> Open = OpenDocs();
        if (std::find(Open.begin(), Open.end(), D) != Open.end())
            GetDocDispatcher().ActivateDocument(*D);
        Main.Windows->SyncSideBySideScroll();
    }

    // 20.
    if (std::exchange(Requests.DropOnDocBarRefused, false)) ShowInfoMsg(DropOnDocBarRefusedText);

    // 21. The overused-words data is unpacked ahead of use while the user pauses.
    if (Options.Edit.ViduzIrir && IdleFor(OverusedDataWait))
        Main.Upkeep->PrepareOverusedWordsData();

    // 22. Large trees are freed a slice at a time.
    if (IdleFor(DeferredFreeWait) && DeferredFreeCount() > 0)
        FreeDeferredObjects(DeferredFreeSliceMs);
}

// ---- Counting ------------------------------------------------------------------------------

void TIdleProcessing::CountStep() {
    // Forget documents that were closed.
    const std::vector<TDoc*> Open = OpenDocs();
    for (auto It = FCounts.begin(); It != FCounts.end();)
        if (std::find(Open.begin(), Open.end(), It->first) == Open.end())
            It = FCounts.erase(It);
        else
            ++It;

    const bool StatusBarShown =
        Options.View.Flags.StatusBar && (!MainServices().Modes->FullScreenMode() ||
                                         (Options.View.FS_GUI & FullScreenKeepsStatusBar) != 0);
    if (!StatusBarShown || !(Options.View.SBarPanels & CountPanelsMask)) return;
    // An idle pass may run inside a message box that an operation shows: the document is
    // counted only between operations.
    TDoc* Active = ActiveDoc();
    if (Active && !Active->Flag(dfPerforming)) CountSlice(*Active, CountingSliceMs);
}

bool TIdleProcessing::CountSlice(TDoc& Doc, uint32_t SliceMs) {
    TDocCounts& C = FCounts[&Doc];
    const int32_t Last = std::min(Doc.StoryLastPar(stBody), Doc.ParCount() - 1);
    const uint32_t Start = Now();
    bool Complete = true, OutOfTime = false;
    {
        // Each paragraph is counted as the one range of a selection, quietly (no pagination,
        // no progress); the document's own selection comes back afterwards.
        auto Scope = std::make_unique<TCompoundFragment>();
        std::swap(Doc.Selection, Scope);
        struct TRestore {
            TDoc& Doc;
            std::unique_ptr<TCompoundFragment>& Saved;
            ~TRestore() { std::swap(Doc.Selection, Saved); }
        } Restore{Doc, Scope};
        TFlagScope Flags(Doc, {dfWordsAndCharsOnly, dfCountFieldStats});
        for (int32_t p = Last; p >= 0; --p) {
            const TPar& P = Doc.Par(p);
            const size_t Hash = ParTextHash(P);
            auto Found = C.Pars.find(&P);
            if (Found != C.Pars.end() && Found->second.Hash == Hash) continue;
            // The time is looked at after each counted paragraph, so that every slice makes
            // progress however long one paragraph takes.
            if (OutOfTime) {
                Complete = false;
                break;
            }
            Doc.Selection->SetRange(p, 0, p, P.CharCount());
            TDocStatistics Stats;
            Doc.CollectStatistics(Stats);
            C.Pars[&P] = TParCounts{
                Hash, TCountTotals{Stats.Words, Stats.CharsWithSpaces, Stats.CharsWithoutSpaces}};
            OutOfTime = uint32_t(Now() - Start) > SliceMs;
        }
    }
    if (!Complete) return false;
    // Once everything is counted the totals are summed now and then, which also drops the
    // entries of paragraphs that are gone.
    if (C.CompletePasses++ % ResumEvery != 0) return true;
    TCountTotals Sum;
    std::unordered_map<const TPar*, TParCounts> Kept;
    for (int32_t p = 0; p <= Last; ++p) {
        const TPar* P = &Doc.Par(p);
        auto Found = C.Pars.find(P);
        if (Found == C.Pars.end()) continue;
        Sum.Words += Found->second.Counts.Words;
        Sum.CharsWithSpaces += Found->second.Counts.CharsWithSpaces;
        Sum.CharsWithoutSpaces += Found->second.Counts.CharsWithoutSpaces;
        Kept.emplace(*Found);
    }
    C.Pars = std::move(Kept);
    if (!(Sum == C.Totals)) {
        C.Totals = Sum;
        // The counting step comes after the pass's interface refresh, and a pass runs only
        // when events arrive: the count panels are refreshed now, or they would keep the old
        // totals until the user's next key.
        RequestUpdateUI();
        MainServices().Status->UpdateStatusPanels();
    }
    return true;
}

TCountTotals TIdleProcessing::CountTotals(const TDoc& Doc) const {
    auto Found = FCounts.find(&Doc);
    return Found == FCounts.end() ? TCountTotals{} : Found->second.Totals;
}

} // namespace mv
