// The caret, mouse capture, input-method text and cancel mode of windowed controls, and the
// direct use of a painted control's off-screen image.
#include <QApplication>
#include <QImage>
#include <QInputMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>

#include <algorithm>
#include <cstring>

#include "platform/ui/Controls.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/UiPrivate.h"

namespace mv::platform {

namespace {

// The one caret of the program. It is created hidden; ShowCaret and HideCaret count like the
// system's: every HideCaret needs a ShowCaret before the caret is seen again.
struct TCaretState {
    TWinControl* Owner = nullptr;
    int Width = 0;
    int Height = 0;
    TPoint Pos{};
    int HideCount = 1;
    // In the drawn phase of its blink.
    bool BlinkOn = false;
    // The blink timer runs on the owner's widget.
    QPointer<QWidget> TimerWidget;
    int TimerId = 0;
};

TCaretState g_caret;

QRect CaretQRect() {
    return QRect(g_caret.Pos.X, g_caret.Pos.Y, g_caret.Width, g_caret.Height);
}

bool CaretVisible() {
    return g_caret.Owner && g_caret.HideCount == 0 && g_caret.Width > 0 && g_caret.Height > 0;
}

void StopBlink() {
    if (g_caret.TimerWidget && g_caret.TimerId) g_caret.TimerWidget->killTimer(g_caret.TimerId);
    g_caret.TimerWidget = nullptr;
    g_caret.TimerId = 0;
}

// Half of the platform's cursor flash period; 0 when the caret does not blink.
int BlinkInterval() {
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    return flash > 0 ? std::max(50, flash / 2) : 0;
}

// Shows the caret's area again (drawn or not, as the state now says).
void RefreshCaretArea() {
    if (!g_caret.Owner) return;
    UpdateBlitOnly(g_caret.Owner->Impl(), CaretQRect());
}

// A visible caret starts a new blink in its drawn phase (after every move and show, as the
// user expects to see the caret where it went).
void RestartBlink() {
    StopBlink();
    g_caret.BlinkOn = CaretVisible();
    if (!g_caret.BlinkOn) return;
    QWidget* w = g_caret.Owner->Impl()->Widget;
    const int interval = BlinkInterval();
    if (w && interval > 0) {
        g_caret.TimerWidget = w;
        g_caret.TimerId = w->startTimer(interval);
    }
}

// The control holding the mouse capture, and the filter that hands it every mouse event of
// the application while it holds it.
TWinControl* g_capture = nullptr;

class TCaptureFilter : public QObject {
public:
    bool eventFilter(QObject* Watched, QEvent* E) override;
};

TCaptureFilter* g_captureFilter = nullptr;

void InstallCaptureFilter() {
    if (g_captureFilter || !qApp) return;
    g_captureFilter = new TCaptureFilter();
    qApp->installEventFilter(g_captureFilter);
}

void RemoveCaptureFilter() {
    if (!g_captureFilter) return;
    if (qApp) qApp->removeEventFilter(g_captureFilter);
    delete g_captureFilter;
    g_captureFilter = nullptr;
}

// Lets go of the capture without telling its holder; Escape is no longer the program's.
void DropCapture() {
    g_capture = nullptr;
    RemoveCaptureFilter();
    UnregisterEscHotKey();
}

bool TCaptureFilter::eventFilter(QObject* Watched, QEvent* E) {
    TWinControl* holder = g_capture;
    if (!holder || !Watched->isWidgetType()) return false;
    auto* target = static_cast<QWidget*>(Watched);
    QWidget* own = holder->Impl()->Widget;
    QWidget* client = holder->Impl()->ClientWidget();
    switch (E->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        // The holder's own widgets report to it through its router as usual.
        if (!own || !client || target == own || target == client) return false;
        // Popup menus and lists opened meanwhile keep their own mouse.
        if (target->window()->windowType() == Qt::Popup) return false;
        // What the holder had already, travelling up to its parents, is not sent again.
        if (RoutedEventTravelsUp(target, E)) return true;
        auto* me = static_cast<QMouseEvent*>(E);
        const QPoint p = client->mapFromGlobal(me->globalPosition().toPoint());
        DeliverMouse(holder, client, me, p);
        return true;
    }
    case QEvent::WindowDeactivate:
        // The holder's window is no longer active: its mouse mode ends.
        if (own && target == own->window() && target->isWindow()) {
            holder->CancelMode();
            if (g_capture == holder) DropCapture();
        }
        return false;
    default:
        return false;
    }
}

} // namespace

