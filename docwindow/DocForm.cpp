// The document window itself: its controls and their placement, the view rectangle and the
// coordinate conversions, the system caret, focus, activation and closing, what the document
// asks of its window, and the page view control whose events are the window's own.
#include "docwindow/DocForm.h"
#include "docwindow/Completion.h"

#include <algorithm>
#include <cstring>

#include "document/Doc.h"
#include "document/Operations.h"
#include "docwindow/Hooks.h"
#include "docwindow/Ruler.h"
#include "files/DocFiles.h"
#include "foundation/MsgBox.h"
#include "foundation/OptionalMsgs.h"
#include "foundation/Options.h"
#include "foundation/SoundIds.h"
#include "foundation/ui/OtherControls.h"
#include "layout/DocLayout.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/SystemMetrics.h"

namespace mv {

using platform::TShiftState;

namespace {

// Cascade steps of new windows: a frame plus a caption button, as the desktop draws them.
constexpr int32_t CascadeStep = 4 + 18;
// The sound of a closed document.
// The optional question that offers to save a modified document.
constexpr uint8_t CloseQuestion = 6;

// The view and page buttons: their commands and the toolbar images of their glyphs.
struct TButtonSpec {
    int32_t Command;
    int32_t Image;
};
constexpr TButtonSpec DraftButton{8100, 1000010010}, PrintLayoutButton{8101, 1000010011},
    PageUpButton{4225, 4225}, PageDownButton{4226, 4226};
constexpr int ViewModeGroup = 1;

// A speed button of the window: the command as its tag, the middle 10 x 10 of the command's
// toolbar image as its glyph, the command's hint, and a click that runs the command.
platform::TSpeedButton* MakeButton(platform::TComponent* Owner, platform::TWinControl* Parent,
                                   const TButtonSpec& Spec) {
    const TDocWindowServices& Services = DocWindowServices();
    auto* B = new platform::TSpeedButton(Owner);
    B->SetParent(Parent);
    B->SetTag(Spec.Command);
    platform::TBitmapPixels Image;
    if (Services.Commands->ToolbarImage(Spec.Image, Image) && Image.Width >= 13 &&
        Image.Height >= 13) {
        platform::TBitmapPixels Glyph;
        Glyph.Width = Glyph.Height = 10;
        Glyph.Pixels.resize(100);
        for (int Y = 0; Y < 10; ++Y)
            for (int X = 0; X < 10; ++X)
                Glyph.Pixels[size_t(Y * 10 + X)] =
                    Image.Pixels[size_t((Y + 3) * Image.Width + X + 3)];
        B->SetGlyph(Glyph);
    }
    B->SetHint(Services.Commands->CommandHint(Spec.Command));
    B->SetShowHint(true);
    B->OnClick = [Command = Spec.Command](platform::TObject*) {
        DocWindowServices().Commands->Execute(Command);
    };
    return B;
}

uint32_t MouseKeys(TShiftState S) {
    uint32_t K = 0;
    if (S.Contains(platform::ssLeft)) K |= MK_LBUTTON;
    if (S.Contains(platform::ssRight)) K |= MK_RBUTTON;
    if (S.Contains(platform::ssMiddle)) K |= MK_MBUTTON;
    if (S.Contains(platform::ssShift)) K |= MK_SHIFT;
    if (S.Contains(platform::ssCtrl)) K |= MK_CONTROL;
    // The mouse messages' own flags have no Alt bit; the handlers read it from this one.
    if (S.Contains(platform::ssAlt)) K |= TDocForm::MK_ALT;
    return K;
}

// Alt without Ctrl: the system-key messages (Ctrl+Alt is AltGr, which types characters).
bool SystemKeys(TShiftState S) {
    return S.Contains(platform::ssAlt) && !S.Contains(platform::ssCtrl);
}

// The page view: a painted control over the whole client area. Its events are the window's.
class TDocView : public platform::TCustomControl {
public:
    explicit TDocView(TDocForm& Form) : platform::TCustomControl(&Form), Form(Form) {
        SetOpaque(true);
        SetTabStop(true);
        SetAcceptsInputMethod(true);
    }

    TDocForm& Form;
    TShiftState LastShift;

    void Paint() override { Form.ViewPaint(); }

    bool WantsKey(uint16_t) const override { return true; }

