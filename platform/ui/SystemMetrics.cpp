/*
 * Each query asks Qt for a value only while a QApplication exists, and otherwise returns a fixed
 * fallback. The same fallback replaces any answer of zero or below, so callers get a positive
 * number in either case.
 */
#include "platform/ui/SystemMetrics.h"

#include <QApplication>
#include <QStyle>
#include <QStyleHints>

namespace mv::platform {

namespace {

constexpr uint32_t FallbackDoubleClickTime = 500;
constexpr int32_t FallbackWheelLines = 3;
constexpr int32_t FallbackScrollBarSize = 17;

// Widgets exist only with a QApplication; a GUI-less application has no style.
bool HaveWidgets() {
    // The cast gives null both when no application object exists and when it is a plain
    // QCoreApplication or QGuiApplication.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

uint32_t DoubleClickTime() {
    if (!HaveWidgets()) return FallbackDoubleClickTime;
    const int Ms = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    return Ms > 0 ? uint32_t(Ms) : FallbackDoubleClickTime;
}

int32_t WheelScrollLines() {
    if (!HaveWidgets()) return FallbackWheelLines;
    const int Lines = QGuiApplication::styleHints()->wheelScrollLines();
    return Lines > 0 ? Lines : FallbackWheelLines;
}

int32_t ScrollBarWidth() {
    if (!HaveWidgets() || !QApplication::style()) return FallbackScrollBarSize;
    const int Extent = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return Extent > 0 ? Extent : FallbackScrollBarSize;
}

// Qt's extent is one thickness for both orientations.
int32_t ScrollBarHeight() {
    return ScrollBarWidth();
}

} // namespace mv::platform
