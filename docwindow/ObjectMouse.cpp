// Pictures and objects with the mouse: selecting and resizing them by their handles.
#include "docwindow/DocForm.h"

namespace mv {

void TDocForm::TrackResize(int32_t, int32_t) {}

} // namespace mv