    void KeyDown(uint16_t& Key, TShiftState Shift) override {
        LastShift = Shift;
        if (!Form.CanProcess()) return;
        if (SystemKeys(Shift) || Key == platform::VK_F10) {
            Form.WMSysKeyDown(Key, Shift);
        } else if (Form.CNKeyDown(Key, Shift) == 0) {
            if (!Form.CanProcess()) return;
            Form.WMKeyDown(Key, Shift);
        }
        Key = 0;
    }

    void KeyUp(uint16_t& Key, TShiftState Shift) override {
        if (!Form.CanProcess()) return;
        // Releasing Alt ends a system-key sequence (an Alt+keypad code goes in then).
        if (SystemKeys(Shift) || Key == platform::VK_MENU || Key == platform::VK_LMENU ||
            Key == platform::VK_RMENU || Key == platform::VK_F10)
            Form.WMSysKeyUp(Key, Shift);
        else
            Form.WMKeyUp(Key, Shift);
        Key = 0;
    }

    void KeyPress(WideChar& Ch) override {
        if (!Form.CanProcess()) return;
        if (SystemKeys(LastShift))
            Form.WMSysChar(uint16_t(Ch));
        else
            Form.CNChar(uint16_t(Ch));
        Ch = 0;
    }

    void InputMethodCommit(const WideString& Text) override {
        if (Form.CanProcess()) Form.WMImeText(Text);
    }

    void MouseDown(platform::TMouseButton Button, TShiftState Shift, int X, int Y) override {
        if (!Form.CanProcess()) return;
        if (!Focused() && CanFocus()) SetFocus();
        const uint32_t Keys = MouseKeys(Shift);
        const bool Double = Shift.Contains(platform::ssDouble);
        switch (Button) {
        case platform::mbLeft:
            Double ? Form.WMLButtonDblClk(Keys, X, Y) : Form.WMLButtonDown(Keys, X, Y);
            break;
        case platform::mbRight:
            Double ? Form.WMRButtonDblClk(Keys, X, Y) : Form.WMRButtonDown(Keys, X, Y);
            break;
        case platform::mbMiddle:
            Form.WMMButtonDown(Keys, X, Y);
            break;
        }
    }

    void MouseUp(platform::TMouseButton Button, TShiftState Shift, int X, int Y) override {
        if (!Form.CanProcess()) return;
        const uint32_t Keys = MouseKeys(Shift);
        switch (Button) {
        case platform::mbLeft:
            Form.WMLButtonUp(Keys, X, Y);
            break;
        case platform::mbRight:
            Form.WMRButtonUp(Keys, X, Y);
            break;
        case platform::mbMiddle:
            Form.WMMButtonUp(Keys, X, Y);
            break;
        }
    }

    void MouseMove(TShiftState Shift, int X, int Y) override {
        if (Form.CanProcess()) Form.WMMouseMove(MouseKeys(Shift), X, Y);
    }

    bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override {
        if (!Form.CanProcess()) return false;
        return Form.WMMouseWheel(MouseKeys(Shift), WheelDelta, MousePos);
    }

    void WindowTimer(uint32_t TimerId) override { Form.WMTimer(TimerId); }

    void CancelMode() override {
        if (Form.CanProcess()) Form.WMCancelMode();
    }

    void DoEnter() override {
        platform::TCustomControl::DoEnter();
        Form.ViewEnter();
    }

