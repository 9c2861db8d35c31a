/*
 * Plays the user for window tests: it turns calls on controls into toolkit events and hands them
 * to the widgets behind those controls. Most events are sent directly, so their handlers have run
 * when the call returns; PostKey queues its events instead, and ProcessEvents delivers them. A
 * handler may destroy the widget it runs on, which is why sequences of several events hold a
 * QPointer and stop when it empties. Mouse calls share g_pressed, which ties moves and releases to
 * the widget that took the press. GrabImage reads back what a control shows.
 */
#include "tests/support/UiInput.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

#include <iterator>
#include <utility>

#include "platform/ui/Forms.h"
#include "platform/ui/Keys.h"
#include "platform/ui/UiPrivate.h"

namespace mv::test {

using namespace mv::platform;

namespace {

Qt::KeyboardModifiers ModifiersOf(TShiftState Shift) {
    Qt::KeyboardModifiers mods;
    if (Shift.Contains(ssShift)) mods |= Qt::ShiftModifier;
    if (Shift.Contains(ssCtrl)) mods |= Qt::ControlModifier;
    if (Shift.Contains(ssAlt)) mods |= Qt::AltModifier;
    return mods;
}

// Buttons held during the event, as opposed to ButtonOf, which names the one button that changed.
Qt::MouseButtons HeldButtons(TShiftState Shift) {
    Qt::MouseButtons b;
    if (Shift.Contains(ssLeft)) b |= Qt::LeftButton;
    if (Shift.Contains(ssRight)) b |= Qt::RightButton;
    if (Shift.Contains(ssMiddle)) b |= Qt::MiddleButton;
    return b;
}

Qt::MouseButton ButtonOf(TMouseButton Button) {
    return Button == mbRight    ? Qt::RightButton
           : Button == mbMiddle ? Qt::MiddleButton
                                : Qt::LeftButton;
}

// The widget that took the last press: it keeps the mouse until the release.
QPointer<QWidget> g_pressed;

// The deepest widget under a point of the control's client area, in the control's window
// (the client itself when none is, e.g. outside the window).
QWidget* WidgetAtClientPoint(TControl* Control, QPoint P) {
    // Points inside the client area are looked up from the client down, and childAt gives null
    // where no child lies, so the client itself takes the event.
    QWidget* client = Control->Impl()->ClientWidget();
    if (client->rect().contains(P)) {
        QWidget* hit = client->childAt(P);
        return hit ? hit : client;
    }
    // A point outside the client, such as a drag that has left it, may still lie over another
    // widget of the same window, so the search is repeated from the top in the window's
    // coordinates. A hidden window has nothing on show to hit, and the client stands in.
    QWidget* top = client->window();
    if (top == client || !top->isVisible()) return client;
    const QPoint tp = client->mapTo(top, P);
    if (!top->rect().contains(tp)) return client;
    QWidget* hit = top->childAt(tp);
    return hit ? hit : top;
}

} // namespace

void SendKey(TWinControl* Control, uint16_t VirtualKey, TShiftState Shift) {
    // The qualifier is needed: this function has the same name, so an unqualified call would find
    // it too.
    platform::SendKey(Control, VirtualKey, Shift);
}

// Imitates auto-repeat as a desktop reports it, with a release and a press marked as repeats for
// each step. Repeats = 2 sends six events: the real press, two release and press pairs, and the
// real release. The text is the key code read as a character and lowered (0x41 gives "a"), so this
// suits letters and digits, whose codes match their characters.
void SendHeldKey(TWinControl* Control, uint16_t VirtualKey, int Repeats) {
    QWidget* w = WidgetOf(Control);
    if (!w) return;
    const int qk = ToolkitKeyFromVirtualKey(VirtualKey);
    const QString Text = QString(QChar(VirtualKey)).toLower();
    QPointer<QWidget> Guard(w);
    auto Send = [&](QEvent::Type Type, bool Repeated) {
        if (!Guard) return;
        QKeyEvent E(Type, qk, Qt::NoModifier, Text, Repeated);
        QCoreApplication::sendEvent(Guard, &E);
    };
    Send(QEvent::KeyPress, false);
    for (int I = 0; I < Repeats; ++I) {
        Send(QEvent::KeyRelease, true);
        Send(QEvent::KeyPress, true);
    }
    Send(QEvent::KeyRelease, false);
}

// Sends the key to the native window instead of the control's widget, so the toolkit chooses the
// receiver itself, as it does for real keys. A control whose window has no native handle yet gets
// nothing.
void SendWindowKey(TWinControl* Control, uint16_t VirtualKey) {
    QWidget* w = WidgetOf(Control);
    QWindow* win = w ? w->window()->windowHandle() : nullptr;
    if (!win) return;
    // Each call moves the stamp on by 10 and gives it to its three events, so they count as one
    // keystroke and later calls as later ones (1010, 1020, ...).
    static quint64 Stamp = 1000;
    Stamp += 10;
    const int qk = ToolkitKeyFromVirtualKey(VirtualKey);
    const QString Text = VirtualKey == VK_RETURN ? QStringLiteral("\r")
                         : VirtualKey == VK_ESCAPE ? QString(QChar(0x1b))
                                                   : QString();
    QPointer<QWindow> Guard(win);
    // The toolkit offers a key as a shortcut override before the press, so a widget can claim it
    // ahead of the shortcuts; the same order is kept here.
    for (QEvent::Type Type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
        if (!Guard) return;
        QKeyEvent E(Type, qk, Qt::NoModifier, Text);
        E.setTimestamp(Stamp);
        QCoreApplication::sendEvent(Guard, &E);
    }
}

void PostKey(TWinControl* Control, uint16_t VirtualKey) {
    QWidget* w = WidgetOf(Control);
    if (!w) return;
    const int qk = ToolkitKeyFromVirtualKey(VirtualKey);
    // The event queue owns posted events and deletes them, so they must come from the heap.
    // Handlers run once events are processed, not within this call.
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, qk, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, qk, Qt::NoModifier));
}

