// Painting, auto-scroll during drags (timer 3), cancel mode, the middle-button anchor and the
// page hint of the vertical scroll thumb.
#include "docwindow/DocForm.h"

namespace mv {

void TDocForm::UpdateAutoScroll() {}
int32_t TDocForm::AutoScrollStep(int32_t Distance) const { return Distance; }
void TDocForm::WMTimer(uint32_t) {}
void TDocForm::WMPaint(const TRect&) {}
void TDocForm::PaintWindow(platform::TDeviceContext&) {}
void TDocForm::WMCancelMode() {}
void TDocForm::DrawScrollAnchor() {}
void TDocForm::EraseScrollAnchor() {}
void TDocForm::ShowPageHint(int32_t) {}
void TDocForm::HidePageHint() {}

} // namespace mv
