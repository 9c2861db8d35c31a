#include "docwindow/DocForm.h"

#include "document/Doc.h"

namespace mv {

TDocForm::TDocForm(TDoc& Doc, bool Preview) : TCommandForm(nullptr), FDoc(&Doc) {
    if (Preview) FFlags |= dwPreview;
}

TDocForm::~TDocForm() = default;

bool TDocForm::CanProcess() const { return !FDetached; }
void TDocForm::UpdateIcon() {}
void TDocForm::ArrangeControls(const TRect&) {}
void TDocForm::UpdateScrollPageSizes() {}
void TDocForm::CalcViewRect(const TRect& ClientRect, TRect& ViewRect) const { ViewRect = ClientRect; }
void TDocForm::UpdateViewRect(const TRect& ClientRect) {
    CalcViewRect(ClientRect, FViewRect);
    FViewWidth = FViewRect.Width();
    FViewHeight = FViewRect.Height();
}
TPoint TDocForm::ClientToView(TPoint P) const { return P; }
TPoint TDocForm::ViewToClient(TPoint P) const { return P; }
bool TDocForm::IntersectsView(const TRect&) const { return false; }
bool TDocForm::CanShowCaret() const { return false; }
bool TDocForm::FormCloseQuery() { return true; }
void TDocForm::FormClose() {}
void TDocForm::ControlsEnter() {}

bool TDocForm::HasHandle() const { return true; }
void TDocForm::ArrangeControls() {}
void TDocForm::RefreshLayout() {}
void TDocForm::HideDocCaret() {}
void TDocForm::ShowDocCaret() {}
void TDocForm::ScheduleCaretShow() {}
void TDocForm::RecreateCaret() {}
void TDocForm::HideTransientMarks() {}
void TDocForm::SetScrollBars(const TPoint&) {}
platform::TDeviceContext* TDocForm::Canvas() { return nullptr; }
void TDocForm::ScrollContents(int32_t, int32_t) {}
void TDocForm::UpdateNow() {}
void TDocForm::RefreshRulers() {}
void TDocForm::RefreshHorizontalRuler() {}
bool TDocForm::HasFocus() const { return false; }
void TDocForm::SetSystemCaretPos(const TPoint&) {}
bool TDocForm::InMouseMode(int) const { return false; }
bool TDocForm::RulerDragging() const { return false; }
std::vector<TField*> TDocForm::ChosenFields() const { return FFieldsAtPointer; }
void TDocForm::DetachFromDoc() { FDetached = true; }
std::vector<TField*> TDocForm::ListedHyperlinks() const { return FLinksAtPointer; }
TField* TDocForm::CurrentField() const { return FTocsAtPointer.empty() ? nullptr : FTocsAtPointer.front(); }

std::unique_ptr<TDocWindow> CreateDocForm(TDoc& Doc) { return std::make_unique<TDocForm>(Doc); }

TDocForm* DocFormOf(TDoc& Doc) { return dynamic_cast<TDocForm*>(Doc.Window()); }

} // namespace mv