    void DoExit() override {
        platform::TCustomControl::DoExit();
        Form.ViewExit();
    }
};

// Which controls show, and the view rectangle they leave (ArrangeControls' decisions).
struct TControlLayout {
    bool Ruler = false, VerRuler = false, HorBar = false, VerBar = false;
    bool ViewPanel = false, PagePanel = false, PageButtons = false;
};

TRect ViewRectFor(const TRect& C, const TControlLayout& L, bool Preview) {
    if (Preview) return C;
    const int32_t S = TDocForm::ScrollBarSize();
    TRect V = C;
    if (L.VerRuler) V.Left += TRuler::Size;
    if (L.Ruler) V.Top += TRuler::Size;
    if (L.VerBar) V.Right -= S;
    if (L.VerRuler) V.Right -= TRuler::Size;
    if (L.Ruler) V.Bottom -= TRuler::Size;
    if (L.HorBar) V.Bottom -= S;
    return V;
}

const TViewFlags& ViewFlagsOf(const TDoc& Doc) {
    return DocLayout(Doc).PrintPreview ? Options.Preview.Flags : Options.View.Flags;
}

void Place(platform::TControl* C, bool Visible, int X, int Y, int W, int H) {
    if (!C) return;
    if (Visible) C->SetBounds(X, Y, std::max(0, W), std::max(0, H));
    C->SetVisible(Visible);
}

} // namespace

TDocForm::TDocForm(TDoc& Doc, bool Preview) : TCommandForm(nullptr), FDoc(&Doc) {
    if (Preview) FFlags |= dwPreview;

    FView = new TDocView(*this);
    FView->SetParent(this);
    FView->SetCursor(platform::crIBeam);

    Ruler = new TRuler(this, Doc, false);
    Ruler->SetParent(this);
    VerRuler = new TRuler(this, Doc, true);
    VerRuler->SetParent(this);

    auto* H = new TScrollBar95(this);
    H->SetParent(this);
    H->SetKind(platform::sbHorizontal);
    H->SetSmallChange(16);
    H->OnChange = [this](platform::TObject*) { HorScrlBar95Change(); };
    H->OnEnter = [this](platform::TObject*) { ControlsEnter(); };
    HorScrlBar95 = H;

    ViewPanel = new platform::TPanel(this);
    ViewPanel->SetParent(this);
    ViewPanel->SetBevelOuter(platform::bvNone);
    DraftSpdBtn = MakeButton(this, ViewPanel, DraftButton);
    PrintLayoutSpdBtn = MakeButton(this, ViewPanel, PrintLayoutButton);
    DraftSpdBtn->SetGroupIndex(ViewModeGroup);
    PrintLayoutSpdBtn->SetGroupIndex(ViewModeGroup);

    auto* V = new TScrollBar95(this);
    V->SetParent(this);
    V->SetKind(platform::sbVertical);
    V->SetSmallChange(16);
    V->OnChange = [this](platform::TObject*) { VerScrlBar95Change(); };
    V->OnEnter = [this](platform::TObject*) { ControlsEnter(); };
    V->OnTrackBarDragEvent = [this](platform::TObject*, int32_t Pos) { ShowPageHint(Pos); };
    V->OnCancelMode = [this](platform::TObject*) { HidePageHint(); };
    VerScrlBar95 = V;

    PageScrlPanel = new platform::TPanel(this);
    PageScrlPanel->SetParent(this);
    PageScrlPanel->SetBevelOuter(platform::bvNone);
    PgUpSpdBtn = MakeButton(this, PageScrlPanel, PageUpButton);
    PgDnSpdBtn = MakeButton(this, PageScrlPanel, PageDownButton);

    BindControlMenus();
    RegisterAsDropTarget(); // DragDrop.cpp

    OnCloseQuery = [this](platform::TObject*, bool& CanClose) { CanClose = FormCloseQuery(); };
    OnClose = [this](platform::TObject*, platform::TCloseAction& Action) {
        // The document list frees the window with its document.
        Action = platform::caNone;
        FormClose();
    };
    OnActivate = [this](platform::TObject*) { FormActivate(); };
    OnResize = [this](platform::TObject*) { FormResized(); };

    ArrangeControls(ClientRect());
    UpdateViewRect(ClientRect());
    SetActiveControl(nullptr);
    FDesiredX = kNone;
    PlaceInCascade();
}

TDocForm::~TDocForm() {
    FDetached = true;
    if (FView) FView->KillTimer(3);
    HideTransientMarks();
}

bool TDocForm::CanProcess() const {
    if (FDetached || !FDoc) return false;
    if (FDoc->Window() != static_cast<const TDocWindow*>(this)) return false;
    if (DocWindowServices().Desktop->DamagedDocReport()) return false;
    if (platform::Application && platform::Application->Terminated()) return false;
    return true;
}

void TDocForm::UpdateIcon() {
    const std::string& Name = FDoc->FileName;
    const size_t Dot = Name.find_last_of('.');
    const size_t Slash = Name.find_last_of("/\\");
    const bool HasExt = Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash);
    FIconType = FDoc->Flag(dfNewDocument) || !HasExt ? ".rtf" : Name.substr(Dot);
    // The desktop finds the icon by the extension alone, so no file has to exist for it.
    FIconName = SetIconForFileName("document" + FIconType);
}

