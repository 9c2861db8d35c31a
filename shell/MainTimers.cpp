/*
 * Runs the main window's periodic work through one dispatcher: Tick takes a timer's number, lets
 * MayAct veto it, and hands it to that timer's routine. FRunning records which timers run and how
 * often, while FTimers holds the toolkit timers, made only once Start has been given an owner. The
 * routines reach the clock, the documents and pagination through virtual methods, so a subclass
 * can stand in for them. State changed for the length of a step is put back by small local
 * structs, whose destructors also act on an early return or an exception.
 */
#include "shell/MainTimers.h"

#include <cmath>
#include <cstdlib>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "docwindow/DididoVori.h"
#include "docwindow/DocForm.h"
#include "files/Backups.h"
#include "foundation/Fonts.h"
#include "foundation/Options.h"
#include "foundation/SysFuncs.h"
#include "layout/DocLayout.h"
#include "layout/Printing.h"
#include "platform/base/Clock.h"
#include "platform/gdi/GdiFont.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "shell/DocDispatcher.h"
#include "shell/HelpManager.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

// The spellcheck option bit that turns the background check on ("Flags2" bit 7).
constexpr uint16_t AutoSpellcheckBit = 0x80;
// Equals the interval in tmSpellcheck's row of MainTimerTable. SpellcheckTick restarts its timer
// with this value, so a change made in the table alone would last only until the first step.
constexpr uint32_t SpellcheckTickMs = 10;

TBackgroundSpellcheck DefaultSpellcheck;
// Never null, since SetBackgroundSpellcheck turns null into the default. The installed object is
// not owned here and must live as long as it is installed.
TBackgroundSpellcheck* InstalledSpellcheck = &DefaultSpellcheck;

} // namespace

TBackgroundSpellcheck& BackgroundSpellcheck() {
    return *InstalledSpellcheck;
}

void SetBackgroundSpellcheck(TBackgroundSpellcheck* Spellcheck) {
    InstalledSpellcheck = Spellcheck ? Spellcheck : &DefaultSpellcheck;
}

// Each axis is worked out alone: 16 or less either way gives 0, anything more gives 5 percent of
// the whole distance, rounded. A pointer 100 right of the anchor and 10 below it gives (5, 0). At
// 17 the result is 0.85, rounded to 1, so an axis moves as soon as it leaves the dead zone.
TPoint PanScrollStep(TPoint Anchor, TPoint Mouse) {
    auto Axis = [](int32_t Distance) -> int32_t {
        if (std::abs(Distance) <= PanDeadZone) return 0;
        return int32_t(std::lround(double(Distance) * PanStepPercent / 100.0));
    };
    return TPoint{Axis(Mouse.X - Anchor.X), Axis(Mouse.Y - Anchor.Y)};
}

// ---- The timers ----------------------------------------------------------------------------

TMainTimers::TMainTimers() = default;

TMainTimers::~TMainTimers() {
    Stop();
}

// FOwner is set before the loop because StartTimer makes toolkit timers only when there is an
// owner. Safe copies and the drop hover are not started here; their own methods do that.
void TMainTimers::Start(platform::TComponent* Owner) {
    FOwner = Owner;
    for (const TMainTimerInfo& T : MainTimerTable)
        if (T.WithWindow) StartTimer(T.Id, T.IntervalMs);
}

void TMainTimers::Stop() {
    // The handlers hold a bare pointer to this object, so the toolkit timers must go before it
    // does.
    FTimers.clear();
    FRunning.clear();
    SafeCopyTimerRunning = false;
    FOwner = nullptr;
}

bool TMainTimers::TimerRunning(uint32_t Id) const {
    return FRunning.count(Id) != 0;
}

uint32_t TMainTimers::TimerInterval(uint32_t Id) const {
    auto Found = FRunning.find(Id);
    return Found == FRunning.end() ? 0 : Found->second;
}

// The interval is recorded before the owner is tested, so TimerRunning and TimerInterval answer
// correctly without toolkit timers. Starting a timer that already runs gives it the new interval.
void TMainTimers::StartTimer(uint32_t Id, uint32_t IntervalMs) {
    FRunning[Id] = IntervalMs;
    if (!FOwner) return;
    auto& Timer = FTimers[Id];
    // One toolkit timer is made per number and used again after StopTimer, so its handler is set
    // just once.
    if (!Timer) {
        Timer = std::make_unique<platform::TTimer>(nullptr);
        Timer->OnTimer = [this, Id](platform::TObject*) { Tick(Id); };
    }
    Timer->SetEnabled(false);
    Timer->SetInterval(IntervalMs);
    Timer->SetEnabled(true);
}

// The toolkit timer is switched off but kept: SpellcheckTick and DropHoverTick call this from
// inside their own timer's handler, which must not be destroyed while it runs.
void TMainTimers::StopTimer(uint32_t Id) {
    FRunning.erase(Id);
    auto Found = FTimers.find(Id);
    if (Found != FTimers.end() && Found->second) Found->second->SetEnabled(false);
}