namespace {
// Held goes into the event unchanged, so the caller decides whether it includes the key itself.
// Key codes other than shift and control are sent as Alt.
void SendModifierKeyTo(QWidget* w, uint16_t VirtualKey, bool Down, TShiftState Held) {
    const int key = VirtualKey == VK_SHIFT     ? Qt::Key_Shift
                    : VirtualKey == VK_CONTROL ? Qt::Key_Control
                                               : Qt::Key_Alt;
    QKeyEvent e(Down ? QEvent::KeyPress : QEvent::KeyRelease, key, ModifiersOf(Held));
    QCoreApplication::sendEvent(w, &e);
}
} // namespace

void SendModifierKey(TWinControl* Control, uint16_t VirtualKey, bool Down, TShiftState Held) {
    if (QWidget* w = WidgetOf(Control)) SendModifierKeyTo(w, VirtualKey, Down, Held);
}

// Plays a whole chord: modifiers down, the key, modifiers up in reverse. For Ctrl+Shift the states
// sent are Ctrl, then Ctrl and Shift, then the key with both, then Ctrl as Shift goes up, and none
// as Ctrl goes up.
void SendKeyWithModifiers(TWinControl* Control, uint16_t VirtualKey, TShiftState Shift) {
    QWidget* w = WidgetOf(Control);
    if (!w) return;
    // The key may close the control's window (Ctrl+W): the releases then go nowhere, and
    // nothing of the control is read again.
    QPointer<QWidget> Guard(w);
    const std::pair<platform::TShiftStateItem, uint16_t> Modifiers[] = {
        {platform::ssCtrl, VK_CONTROL}, {platform::ssShift, VK_SHIFT}, {platform::ssAlt, VK_MENU}};
    TShiftState Held;
    for (const auto& [Flag, Vk] : Modifiers)
        if (Shift.Contains(Flag) && Guard) {
            // The flag is added before its press and, further down, removed before its release, so
            // a state shows what is held once the event has happened.
            Held << Flag;
            SendModifierKeyTo(Guard, Vk, true, Held);
        }
    if (!Guard) return;
    test::SendKey(Control, VirtualKey, Shift);
    for (auto It = std::rbegin(Modifiers); It != std::rend(Modifiers); ++It)
        if (Shift.Contains(It->first) && Guard) {
            Held >> It->first;
            SendModifierKeyTo(Guard, It->second, false, Held);
        }
}

