// Internal to the window layer (included only by its own sources): the toolkit widgets
// behind controls, the event router that turns toolkit events into the controls' handlers,
// and conversions between our value types and the toolkit's.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

#include "platform/ui/Controls.h"

class QIcon;
class QImage;
class QKeyEvent;
class QMouseEvent;
class QPainter;

namespace mv::platform {

class TImageList;

inline QString ToQ(const WideString& s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
inline WideString FromQ(const QString& s) {
    return WideString(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}
inline QString AnsiToQ(const AnsiString& s) {
    return ToQ(TStrings::ToWide(s));
}
inline AnsiString QToAnsi(const QString& s) {
    return TStrings::ToAnsi(FromQ(s));
}
QColor ToQColor(TColor c);
QFont ToQFont(const TFont& f);
inline QRect ToQRect(const TRect& r) {
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}
inline TRect FromQRect(const QRect& r) {
    return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
// A copy of an image's pixels in our picture format.
TBitmapPixels FromQImage(const QImage& img);
// The picture's pixels seen as an image, without a copy: it lives no longer than the picture.
QImage ToQImage(const TBitmapPixels& p);
// Picture Index of the list as an icon; an empty icon without a list or out of its range.
QIcon ImageIcon(const TImageList* Images, int Index);
Qt::CursorShape CursorShapeOf(TCursor c);
void ApplyCursor(QWidget* w, TCursor c);

// Routes the toolkit's events of one control's widgets to the control.
class TEventRouter : public QObject {
public:
    explicit TEventRouter(TControl* AControl) : Control(AControl) {}
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    TControl* Control;
    bool Forwarding = false;

private:
    bool FilterEvent(QObject* Watched, QEvent* Event);
    bool HandleKeyDown(QWidget* w, QKeyEvent* e);
    bool HandleKeyUp(QKeyEvent* e);
    bool HandleMouse(QWidget* w, QMouseEvent* e);
};

// The toolkit side of one control.
struct TControlImpl {
    explicit TControlImpl(TControl* AControl) : Control(AControl) {}
    virtual ~TControlImpl();

    // Makes w the control's widget (children go into client, mouse events come from
    // eventSources as well); the router is installed on all of them.
    void Attach(QWidget* w, QWidget* client = nullptr);
    void Route(QWidget* extra);
    QWidget* ClientWidget() const { return Client ? Client.data() : Widget.data(); }

    TControl* Control;
    QPointer<QWidget> Widget;
    QPointer<QWidget> Client;
    std::unique_ptr<TEventRouter> Router;
    std::map<uint32_t, int> Timers;
    // Painted controls: the off-screen image the last paint drew into.
    std::unique_ptr<TDeviceContext> Surface;
    // Counts the images made for Surface: a new count means an image with nothing in it yet.
    uint32_t SurfaceSerial = 0;
    // Areas asked to be shown again only to blit the image as it stands (caret blinks and
    // moves, pixels the program drew itself); a paint whose whole area lies in it runs no
    // Paint.
    QRegion BlitOnly;
    // The region of the paint event being handled.
    QRegion PaintRegion;
    std::function<void(QWidget*, const QRect&)> PaintHandler;
    // The client widget takes a button press before the control's handlers see it: a list
    // marks the item under the pointer selected first, as the desktop's list does, so that
    // OnMouseDown and OnClick read the new selection.
    bool WidgetTakesPressFirst = false;
};

// A plain widget that paints through the control's PaintHandler.
class TPaintWidget : public QWidget {
public:
    explicit TPaintWidget(TControlImpl* AImpl, QWidget* parent = nullptr)
        : QWidget(parent), Impl(AImpl) {}
    TControlImpl* Impl;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// Paints a control through the drawing layer: binds Canvas to an image of the widget's size
// (kept between paints), fills the dirty area with Background unless Opaque, runs Paint and
// shows the dirty area of the image in the widget.
void PaintThroughSurface(TControlImpl* Impl, QWidget* W, const QRect& Dirty, TCanvas& Canvas,
                         TColor Background, bool Opaque, const std::function<void()>& Paint);
// Draws the pixels of an image device context into a painter's target at (x, y).
void BlitSurface(QPainter& P, TDeviceContext& DC, const QRect& Source, const QPoint& Target);

// The caret, drawn inverted over the blitted image when Impl's control owns it and it is
// in the drawn phase of its blink.
void PaintCaretOverlay(TControlImpl* Impl, QPainter& P, const QRect& Dirty);
// Shows an area of a painted control again from its off-screen image, without Paint.
void UpdateBlitOnly(TControlImpl* Impl, const QRect& R);
// A timer event of the caret's blink on Impl's widget: toggles the blink; false for other
// timers.
bool HandleCaretTimer(TControlImpl* Impl, int TimerId);
// A windowed control is going: it no longer owns the caret or holds the capture.
void ForgetCaretAndCapture(TWinControl* Control);
// A screen point moved into the rectangle the pointer is confined to (ClipCursor).
QPoint ConfinePointer(QPoint Global);
// Hands one mouse event to a control with the position in its client coordinates; true when
// the control or the widget went away meanwhile.
bool DeliverMouse(TControl* C, QWidget* W, QMouseEvent* E, QPoint ClientPos);

// True when a key or mouse event reaching W is one a control's widget below W has routed
// already, travelling up the widget tree.
bool RoutedEventTravelsUp(QWidget* W, QEvent* E);
// True for the key press of the Enter, Escape or F4 that closed a drop-down list as the
// toolkit offered it the key: that press is the list's, and must not reach the window under
// it (a new paragraph in the document, a dialog's default button).
bool KeyPressClosedAList(QEvent* E);

// Hands the exception being handled to the application's exception handler (inside a catch
// block, at the points where the toolkit calls our handlers); never throws.
void HandlerFailed(TObject* Sender);

// Stops a dying control's widget and its children from raising signals.
void SilenceWidget(QWidget* w);

// The widget of a control (may be null while the control is being destroyed).
inline QWidget* WidgetOf(const TControl* c) {
    return c && c->Impl() ? c->Impl()->Widget.data() : nullptr;
}
// The widget of a control as the toolkit class it was made with.
template <class W> W* WidgetAs(const TControl* c) {
    return static_cast<W*>(c->Impl()->Widget.data());
}

// The toolkit side of a control whose widget is a new W made with args.
template <class W, class... A> std::unique_ptr<TControlImpl> ImplWith(A&&... args) {
    auto impl = std::make_unique<TControlImpl>(nullptr);
    impl->Widget = new W(std::forward<A>(args)...);
    return impl;
}

// The control whose widget (or one of its parents) this widget is.
TControl* ControlOfWidget(QWidget* w);

// Form-level key handling the router calls (defined with the forms).
bool FormHandleShortCut(TForm* Form, uint16_t Key, TShiftState Shift);
bool FormHandleDialogKey(TForm* Form, TWinControl* Focused, uint16_t Key, TShiftState Shift);
void FormCloseRequested(TForm* Form);
void FormShown(TForm* Form, bool Shown);
void FormActivated(TForm* Form, bool Active);
void FormHelpRequested(TForm* Form);
void FormFocusChanged(TForm* Form, TWinControl* Control);

// The menu bar of a main menu shown in a form's window.
class TMainMenu;
void AttachMenuBar(TMainMenu* Menu, QWidget* FormWidget);
void DetachMenuBar(TMainMenu* Menu);
QWidget* MenuBarWidget(TMainMenu* Menu);

// Brings a top-level window to the front (where the platform stacks windows).
void RaiseWindow(QWidget* w);

// The application's tooltip display time.
int HintDisplayMilliseconds();

} // namespace mv::platform