void TDocForm::ArrangeControls(const TRect& C) {
    const TDocWindowServices& Services = DocWindowServices();
    TDoc& D = *FDoc;
    TDocLayout& L = DocLayout(D);
    Services.MouseTools->RestoreToolMode(D);
    const TViewFlags& Flags = ViewFlagsOf(D);
    const bool FullScreen = Services.Desktop->FullScreen();
    const bool HideRulers = FullScreen && !(Options.View.FS_GUI & 4);
    const bool HideBars = FullScreen && !(Options.View.FS_GUI & 8);
    const bool Draft = D.ViewMode == vmDraft;

    TControlLayout A;
    A.Ruler = Flags.Ruler && !HideRulers;
    A.VerRuler = Flags.VerRuler && D.ViewMode == vmPrintLayout && !HideRulers;
    A.VerBar = (Flags.ScrollBars == 2 || Flags.ScrollBars == 3) && !HideBars;
    A.ViewPanel = A.VerBar && !L.PrintPreview;

    // Nothing of the document is asked while it is still being made.
    const bool DocReady = !D.Flag(dfConstructing) && !D.Sections.empty();
    if (DocReady && D.Flag(dfFieldPositionsStale)) D.UpdateFieldPositions();

    const bool Candidate = (Flags.ScrollBars == 1 || Flags.ScrollBars == 3) && !HideBars &&
                           !(Draft && Options.View.Draft_WrapToWnd) &&
                           (L.FitMode == 0 || L.FitMode >= 5 || (L.FitMode == 1 && Draft));
    if (Candidate && DocReady) {
        TMaxPageMetrics M;
        L.GetMaxPageMetrics(M);
        const TRect V = ViewRectFor(C, A, FFlags & dwPreview);
        A.HorBar = V.Width() < M.WidthZoomed + 20;
    }
    if (A.VerBar) {
        A.PagePanel = !Draft || A.HorBar;
        A.PageButtons = !Draft;
    }

    const int32_t S = ScrollBarSize();
    Place(HorScrlBar95, A.HorBar, 0, C.Bottom - S, C.Right - (A.VerBar ? S : 0), S);
    Place(ViewPanel, A.ViewPanel, C.Right - S, 0, S, 2 * S);
    const int32_t PanelH = (A.PageButtons ? 2 * S : 0) + (A.HorBar ? S : 0);
    Place(PageScrlPanel, A.PagePanel, C.Right - S, C.Bottom - PanelH, S, PanelH);
    const int32_t BarTop = A.ViewPanel ? 2 * S : 0;
    const int32_t BarBottom = A.PagePanel ? C.Bottom - PanelH : C.Bottom - (A.HorBar ? S : 0);
    Place(VerScrlBar95, A.VerBar, C.Right - S, BarTop, S, BarBottom - BarTop);
    Place(Ruler, A.Ruler, 0, 0, C.Right - (A.VerBar ? S : 0), TRuler::Size);
    const int32_t RulerTop = A.Ruler ? TRuler::Size : 0;
    Place(VerRuler, A.VerRuler, 0, RulerTop, TRuler::Size,
          C.Bottom - (A.HorBar ? S : 0) - RulerTop);
    PlaceViewButtons(A.PageButtons);
    if (FView) {
        FView->SetBounds(0, 0, C.Width(), C.Height());
        FView->SendToBack();
    }
    UpdateScrollPageSizes();
    Services.MouseTools->RestoreToolMode(D);
}

void TDocForm::UpdateScrollPageSizes() {
    const uint32_t Kept = FFlags & dwIgnoreScrollBars;
    FFlags |= dwIgnoreScrollBars;
    // The thumbs show the view's share; a click in a trough moves by the layout's step.
    const TSize Steps = FDoc ? DocLayout(*FDoc).ScrollLargeSteps()
                             : TSize{std::max(1, FViewWidth), std::max(1, FViewHeight)};
    if (auto* H = static_cast<TScrollBar95*>(HorScrlBar95)) {
        H->SetPageSize(std::max(1, FViewWidth));
        H->SetLargeChange(Steps.cx);
    }
    if (auto* V = static_cast<TScrollBar95*>(VerScrlBar95)) {
        V->SetPageSize(std::max(1, FViewHeight));
        V->SetLargeChange(Steps.cy);
    }
    FFlags = (FFlags & ~dwIgnoreScrollBars) | Kept;
}

void TDocForm::CalcViewRect(const TRect& C, TRect& V) const {
    TControlLayout A;
    A.Ruler = Ruler && Ruler->Visible();
    A.VerRuler = VerRuler && VerRuler->Visible();
    A.HorBar = HorScrlBar95 && HorScrlBar95->Visible();
    A.VerBar = VerScrlBar95 && VerScrlBar95->Visible();
    V = ViewRectFor(C, A, FFlags & dwPreview);
}