TWinControl* FocusedControl() {
    return dynamic_cast<TWinControl*>(ControlOfWidget(QApplication::focusWidget()));
}

// The character travels as the event's text with an unknown key code, so a handler must take it
// from the text, and key code shortcuts do not match.
void SendChar(TWinControl* Control, WideChar Ch) {
    QWidget* w = WidgetOf(Control);
    if (!w) return;
    const QString text{QChar(char16_t(Ch))};
    QPointer<QWidget> guard(w);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    if (!guard) return;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &release);
}

void SendCharInGroup(TWinControl* Control, WideChar Ch, int Group, uint32_t ScanCode) {
    QWidget* w = WidgetOf(Control);
    if (!w) return;
    // Only the low two bits of Group count: group 1 gives 0x2000, group 2 gives 0x4000, and 4
    // wraps round to 0.
    const QString text{QChar(char16_t(Ch))};
    // The desktop's key state carries the keyboard group in bits 13 and 14.
    const quint32 native = quint32(Group & 3) << 13;
    QPointer<QWidget> guard(w);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ScanCode, 0, native, text);
    QCoreApplication::sendEvent(w, &press);
    if (!guard) return;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, ScanCode, 0, native,
                      text);
    QCoreApplication::sendEvent(w, &release);
}

void SendMouse(TControl* Control, TMouseButton Button, int X, int Y, TShiftState Shift,
               TMouseKind Kind) {
    if (!WidgetOf(Control)) return;
    QWidget* client = Control->Impl()->ClientWidget();
    const QPoint p(X, Y);
    const QPoint global = client->mapToGlobal(p);
    // A new press looks for the widget under the point, while moves and releases stay with the
    // widget that took the last press, even when the point has left it. If that widget has been
    // destroyed the QPointer is null and the lookup is used again.
    QWidget* dest = g_pressed && Kind != TMouseKind::Down && Kind != TMouseKind::Double
                        ? g_pressed.data()
                        : WidgetAtClientPoint(Control, p);
    // The receiver may be another widget than the control's client, so the point goes through
    // global coordinates into the receiver's own.
    const QPoint local = dest->mapFromGlobal(global);
    const Qt::MouseButton button = ButtonOf(Button);
    const Qt::KeyboardModifiers mods = ModifiersOf(Shift);
    Qt::MouseButtons held = HeldButtons(Shift);
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton changed = Qt::NoButton;
    switch (Kind) {
    case TMouseKind::Down:
        type = QEvent::MouseButtonPress;
        changed = button;
        // The toolkit reports the buttons as they are after the event: a press includes its button
        // and a release does not, whatever Shift says about it.
        held |= button;
        break;
    case TMouseKind::Double:
        type = QEvent::MouseButtonDblClick;
        changed = button;
        held |= button;
        break;
    case TMouseKind::Up:
        type = QEvent::MouseButtonRelease;
        changed = button;
        held &= ~Qt::MouseButtons(button);
        break;
    case TMouseKind::Move:
        break;
    }
    // The pointer is where the event happened, as a real mouse leaves it: code that asks
    // for the pointer's place (auto-scrolling during drags) must find it there.
    QCursor::setPos(global);
    QMouseEvent e(type, local, local, global, changed, held, mods);
    // The capture is settled before the event is sent, since the handler may destroy dest or send
    // further mouse events that rely on it. A release with another button still held, say right
    // going up with ssLeft in Shift, keeps the capture.
    if (Kind == TMouseKind::Down || Kind == TMouseKind::Double) g_pressed = dest;
    if (Kind == TMouseKind::Up && !held) g_pressed = nullptr;
    QCoreApplication::sendEvent(dest, &e);
}