// ---- the caret ----

void TWinControl::CreateCaret(int Width, int Height) {
    if (g_caret.Owner && g_caret.Owner != this) g_caret.Owner->DestroyCaret();
    if (g_caret.Owner == this) DestroyCaret();
    g_caret.Owner = this;
    g_caret.Width = std::max(0, Width);
    g_caret.Height = std::max(0, Height);
    g_caret.Pos = TPoint{0, 0};
    g_caret.HideCount = 1;
    g_caret.BlinkOn = false;
}

void TWinControl::DestroyCaret() {
    if (g_caret.Owner != this) return;
    StopBlink();
    const bool wasDrawn = CaretVisible() && g_caret.BlinkOn;
    const QRect old = CaretQRect();
    g_caret = TCaretState{};
    if (wasDrawn) UpdateBlitOnly(FImpl.get(), old);
}

void TWinControl::ShowCaret() {
    if (g_caret.Owner != this || g_caret.HideCount == 0) return;
    if (--g_caret.HideCount == 0) {
        RestartBlink();
        RefreshCaretArea();
    }
}

void TWinControl::HideCaret() {
    if (g_caret.Owner != this) return;
    const bool wasVisible = CaretVisible();
    ++g_caret.HideCount;
    if (wasVisible) {
        StopBlink();
        g_caret.BlinkOn = false;
        RefreshCaretArea();
    }
}

