// The mouse wheel, the scroll bars, hand-tool panning and the window's size changes.
#include <algorithm>
#include <cstdlib>

#include "document/Doc.h"
#include "docwindow/Completion.h"
#include "docwindow/DocForm.h"
#include "docwindow/Hooks.h"
#include "files/Encryption.h"
#include "foundation/CommandIds.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/Options.h"
#include "foundation/SoundIds.h"
#include "foundation/SysFuncs.h"
#include "foundation/SystemRoutines.h"
#include "layout/DocLayout.h"
#include "platform/ui/Controls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/SystemMetrics.h"

namespace mv {

namespace {

constexpr int32_t WheelNotch = 120;
constexpr int32_t MinWindowSize = 100;

// A wheel message handed to another window is not handed on again.
bool ForwardingWheel = false;

// The document window on top at a screen point (null: none there).
const TDocForm* DocFormAtScreenPoint(TPoint ScreenPoint) {
    for (const platform::TControl* C = platform::ControlAtScreenPoint(ScreenPoint); C;
         C = C->Parent())
        if (const auto* Form = dynamic_cast<const TDocForm*>(C)) return Form;
    return nullptr;
}

} // namespace

int32_t TDocForm::WheelScrollLines = 0;

int32_t TDocForm::WheelLines() {
    return WheelScrollLines != 0 ? WheelScrollLines : platform::WheelScrollLines();
}

bool TDocForm::WMMouseWheel(uint32_t Keys, int32_t Delta, TPoint ScreenPoint) {
    if (!CanProcess()) return false;
    TEncryptionManager& Enc = GetEncryptionManager();
    Enc.AddEntropy(uint8_t(Keys));
    Enc.AddEntropy(uint8_t(ScreenPoint.X));

    const TDocWindowServices& Services = DocWindowServices();
    if (Services.Panels->WheelToSidePanels(Keys, Delta, ScreenPoint)) {
        LastActivityTick();
        return true;
    }
    // Over another document window's view, the wheel scrolls that window: the one on top
    // under the pointer, never one that others cover there.
    if (!ForwardingWheel) {
        const TDocForm* Under = DocFormAtScreenPoint(ScreenPoint);
        const std::vector<TDoc*> Docs = Services.Documents->OpenDocuments();
        for (auto It = Docs.rbegin(); It != Docs.rend() && Under && Under != this; ++It) {
            if (!*It || *It == FDoc) continue;
            TDocForm* Other = DocFormOf(**It);
            if (Other != Under || !Other->Showing()) continue;
            const TPoint P = Other->ScreenToClient(ScreenPoint);
            const TRect R = Other->ViewRect();
            if (P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom) {
                ForwardingWheel = true;
                Other->WMMouseWheel(Keys, Delta, ScreenPoint);
                ForwardingWheel = false;
                return true;
            }
        }
    }

    HideViduzIrirPopup();
    const uint32_t Mods = Keys & (MK_SHIFT | MK_CONTROL | MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
    if (Mods == MK_CONTROL) {
        // Zooms by one step per message, however many notches it carries.
        Services.Commands->Execute(Delta > 0 ? cmZoomIn10 : cmZoomOut10);
    } else if (Mods == 0 || Mods == MK_SHIFT) {
        TDocLayout& L = DocLayout(*FDoc);
        const int32_t N = WheelLines();
        const int32_t Dir = Delta > 0 ? -1 : 1;
        const int32_t Small = VerScrlBar95 ? VerScrlBar95->SmallChange() : 16;
        const int32_t Large = std::max(1, FViewHeight);
        const int32_t Notches = std::max(1, (std::abs(Delta) + WheelNotch - 1) / WheelNotch);
        for (int32_t i = 0; i < Notches; ++i) {
            if (Mods == MK_SHIFT || N == -1 || int64_t(N) * Small >= Large) {
                L.SetScrollPos(TPoint{L.ScrollPos.X, L.ScrollPos.Y + Dir * Large});
            } else {
                for (int32_t k = 0; k < N; ++k)
                    L.SetScrollPos(TPoint{L.ScrollPos.X, L.ScrollPos.Y + Dir * Small});
            }
        }
    }
    LastActivityTick();
    return true;
}

void TDocForm::HorScrlBar95Change() {
    if ((FFlags & dwIgnoreScrollBars) || !CanProcess()) return;
    HideViduzIrirPopup();
    TDocLayout& L = DocLayout(*FDoc);
    L.SetScrollPos(TPoint{HorScrlBar95->Position(), L.ScrollPos.Y});
    LastActivityTick();
}

void TDocForm::VerScrlBar95Change() {
    if ((FFlags & dwIgnoreScrollBars) || !CanProcess()) return;
    HideViduzIrirPopup();
    TDocLayout& L = DocLayout(*FDoc);
    const int32_t Pos = VerScrlBar95->Position();
    // Near the end of the range the pages not built yet are built a quarter further, so the
    // range grows while the thumb is dragged.
    if (MulDiv(VerScrlBar95->Max(), 9, 10) < Pos && !L.PaginationComplete()) {
        TMainWindowRefresh& Shell = MainWindowRefresh();
        Shell.SaveStatusBarState();
        const int32_t Count = L.PageCount();
        L.Paginate(Count, Count + Count / 4, Count);
        Shell.RestoreStatusBarState();
        L.ArrangePages();
    }
    L.SetScrollPos(TPoint{L.ScrollPos.X, Pos});
    LastActivityTick();
}

void TDocForm::WMWindowPosChanging(int32_t& Width, int32_t& Height, bool Showing) {
    if (!CanProcess()) return;
    Width = std::max(Width, MinWindowSize);
    Height = std::max(Height, MinWindowSize);
    for (TServiceBitmap* B : {ServiceBitmap, ServiceBitmap2})
        if (B) B->RaiseMaxSize(Width, Height);
    // Width and Height are the client area's: the frame is the window system's own here.
    const TRect Client{0, 0, Width, Height};
    TDoc& D = *FDoc;
    TDocLayout& L = DocLayout(D);
    TFlagScope Ready(D);
    if (Showing) Ready.Off(dfReady);
    ArrangeControls(Client);
    UpdateViewRect(Client);
    L.UpdateCaretPos();
    {
        TFlagScope NoArrange(D, dfNoFitArrange);
        if (D.ViewMode == vmDraft && Options.View.Draft_WrapToWnd) {
            TFlagScope StoreOnly(D, dfStoreScrollOnly);
            LineBuilding().InvalidateAllLayouts(D);
            L.ResetPages();
            L.LocatePosition(D.Caret, false);
            D.SetCaret(0);
        } else {
            L.SetZoom(L.Zoom);
        }
    }
    InvalidateView(Client);
    MainWindowRefresh().UpdateUI();
}

void TDocForm::WMWindowPosChanged() {
    if (CanProcess()) MainWindowRefresh().UpdateUI();
}

void TDocForm::StartPan(int32_t X, int32_t Y) {
    FFlags |= dwPanning;
    FPanStartScroll = DocLayout(*FDoc).ScrollPos;
    FPanStartPoint = TPoint{X, Y};
    if (FView) {
        FView->SetCursor(platform::crSizeAll);
        FView->SetCapture();
    }
    DocWindowServices().Sounds->PlayEvent(sePanStart);
}

void TDocForm::PanMove(int32_t X, int32_t Y) {
    if (!(FFlags & dwPanning)) return;
    // The scroll position stays within the document (SetScrollPos clamps it), which is what
    // confining the pointer achieves where the pointer can be confined.
    if (X == FPanStartPoint.X && Y == FPanStartPoint.Y) return;
    DocLayout(*FDoc).SetScrollPos(
        TPoint{FPanStartScroll.X + FPanStartPoint.X - X, FPanStartScroll.Y + FPanStartPoint.Y - Y});
    LastActivityTick();
}

} // namespace mv
