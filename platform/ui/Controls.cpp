/*
 * Gives the control classes their behaviour on top of Qt widgets. A control owns an impl object
 * with its widget, and an event filter on that widget turns toolkit events into calls of the
 * control's virtual methods, which raise the handlers. Keys pass the form's shortcuts, dialog keys
 * and preview before the control gets them, while painted controls draw into an off-screen image
 * that is then shown. A parent keeps its children in one ordered list that serves alignment, tab
 * order and stacking. Handlers may destroy their control, so the key and mouse paths check what
 * still exists before they go on.
 */
#include "platform/ui/Controls.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>
#include <QTimerEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <utility>
#include <map>

#include "platform/ui/Forms.h"
#include "platform/ui/KeyRouting.h"
#include "platform/ui/Menus.h"
#include "platform/ui/UiPrivate.h"

namespace mv::platform {

namespace {

// The dynamic property that leads from a widget back to its control. It holds a raw pointer stored
// as an integer, so the impl's destructor clears it before the widget is deleted.
const char* const kControlProperty = "mvControl";
// Each windowed control takes the next number in its constructor, starting with 256. Numbers are
// not given back when a control goes.
std::atomic<uint32_t> g_nextHandle{0x100};

// Mouse and key events travel up the widget tree when a widget ignores them; the control
// they were meant for has handled them already, so the parents must not see them again.
// The toolkit hands a parent the same event or a copy of it, and a new event may reuse the
// address of an old one, so an event is known by what it says and where it went: one that
// says the same as the last routed event and reaches an ancestor of its widget is that
// event travelling up.
struct TRoutedEvent {
    QEvent::Type Type = QEvent::None;
    // A QPointer turns null when the widget is deleted, so a later widget at the same address
    // cannot be mistaken for the one recorded.
    QPointer<QWidget> Widget;
    quint64 Time = 0;
    // What the two numbers hold depends on the type: key and auto-repeat, button and held buttons,
    // horizontal and vertical wheel turn, or the reason of a context menu.
    int A = 0, B = 0;
    int Mods = 0;
    QPointF Global;
    QString Text;
};
// One record serves all routers, because the ancestor that receives the event next has a router of
// its own.
TRoutedEvent g_lastRouted;

// Copies the values that identify an event, as the event object may be gone by the time the next
// one is compared. A type without a case yields only its type and widget.
TRoutedEvent DescribeEvent(QWidget* w, QEvent* e) {
    TRoutedEvent d;
    d.Type = e->type();
    d.Widget = w;
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(e);
        d.Time = k->timestamp();
        d.A = k->key();
        d.B = k->isAutoRepeat();
        d.Mods = k->modifiers().toInt();
        d.Text = k->text();
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        d.Time = m->timestamp();
        d.A = m->button();
        d.B = m->buttons().toInt();
        d.Mods = m->modifiers().toInt();
        d.Global = m->globalPosition();
        break;
    }
    case QEvent::Wheel: {
        auto* wh = static_cast<QWheelEvent*>(e);
        d.Time = wh->timestamp();
        d.A = wh->angleDelta().x();
        d.B = wh->angleDelta().y();
        d.Mods = wh->modifiers().toInt();
        d.Global = wh->globalPosition();
        break;
    }
    case QEvent::ContextMenu: {
        auto* c = static_cast<QContextMenuEvent*>(e);
        d.A = c->reason();
        d.Mods = c->modifiers().toInt();
        d.Global = c->globalPos();
        break;
    }
    default:
        break;
    }
    return d;
}

// Example: a press on a button inside a panel is recorded with the button. When the panel then
// gets a press with the same values, the panel is an ancestor of the button and the result is
// true. A press on the panel itself later finds no such relation to the recorded widget and counts
// as new. The same widget getting equal values twice also counts as new.
bool TravelsUp(QWidget* w, const TRoutedEvent& d) {
    const TRoutedEvent& l = g_lastRouted;
    return l.Widget && l.Widget != w && w->isAncestorOf(l.Widget) && d.Type == l.Type &&
           d.Time == l.Time && d.A == l.A && d.B == l.B && d.Mods == l.Mods &&
           d.Global == l.Global && d.Text == l.Text;
}

// True when the event is the last routed one travelling up; else it becomes the last one.
bool AlreadyRouted(QWidget* w, QEvent* e) {
    TRoutedEvent d = DescribeEvent(w, e);
    // A match leaves the record as it is, so the grandparent is still compared with the widget
    // that got the event first.
    if (TravelsUp(w, d)) return true;
    g_lastRouted = std::move(d);
    return false;
}

} // namespace

// Merely asks and records nothing, so a caller does not disturb what the event filter compares
// with next.
bool RoutedEventTravelsUp(QWidget* W, QEvent* E) {
    return TravelsUp(W, DescribeEvent(W, E));
}

namespace {} // namespace

// ---- conversions ----