void TMainTimers::UpdateSafeCopyTimer() {
    const int32_t Minutes = Options.LoadSave.AutoSave;
    // An unchanged interval leaves the running timer alone, so applying other options does not put
    // off the next safe copy. A change from 10 minutes to 0 stops the timer and starts none; 10
    // minutes become 600000 ms.
    if (Minutes == SafeCopyInterval) return;
    if (SafeCopyTimerRunning) {
        StopTimer(tmSafeCopies);
        SafeCopyTimerRunning = false;
    }
    if (Minutes > 0) {
        StartTimer(tmSafeCopies, uint32_t(Minutes) * 60000u);
        SafeCopyTimerRunning = true;
    }
    SafeCopyInterval = Minutes;
}

// Works once per call: DropHoverTick stops the timer and clears the flag.
void TMainTimers::StartDropHoverTimer() {
    DropHoverPending = true;
    StartTimer(tmDropHover, 1000);
}

uint32_t TMainTimers::Now() {
    return platform::GetTickCount();
}

TDoc* TMainTimers::ActiveDoc() {
    return GetActiveDoc();
}

std::vector<TDoc*> TMainTimers::OpenDocs() {
    std::vector<TDoc*> Docs;
    for (const auto& D : GetDocDispatcher().Docs)
        Docs.push_back(D.get());
    return Docs;
}

// With 12 pages laid out the call is Paginate(12, 17, 12); the next slice goes on from the page
// count this one reached.
void TMainTimers::PaginateSlice(TDoc& Doc) {
    TDocLayout& L = DocLayout(Doc);
    const int32_t N = L.PageCount();
    L.Paginate(N, N + PaginationSlicePages, N);
}

bool TMainTimers::PaginationComplete(TDoc& Doc) {
    return DocLayout(Doc).PaginationComplete();
}

int TMainTimers::BackupDocument(TDoc& Doc, bool DididoVori) {
    if (!BackupModifiedDocument(Doc, DididoVori ? DididoVoriBackupName : "")) return 0;
    // A backup that was filed records the undo position it holds; a failed write only
    // postpones the next try by a whole interval.
    return Doc.BackupUndoIndex == Doc.UndoIndex ? 1 : 2;
}

// Anchor and Mouse are written only when the result is true. The pointer is converted to the
// view's client coordinates before PanTick compares it with the anchor.
bool TMainTimers::PanState(TDoc& Doc, TPoint& Anchor, TPoint& Mouse) {
    TDocForm* Form = DocFormOf(Doc);
    if (!Form || !(Form->WindowFlags() & dwMiddleScroll) || !Form->View()) return false;
    Anchor = Form->FAnchorPoint;
    Mouse = Form->View()->ScreenToClient(platform::GetCursorPos());
    return true;
}

bool TMainTimers::IdleFor(uint32_t Ms) {
    // Uses the virtual clock, so a subclass that replaces Now also governs what counts as idle.
    return TimeSinceActivityAtLeastAt(Ms, Now());
}

bool TMainTimers::MayAct() {
    const TMainServices& Main = MainServices();
    if (platform::Application && platform::Application->Terminated()) return false;
    if (Main.Program->IsTerminating() || Main.Program->StartupPending() ||
        Main.Program->EmergencyInProgress())
        return false;
    // A cancellable run handles window messages while it polls for Escape, so ticks can arrive in
    // the middle of it and have to be refused.
    return !GetCommandManager().CancellableRun();
}

void TMainTimers::Tick(uint32_t Id) {
    // A refused tick is dropped, not queued. The timer keeps running and tries again after its
    // next interval.
    if (!MayAct()) return;
    switch (Id) {
    case tmPagination:
        PaginationTick();
        break;
    case tmSortFonts:
        // The desktop sends no notice when fonts are installed or removed: the font folders
        // are looked at here.
        if (platform::SystemFontsChanged() && platform::Application)
            platform::Application->NotifyFontChange();
        if (FontManager) FontManager->SortSharedFonts();
        break;
    case tmSafeCopies:
        GetDocDispatcher().SaveSafeCopies();
        break;
    case tmSpellcheck:
        SpellcheckTick();
        break;
    case tmBlink:
        BlinkTick();
        break;
    case tmPan:
        PanTick();
        break;
    case tmCallback:
        if (TimerCallback) TimerCallback(Id);
        break;
    case tmDropHover:
        DropHoverTick();
        break;
    case tmUpkeep:
        UpkeepTick();
        break;
    default:
        break;
    }
}

