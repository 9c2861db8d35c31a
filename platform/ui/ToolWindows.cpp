/*
 * Turns forms into windows that float on top without taking the focus, watches key presses across
 * the application, and shows a notification-area icon. The window functions change the flags and
 * focus policies of the form's Qt widget and do nothing when it has none. The key watch filters
 * events on the application object for as long as it lives. The tray icon creates its Qt object at
 * the first successful Show and keeps it through Hide.
 */
#include "platform/ui/ToolWindows.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWidget>

#include "platform/ui/Forms.h"
#include "platform/ui/Keys.h"
#include "platform/ui/UiPrivate.h"

namespace mv::platform {

void MakeNonActivatingToolWindow(TForm& Form, bool CloseButton) {
    QWidget* W = WidgetOf(&Form);
    if (!W) return;
    // Qt hides a widget when its window flags are set, so a visible form has to be shown again at
    // the end.
    const bool Shown = W->isVisible();
    Qt::WindowFlags Flags =
        W->windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
    // The form's other flags stay; with CloseButton true the hint is left as it was, not added.
    if (!CloseButton) Flags &= ~Qt::WindowCloseButtonHint;
    W->setWindowFlags(Flags);
    W->setAttribute(Qt::WA_ShowWithoutActivating, true);
    W->setFocusPolicy(Qt::NoFocus);
    // The window's controls never take the focus either.
    for (QWidget* Child : W->findChildren<QWidget*>())
        Child->setFocusPolicy(Qt::NoFocus);
    if (Shown) W->show();
}

void MakeNonActivatingPopup(TForm& Form) {
    QWidget* W = WidgetOf(&Form);
    if (!W) return;
    const bool Shown = W->isVisible();
    // A tool tip's window type: shown without activation on every platform (a tool window is
    // activated when shown by some, whatever its hints say).
    W->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                      Qt::WindowDoesNotAcceptFocus);
    W->setAttribute(Qt::WA_ShowWithoutActivating, true);
    W->setFocusPolicy(Qt::NoFocus);
    // This reaches only the controls that exist now, at any depth; one added later keeps its own
    // focus policy.
    for (QWidget* Child : W->findChildren<QWidget*>())
        Child->setFocusPolicy(Qt::NoFocus);
    if (Shown) W->show();
}

// Tests the three marks that both functions above set, so a popup passes as well as a tool window.
bool IsNonActivatingToolWindow(const TForm& Form) {
    const QWidget* W = WidgetOf(&Form);
    return W && (W->windowFlags() & Qt::WindowDoesNotAcceptFocus) &&
           (W->windowFlags() & Qt::WindowStaysOnTopHint) &&
           W->testAttribute(Qt::WA_ShowWithoutActivating);
}

// ---- Key watch -------------------------------------------------------------------------------

struct TKeyWatch::TImpl : QObject {
    explicit TImpl(THandler AHandler) : Handler(std::move(AHandler)) {}
    THandler Handler;
    bool eventFilter(QObject* Target, QEvent* Event) override {
        if (Event->type() != QEvent::KeyPress || !Handler)
            return QObject::eventFilter(Target, Event);
        // A key event travels from the focused widget up its parents: it counts once.
        auto* Key = static_cast<QKeyEvent*>(Event);
        if (Key == Last) return false;
        Last = Key;
        const uint16_t Vk = VirtualKeyFromToolkitKey(
            Key->key(), (Key->modifiers() & Qt::KeypadModifier) != 0, Key->nativeScanCode());
        const TShiftState Shift = ShiftStateFromToolkit(uint32_t(Key->modifiers()),
                                                        uint32_t(QApplication::mouseButtons()));
        THandler Call = Handler; // the handler may free the watch
        // True from the handler stops the event here, so the target never gets the key. No member
        // may be touched after the call.
        return Call(Vk, Shift);
    }
    const QKeyEvent* Last = nullptr;
};

// Without an application object the filter is not installed and the handler is never called.
TKeyWatch::TKeyWatch(THandler Handler) : FImpl(std::make_unique<TImpl>(std::move(Handler))) {
    if (qApp) qApp->installEventFilter(FImpl.get());
}

TKeyWatch::~TKeyWatch() {
    if (qApp) qApp->removeEventFilter(FImpl.get());
}

// ---- Notification-area icon ------------------------------------------------------------------

struct TTrayIcon::TImpl {
    std::unique_ptr<QSystemTrayIcon> Icon;
};

TTrayIcon::TTrayIcon() : FImpl(std::make_unique<TImpl>()) {}

TTrayIcon::~TTrayIcon() = default;

bool TTrayIcon::Available() {
    return qApp && QSystemTrayIcon::isSystemTrayAvailable();
}

// The tip is kept even before an icon exists; Show applies it then.
void TTrayIcon::SetTip(const std::string& Tip) {
    if (FImpl->Icon) FImpl->Icon->setToolTip(AnsiToQ(Tip));
    FTip = Tip;
}

void TTrayIcon::Show() {
    if (!Available()) return;
    if (!FImpl->Icon) {
        QIcon Icon = QApplication::windowIcon();
        if (Icon.isNull()) Icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
        FImpl->Icon = std::make_unique<QSystemTrayIcon>(Icon);
        // The lambda holds this object's address; the connection ends when the icon is destroyed
        // along with FImpl.
        QObject::connect(FImpl->Icon.get(), &QSystemTrayIcon::activated,
                         [this](QSystemTrayIcon::ActivationReason Reason) {
                             if (Reason == QSystemTrayIcon::DoubleClick && OnDoubleClick)
                                 OnDoubleClick();
                             if (Reason == QSystemTrayIcon::Context && OnMenu) {
                                 // The signal carries only the reason, so the menu position comes
                                 // from the mouse cursor, in screen coordinates.
                                 const QPoint P = QCursor::pos();
                                 OnMenu(TPoint{P.x(), P.y()});
                             }
                         });
    }
    FImpl->Icon->setToolTip(AnsiToQ(FTip));
    FImpl->Icon->show();
}

void TTrayIcon::Hide() {
    if (FImpl->Icon) FImpl->Icon->hide();
}

bool TTrayIcon::Visible() const {
    return FImpl->Icon && FImpl->Icon->isVisible();
}

} // namespace mv::platform
