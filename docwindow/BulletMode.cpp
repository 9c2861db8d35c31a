// Bullet mode: list labels selected and formatted as a group.
#include "docwindow/DocForm.h"

namespace mv {

void TDocForm::BulletModeClick(const THitInfo&, uint32_t) {}

} // namespace mv