QColor ToQColor(TColor c) {
    // Both values give an invalid QColor. SetColor and FontChanged test for that and then leave
    // the palette's colours alone.
    if (c == clNone || c == clDefault) return QColor();
    c = ColorToRGB(c);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A negative height is the character size in pixels, a positive one is the height of the whole
// cell, and zero falls back to 11 pixels. Example for a cell height of 16: if the probe at 100
// pixels has ascent plus descent of 118, the size is 1600 / 118 = 13.56, rounded to 14.
QFont ToQFont(const TFont& f) {
    QFont q(QString::fromUtf8(f.Name().c_str()));
    int h = f.Height();
    if (h < 0) {
        q.setPixelSize(-h);
    } else if (h > 0) {
        // A cell height: scale so that ascent + descent matches it.
        QFont probe = q;
        // Measuring at a large size keeps rounding in the font's metrics small when the ratio is
        // scaled down.
        probe.setPixelSize(100);
        QFontMetricsF fm(probe);
        double cell = fm.ascent() + fm.descent();
        // Qt wants a pixel size above zero, hence the lower limit of 1. A font that reports no
        // height is treated as if its cell were as high as its size.
        q.setPixelSize(std::max(1, int(std::lround(h * 100.0 / (cell > 0 ? cell : 100.0)))));
    } else {
        q.setPixelSize(11);
    }
    q.setBold(f.Style().Contains(fsBold));
    q.setItalic(f.Style().Contains(fsItalic));
    q.setUnderline(f.Style().Contains(fsUnderline));
    q.setStrikeOut(f.Style().Contains(fsStrikeOut));
    if (f.Pitch() == fpFixed) q.setFixedPitch(true);
    return q;
}

// Several cursors share one Qt shape, and a value without a case becomes the arrow.
Qt::CursorShape CursorShapeOf(TCursor c) {
    switch (c) {
    case crNone:
        return Qt::BlankCursor;
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crSizeNESW:
        // Qt names its diagonals after the slashes: BDiag runs like a slash, from lower left to
        // upper right, and FDiag like a backslash.
        return Qt::SizeBDiagCursor;
    case crSizeNS:
    case crVSplit:
        return Qt::SizeVerCursor;
    case crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case crSizeWE:
    case crHSplit:
        return Qt::SizeHorCursor;
    case crUpArrow:
        return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait:
        return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag:
        return Qt::DragCopyCursor;
    case crNoDrop:
    case crNo:
        return Qt::ForbiddenCursor;
    case crAppStart:
        return Qt::BusyCursor;
    case crHelp:
        return Qt::WhatsThisCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crSizeAll:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// Climbs from the given widget to the nearest one that carries the property, so an inner part such
// as a viewport leads to the control around it. Null in, or no control on the way up, gives null.
TControl* ControlOfWidget(QWidget* w) {
    for (; w; w = w->parentWidget()) {
        QVariant v = w->property(kControlProperty);
        if (v.isValid()) return reinterpret_cast<TControl*>(v.value<quintptr>());
    }
    return nullptr;
}

// ---- TControlImpl ----

void SilenceWidget(QWidget* w) {
    if (!w) return;
    w->blockSignals(true);
    // The search is recursive, so parts nested deeper in the widget fall silent too. Nothing here
    // unblocks them again; this is meant for widgets about to go.
    for (QObject* o : w->findChildren<QObject*>())
        o->blockSignals(true);
}

// The order matters: the router loses its control first, so events sent while the widget is being
// deleted find nobody to call. Signals are blocked next, and timers and the property go while the
// widget still exists. With a null Widget there is nothing left to free.
TControlImpl::~TControlImpl() {
    if (Router) Router->Control = nullptr;
    SilenceWidget(Widget);
    if (Widget) {
        for (auto& t : Timers)
            Widget->killTimer(t.second);
        Widget->setProperty(kControlProperty, QVariant());
        delete Widget.data();
    }
}

// Control has to be set before this runs, because both the property and the router take its value
// here. The router is made once and reused if another widget is attached later.
void TControlImpl::Attach(QWidget* w, QWidget* client) {
    Widget = w;
    Client = client;
    w->setProperty(kControlProperty, QVariant::fromValue(quintptr(Control)));
    // Without tracking, Qt reports moves only while a button is held, and MouseMove would stay
    // silent for a plain hover.
    w->setMouseTracking(true);
    if (!Router) Router = std::make_unique<TEventRouter>(Control);
    w->installEventFilter(Router.get());
    if (client && client != w) Route(client);
}

// Adds a further widget of the same control to its router, so its events reach the same handlers.
// Before Attach there is no router and the call does nothing.
void TControlImpl::Route(QWidget* extra) {
    if (!extra || !Router) return;
    extra->setMouseTracking(true);
    extra->installEventFilter(Router.get());
}

// ---- painting ----

void TPaintWidget::paintEvent(QPaintEvent* e) {
    if (!Impl || !Impl->PaintHandler) return;
    // The exact region is kept for PaintThroughSurface, which compares it with the areas that only
    // need showing. It is emptied again on both ways out, so it describes the paint in progress
    // and no earlier one.
    Impl->PaintRegion = e->region();
    try {
        Impl->PaintHandler(this, e->rect());
    } catch (...) {
        Impl->PaintRegion = QRegion();
        // This runs inside the catch block, where the current exception can still be rethrown and
        // examined.
        HandlerFailed(Impl->Control);
        return;
    }
    Impl->PaintRegion = QRegion();
}

void BlitSurface(QPainter& P, TDeviceContext& DC, const QRect& Source, const QPoint& Target) {
    DC.Flush();
    // The QImage uses the context's pixel memory without copying it, so it must not outlive that
    // memory. Flush comes first so that the pixels are up to date when they are read.
    QImage img(DC.Pixels(), DC.Width(), DC.Height(), DC.Stride(),
               QImage::Format_ARGB32_Premultiplied);
    P.drawImage(Target, img, Source);
}

// Brings the off-screen image up to date where needed, then shows the dirty rectangle from it.
// Example: if the region asked for is 100 by 20 pixels and BlitOnly covers the same area, nothing
// is left to paint, Paint is skipped and the existing image is copied to the widget.
void PaintThroughSurface(TControlImpl* Impl, QWidget* W, const QRect& Dirty, TCanvas& Canvas,
                         TColor Background, bool Opaque, const std::function<void()>& Paint) {
    const int w = W->width(), h = W->height();
    if (w <= 0 || h <= 0) return;
    bool fresh = false;
    // A change of size replaces the image and everything drawn in it. The serial goes up with it,
    // so code that keeps a pointer from PaintSurface can notice that the pointer is out of date.
    if (!Impl->Surface || Impl->Surface->Width() != w || Impl->Surface->Height() != h) {
        Impl->Surface = std::make_unique<TDeviceContext>(w, h);
        ++Impl->SurfaceSerial;
        fresh = true;
    }
    QRect dirty = Dirty.intersected(QRect(0, 0, w, h));
    // Caret blinks and areas the program drew itself only need the image shown again.
    // Paint runs only for what is not merely to be shown again, clipped to it, so that the
    // pixels the program put into the image itself stay as they are.
    const QRegion asked = Impl->PaintRegion.isEmpty() ? QRegion(dirty) : Impl->PaintRegion;
    // A new image has no content yet, so the whole dirty area is painted whatever BlitOnly says.
    const QRegion need = fresh ? QRegion(dirty) : asked - Impl->BlitOnly;
    // Marks inside the asked region are used up now; those outside wait for the paint event that
    // covers them.
    Impl->BlitOnly -= asked;
    if (!need.isEmpty()) {
        const TRect clip = FromQRect(need.boundingRect().intersected(dirty));
        TDeviceContext* dc = Impl->Surface.get();
        Canvas.SetHandle(dc);
        Canvas.SetClipRect(clip);
        // Saved before the clip is narrowed, so that RestoreDC takes back the clip together with
        // whatever state Paint leaves in the context.
        const int saved = dc->SaveDC();
        dc->IntersectClipRect(clip);
        if (!Opaque) {
            // The canvas brush is borrowed for the background and put back before Paint runs, so
            // the solid style does not leak into the control's drawing.
            TBrush brush = Canvas.Brush();
            Canvas.Brush().Color = Background;
            Canvas.Brush().Style = bsSolid;
            Canvas.FillRect(clip);
            Canvas.Brush() = brush;
        }
        Paint();
        // Paint may have replaced the image (a resize in a handler).
        if (Impl->Surface.get() == dc) dc->RestoreDC(saved);
    }
    // Paint runs foreign handlers, so the image is looked up again here instead of being assumed
    // to exist.
    if (!Impl->Surface) return;
    QPainter p(W);
    BlitSurface(p, *Impl->Surface, dirty, dirty.topLeft());
    // The caret goes over the shown image, never into it: the program draws into the image
    // between paints.
    PaintCaretOverlay(Impl, p, dirty);
}

// For areas already drawn into the image: the next paint event shows them without running Paint,
// unless the image has been replaced by then. Marks add up until a paint event uses them.
void UpdateBlitOnly(TControlImpl* Impl, const QRect& R) {
    QWidget* w = Impl ? Impl->Widget.data() : nullptr;
    if (!w || R.isEmpty()) return;
    Impl->BlitOnly += R;
    w->update(R);
}

// ---- event routing ----

bool TEventRouter::eventFilter(QObject* watched, QEvent* e) {
    // Keys, mouse, timers and the rest reach the control's handlers from here: an exception
    // they let escape goes to the application's handler instead of into the toolkit.
    try {
        return FilterEvent(watched, e);
    } catch (...) {
        HandlerFailed(Control);
        // True keeps the event from the widget, so its default action does not follow a handler
        // that failed.
        return true;
    }
}

// Returning true ends the event here; false lets the widget go on with its own handling.
bool TEventRouter::FilterEvent(QObject* watched, QEvent* e) {
    TControl* c = Control;
    // Forwarding is set while this router itself sends an event to its widget. Such an event must
    // pass straight through, or the handlers would run a second time for it.
    if (!c || Forwarding || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // A disabled window (or a control in one) takes no input: the toolkit drops it.
        if (!w->isEnabled()) return false;
        // False skips the handlers but leaves the parent widget its default handling of the key.
        if (AlreadyRouted(w, e)) return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        return e->type() == QEvent::KeyPress ? HandleKeyDown(w, ke) : HandleKeyUp(ke);
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        if (!w->isEnabled()) return false;
        if (AlreadyRouted(w, e)) return false;
        return HandleMouse(w, static_cast<QMouseEvent*>(e));
    }
    case QEvent::Wheel: {
        if (AlreadyRouted(w, e)) return false;
        auto* we = static_cast<QWheelEvent*>(e);
        QPoint g = we->globalPosition().toPoint();
        TShiftState s = ShiftStateFromToolkit(we->modifiers().toInt(), we->buttons().toInt());
        // The vertical turn wins and the horizontal one serves when there is none: (120, 0) gives
        // 120, (120, -120) gives -120.
        int delta = we->angleDelta().y() ? we->angleDelta().y() : we->angleDelta().x();
        // The position is in screen coordinates, unlike those of the other mouse handlers. An
        // unhandled turn goes on to the widget, which may scroll.
        return c->DoMouseWheel(s, delta, TPoint{g.x(), g.y()});
    }
    case QEvent::Enter:
        if (c->OnMouseEnter) c->OnMouseEnter(c);
        return false;
    case QEvent::Leave:
        if (c->OnMouseLeave) c->OnMouseLeave(c);
        return false;
    case QEvent::FocusIn:
        // The filter also sits on the client widget and other inner parts. Testing for the outer
        // widget keeps focus events of those parts from raising OnEnter.
        if (w == c->Impl()->Widget) {
            if (auto* wc = dynamic_cast<TWinControl*>(c)) {
                // The form learns of the new focus before OnEnter runs, so a handler that asks the
                // form finds it informed.
                if (TForm* f = wc->GetParentForm(); f && f != wc) FormFocusChanged(f, wc);
                wc->DoEnter();
            }
        }
        return false;
    case QEvent::FocusOut:
        if (w == c->Impl()->Widget) {
            if (auto* wc = dynamic_cast<TWinControl*>(c)) wc->DoExit();
        }
        return false;
    case QEvent::Timer: {
        int id = static_cast<QTimerEvent*>(e)->timerId();
        // Timer ids here are the toolkit's. The caret's timer is tried first, then the control's
        // table, which translates back to the id the program chose.
        if (HandleCaretTimer(c->Impl(), id)) return true;
        for (auto& t : c->Impl()->Timers) {
            if (t.second == id) {
                if (auto* wc = dynamic_cast<TWinControl*>(c)) wc->WindowTimer(t.first);
                // Leaves the loop right after the handler, which may have set or killed timers and
                // so changed the table being walked.
                return true;
            }
        }
        // An id found in neither place belongs to the widget itself, which must still get the
        // event.
        return false;
    }
    case QEvent::Resize:
        if (w == c->Impl()->Widget) c->Resize();
        return false;
    case QEvent::Move:
        // Moved is reported for top-level windows; a child's change of place inside its parent
        // does not raise it.
        if (w == c->Impl()->Widget && w->isWindow()) c->Moved();
        return false;
    case QEvent::ContextMenu: {
        if (AlreadyRouted(w, e)) return false;
        auto* ce = static_cast<QContextMenuEvent*>(e);
        bool handled = false;
        if (c->OnContextPopup) {
            QPoint lp = ce->pos();
            c->OnContextPopup(c, TPoint{lp.x(), lp.y()}, handled);
        }
        // A handler that sets the flag has dealt with the request, and the control's own popup
        // menu stays closed.
        if (handled) return true;
        if (TPopupMenu* pm = c->PopupMenu(); pm && pm->AutoPopup()) {
            // Set before Popup, so that handlers run by the menu can find out which control it was
            // opened for.
            pm->SetPopupComponent(c);
            pm->Popup(ce->globalPos().x(), ce->globalPos().y());
            return true;
        }
        return false;
    }
    case QEvent::ToolTip: {
        auto* he = static_cast<QHelpEvent*>(e);
        // With OnHintShow set, the computed hint replaces the fixed one, even when the handler
        // supplies no text.
        if (c->OnHintShow) {
            c->ShowHintAt(TPoint{he->pos().x(), he->pos().y()});
            return true;
        }
        if (c->ShowHint() && !c->Hint().empty()) {
            QString hint = AnsiToQ(c->Hint());
            // Just the part before the bar is shown: "Open|Opens a file" gives "Open".
            qsizetype bar = hint.indexOf(u'|');
            if (bar >= 0) hint.truncate(bar);
            QToolTip::showText(he->globalPos(), hint, w, QRect(), HintDisplayMilliseconds());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    case QEvent::Close:
        if (auto* f = dynamic_cast<TForm*>(c); f && w == c->Impl()->Widget) {
            // Ignored first, so Qt does not close the window by itself; whether it closes is up to
            // the form. The event is not touched after the call, which may end the form.
            e->ignore();
            FormCloseRequested(f);
            return true;
        }
        return false;
    case QEvent::Show:
    case QEvent::Hide:
        if (auto* f = dynamic_cast<TForm*>(c); f && w == c->Impl()->Widget)
            FormShown(f, e->type() == QEvent::Show);
        return false;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        // A form shown inside another window (a document area's child) is activated by
        // that area, not with the window around it.
        if (auto* f = dynamic_cast<TForm*>(c); f && w == c->Impl()->Widget && w->isWindow())
            FormActivated(f, e->type() == QEvent::WindowActivate);
        return false;
    case QEvent::InputMethod: {
        auto* wc = dynamic_cast<TWinControl*>(c);
        if (!wc || !wc->AcceptsInputMethod()) return false;
        auto* ie = static_cast<QInputMethodEvent*>(e);
        // The text being composed stays with the input method; only the result reaches us.
        if (!ie->commitString().isEmpty()) wc->InputMethodCommit(FromQ(ie->commitString()));
        e->accept();
        return true;
    }
    case QEvent::InputMethodQuery: {
        auto* wc = dynamic_cast<TWinControl*>(c);
        if (!wc || !wc->AcceptsInputMethod() || w != c->Impl()->Widget) return false;
        auto* qe = static_cast<QInputMethodQueryEvent*>(e);
        const Qt::InputMethodQueries queries = qe->queries();
        // Tries each bit of the mask in turn and stops when the shift pushes the bit out and
        // leaves 0. A mask of 5 is answered with one value for bit 1 and one for bit 4.
        for (unsigned bit = 1; bit; bit <<= 1) {
            const auto q = Qt::InputMethodQuery(bit);
            if (!(queries & q)) continue;
            switch (q) {
            case Qt::ImEnabled:
                qe->setValue(q, true);
                break;
            case Qt::ImCursorRectangle: {
                // The composition window opens at the caret.
                TRect r = wc->CaretRect();
                // A caret with no width still gives a rectangle one pixel wide, so 0 by 16 becomes
                // 1 by 16. With no caret at all, the left edge over the widget's full height
                // stands in.
                qe->setValue(q, r.Width() > 0 || r.Height() > 0
                                    ? QRect(r.Left, r.Top, std::max(1, r.Width()), r.Height())
                                    : QRect(0, 0, 1, w->height()));
                break;
            }
            case Qt::ImFont:
                qe->setValue(q, w->font());
                break;
            case Qt::ImHints:
                qe->setValue(q, int(Qt::ImhNone));
                break;
            default:
                // An invalid value tells the input method that this control has no answer to the
                // query.
                qe->setValue(q, QVariant());
                break;
            }
        }
        e->accept();
        return true;
    }
    case QEvent::EnterWhatsThisMode:
        if (auto* f = dynamic_cast<TForm*>(c)) {
            FormHelpRequested(f);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Offers a press in turn to the form's shortcuts, its dialog keys, the hot keys, the form's
// preview and the control, then does the same with the typed characters for preview and control.
// True means the widget must not see the original event, either because it was used up or because
// an altered copy was sent.
bool TEventRouter::HandleKeyDown(QWidget* w, QKeyEvent* e) {
    auto* wc = dynamic_cast<TWinControl*>(Control);
    if (!wc) return false;
    const uint32_t mods = e->modifiers().toInt();
    uint16_t vk =
        VirtualKeyFromToolkitKey(e->key(), mods & Qt::KeypadModifier, e->nativeScanCode());
    TShiftState shift = ShiftStateFromToolkit(mods, QGuiApplication::mouseButtons().toInt());
    TForm* form = wc->GetParentForm();
    QPointer<QWidget> guard(w);
    // A handler may close the window, and with its control this router: nothing of it is
    // read once it is gone.
    QPointer<TEventRouter> self(this);
    // self is tested first, since Control is a member of the router and may not be read once the
    // router is deleted.
    auto Gone = [&] { return !self || !Control || !guard; };
    bool keyGone = false;
    // Ctrl together with Alt is left out: where AltGr is reported as both, the characters typed
    // with it still have to arrive.
    const bool altOnly = shift.Contains(ssAlt) && !shift.Contains(ssCtrl);
    if (vk) {
        if (form && FormHandleShortCut(form, vk, shift)) return true;
        if (Gone()) return true;
        // Alt with a letter or digit is an access key of the window whatever control has
        // the keyboard: an edit or combo box wants the letter only without Alt.
        const bool accessKey = altOnly && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'));
        if (form && (accessKey || !wc->WantsKey(vk)) && FormHandleDialogKey(form, wc, vk, shift))
            return true;
        if (Gone()) return true;
        // Controls marked for the program's hot keys offer the key there first.
        if (RouteControlKey(wc, shift.Contains(ssAlt) ? ckSysKeyDown : ckKeyDown, vk, shift))
            return true;
        if (Gone()) return true;
        // A copy, because handlers change the key through the reference. If the form's preview
        // sets it to 0, the control is not asked.
        uint16_t key = vk;
        if (form && form != wc && form->KeyPreview()) form->KeyDown(key, shift);
        if (key && !Gone()) wc->KeyDown(key, shift);
        if (Gone()) return true;
        // Help comes after the handlers, so one that sets the key to 0 keeps F1 for itself.
        if (key == VK_F1 && form) {
            FormHelpRequested(form);
            return true;
        }
        keyGone = key == 0;
    }
    QString text = e->text();
    // Keys without text, such as the arrows, end here. If a handler ate the key, true stops the
    // widget from acting on it.
    if (text.isEmpty()) return keyGone;
    // The desktop gives Alt+letter the letter's text: it is a command key, never typed (an
    // edit box would insert it, a list or combo box would search for it). A control marked for
    // the hot keys offers the character (not the space bar) there as well, for keys bound as
    // the character they type (Alt+= on any layout).
    if (altOnly) {
        for (QChar qc : text)
            if (qc != QLatin1Char(' ') && !Gone())
                RouteControlKey(wc, ckSysChar, qc.unicode(), shift);
        return true;
    }
    QString out;
    for (QChar qc : text) {
        // Handlers see one UTF-16 unit at a time, so a character outside the basic plane takes two
        // calls. A unit set to 0 is dropped from the text.
        WideChar ch = qc.unicode();
        if (form && form != wc && form->KeyPreview()) form->KeyPress(ch);
        if (ch && !Gone()) wc->KeyPress(ch);
        if (Gone()) return true;
        if (ch) out += QChar(ch);
    }
    if (out.isEmpty()) return true;
    // Untouched text lets the original event go on to the widget. If the key was eaten but its
    // character was not, the copy carries an unknown key without modifiers, so the widget inserts
    // the text without acting on the key. If KeyPress turned "a" into "A", the copy keeps the key
    // and carries "A".
    if (out == text && !keyGone) return false;
    // The handlers changed the character (or ate the key but not the character): hand the
    // widget an event with what is left.
    QKeyEvent fwd(QEvent::KeyPress, keyGone ? Qt::Key_unknown : e->key(),
                  keyGone ? Qt::NoModifier : e->modifiers(), out, e->isAutoRepeat());
    // Lets the copy past this router's own filter. sendEvent returns after delivery, so the flag
    // can be cleared at once, provided the router has survived.
    Forwarding = true;
    QCoreApplication::sendEvent(w, &fwd);
    if (self) Forwarding = false;
    return true;
}

// Offers a release to the hot keys, the form's preview and the control, in that order. A handler
// that sets the key to 0 keeps the release from the widget.
bool TEventRouter::HandleKeyUp(QKeyEvent* e) {
    auto* wc = dynamic_cast<TWinControl*>(Control);
    if (!wc) return false;
    // A held key repeats as presses: the release the desktop pairs with each repeat is no
    // release of the key (KeyUp comes once, when the key is let go).
    if (e->isAutoRepeat()) return true;
    const uint32_t mods = e->modifiers().toInt();
    uint16_t vk =
        VirtualKeyFromToolkitKey(e->key(), mods & Qt::KeypadModifier, e->nativeScanCode());
    if (!vk) return false;
    TShiftState shift = ShiftStateFromToolkit(mods, QGuiApplication::mouseButtons().toInt());
    TForm* form = wc->GetParentForm();
    QPointer<TEventRouter> self(this);
    if (RouteControlKey(wc, ckKeyUp, vk, shift)) return true;
    if (!self || !Control) return true;
    uint16_t key = vk;
    if (form && form != wc && form->KeyPreview()) form->KeyUp(key, shift);
    if (key && self && Control) wc->KeyUp(key, shift);
    return key == 0;
}

// Works out the point in client coordinates, then leaves the handler calls to DeliverMouse. True
// keeps the event from the widget, which is needed when a handler has destroyed it.
bool TEventRouter::HandleMouse(QWidget* w, QMouseEvent* e) {
    TControl* c = Control;
    // A disabled control takes no mouse input (the toolkit's own widgets check this later).
    if (!w->isEnabled()) return false;
    QPoint p = e->position().toPoint();
    // Positions are in the control's client coordinates. The client may be a child of the
    // widget that got the event (a list's viewport, when its frame is clicked): such a
    // point maps through the screen.
    auto MapToClient = [&](QWidget* Client) {
        // mapTo works only from a widget inside the client. For any other, the route through
        // screen coordinates gives the client point.
        p = Client->isAncestorOf(w) ? w->mapTo(Client, p)
                                    : Client->mapFromGlobal(e->globalPosition().toPoint());
    };
    if (QWidget* client = c->Impl()->ClientWidget();
        client && client != w && w != c->Impl()->Widget)
        MapToClient(client);
    else if (w == c->Impl()->Widget && c->Impl()->Client && c->Impl()->Client != w)
        MapToClient(c->Impl()->Client);
    QPointer<QWidget> guard(w);
    const bool press =
        e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
    // For these controls the widget acts on the press before the handlers run, so they find its
    // state already changed. It gets a clone, and returning true for the original keeps it from
    // handling the press twice.
    if (press && c->Impl()->WidgetTakesPressFirst && w == c->Impl()->Client) {
        QPointer<TEventRouter> self(this);
        std::unique_ptr<QMouseEvent> own(e->clone());
        Forwarding = true;
        QCoreApplication::sendEvent(w, own.get());
        if (self) Forwarding = false;
        if (!self || !Control || !guard) return true;
        DeliverMouse(c, w, e, p);
        return true;
    }
    const bool gone = DeliverMouse(c, w, e, p);
    return gone || !Control || !guard;
}

// Calls the control's mouse methods for one event. Returns true if the control or its widget went
// away in them, after which the caller must not touch either.
bool DeliverMouse(TControl* c, QWidget* w, QMouseEvent* e, QPoint p) {
    // A confined pointer is reported where the confinement holds it.
    const QPoint global = e->globalPosition().toPoint();
    // Shifts the client point by as much as the confinement moves the pointer: at screen x 210
    // with a limit of 200, a client x of 60 becomes 50.
    p += ConfinePointer(global) - global;
    TShiftState s = ShiftStateFromToolkit(e->modifiers().toInt(), e->buttons().toInt());
    // A move carries no button and ends up as mbLeft, which the MouseMove branch does not use.
    TMouseButton b = e->button() == Qt::RightButton    ? mbRight
                     : e->button() == Qt::MiddleButton ? mbMiddle
                                                       : mbLeft;
    // The control may go away in its handlers: its widget goes with it (checked first, as
    // the router goes too), and a dying control's router forgets it.
    QPointer<QWidget> guard(w);
    QPointer<QWidget> own(c->Impl()->Widget);
    TEventRouter* r = c->Impl()->Router.get();
    auto alive = [&] { return guard && own && r && r->Control == c; };
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        c->MouseDown(b, s, p.x(), p.y());
        break;
    case QEvent::MouseButtonDblClick:
        // The second press of a double click is still a MouseDown, marked with ssDouble, and
        // DblClick follows for the left button.
        s << ssDouble;
        c->MouseDown(b, s, p.x(), p.y());
        if (alive() && b == mbLeft) c->DblClick();
        break;
    case QEvent::MouseButtonRelease: {
        // The button is no longer held; the release reports the state of the others.
        c->MouseUp(b, s, p.x(), p.y());
        // Click needs a left release inside the client rectangle. Letting go after dragging
        // outside gives MouseUp without Click.
        if (alive() && c->ClickOnMouseUp() && b == mbLeft &&
            c->ClientRect().Contains(TPoint{p.x(), p.y()}))
            c->Click();
        break;
    }
    case QEvent::MouseMove:
        c->MouseMove(s, p.x(), p.y());
        break;
    default:
        break;
    }
    return !alive();
}

// ---- TControl ----

namespace {

// The control does not exist yet when this runs as a constructor argument, so the impl starts with
// null and the TControl constructor fills it in.
std::unique_ptr<TControlImpl> PlainImpl() {
    auto impl = std::make_unique<TControlImpl>(nullptr);
    impl->Widget = new QWidget();
    return impl;
}

} // namespace

TControl::TControl(TComponent* AOwner) : TControl(AOwner, PlainImpl()) {}

TControl::TControl(TComponent* AOwner, std::unique_ptr<TControlImpl> AImpl)
    : TComponent(AOwner), FImpl(std::move(AImpl)) {
    // Has to come before Attach, which copies the pointer into the property and the router.
    FImpl->Control = this;
    QWidget* w = FImpl->Widget;
    QWidget* client = FImpl->Client;
    FImpl->Attach(w, client);
    // A widget without a parent would appear as a window of its own. InsertControl sets the
    // visibility once there is a parent.
    w->hide();
    // A change made by the program ends the inheritance from the parent. Copies coming from the
    // parent set FInFontChange and leave it on.
    FFont.OnChange = [this](TObject*) {
        if (!FInFontChange) FParentFont = false;
        FontChanged();
    };
    // Inside this constructor the call reaches TControl's version, not an override in a derived
    // class.
    FontChanged();
}

// SetDestroying comes first because RemoveControl reads that state and then leaves the widget
// under its toolkit parent. The impl goes last, as RemoveControl still hides the widget.
TControl::~TControl() {
    SetDestroying();
    if (FParent) FParent->RemoveControl(this);
    FImpl.reset();
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

// Leaves the old parent before joining the new one, since InsertControl does not take a control
// out of another list. Null leaves the control hidden and without a parent.
void TControl::SetParent(TWinControl* AParent) {
    if (AParent == FParent) return;
    if (AParent == this) return;
    if (FParent) FParent->RemoveControl(this);
    if (AParent) AParent->InsertControl(this);
}

// Climbs to the top of the parent chain, so a form placed inside another form yields the outer
// one. If the topmost parent is not a form, the result is null.
TForm* TControl::GetParentForm() const {
    const TControl* c = this;
    while (c->FParent)
        c = c->FParent;
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

int TControl::Left() const {
    return FImpl->Widget ? FImpl->Widget->x() : 0;
}
int TControl::Top() const {
    return FImpl->Widget ? FImpl->Widget->y() : 0;
}
int TControl::Width() const {
    return FImpl->Widget ? FImpl->Widget->width() : 0;
}
int TControl::Height() const {
    return FImpl->Widget ? FImpl->Widget->height() : 0;
}

void TControl::SetBounds(int l, int t, int w, int h) {
    QWidget* wd = FImpl->Widget;
    if (!wd) return;
    w = std::max(0, w);
    h = std::max(0, h);
    QSize old = wd->size();
    // For a window, move places the frame, whereas setGeometry would place the area inside it.
    // Left and Top read the frame's position as well, so the values agree.
    if (wd->isWindow()) {
        wd->move(l, t);
        wd->resize(w, h);
    } else {
        wd->setGeometry(l, t, w, h);
    }
    // A hidden widget learns its new size only when shown; the program expects it now.
    if (old != QSize(w, h) && !wd->isVisible()) Resize();
    // Alignment has the last word: an alTop control given a height of 30 keeps it, but its
    // position and width come from the parent.
    if (FParent && FAlign != alNone) FParent->AlignControls();
}

int TControl::ClientWidth() const {
    QWidget* c = FImpl->ClientWidget();
    return c ? c->width() : 0;
}

int TControl::ClientHeight() const {
    QWidget* c = FImpl->ClientWidget();
    return c ? c->height() : 0;
}

TPoint TControl::ClientToScreen(TPoint P) const {
    QWidget* c = FImpl->ClientWidget();
    if (!c) return P;
    QPoint g = c->mapToGlobal(QPoint(P.X, P.Y));
    return TPoint{g.x(), g.y()};
}

TPoint TControl::ScreenToClient(TPoint P) const {
    QWidget* c = FImpl->ClientWidget();
    if (!c) return P;
    QPoint l = c->mapFromGlobal(QPoint(P.X, P.Y));
    return TPoint{l.x(), l.y()};
}

void TControl::SetVisible(bool Value) {
    if (FVisible == Value) return;
    FVisible = Value;
    // Without a parent only the wish is stored, and InsertControl applies it later.
    if (FImpl->Widget && FParent) FImpl->Widget->setVisible(Value);
    // Hidden controls take no part in alignment, so the siblings have to close the gap or make
    // room.
    if (FParent && FAlign != alNone) FParent->AlignControls();
}

// Tells what is really on screen: a control with Visible set is not showing while a parent is
// hidden.
bool TControl::Showing() const {
    return FImpl->Widget && FImpl->Widget->isVisible();
}

void TControl::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    if (FImpl->Widget) FImpl->Widget->setEnabled(Value);
}

AnsiString TControl::Caption() const {
    return TStrings::ToAnsi(CaptionW());
}
void TControl::SetCaption(const AnsiString& Value) {
    SetCaptionW(TStrings::ToWide(Value));
}

void TControl::SetCaptionW(const WideString& Value) {
    // Setting the same text again ends here, so TextChanged does not run for it.
    if (Value == CaptionW()) return;
    FCaption = Value;
    ApplyCaption();
}

void TControl::ApplyCaption() {
    TextChanged();
}

void TControl::SetParentFont(bool Value) {
    FParentFont = Value;
    if (Value && FParent) {
        // The flag marks the copy as coming from the parent; without it, the font's OnChange would
        // switch FParentFont off again. With no parent yet, InsertControl copies the font later.
        FInFontChange = true;
        FFont.Assign(FParent->Font());
        FInFontChange = false;
    }
}

void TControl::FontChanged() {
    if (!FImpl || !FImpl->Widget) return;
    FImpl->Widget->setFont(ToQFont(FFont));
    QPalette pal = FImpl->Widget->palette();
    QColor fc = ToQColor(FFont.Color());
    if (fc.isValid()) {
        // The font colour is the text colour of an enabled control only: a disabled one keeps
        // the style's grey.
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            pal.setColor(g, QPalette::WindowText, fc);
            pal.setColor(g, QPalette::Text, fc);
            pal.setColor(g, QPalette::ButtonText, fc);
        }
    }
    FImpl->Widget->setPalette(pal);
}

void TControl::SetColor(TColor Value) {
    FColor = Value;
    if (!FImpl->Widget) return;
    QColor qc = ToQColor(Value);
    // The value is stored in FColor, but the widget keeps its present colours if no real colour
    // comes out of it.
    if (!qc.isValid()) return;
    QPalette pal = FImpl->Widget->palette();
    // Window is the background of plain widgets and Base that of text fields and lists, so both
    // are set.
    pal.setColor(QPalette::Window, qc);
    pal.setColor(QPalette::Base, qc);
    FImpl->Widget->setPalette(pal);
    FImpl->Widget->update();
}

void ApplyCursor(QWidget* w, TCursor c);

void TControl::SetCursor(TCursor Value) {
    FCursor = Value;
    if (FImpl->Widget) ApplyCursor(FImpl->Widget, Value);
}

void TControl::SetAlign(TAlign Value) {
    if (FAlign == Value) return;
    FAlign = Value;
    if (FParent) FParent->AlignControls();
}

void TControl::SetPopupMenu(TPopupMenu* Value) {
    if (FPopupMenu) RemoveFreeNotification(FPopupMenu);
    FPopupMenu = Value;
    // Asks to be told when the menu is freed; Notification then clears FPopupMenu, which would
    // otherwise dangle.
    if (Value) FreeNotification(Value);
}

void TControl::Invalidate() {
    if (FImpl->Widget) FImpl->Widget->update();
}

void TControl::InvalidateRect(const TRect& R) {
    if (FImpl->Widget) FImpl->Widget->update(ToQRect(R));
}

// repaint draws before it returns instead of waiting for the event loop. A hidden widget is
// skipped.
void TControl::Update() {
    if (FImpl->Widget && FImpl->Widget->isVisible()) FImpl->Widget->repaint();
}

void TControl::Repaint() {
    if (FImpl->Widget && FImpl->Widget->isVisible()) {
        FImpl->Widget->update();
        FImpl->Widget->repaint();
    }
}

void TControl::BringToFront() {
    if (!FImpl->Widget) return;
    FImpl->Widget->raise();
    if (FParent) {
        // The list runs from bottom to top, so the end is the front. The same order also decides
        // the tab order among windowed siblings.
        auto& v = FParent->FControls;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        v.push_back(this);
        // raise may have put a graphic control above windowed ones, and this takes it back below
        // them.
        FParent->StackGraphicControls();
    }
}

void TControl::SendToBack() {
    if (!FImpl->Widget) return;
    FImpl->Widget->lower();
    if (FParent) {
        auto& v = FParent->FControls;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        // The first place is the bottom of the stack and, for a windowed control, the start of the
        // tab order.
        v.insert(v.begin(), this);
        FParent->StackGraphicControls();
    }
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
    return handled;
}

void TControl::Moved() {}

void TControl::Resize() {
    // Children are aligned before OnResize, so the handler finds them in their new places.
    if (auto* wc = dynamic_cast<TWinControl*>(this)) wc->AlignControls();
    if (OnResize) OnResize(this);
}

// ---- TWinControl ----

TWinControl::TWinControl(TComponent* AOwner) : TWinControl(AOwner, PlainImpl()) {}

TWinControl::TWinControl(TComponent* AOwner, std::unique_ptr<TControlImpl> AImpl)
    : TControl(AOwner, std::move(AImpl)), FHandle(g_nextHandle++) {}

// Each deleted child takes itself out of FControls through RemoveControl, which is what ends the
// loop. The destroying state set first keeps those removals from aligning the remaining children.
TWinControl::~TWinControl() {
    SetDestroying();
    ForgetCaretAndCapture(this);
    // The derived parts are gone: the widgets must not call back into them any more.
    if (FImpl->Router) FImpl->Router->Control = nullptr;
    SilenceWidget(FImpl->Widget);
    // Child controls go with their parent, whoever owns them.
    while (!FControls.empty())
        delete FControls.back();
}

// A control counts as containing itself; null is contained in nothing.
bool TWinControl::ContainsControl(const TControl* Control) const {
    for (const TControl* c = Control; c; c = c->Parent())
        if (c == this) return true;
    return false;
}

void TWinControl::InsertControl(TControl* Control) {
    if (!Control || Control->FParent == this) return;
    FControls.push_back(Control);
    Control->FParent = this;
    if (QWidget* w = Control->FImpl->Widget) {
        // setParent hides the widget and may move it, so the position is remembered and then set
        // again together with the visibility.
        QRect g = w->geometry();
        w->setParent(FImpl->ClientWidget());
        w->setGeometry(g);
        w->setVisible(Control->FVisible);
    }
    if (Control->FParentFont) {
        Control->FInFontChange = true;
        Control->FFont.Assign(FFont);
        Control->FInFontChange = false;
    }
    if (Control->FAlign != alNone) AlignControls();
    // A new windowed child goes on top of everything anyway.
    if (!dynamic_cast<TWinControl*>(Control)) StackGraphicControls();
}

// Puts the graphic children below the windowed ones without changing their order among themselves.
// Example, bottom to top: edit E, labels A and B. Moving A just under E gives A, E, B, and moving
// B under E gives A, B, E.
void TWinControl::StackGraphicControls() {
    QWidget* client = FImpl->ClientWidget();
    if (!client) return;
    std::map<QWidget*, bool> windowed;
    for (TControl* c : FControls)
        if (QWidget* w = c->FImpl ? c->FImpl->Widget.data() : nullptr)
            windowed[w] = dynamic_cast<TWinControl*>(c) != nullptr;
    // The toolkit keeps its children bottom to top.
    QWidget* lowestWindowed = nullptr;
    std::vector<QWidget*> graphics;
    for (QObject* o : client->children()) {
        auto it = o->isWidgetType() ? windowed.find(static_cast<QWidget*>(o)) : windowed.end();
        // The client may hold widgets that are no controls of this parent; they stay where they
        // are.
        if (it == windowed.end()) continue;
        if (!it->second)
            graphics.push_back(it->first);
        else if (!lowestWindowed)
            lowestWindowed = it->first;
    }
    // With no windowed child there is nothing to go under.
    if (!lowestWindowed) return;
    // Each goes just under the lowest windowed sibling, so the later ones stay above the
    // earlier ones.
    for (QWidget* g : graphics)
        g->stackUnder(lowestWindowed);
}

void TWinControl::RemoveControl(TControl* Control) {
    auto it = std::find(FControls.begin(), FControls.end(), Control);
    if (it == FControls.end()) return;
    FControls.erase(it);
    Control->FParent = nullptr;
    if (QWidget* w = Control->FImpl ? Control->FImpl->Widget.data() : nullptr) {
        w->hide();
        // A dying control keeps its toolkit parent for the moment, as its impl is about to delete
        // the widget. A living one is detached, so it does not go down with this parent.
        if (!(Control->ComponentState() & csDestroying)) w->setParent(nullptr);
    }
    if (!(ComponentState() & csDestroying) && Control->FAlign != alNone) AlignControls();
}

void TWinControl::DisableAlign() {
    ++FAlignLevel;
}

void TWinControl::EnableAlign() {
    // Calls nest, and the last one runs a single alignment if one was asked for meanwhile. After
    // two DisableAlign calls, the first EnableAlign goes from 2 to 1 and returns, the second
    // reaches 0 and aligns. Surplus calls are ignored.
    if (FAlignLevel <= 0 || --FAlignLevel > 0) return;
    if (std::exchange(FAlignPending, false)) AlignControls();
}

// Cuts strips off the client rectangle in a fixed order: top, bottom, left, right, and alClient
// gets the rest. Example: in 400 by 300, a top strip of 30, a bottom one of 20 and a left one of
// 100 leave the client control at 100, 30 with 300 by 250.
void TWinControl::AlignControls() {
    if (FAlignLevel > 0) {
        FAlignPending = true;
        return;
    }
    // Placing a child can resize it, which aligns its own children and, through OnResize, may come
    // back here. The counter is shared by the controls of a thread and ends the recursion after
    // nine nested runs.
    static thread_local int depth = 0;
    if (depth > 8 || (ComponentState() & csDestroying)) return;
    ++depth;
    TRect r = ClientRect();
    // Returns a copy of the matching children, so a resize handler that changes FControls does not
    // upset the loop that places them.
    auto take = [&](TAlign a) {
        std::vector<TControl*> v;
        for (TControl* c : FControls)
            if (c->FAlign == a && c->FVisible) v.push_back(c);
        // The control nearest to the edge comes first, judged by where it is now. Those at the
        // same position keep their list order, which the stable sort guarantees.
        std::stable_sort(v.begin(), v.end(), [a](TControl* x, TControl* y) {
            switch (a) {
            case alTop:
                return x->Top() < y->Top();
            case alBottom:
                return x->Top() + x->Height() > y->Top() + y->Height();
            case alLeft:
                return x->Left() < y->Left();
            case alRight:
                return x->Left() + x->Width() > y->Left() + y->Width();
            default:
                return false;
            }
        });
        return v;
    };
    // Sets the geometry directly, because SetBounds would ask the parent to align again for each
    // child. As there, a hidden widget has its Resize called by hand.
    auto place = [](TControl* c, int l, int t, int w, int h) {
        QWidget* wd = c->FImpl->Widget;
        if (!wd) return;
        QSize old = wd->size();
        wd->setGeometry(l, t, std::max(0, w), std::max(0, h));
        if (old != wd->size() && !wd->isVisible()) c->Resize();
    };
    for (TControl* c : take(alTop)) {
        int h = c->Height();
        place(c, r.Left, r.Top, r.Width(), h);
        r.Top += h;
    }
    for (TControl* c : take(alBottom)) {
        int h = c->Height();
        place(c, r.Left, r.Bottom - h, r.Width(), h);
        r.Bottom -= h;
    }
    for (TControl* c : take(alLeft)) {
        int w = c->Width();
        place(c, r.Left, r.Top, w, r.Height());
        r.Left += w;
    }
    for (TControl* c : take(alRight)) {
        int w = c->Width();
        place(c, r.Right - w, r.Top, w, r.Height());
        r.Right -= w;
    }
    for (TControl* c : take(alClient))
        place(c, r.Left, r.Top, r.Width(), r.Height());
    --depth;
}

// Assigning the font triggers the child's own FontChanged, so a change works its way down the tree
// and stops at controls that have left ParentFont.
void TWinControl::FontChanged() {
    TControl::FontChanged();
    for (TControl* c : FControls) {
        if (!c->FParentFont) continue;
        c->FInFontChange = true;
        c->FFont.Assign(FFont);
        c->FInFontChange = false;
    }
}

void TWinControl::Resize() {
    TControl::Resize();
}

void TWinControl::SetTabStop(bool Value) {
    FTabStop = Value;
    // Without a tab stop, the control can still take the focus by a click.
    if (FImpl->Widget) FImpl->Widget->setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus);
}

// Counts just the windowed siblings: in label, edit A, label, edit B the second edit has order 1.
// Without a parent the result is -1.
int TWinControl::TabOrder() const {
    if (!FParent) return -1;
    int i = 0;
    for (TControl* c : FParent->FControls) {
        if (c == this) return i;
        if (dynamic_cast<TWinControl*>(c)) ++i;
    }
    return -1;
}

// Moves the control within the parent's list, then links the windowed siblings pair by pair for
// Qt. Example: with edits A, B and C, giving C order 0 takes it out and inserts it before A. A
// value beyond the last position puts it at the end.
void TWinControl::SetTabOrder(int Value) {
    if (!FParent) return;
    auto& v = FParent->FControls;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    // Place among the windowed siblings at the given position.
    int i = 0;
    auto it = v.begin();
    for (; it != v.end(); ++it) {
        if (!dynamic_cast<TWinControl*>(*it)) continue;
        if (i == Value) break;
        ++i;
    }
    v.insert(it, this);
    QWidget* prev = nullptr;
    for (TControl* c : v) {
        auto* wc = dynamic_cast<TWinControl*>(c);
        if (!wc || !wc->FImpl->Widget) continue;
        if (prev) QWidget::setTabOrder(prev, wc->FImpl->Widget);
        prev = wc->FImpl->Widget;
    }
}

bool TWinControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus() {
    // The form records the active control before the widget asks for the focus, so both agree on
    // who has it.
    if (TForm* f = GetParentForm(); f && f != this) f->SetActiveControl(this);
    if (FImpl->Widget) FImpl->Widget->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const {
    QWidget* w = FImpl->Widget;
    if (!w) return false;
    QWidget* fw = QApplication::focusWidget();
    // While no widget of the program has the focus, the window's remembered one counts, so the
    // answer survives a switch to another program.
    if (!fw) fw = w->window()->focusWidget();
    // Proxies are checked both ways, since in a composite widget either the outer or the inner
    // part may hold the focus for the other.
    return fw && (fw == w || fw->focusProxy() == w || w->focusProxy() == fw);
}

void TWinControl::SetTimer(uint32_t TimerId, uint32_t Milliseconds) {
    QWidget* w = FImpl->Widget;
    if (!w) return;
    // A timer with the same id is replaced. Without this, the old toolkit timer would run on with
    // nobody holding its id.
    KillTimer(TimerId);
    // An interval of 0 would make Qt fire whenever the event loop is idle, so 1 millisecond is the
    // least.
    int id = w->startTimer(std::max<uint32_t>(1, Milliseconds));
    if (id) FImpl->Timers[TimerId] = id;
}

void TWinControl::KillTimer(uint32_t TimerId) {
    auto it = FImpl->Timers.find(TimerId);
    if (it == FImpl->Timers.end()) return;
    if (FImpl->Widget) FImpl->Widget->killTimer(it->second);
    FImpl->Timers.erase(it);
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(WideChar& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

void TWinControl::WindowTimer(uint32_t TimerId) {
    if (OnWindowTimer) OnWindowTimer(this, TimerId);
}

// By default the form may use any key for its dialog handling. An override that returns true
// brings the key to the control first, except for Alt with a letter or digit.
bool TWinControl::WantsKey(uint16_t) const {
    return false;
}

// ---- painted controls ----

namespace {

std::unique_ptr<TControlImpl> PaintImpl() {
    auto impl = std::make_unique<TControlImpl>(nullptr);
    impl->Widget = new TPaintWidget(impl.get());
    return impl;
}

} // namespace

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner, PaintImpl()) {
    FImpl->PaintHandler = [this](QWidget* w, const QRect& r) {
        PaintThroughSurface(FImpl.get(), w, r, FCanvas, FColor, FOpaque, [this] {
            // Font and brush colour start from the control's own values at each paint, so changes
            // made by the previous Paint do not carry over.
            FCanvas.Font().Assign(FFont);
            FCanvas.Brush().Color = FColor;
            Paint();
        });
    };
}

// Null until the first paint, and replaced when the size changes. Compare SurfaceSerial before
// using a pointer kept from earlier.
TDeviceContext* TCustomControl::PaintSurface() const {
    return FImpl->Surface.get();
}

uint32_t TCustomControl::SurfaceSerial() const {
    return FImpl->SurfaceSerial;
}

void TCustomControl::Paint() {
    if (OnPaint) OnPaint(this);
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner, PaintImpl()) {
    FImpl->PaintHandler = [this](QWidget* w, const QRect& r) {
        PaintThroughSurface(FImpl.get(), w, r, FCanvas, FColor, FOpaque, [this] {
            FCanvas.Font().Assign(FFont);
            FCanvas.Brush().Color = FColor;
            Paint();
        });
    };
    // A plain painted widget reports no clicks of its own, so DeliverMouse has to derive Click
    // from the release.
    SetClickOnMouseUp(true);
}

TDeviceContext* TGraphicControl::PaintSurface() const {
    return FImpl->Surface.get();
}

void TGraphicControl::Paint() {}

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {}

void TPaintBox::Paint() {
    if (OnPaint) OnPaint(this);
}

// ---- Hints computed at the pointer ----

namespace {
// The plain text of the computed hint shown last (the tooltip holds it as rich text).
WideString& ComputedHintText() {
    static WideString Text;
    return Text;
}

// Text broken into lines no wider than MaxWidth in the tooltip's font: between words where a
// line has spaces, inside a word that alone is wider.
QString WrapHintLines(const QString& Text, int MaxWidth) {
    // Example with a limit of 100 and a space 5 wide: words of 60 and 30 make 95 and share a line,
    // and a following word of 50 would make 150 and starts the next.
    const QFontMetrics M(QToolTip::font());
    QStringList Out;
    for (const QString& Para : Text.split(u'\n')) {
        QString Line;
        for (const QString& Word : Para.split(u' ')) {
            const QString Joined = Line.isEmpty() ? Word : Line + u' ' + Word;
            if (M.horizontalAdvance(Joined) <= MaxWidth) {
                Line = Joined;
                continue;
            }
            if (!Line.isEmpty()) Out << Line;
            Line.clear();
            for (QChar Ch : Word) {
                // A line takes at least one character before it can break, so a limit narrower
                // than a single character still comes to an end.
                if (!Line.isEmpty() && M.horizontalAdvance(Line + Ch) > MaxWidth) {
                    Out << Line;
                    Line.clear();
                }
                Line += Ch;
            }
        }
        // Adds the rest of the paragraph even if it is empty, which keeps blank lines in the text.
        Out << Line;
    }
    return Out.join(u'\n');
}
} // namespace

bool TControl::ShowHintAt(TPoint ClientPos) {
    QWidget* w = FImpl ? FImpl->ClientWidget() : nullptr;
    if (!w || !OnHintShow) return false;
    THintInfo Info;
    Info.CursorPos = ClientPos;
    // With the application's hints switched off, the handler is not asked, the text stays empty
    // and a visible tooltip is hidden below.
    if (!Application || Application->ShowHint()) OnHintShow(this, Info);
    if (Info.Hint.empty()) {
        QToolTip::hideText();
        ComputedHintText().clear();
        return false;
    }
    // Line ends as the tooltip's own; the text is never taken for markup.
    QString Plain = ToQ(Info.Hint);
    // The pair has to go first: replacing the lone carriage return earlier would turn one line end
    // into two.
    Plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Plain.replace(u'\r', u'\n');
    if (Info.HintMaxWidth > 0) Plain = WrapHintLines(Plain, Info.HintMaxWidth);
    const QString Rich = Qt::convertFromPlainText(
        Plain, Info.HintMaxWidth > 0 ? Qt::WhiteSpaceNoWrap : Qt::WhiteSpaceNormal);
    // The same hint stays where it is; another one replaces it at the pointer.
    if (!QToolTip::isVisible() || QToolTip::text() != Rich)
        QToolTip::showText(w->mapToGlobal(QPoint(ClientPos.X, ClientPos.Y)), Rich, w, QRect(),
                           HintDisplayMilliseconds());
    // Keeps the text as the user reads it, with the line breaks that wrapping has added.
    ComputedHintText() = Info.HintMaxWidth > 0 ? FromQ(Plain) : Info.Hint;
    if (Info.ReshowTimeout > 0) {
        QPointer<QWidget> Guard(w);
        // Asks again at the pointer's position while the tooltip is visible and the pointer is
        // over the widget. Each new call may start the next timer, so the hint keeps up with a
        // moving pointer. With the widget as context, Qt drops the timer when the widget goes.
        QTimer::singleShot(Info.ReshowTimeout, w, [this, Guard] {
            if (!Guard || !QToolTip::isVisible()) return;
            const QPoint P = Guard->mapFromGlobal(QCursor::pos());
            if (Guard->rect().contains(P)) ShowHintAt(TPoint{P.x(), P.y()});
        });
    }
    return true;
}

WideString ShownHint() {
    // The stored text outlasts the tooltip, so visibility decides whether it still counts.
    return QToolTip::isVisible() ? ComputedHintText() : WideString();
}

TPoint GetCursorPos() {
    QPoint p = ConfinePointer(QCursor::pos());
    return TPoint{p.x(), p.y()};
}

void SetCursorPos(TPoint P) {
    QCursor::setPos(P.X, P.Y);
}

TControl* ControlAtScreenPoint(TPoint P) {
    // Without an application object there are no widgets to ask. A point over no widget of this
    // program also gives null, through ControlOfWidget.
    if (!QApplication::instance()) return nullptr;
    return ControlOfWidget(QApplication::widgetAt(P.X, P.Y));
}

} // namespace mv::platform