void TDocForm::UpdateViewRect(const TRect& ClientRect) {
    const TRect Old = FViewRect;
    CalcViewRect(ClientRect, FViewRect);
    FViewWidth = FViewRect.Width();
    FViewHeight = FViewRect.Height();
    // The strips between the view and the controls around it moved with it: what they show
    // of the earlier view is painted over.
    if (!(Old == FViewRect)) InvalidateView(ClientRect);
}

TPoint TDocForm::ClientToView(TPoint P) const {
    const TPoint S = DocLayout(*FDoc).ScrollPos;
    return TPoint{P.X + S.X - FViewRect.Left, P.Y + S.Y - FViewRect.Top};
}

TPoint TDocForm::ViewToClient(TPoint P) const {
    const TPoint S = DocLayout(*FDoc).ScrollPos;
    return TPoint{P.X - S.X + FViewRect.Left, P.Y - S.Y + FViewRect.Top};
}

bool TDocForm::IntersectsView(const TRect& R) const {
    const TRect& V = FViewRect;
    return R.Left < V.Right && V.Left < R.Right && R.Top < V.Bottom && V.Top < R.Bottom;
}

// ---- The caret ----------------------------------------------------------------------------

bool TDocForm::CanShowCaret() const {
    if (!Showing() || !FDoc) return false;
    if (FDoc->HasSelection()) return false;
    if (FDoc->IsMouseTrackingCancelable()) return false;
    return true;
}

void TDocForm::HideDocCaret() {
    if (!(FFlags & dwCaretShown)) return;
    if (FView) FView->HideCaret();
    FFlags &= ~dwCaretShown;
}

void TDocForm::ShowDocCaret() {
    if (FView) FView->ShowCaret();
    FFlags &= ~dwCaretPending;
    FFlags |= dwCaretShown;
}

void TDocForm::ScheduleCaretShow() {
    // The document ends every caret move, paint and scroll here, after it recomputed the
    // caret's shape and place: the system caret follows them, so that the idle pass shows it
    // where the caret now is (and as tall as the text there).
    if (FView && CanProcess() && Showing() && HasFocus() && !(FFlags & dwCaretShown)) {
        TDocLayout& L = DocLayout(*FDoc);
        const TRect R = FView->CaretRect();
        const int32_t W = std::max(1, L.CaretWidth), H = std::max(1, L.CaretHeight);
        if (R.Width() != W || R.Height() != H) FView->CreateCaret(W, H);
        FView->SetCaretPos(L.SystemCaretPos());
    }
    if (CanShowCaret())
        FFlags |= dwCaretPending;
    else
        FFlags &= ~dwCaretPending;
}

void TDocForm::IdleShowCaret() {
    if ((FFlags & dwCaretPending) && CanProcess() && HasFocus()) ShowDocCaret();
}

void TDocForm::RecreateCaret() {
    if (!CanProcess() || FDoc->Flag(dfNoRepaint)) return;
    // The system caret belongs to the window that has the focus.
    const bool Owner = Showing() && HasFocus();
    if (Owner) {
        HideDocCaret();
        FView->DestroyCaret();
    }
    TDocLayout& L = DocLayout(*FDoc);
    if (!FDoc->Flag(dfNoCaretShape)) L.UpdateCaretShape();
    if (Owner) FView->CreateCaret(std::max(1, L.CaretWidth), std::max(1, L.CaretHeight));
    L.UpdateCaretPos();
    if (Owner) {
        FView->SetCaretPos(L.SystemCaretPos());
        ScheduleCaretShow();
    }
}

void TDocForm::SetSystemCaretPos(const TPoint& Pt) {
    if (FView) FView->SetCaretPos(Pt);
}

bool TDocForm::HasFocus() const {
    return FView && FView->Focused();
}

void TDocForm::HideTransientMarks() {
    if (FFlags & dwInsertMarkShown) {
        FFlags &= ~dwInsertMarkShown;
        if (FDoc && !FDetached) DocLayout(*FDoc).InvertCaretMark();
    }
    // The resize frame is drawn inverted: drawing it again erases it. The rulers' guide lines
    // come with the rulers' own code.
    if (FResize.Drawn && FDoc && !FDetached) DrawResizeBand();
    EraseScrollAnchor();
    // Ruler.cpp: a ruler drag's guide lines are inverted over the view too.
    if (Ruler) Ruler->EraseGuideLines();
    if (VerRuler) VerRuler->EraseGuideLines();
}

