/*
 * Looks at and drives an application's windows through Qt from inside its own process. Most
 * functions start from a platform form or control, get its widget through WidgetOf and work on the
 * Qt window above it; those for dialogs and popups ask QApplication what is active instead.
 * Pictures pass between QImage and TBitmapPixels, so a shot from GrabShownWindow can go on to
 * PixelsNotOwnDrawing or SavePixelsPng. A missing widget, window or dialog gives an empty, null,
 * false or -1 result.
 */
#include "tests/support/UiWindows.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/ui/Forms.h"
#include "platform/ui/UiPrivate.h"

namespace mv::test {

using namespace mv::platform;

namespace {

QWidget* TopWidget(TWinControl* Form) {
    QWidget* w = WidgetOf(Form);
    return w ? w->window() : nullptr;
}

// Swallows timer events.
class TTimerFilter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* E) override { return E->type() == QEvent::Timer; }
};

} // namespace

TTimersHeld::TTimersHeld() : FFilter(new TTimerFilter) {
    // A filter on the application object sees an event before its receiver does, and returning
    // true ends delivery there. Timeouts that come meanwhile are dropped, not kept for later.
    QCoreApplication::instance()->installEventFilter(static_cast<TTimerFilter*>(FFilter));
}

TTimersHeld::~TTimersHeld() {
    auto* Filter = static_cast<TTimerFilter*>(FFilter);
    QCoreApplication::instance()->removeEventFilter(Filter);
    delete Filter;
}

std::vector<TWinControl*> ShownTopLevelForms() {
    std::vector<TWinControl*> Out;
    TForm* Main = Application ? Application->MainForm() : nullptr;
    if (Main && WidgetOf(Main) && WidgetOf(Main)->isVisible()) Out.push_back(Main);
    for (int I = 0; Screen && I < Screen->FormCount(); ++I) {
        TForm* F = Screen->Forms(I);
        QWidget* w = WidgetOf(F);
        // A form embedded in another window has a widget that is no window of its own, so it is
        // left out; the main form was handled above.
        if (F == Main || !w || !w->isWindow() || !w->isVisible()) continue;
        Out.push_back(F);
    }
    return Out;
}

std::string WindowTitle(TWinControl* Form) {
    QWidget* w = TopWidget(Form);
    return w ? w->windowTitle().toStdString() : std::string();
}

TBitmapPixels GrabShownWindow(TWinControl* Form) {
    QWidget* top = TopWidget(Form);
    // The handle is checked first because winId() would create a native window for a widget that
    // has none yet.
    if (!top || !top->isVisible() || !top->windowHandle()) return {};
    QScreen* screen = top->screen();
    if (!screen) return {};
    const QPixmap shot = screen->grabWindow(top->winId(), 0, 0, top->width(), top->height());
    if (shot.isNull()) return {};
    return FromQImage(shot.toImage());
}

int PixelsNotOwnDrawing(TControl* Control, const TBitmapPixels& WindowShot) {
    QWidget* w = WidgetOf(Control);
    if (!w || !w->isVisible() || WindowShot.Empty()) return -1;
    const QRegion Open = w->visibleRegion();
    // -1 keeps "nothing to compare" apart from 0, which means that no compared pixel differs.
    if (Open.isEmpty()) return -1;
    const QImage Own = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage Shown = ToQImage(WindowShot).convertToFormat(QImage::Format_ARGB32);
    // Offset of the control inside its window: with the control at (10, 40), its pixel (3, 2) is
    // compared with pixel (13, 42) of the shot.
    const QPoint At = w->mapTo(w->window(), QPoint(0, 0));
    int Differ = 0;
    for (const QRect& R : Open)
        for (int Y = R.top(); Y <= R.bottom(); ++Y)
            for (int X = R.left(); X <= R.right(); ++X) {
                const QPoint S = At + QPoint(X, Y);
                // Points outside either picture are skipped, not counted as different.
                if (X >= Own.width() || Y >= Own.height() || !Shown.rect().contains(S)) continue;
                if (Own.pixel(X, Y) != Shown.pixel(S)) ++Differ;
            }
    return Differ;
}