void TMainTimers::PaginationTick() {
    TDoc* D = ActiveDoc();
    if (!D || D->IsMouseTracking()) return;
    if (!PaginationComplete(*D) && IdleFor(PaginationIdleMs)) {
        const TMainServices& Main = MainServices();
        Main.Status->SaveStatusBarState();
        struct TRestore {
            const TMainServices& Main;
            ~TRestore() { Main.Status->RestoreStatusBarState(); }
        } Restore{Main};
        // At least one slice runs, and the time is looked at only between slices, so a slow slice
        // can overrun the 50 ms. The unsigned difference stays right when the tick counter wraps:
        // from 0xFFFFFFF0 to 0x10 is 32 ms.
        const uint32_t Start = Now();
        do {
            PaginateSlice(*D);
        } while (!PaginationComplete(*D) && uint32_t(Now() - Start) < PaginationTickMs);
    }
    if (IdleFor(CountFieldsIdleMs)) D->RefreshCountFields();
    // The colour palette the original selected here has no counterpart on true-colour
    // displays.
}

void TMainTimers::SpellcheckTick() {
    TDoc* D = ActiveDoc();
    TBackgroundSpellcheck& Spell = BackgroundSpellcheck();
    if (!D || !(Options.Spellcheck.Flags2 & AutoSpellcheckBit) || SpellcheckPaused) return;
    if (!MainServices().Program->MainWindowEnabled() || IsStandingDididoVoriDoc(*D)) return;
    if (!Spell.Checking(*D)) return;
    // A step may run a nested event loop: the timer stays off meanwhile, so that steps never
    // overlap.
    StopTimer(tmSpellcheck);
    struct TRestart {
        TMainTimers& T;
        ~TRestart() { T.StartTimer(tmSpellcheck, SpellcheckTickMs); }
    } Restart{*this};
    Spell.Step(*D);
    // The step that ends the pass changes what the status bar's spellcheck panel shows: it
    // shows the new state at once (an interface pass may be long in coming while typing).
    if (!Spell.Checking(*D)) MainServices().Status->UpdateStatusPanels();
}

void TMainTimers::BlinkTick() {
    TDoc* D = ActiveDoc();
    if (!D) return;
    // Runs through 0 to 5, a full round in 1.8 seconds at 300 ms a tick.
    BlinkPhase = (BlinkPhase + 1) % 6;
    MainServices().Status->StatusBarBlink(BlinkPhase);
    if (BackgroundSpellcheck().Checking(*D)) MainServices().Refresh->RequestUpdateUI();
}

void TMainTimers::PanTick() {
    TDoc* D = ActiveDoc();
    TPoint Anchor, Mouse;
    if (!D || !PanState(*D, Anchor, Mouse)) return;
    TDocLayout& L = DocLayout(*D);
    const TPoint Step = PanScrollStep(Anchor, Mouse);
    TPoint Pos{L.ScrollPos.X + Step.X, L.ScrollPos.Y + Step.Y};
    L.ClampScrollPos(Pos);
    // At the end of the document clamping gives back the present position, and nothing is redrawn
    // unless dfForcedScroll is set.
    if (Pos == L.ScrollPos && !D->Flag(dfForcedScroll)) return;
    TDocForm* Form = DocFormOf(*D);
    // The anchor mark is erased before the scroll and drawn after it, so that it does not travel
    // with the contents.
    if (Form) Form->EraseScrollAnchor();
    L.SetScrollPos(Pos);
    if (Form) Form->DrawScrollAnchor();
}

void TMainTimers::DropHoverTick() {
    if (TDoc* D = MainServices().DocBar->DropHoverDoc()) {
        // Sounds stay muted just while the document is activated; Unmute ends with this block.
        MainServices().Sounds->MuteSounds(true);
        struct TUnmute {
            ~TUnmute() { MainServices().Sounds->MuteSounds(false); }
        } Unmute;
        GetDocDispatcher().ActivateDocument(*D);
    }
    StopTimer(tmDropHover);
    DropHoverPending = false;
    MainServices().Refresh->UpdateUI();
}

void TMainTimers::UpkeepTick() {
    const TMainServices& Main = MainServices();
    // The print dialog's Collate box follows its pages-per-sheet box as that changes, and the
    // thesaurus is the program's own window: neither needs polling here.
    if (!Main.Program->ApplicationActive()) {
        // The help window's place is kept while the user works elsewhere.
        if (THelpManager* Help = ExistingHelpManager()) Help->SaveHelpWindowPlacement();
    }
    BackupRound();
}

void TMainTimers::BackupRound() {
    // The flag turns away a tick that arrives while an earlier round is still writing.
    if (!Options.LoadSave.CreateBackup || BackupRoundRunning) return;
    BackupRoundRunning = true;
    struct TEnd {
        bool& Flag;
        ~TEnd() { Flag = false; }
    } End{BackupRoundRunning};
    // OpenDocs returns a list of its own, so a change to the dispatcher's list does not upset the
    // loop; the documents themselves must stay open during the round.
    for (TDoc* D : OpenDocs()) {
        const bool Vori = IsStandingDididoVoriDoc(*D);
        if (Vori && StandingDididoVori().IsEmpty()) continue;
        // A failed write ends the round; the documents after it wait for the next tick.
        if (BackupDocument(*D, Vori) == 2) break;
    }
}

} // namespace mv