int32_t TDocForm::ScrollBarSize() {
    return platform::ScrollBarWidth();
}

// ---- Focus, activation and closing ----------------------------------------------------------

void TDocForm::ViewEnter() {
    if (!CanProcess()) return;
    if (CanShowCaret()) RecreateCaret();
    MainWindowRefresh().RequestUpdateUI();
}

void TDocForm::ViewExit() {
    if (!CanProcess()) return;
    HideDocCaret();
    FView->DestroyCaret();
    if (!(FFlags & dwDragHandedOver)) FFlags &= ~dwFocusLossMask;
    if (FView->HasCapture()) FView->ReleaseCapture();
    HideTransientMarks();
    // The popups stay when the focus went to one of them (a click in the completion list,
    // the clip-name popup's window coming up under the caret).
    const platform::TWinControl* Focused =
        platform::Screen ? platform::Screen->ActiveControl() : nullptr;
    const TDocWindowServices& Services = DocWindowServices();
    if (!ViduzIrirOwns(Focused) && !Services.ClipPopup->ClipNamePopupOwns(Focused)) {
        HideViduzIrirPopup();
        if (Services.ClipPopup->ClipNamePopupShown()) Services.ClipPopup->HideClipNamePopup();
    }
}

void TDocForm::FormActivate() {
    const TDocWindowServices& Services = DocWindowServices();
    if (CanProcess()) {
        TMainWindowRefresh& Shell = MainWindowRefresh();
        Shell.RequestUpdateUI();
        if (Services.Status->StatusMode() != 0) Services.Status->SetStatusMode(0);
        const TDocLayout& L = DocLayout(*FDoc);
        if (L.PrintPreview) {
            Options.Preview.ZoomFactor = L.Zoom;
            Options.Preview.ZoomKind = L.FitMode;
        } else {
            Options.NewDoc.ViewMode = FDoc->ViewMode;
        }
        Shell.RequestUpdateUI();
    }
    Services.Documents->ActiveDocChanged(CanProcess() ? FDoc : nullptr);
}

bool TDocForm::FormCloseQuery() {
    TDoc& D = *FDoc;
    if (!D.Modified) return true;
    // The Didido Vori's window only hides: its bank keeps the content (and saves it at exit).
    if (OpenDocList().IsDididoVoriDoc(D)) return true;
    if (D.Flag(dfNewDocument) && D.UndoList.empty()) return true;
    // A document whose one change is the header and footer it opened for editing.
    if (D.UndoList.size() == 1 && D.UndoList.front() &&
        OperationName(D.UndoList.front()->Kind) == "Header and Footer")
        return true;
    std::string Name = D.FileName;
    if (Name.empty()) D.MakeNewDocName(Name);
    const size_t Slash = Name.find_last_of("/\\");
    if (Slash != std::string::npos) Name = Name.substr(Slash + 1);
    const TModalResult Answer = ShowOptionalMsgDlg(
        FillPattern(OptionalMsgTexts[CloseQuestion], {Name}), mtConfirmation, CloseQuestion);
    if (Answer == mrYes) return DocFiles(D).Save() == 0;
    return Answer == mrNo;
}

void TDocForm::FormClose() {
    const TDocWindowServices& Services = DocWindowServices();
    TDoc& D = *FDoc;
    // This frees the document and with it this window: nothing of it is used afterwards.
    Services.Documents->CloseDocument(D);
    Services.Sounds->PlayEvent(seDocumentClosed);
}

void TDocForm::ControlsEnter() {
    // The scroll bars never keep the focus: it goes back to the page view.
    SetActiveControl(nullptr);
    if (FView && FView->CanFocus()) FView->SetFocus();
}

void TDocForm::PlaceInCascade() {
    const TDocWindowServices& Services = DocWindowServices();
    TPoint& P = Services.Desktop->CascadePoint();
    const TPoint Area = Services.Desktop->MdiClientSize();
    if (Services.Desktop->MdiChildCount() <= 1) {
        P = TPoint{0, 0};
    } else {
        P.X += CascadeStep;
        P.Y += CascadeStep;
    }
    if (P.X + 200 >= Area.X || P.Y + 200 >= Area.Y) P = TPoint{0, 0};
    const int32_t Left = P.X + 6, Top = P.Y + 6;
    SetBounds(Left, Top, std::max(100, Area.X - 12 - Left), std::max(100, Area.Y - 12 - Top));
}

// ---- What the document asks of its window --------------------------------------------------

bool TDocForm::HasHandle() const {
    return !FDetached;
}

