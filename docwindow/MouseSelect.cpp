// Mouse selection by character, word, sentence, line and paragraph, column blocks, the mouse
// tools, object resizing and zooming at a point.
#include "docwindow/DocForm.h"

namespace mv {

void TDocForm::ExtendSelection(const TDocPos&) {}
void TDocForm::SelectColumnBlock(const TColumnBlockState&) {}
void TDocForm::ApplyMouseTool() {}
void TDocForm::ZoomAtPoint(int32_t, int32_t, bool, uint32_t) {}
void TDocForm::TrackResize(int32_t, int32_t) {}

} // namespace mv