void RepaintWholeWindow(TWinControl* Form) {
    QWidget* top = TopWidget(Form);
    if (!top) return;
    top->update();
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        // Only the widget that is the control's own drops the stored surface; other visible
        // widgets are just marked for painting.
        if (TControl* C = ControlOfWidget(w); C && C->Impl() && WidgetOf(C) == w)
            C->Impl()->Surface.reset();
        w->update();
    }
    // Delivers what is already queued, then repaint() paints at once without waiting for the event
    // loop.
    QCoreApplication::sendPostedEvents();
    top->repaint();
}

bool SavePixelsPng(const TBitmapPixels& Pixels, const std::filesystem::path& File) {
    if (Pixels.Empty()) return false;
    // The error code keeps a failure from throwing; if the folder is really missing, save()
    // returns false.
    std::error_code Ec;
    std::filesystem::create_directories(File.parent_path(), Ec);
    return ToQImage(Pixels).save(QString::fromStdString(File.string()), "PNG");
}

void StopTextCursorBlinking() {
    // In Qt a flash time of zero turns blinking off, for the whole application.
    QApplication::setCursorFlashTime(0);
}

std::string WindowTexts(TWinControl* Form) {
    QWidget* top = TopWidget(Form);
    if (!top) return {};
    std::string Out;
    for (QLabel* L : top->findChildren<QLabel*>()) {
        if (!L->isVisible() || L->text().isEmpty()) continue;
        if (!Out.empty()) Out += " | ";
        Out += L->text().toStdString();
    }
    return Out;
}

bool ModalWindowShows() {
    return QApplication::activeModalWidget() != nullptr;
}

bool FileDialogShows() {
    return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr;
}

bool TypeIntoFileDialog(const std::string& File) {
    auto* Dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!Dialog) return false;
    auto* Box = Dialog->findChild<QLineEdit*>("fileNameEdit");
    if (!Box) return false;
    Box->setText(QString::fromStdString(File));
    // accept() is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(Dialog, "accept");
    return true;
}

bool ChooseFileDialogFolderRow(int Row) {
    auto* Dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    auto* Combo = Dialog ? Dialog->findChild<QComboBox*>("folderHistory") : nullptr;
    // A bad row is refused before the list opens, so no popup is left behind.
    if (!Combo || Row < 0 || Row >= Combo->count()) return false;
    Combo->setFocus();
    Combo->showPopup();
    QAbstractItemView* List = Combo->view();
    const auto Press = [List](int Key) {
        QKeyEvent Down(QEvent::KeyPress, Key, Qt::NoModifier);
        QApplication::sendEvent(List, &Down);
        QKeyEvent Up(QEvent::KeyRelease, Key, Qt::NoModifier);
        QApplication::sendEvent(List, &Up);
    };
    // Starting from row 0 makes the count of Down presses equal Row: for Row 2 the selection goes
    // 0, 1, 2.
    List->setCurrentIndex(List->model()->index(0, Combo->modelColumn()));
    for (int i = 0; i < Row; ++i)
        Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    return true;
}

TWinControl* ActiveModalForm() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) return nullptr;
    // Gives null too when the modal widget belongs to no platform control.
    return dynamic_cast<TWinControl*>(ControlOfWidget(w));
}

bool DesktopScaled() {
    const QScreen* S = QGuiApplication::primaryScreen();
    return S && S->devicePixelRatio() != 1.0;
}

TRect ShownPopupBounds() {
    const QWidget* Popup = QApplication::activePopupWidget();
    if (!Popup || !Popup->isVisible()) return TRect{};
    const QRect G = Popup->geometry();
    // QRect's right() and bottom() are the last pixels inside, hence the 1: left 10 and width 100
    // give right() 109 and a bound of 110.
    return TRect{G.left(), G.top(), G.right() + 1, G.bottom() + 1};
}

std::string HighlightedPopupItem() {
    // The cast gives null for a popup that is no menu, such as a drop-down list.
    const auto* Menu = qobject_cast<const QMenu*>(QApplication::activePopupWidget());
    if (!Menu || !Menu->activeAction()) return {};
    return Menu->activeAction()->text().toStdString();
}

} // namespace mv::test