bool TDocForm::PaintingHeldBack() const {
    return DocWindowServices().Desktop->ArrangingWindows();
}

void TDocForm::ArrangeControls() {
    ArrangeControls(ClientRect());
    UpdateViewRect(ClientRect());
    UpdateScrollPageSizes();
}

void TDocForm::RefreshLayout() {
    if (!CanProcess()) return;
    ArrangeControls(ClientRect());
    UpdateViewRect(ClientRect());
    {
        TFlagScope NotReady(*FDoc);
        NotReady.Off(dfReady);
        TDocLayout& L = DocLayout(*FDoc);
        L.SetZoom(L.Zoom);
    }
    InvalidateView(ClientRect());
    RecreateCaret();
}

void TDocForm::SetScrollBars(const TPoint& Pos) {
    if (!FDoc) return;
    const uint32_t Kept = FFlags & dwIgnoreScrollBars;
    FFlags |= dwIgnoreScrollBars;
    const TSize Extent = DocLayout(*FDoc).ViewSize;
    UpdateScrollPageSizes();
    FFlags |= dwIgnoreScrollBars;
    if (HorScrlBar95) HorScrlBar95->SetParams(Pos.X, 0, std::max(0, Extent.cx - 1));
    if (VerScrlBar95) VerScrlBar95->SetParams(Pos.Y, 0, std::max(0, Extent.cy - 1));
    FFlags = (FFlags & ~dwIgnoreScrollBars) | Kept;
}

platform::TDeviceContext* TDocForm::Canvas() {
    if (!FView || FDetached) return nullptr;
    platform::TDeviceContext* DC = FView->PaintSurface();
    if (!DC || DC->Width() != FView->Width() || DC->Height() != FView->Height()) return nullptr;
    // What the document draws now reaches the screen with the next paint, which only shows
    // the surface unless something else is pending.
    // (A paint request, not a plain showing of the image: an area marked for painting later
    // must still be painted, and the paint of the view paints only what waits for it.)
    if (!FInPaint) {
        FView->InvalidateRect(FViewRect);
        // What the document draws between paints stays inside the view: only the view is
        // shown again, and the strips around it belong to the window's own paint.
        DC->SelectClipRgn(nullptr);
        DC->IntersectClipRect(FViewRect);
    }
    return DC;
}

void TDocForm::InvalidateView(const TRect& R) {
    if (!FView) return;
    const TRect C = TRect{0, 0, FView->Width(), FView->Height()};
    TRect Clip{std::max(R.Left, C.Left), std::max(R.Top, C.Top), std::min(R.Right, C.Right),
               std::min(R.Bottom, C.Bottom)};
    if (Clip.Right <= Clip.Left || Clip.Bottom <= Clip.Top) return;
    if (FPendingPaint.Right <= FPendingPaint.Left || FPendingPaint.Bottom <= FPendingPaint.Top)
        FPendingPaint = Clip;
    else
        FPendingPaint = TRect{
            std::min(FPendingPaint.Left, Clip.Left), std::min(FPendingPaint.Top, Clip.Top),
            std::max(FPendingPaint.Right, Clip.Right), std::max(FPendingPaint.Bottom, Clip.Bottom)};
    FView->InvalidateRect(Clip);
}

void TDocForm::ScrollContents(int32_t Dx, int32_t Dy) {
    if (!FView || (Dx == 0 && Dy == 0)) return;
    const TRect V = FViewRect;
    platform::TDeviceContext* DC = FView->PaintSurface();
    const bool Current = DC && DC->Width() == FView->Width() && DC->Height() == FView->Height() &&
                         V.Left >= 0 && V.Top >= 0 && V.Right <= DC->Width() &&
                         V.Bottom <= DC->Height();
    if (!Current || std::abs(Dx) >= V.Width() || std::abs(Dy) >= V.Height()) {
        InvalidateView(V);
        return;
    }
    // Move the view's pixels within the surface, then mark the strips they uncovered.
    DC->Flush();
    uint8_t* Base = DC->Pixels();
    const int32_t Stride = DC->Stride();
    const int32_t W = V.Width() - std::abs(Dx), H = V.Height() - std::abs(Dy);
    const int32_t SrcX = V.Left + std::max(0, -Dx), DstX = V.Left + std::max(0, Dx);
    const int32_t SrcY = V.Top + std::max(0, -Dy), DstY = V.Top + std::max(0, Dy);
    auto Row = [&](int32_t Y) {
        std::memmove(Base + size_t(DstY + Y) * Stride + size_t(DstX) * 4,
                     Base + size_t(SrcY + Y) * Stride + size_t(SrcX) * 4, size_t(W) * 4);
    };
    if (Dy > 0)
        for (int32_t Y = H - 1; Y >= 0; --Y)
            Row(Y);
    else
        for (int32_t Y = 0; Y < H; ++Y)
            Row(Y);
    DC->MarkDirty();
    const TRect Moved{V.Left + std::max(0, Dx), V.Top + std::max(0, Dy), V.Right + std::min(0, Dx),
                      V.Bottom + std::min(0, Dy)};
    FView->InvalidateRect(Moved);
    if (Dy > 0) InvalidateView(TRect{V.Left, V.Top, V.Right, V.Top + Dy});
    if (Dy < 0) InvalidateView(TRect{V.Left, V.Bottom + Dy, V.Right, V.Bottom});
    if (Dx > 0) InvalidateView(TRect{V.Left, V.Top, V.Left + Dx, V.Bottom});
    if (Dx < 0) InvalidateView(TRect{V.Right + Dx, V.Top, V.Right, V.Bottom});
}

