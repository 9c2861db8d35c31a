// Hit testing: what lies under a client point, and Click & Type.
#include "docwindow/HitTest.h"

#include "docwindow/DocForm.h"

namespace mv {

void TDocForm::HitTest(int32_t, int32_t, THitInfo& Info) { Info = THitInfo{}; }

} // namespace mv
