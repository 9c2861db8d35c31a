// Side by side: two open documents in the two halves of the main window's document area,
// with the zoom chosen for the view and, when the option asks, scrolling and zooming in step.
// Ending the view gives both windows their former placement and zoom back.
#include <algorithm>
#include <utility>

#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "shell/DocDispatcher.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"
#include "shell/commands/CommandParams.h"

namespace mv {

namespace {

void RunZoom(TDoc& Doc, int32_t Percent, uint8_t Kind) {
    TZoomParam Zoom;
    Zoom.Percent = uint16_t(std::clamp(Percent, 10, 500));
    Zoom.Kind = Kind;
    TCommandManager& Manager = GetCommandManager();
    TTargetDocScope Target(Manager, &Doc);
    Manager.ExecuteWithParam(cmSetZoom, &Zoom);
}

TDocDispatcher::TSideBySideSaved SaveState(TDoc& Doc) {
    TDocDispatcher::TSideBySideSaved S;
    S.Placement = MainServices().Windows->GetDocWindowPlacement(Doc);
    S.Zoom = DocLayout(Doc).Zoom;
    S.ZoomKind = DocLayout(Doc).FitMode;
    return S;
}

void RestoreState(TDoc& Doc, const TDocDispatcher::TSideBySideSaved& S) {
    MainServices().Windows->SetDocWindowPlacement(Doc, S.Placement);
    RunZoom(Doc, S.Zoom, S.ZoomKind);
}

// A document is laid out lazily, so a partner may not have pages as far down as the other
// has scrolled (the caret sent to the end lays the other out to its end): its pages are built
// until the place lies within its reach or the document ends.
void ExtendToReach(TDoc& Doc, int32_t Y) {
    TDocLayout& L = DocLayout(Doc);
    for (int32_t Step = 1;; Step = std::min(Step * 2, 1 << 16)) {
        TPoint P{L.ScrollPos.X, Y};
        L.ClampScrollPos(P);
        if (P.Y >= Y || L.PaginationComplete()) return;
        const int32_t Before = L.PageCount();
        L.Paginate(Before, Before + Step, Before);
        if (L.PageCount() <= Before && !L.PaginationComplete()) return; // no progress
    }
}

} // namespace

void TDocDispatcher::ViewSideBySide(TDoc* DocA, TDoc* DocB) {
    const TMainServices& M = MainServices();
    if (!DocA || !DocB || DocA == DocB) {
        // Ending: each document still open gets back what it had.
        const bool Was = HasFlag(ddfSideBySide);
        Flags &= uint16_t(~ddfSideBySide);
        TDoc* Remembered = Active;
        if (SideBySideSaved) {
            if (SideBySideDocB && IsOpenDocument(*SideBySideDocB))
                RestoreState(*SideBySideDocB, SideBySideStateB);
            if (SideBySideDocA && IsOpenDocument(*SideBySideDocA))
                RestoreState(*SideBySideDocA, SideBySideStateA);
            M.Refresh->UpdateUI();
        }
        if (Remembered && IsOpenDocument(*Remembered) && Was) ActivateDocument(*Remembered);
        M.Refresh->RequestUpdateUI();
        SideBySideSaved = false;
        SideBySideDocA = SideBySideDocB = nullptr;
        return;
    }
    if (!IsOpenDocument(*DocA) || !IsOpenDocument(*DocB)) return;
    const bool WasOn = HasFlag(ddfSideBySide);
    if (DocB->ViewMode != DocA->ViewMode) DocLayout(*DocB).SetViewMode(DocA->ViewMode);
    SideBySideDocA = DocA;
    SideBySideDocB = DocB;
    Flags |= ddfSideBySide;
    if (!SideBySideSaved) {
        SideBySideStateA = SaveState(*DocA);
        SideBySideStateB = SaveState(*DocB);
        // B comes back maximised when A was (one maximised child maximises them all).
        if (SideBySideStateA.Placement.State == MainWindowMaximized)
            SideBySideStateB.Placement.State = MainWindowMaximized;
    }
    if (Active) M.Windows->SetDocWindowState(*Active, MainWindowNormal);
    M.Windows->SetDocWindowState(*DocA, MainWindowNormal);
    M.Windows->SetDocWindowState(*DocB, MainWindowNormal);

    // The document area less 4 pixels each way, halved side by side or one above the other.
    int32_t W = 0, H = 0;
    M.Windows->DocumentAreaSize(W, H);
    W -= 4;
    H -= 4;
    TDocWindowArea::TDocWindowPlacement PA, PB;
    if (Options.Internal.SideBySide_Orientation) {
        PA = {MainWindowNormal, 0, 0, W / 2, H};
        PB = {MainWindowNormal, W / 2, 0, W - W / 2, H};
    } else {
        PA = {MainWindowNormal, 0, 0, W, H / 2};
        PB = {MainWindowNormal, 0, H / 2, W, H - H / 2};
    }
    M.Windows->SetDocWindowPlacement(*DocA, PA);
    M.Windows->SetDocWindowPlacement(*DocB, PB);

    {
        // The view's zoom for both: the pair is set already, so the inner runs must not sync.
        const uint16_t Keep = Flags;
        Flags &= uint16_t(~ddfSideBySide);
        RunZoom(*DocA, Options.Internal.SideBySide_Zoom,
                uint8_t(Options.Internal.SideBySide_ZoomKind));
        RunZoom(*DocB, Options.Internal.SideBySide_Zoom,
                uint8_t(Options.Internal.SideBySide_ZoomKind));
        Flags = Keep;
    }
    M.Windows->ActivateDocWindow(*DocB);
    M.Refresh->UpdateUI();
    ActivateDocument(*DocA);

    if (!SideBySideSaved) SideBySideStateA.ScrollOffset = SideBySideStateB.ScrollOffset = 0;
    if (!WasOn && Options.Internal.SideBySide_SyncScroll) {
        TPoint P = DocLayout(*DocB).ScrollPos;
        P.Y = DocLayout(*DocA).ScrollPos.Y;
        FSideBySideSyncing = true;
        DocLayout(*DocB).SetScrollPos(P);
        FSideBySideSyncing = false;
    }
    SideBySideSaved = true;
}

void TDocDispatcher::PutMaximizeInto(bool& Maximize) {
    if (HasFlag(ddfSideBySide) && SideBySideSaved) {
        Maximize = SideBySideStateA.Placement.State == MainWindowMaximized;
        return;
    }
    if (Active && IsOpenDocument(*Active))
        Maximize = MainServices().Windows->DocWindowMaximized(*Active);
}

void TDocDispatcher::SwapSideBySide() {
    if (!HasFlag(ddfSideBySide) || !SideBySideDocA || !SideBySideDocB) return;
    TDocWindowArea& W = *MainServices().Windows;
    const TDocWindowArea::TDocWindowPlacement PA = W.GetDocWindowPlacement(*SideBySideDocA);
    const TDocWindowArea::TDocWindowPlacement PB = W.GetDocWindowPlacement(*SideBySideDocB);
    W.SetDocWindowPlacement(*SideBySideDocA, PB);
    W.SetDocWindowPlacement(*SideBySideDocB, PA);
    std::swap(SideBySideDocA, SideBySideDocB);
    std::swap(SideBySideStateA, SideBySideStateB);
}

void TDocDispatcher::KeepSideBySideDistance() {
    if (!HasFlag(ddfSideBySide) || !SideBySideDocA || !SideBySideDocB) return;
    const int32_t Distance =
        DocLayout(*SideBySideDocB).ScrollPos.Y - DocLayout(*SideBySideDocA).ScrollPos.Y;
    SideBySideStateA.ScrollOffset = Distance;
    SideBySideStateB.ScrollOffset = -Distance;
}

void TDocDispatcher::SideBySideScrolled(TDoc& Doc) {
    if (FSideBySideSyncing || !HasFlag(ddfSideBySide) || !Options.Internal.SideBySide_SyncScroll)
        return;
    TDoc* Other = &Doc == SideBySideDocA   ? SideBySideDocB
                  : &Doc == SideBySideDocB ? SideBySideDocA
                                           : nullptr;
    if (!Other || !IsOpenDocument(*Other)) return;
    const int32_t Offset =
        &Doc == SideBySideDocA ? SideBySideStateA.ScrollOffset : SideBySideStateB.ScrollOffset;
    TPoint P = DocLayout(*Other).ScrollPos;
    P.Y = DocLayout(Doc).ScrollPos.Y + Offset;
    FSideBySideSyncing = true;
    ExtendToReach(*Other, P.Y);
    DocLayout(*Other).SetScrollPos(P);
    FSideBySideSyncing = false;
}

} // namespace mv