void TDocForm::UpdateNow() {
    if (FView && !FInPaint) FView->Update();
}

void TDocForm::RefreshRulers() {
    const bool FullScreen = DocWindowServices().Desktop->FullScreen();
    if (FullScreen && !(Options.View.FS_GUI & 4)) return;
    const TViewFlags& Flags = ViewFlagsOf(*FDoc);
    if (Flags.Ruler && Ruler) Ruler->UpdateFromDoc();
    if (Flags.VerRuler && VerRuler) VerRuler->UpdateFromDoc();
}

void TDocForm::RefreshHorizontalRuler() {
    const bool FullScreen = DocWindowServices().Desktop->FullScreen();
    if (FullScreen && !(Options.View.FS_GUI & 4)) return;
    if (ViewFlagsOf(*FDoc).Ruler && Ruler) Ruler->UpdateFromDoc();
}

bool TDocForm::InMouseMode(int Member) const {
    return Member >= 0 && Member < 32 && (FFlags >> Member) & 1;
}

bool TDocForm::RulerDragging() const {
    return (Ruler && Ruler->Dragging()) || (VerRuler && VerRuler->Dragging());
}

std::vector<TField*> TDocForm::ChosenFields() const {
    return FAtPointer.Fields;
}

void TDocForm::DetachFromDoc() {
    FDetached = true;
    if (FView) {
        FView->KillTimer(3);
        if (FView->HasCapture()) FView->ReleaseCapture();
    }
    Hide();
}

std::vector<TField*> TDocForm::ListedHyperlinks() const {
    return FAtPointer.Links;
}

TField* TDocForm::CurrentField() const {
    return FAtPointer.Tocs.empty() ? nullptr : FAtPointer.Tocs.front();
}

void TDocForm::FormResized() {
    if (!FView) return;
    int32_t W = ClientWidth(), H = ClientHeight();
    WMWindowPosChanging(W, H, false);
    if (W != ClientWidth() || H != ClientHeight()) {
        SetClientSize(W, H);
        return;
    }
    WMWindowPosChanged();
}

void TDocForm::PlaceViewButtons(bool PageButtons) {
    const int32_t S = ScrollBarSize();
    if (DraftSpdBtn && PrintLayoutSpdBtn) {
        DraftSpdBtn->SetBounds(0, 0, S, S);
        PrintLayoutSpdBtn->SetBounds(0, S, S, S);
        (FDoc->ViewMode == vmDraft ? DraftSpdBtn : PrintLayoutSpdBtn)->SetDown(true);
    }
    if (PgUpSpdBtn && PgDnSpdBtn) {
        Place(PgUpSpdBtn, PageButtons, 0, 0, S, S);
        Place(PgDnSpdBtn, PageButtons, 0, S, S, S);
    }
}

void TDocForm::CaptureMouse() {
    if (FView) FView->SetCapture();
}

void TDocForm::ReleaseMouse() {
    if (FView && FView->HasCapture()) FView->ReleaseCapture();
}

std::unique_ptr<TDocWindow> CreateDocForm(TDoc& Doc) {
    return std::make_unique<TDocForm>(Doc);
}

TDocForm* DocFormOf(TDoc& Doc) {
    return dynamic_cast<TDocForm*>(Doc.Window());
}

} // namespace mv
