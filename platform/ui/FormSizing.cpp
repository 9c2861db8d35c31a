/*
 * Lifts the minimum and maximum size of a form's window so that it can be resized.
 */
#include "platform/ui/FormSizing.h"

#include "platform/ui/UiPrivate.h"

namespace mv::platform {

void AllowFormResize(TForm& Form) {
    if (!Form.Impl()) return;
    if (QWidget* w = Form.Impl()->Widget) {
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

}  // namespace mv::platform
