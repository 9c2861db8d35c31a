// Mouse buttons: clicks, double and triple clicks, dragging, the middle button.
#include "docwindow/DocForm.h"

namespace mv {

void TDocForm::WMLButtonDown(uint32_t, int32_t, int32_t) {}
void TDocForm::WMLButtonUp(uint32_t, int32_t, int32_t) {}
void TDocForm::WMLButtonDblClk(uint32_t, int32_t, int32_t) {}
void TDocForm::WMMouseMove(uint32_t, int32_t, int32_t) {}
void TDocForm::WMMButtonDown(uint32_t, int32_t, int32_t) {}
void TDocForm::WMMButtonUp(uint32_t, int32_t, int32_t) {}
void TDocForm::WMRButtonDown(uint32_t, int32_t, int32_t) {}
void TDocForm::WMRButtonUp(uint32_t, int32_t, int32_t) {}
void TDocForm::WMRButtonDblClk(uint32_t, int32_t, int32_t) {}

} // namespace mv