void TWinControl::SetCaretPos(TPoint P) {
    if (g_caret.Owner != this) return;
    if (P.X == g_caret.Pos.X && P.Y == g_caret.Pos.Y) return;
    const QRect old = CaretQRect();
    g_caret.Pos = P;
    // An input method composing for this control opens its window at the caret.
    if (FAcceptsInputMethod && FImpl->Widget && FImpl->Widget->hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    if (!CaretVisible()) return;
    RestartBlink();
    // Only the old and the new place change on screen.
    UpdateBlitOnly(FImpl.get(), old);
    RefreshCaretArea();
}

bool TWinControl::CaretShown() const {
    return g_caret.Owner == this && g_caret.HideCount == 0;
}

TRect TWinControl::CaretRect() const {
    if (g_caret.Owner != this) return TRect{};
    return TRect{g_caret.Pos.X, g_caret.Pos.Y, g_caret.Pos.X + g_caret.Width,
                 g_caret.Pos.Y + g_caret.Height};
}

bool HandleCaretTimer(TControlImpl* Impl, int TimerId) {
    if (!TimerId || TimerId != g_caret.TimerId || !g_caret.Owner || g_caret.Owner->Impl() != Impl)
        return false;
    g_caret.BlinkOn = !g_caret.BlinkOn;
    RefreshCaretArea();
    return true;
}

void PaintCaretOverlay(TControlImpl* Impl, QPainter& P, const QRect& Dirty) {
    if (!CaretVisible() || !g_caret.BlinkOn || g_caret.Owner->Impl() != Impl || !Impl->Surface)
        return;
    TDeviceContext& dc = *Impl->Surface;
    const QRect r =
        CaretQRect().intersected(Dirty).intersected(QRect(0, 0, dc.Width(), dc.Height()));
    if (r.isEmpty()) return;
    dc.Flush();
    QImage img(dc.Pixels(), dc.Width(), dc.Height(), dc.Stride(),
               QImage::Format_ARGB32_Premultiplied);
    // A copy of the caret's pixels, inverted: the image itself stays as painted.
    QImage block = img.copy(r);
    block.invertPixels(QImage::InvertRgb);
    P.drawImage(r.topLeft(), block);
}

int CaretBlinkTime() {
    return BlinkInterval();
}

// ---- mouse capture ----

void TWinControl::SetCapture() {
    if (g_capture == this) return;
    TWinControl* previous = g_capture;
    g_capture = this;
    InstallCaptureFilter();
    // The control that lost the capture ends its mouse mode.
    if (previous) previous->CancelMode();
    // Escape ends the capture wherever the keyboard is.
    if (g_capture == this) RegisterEscHotKey();
}

void TWinControl::ReleaseCapture() {
    if (g_capture == this) DropCapture();
}

bool TWinControl::HasCapture() const {
    return g_capture == this;
}

TWinControl* CaptureControl() {
    return g_capture;
}

void ForgetCaretAndCapture(TWinControl* Control) {
    if (g_caret.Owner == Control) {
        StopBlink();
        g_caret = TCaretState{};
    }
    if (g_capture == Control) DropCapture();
}

// ---- the pointer's confinement ----

namespace {
bool g_clipped = false;
TRect g_clip;
} // namespace

void ClipCursor(const TRect* R) {
    g_clipped = R && R->Right > R->Left && R->Bottom > R->Top;
    g_clip = g_clipped ? *R : TRect{};
}

bool GetClipCursor(TRect& R) {
    R = g_clip;
    return g_clipped;
}

QPoint ConfinePointer(QPoint Global) {
    if (!g_clipped) return Global;
    return QPoint(std::clamp(Global.x(), g_clip.Left, g_clip.Right - 1),
                  std::clamp(Global.y(), g_clip.Top, g_clip.Bottom - 1));
}

// ---- input methods and cancel mode ----

void TWinControl::SetAcceptsInputMethod(bool Value) {
    FAcceptsInputMethod = Value;
    if (QWidget* w = FImpl->Widget) w->setAttribute(Qt::WA_InputMethodEnabled, Value);
}

void TWinControl::InputMethodCommit(const WideString& Text) {
    if (OnInputMethodCommit) {
        OnInputMethodCommit(this, Text);
        return;
    }
    for (WideChar Ch : Text) {
        WideChar Key = Ch;
        KeyPress(Key);
    }
}

void TWinControl::CancelMode() {
    if (OnCancelMode) OnCancelMode(this);
}

// ---- drawing into a painted control's image ----

TDeviceContext* TCustomControl::PrepareSurface() {
    QWidget* w = FImpl->Widget;
    if (!w || w->width() <= 0 || w->height() <= 0) return FImpl->Surface.get();
    if (!FImpl->Surface || FImpl->Surface->Width() != w->width() ||
        FImpl->Surface->Height() != w->height()) {
        FImpl->Surface = std::make_unique<TDeviceContext>(w->width(), w->height());
        ++FImpl->SurfaceSerial;
        // The canvas must not keep the image it replaced.
        FCanvas.SetHandle(FImpl->Surface.get());
        // Nothing is painted in it yet.
        FImpl->BlitOnly = QRegion();
        w->update();
    }
    return FImpl->Surface.get();
}

void TCustomControl::ShowSurface(const TRect& R) {
    if (!FImpl->Surface) return;
    if (FImpl->Surface) FImpl->Surface->MarkDirty();
    UpdateBlitOnly(FImpl.get(), ToQRect(R));
}

void TCustomControl::ScrollSurface(int Dx, int Dy, const TRect& Clip) {
    TDeviceContext* dc = FImpl->Surface.get();
    QWidget* w = FImpl->Widget;
    if (!dc || !w) return;
    const QRect clip = ToQRect(Clip).intersected(QRect(0, 0, dc->Width(), dc->Height()));
    if (clip.isEmpty() || (Dx == 0 && Dy == 0)) return;
    // The part of the clip that still shows pixels from inside it after the move.
    const QRect moved = clip.translated(Dx, Dy).intersected(clip);
    if (!moved.isEmpty()) {
        dc->Flush();
        uint8_t* base = dc->Pixels();
        const int stride = dc->Stride();
        const size_t bytes = size_t(moved.width()) * 4;
        auto copyRow = [&](int y) {
            std::memmove(base + size_t(y) * stride + size_t(moved.left()) * 4,
                         base + size_t(y - Dy) * stride + size_t(moved.left() - Dx) * 4, bytes);
        };
        // Rows in the order that never reads a row already overwritten.
        if (Dy > 0)
            for (int y = moved.bottom(); y >= moved.top(); --y)
                copyRow(y);
        else
            for (int y = moved.top(); y <= moved.bottom(); ++y)
                copyRow(y);
        dc->MarkDirty();
        UpdateBlitOnly(FImpl.get(), moved);
    }
    // The uncovered strip is painted afresh.
    const QRegion uncovered = QRegion(clip) - QRegion(moved);
    FImpl->BlitOnly -= uncovered;
    w->update(uncovered);
}

} // namespace mv::platform
