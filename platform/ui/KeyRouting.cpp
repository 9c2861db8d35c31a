/*
 * Stores the mark as a dynamic property on the control's Qt widget and the handler in one
 * function-local static. RouteControlKey needs both, and otherwise returns false so that the key
 * goes on to the control.
 */
#include "platform/ui/KeyRouting.h"

#include <QVariant>
#include <QWidget>

#include "platform/ui/UiPrivate.h"

namespace mv::platform {

namespace {

constexpr const char* kHotKeysActive = "mvHotKeysActive";

TControlKeyHandler& Handler() {
    static TControlKeyHandler H;
    return H;
}

} // namespace

void SetHotKeysActive(TWinControl* Control, bool Value) {
    // A control without a widget keeps no mark, so HotKeysActive reports false for it.
    if (QWidget* W = WidgetOf(Control)) W->setProperty(kHotKeysActive, Value);
}

bool HotKeysActive(const TWinControl* Control) {
    QWidget* W = WidgetOf(Control);
    return W && W->property(kHotKeysActive).toBool();
}

void SetControlKeyHandler(TControlKeyHandler H) {
    Handler() = std::move(H);
}

bool RouteControlKey(TWinControl* Control, TControlKeyKind Kind, uint16_t Key, TShiftState Shift) {
    if (!Control || !HotKeysActive(Control) || !Handler()) return false;
    if ((Kind == ckKeyDown || Kind == ckSysKeyDown) && (Key == VK_RETURN || Key == VK_DELETE))
        return false;
    // A copy: the handler may replace itself.
    TControlKeyHandler H = Handler();
    return H(Control, Kind, Key, Shift);
}

} // namespace mv::platform
