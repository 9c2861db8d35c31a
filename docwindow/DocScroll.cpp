// The mouse wheel, the scroll bars, hand-tool panning and the window's size changes.
#include "docwindow/DocForm.h"

namespace mv {

bool TDocForm::WMMouseWheel(uint32_t, int32_t, TPoint) { return false; }
void TDocForm::HorScrlBar95Change() {}
void TDocForm::VerScrlBar95Change() {}
void TDocForm::WMWindowPosChanging(int32_t&, int32_t&, bool) {}
void TDocForm::WMWindowPosChanged() {}
void TDocForm::StartPan(int32_t, int32_t) {}
void TDocForm::PanMove(int32_t, int32_t) {}

} // namespace mv