void SendWheel(TControl* Control, int Delta, int X, int Y, TShiftState Shift) {
    if (!WidgetOf(Control)) return;
    QWidget* client = Control->Impl()->ClientWidget();
    const QPoint global = client->mapToGlobal(QPoint(X, Y));
    // The wheel goes to the widget under the point and ignores a mouse capture. Delta is the
    // vertical angle, where 120 is one notch of a usual wheel.
    QWidget* dest = WidgetAtClientPoint(Control, QPoint(X, Y));
    const QPointF local = dest->mapFromGlobal(global);
    QWheelEvent e(local, QPointF(global), QPoint(), QPoint(0, Delta), HeldButtons(Shift),
                  ModifiersOf(Shift), Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(dest, &e);
}

void SendContextMenu(TControl* Control, int X, int Y) {
    if (!WidgetOf(Control)) return;
    QWidget* client = Control->Impl()->ClientWidget();
    const QPoint global = client->mapToGlobal(QPoint(X, Y));
    QWidget* dest = WidgetAtClientPoint(Control, QPoint(X, Y));
    // Just the menu request is sent, without a right press or release, so g_pressed stays as it
    // was.
    QContextMenuEvent e(QContextMenuEvent::Mouse, dest->mapFromGlobal(global), global);
    QCoreApplication::sendEvent(dest, &e);
}

void SendImeCommit(TWinControl* Control, const WideString& Text) {
    QWidget* w = WidgetOf(Control);
    if (!w) return;
    QInputMethodEvent e;
    // The text arrives in one piece as a finished composition, with no preedit text before it.
    e.setCommitString(ToQ(Text));
    QCoreApplication::sendEvent(w, &e);
}

void SendWindowDeactivate(TControl* Control) {
    QWidget* w = WidgetOf(Control);
    if (!w) return;
    // The event tells the window that it lost activation; sending it does not by itself change
    // which window the toolkit holds as active.
    QEvent e(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(w->window(), &e);
}

void SendWindowActivate(TControl* Control) {
    QWidget* w = WidgetOf(Control);
    if (!w) return;
    QEvent e(QEvent::WindowActivate);
    QCoreApplication::sendEvent(w->window(), &e);
}

TBitmapPixels GrabImage(TControl* Control) {
    QWidget* w = Control ? Control->Impl()->ClientWidget() : nullptr;
    if (!w) return TBitmapPixels();
    QWidget* top = w->window();
    // Reading from the screen needs a visible window with a native handle; other controls are
    // drawn afresh at the end of the function.
    if (top->isVisible() && top->windowHandle()) {
        // Pending updates reach the window first, as the next frame would show them.
        QEvent sync(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(top, &sync);
        const QPoint origin = w->mapTo(top, QPoint(0, 0));
        if (QScreen* screen = top->screen()) {
            QPixmap shot =
                screen->grabWindow(top->winId(), origin.x(), origin.y(), w->width(), w->height());
            // The grab counts only when its pixel size equals the widget's. On a display with a
            // scale of 2, a 200 by 100 widget gives 400 by 200 pixels, and the widget is rendered
            // instead.
            if (!shot.isNull() && shot.width() == w->width() && shot.height() == w->height())
                return FromQImage(shot.toImage());
        }
    }
    return FromQImage(w->grab().toImage());
}

// Runs at least one round, even for 0 milliseconds. The time is checked between rounds, so a slow
// handler can make the call last longer than asked.
void ProcessEvents(int Milliseconds) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (t.elapsed() < Milliseconds);
}

} // namespace mv::test
