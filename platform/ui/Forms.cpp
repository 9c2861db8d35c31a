/*
 * Runs the application object with its event loops and idle passes, the screen object with its
 * cursors, and forms with their layout, closing and modal loops, all on Qt widgets.
 * TApplicationImpl holds what they share: the living forms, the running loops and the registered
 * cursors. Work put off until later is queued to the idle target and looks its form up in the list
 * first, as the form may be gone by then. ShowModal needs the application object to exist. The
 * last part turns keys into shortcuts and button presses and sends simulated input to widgets.
 */
#include "platform/ui/Forms.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QDialog>
#include <QEventLoop>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeDatabase>
#include <QMimeType>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QSessionManager>
#include <QStyleFactory>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/UiPrivate.h"

namespace mv::platform {

// Set by the constructor of TApplication and null again after its destructor; code that may run
// outside that span checks it. Screen points to a static object and stays set.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

// A type in the range Qt leaves to programs, so that the idle event can be told from all others.
const QEvent::Type kIdleEvent = static_cast<QEvent::Type>(QEvent::User + 0x4D56);

// Every event Qt delivers passes through notify, which makes it the one place to arm the idle pass
// and to catch what handlers throw.
class TToolkitApp : public QApplication {
public:
    TToolkitApp(int& argc, char** argv, bool* armed) : QApplication(argc, argv), Armed(armed) {}
    bool notify(QObject* receiver, QEvent* e) override {
        // Anything but the idle event arms the next idle pass. Were the idle event counted too,
        // each pass would set off another and the program would never rest.
        if (e->type() != kIdleEvent) *Armed = true;
        if (KeyPressClosedAList(e)) return true;
        // A desktop theme change reaches every window: the program hears of it once.
        if (e->type() == QEvent::ThemeChange && !ThemeChangePosted) {
            // The flag swallows the other windows' events until the zero timer fires, after the
            // current event has been dealt with.
            ThemeChangePosted = true;
            QTimer::singleShot(0, this, [this] {
                ThemeChangePosted = false;
                if (Application) Application->NotifySystemColorsChange();
            });
        }
        // The last net: handlers reached through the toolkit's own widgets (signals of
        // buttons, timers, menus) are not wrapped one by one.
        try {
            return QApplication::notify(receiver, e);
        } catch (...) {
            // The exception stops here instead of passing through Qt's event code; true reports
            // the event as handled.
            HandlerFailed(Application);
            return true;
        }
    }
    // Points to the field of TApplicationImpl, which is declared before App and so outlives this
    // object.
    bool* Armed;
    bool ThemeChangePosted = false;
};

// Receives the idle event and is the context of queued calls; those still waiting are dropped when
// it is destroyed.
class TIdleTarget : public QObject {
public:
    bool event(QEvent* e) override;
};

} // namespace

struct TApplicationImpl {
    // Something has happened since the last idle pass. It starts true, so one pass runs before the
    // first wait.
    bool Armed = true;
    // An idle event is in the queue, so no second one is posted.
    bool Posted = false;
    std::unique_ptr<TToolkitApp> App;
    std::unique_ptr<TIdleTarget> IdleTarget;
    // The living forms in order of creation: the form's constructor adds it and its destructor
    // removes it. Queued calls use the list to learn whether a form still exists.
    std::vector<TForm*> Forms;
    // Loops now running. The entries point to objects on the stack, so each must be taken out
    // before its function returns.
    std::vector<QEventLoop*> Loops;
    QEventLoop* MainLoop = nullptr; // the loop Run runs; every other loop is a modal one
    std::map<TCursor, QCursor> Cursors;
    // Whether an override cursor set by TScreen is on Qt's stack; there is at most one.
    bool OverrideCursor = false;
};

bool TIdleTarget::event(QEvent* e) {
    if (e->type() != kIdleEvent) return QObject::event(e);
    if (!Application) return true;
    TApplicationImpl* impl = Application->Impl();
    // Cleared before the handler runs: if OnIdle opens a modal loop, that loop can still post idle
    // passes of its own.
    impl->Posted = false;
    bool done = true;
    try {
        Application->DoIdle(done);
    } catch (...) {
        HandlerFailed(Application);
    }
    // A handler that has more to do sets done to false. The pass is then armed again and runs at
    // the next moment the loop would wait; otherwise it takes a new event to bring one.
    if (!done) impl->Armed = true;
    return true;
}

// Must be called from inside a catch block, since both paths rethrow the exception in flight to
// learn its type. Without an application the message goes to stderr.
void HandlerFailed(TObject* Sender) {
    if (Application) {
        Application->HandleException(Sender);
        return;
    }
    try {
        throw;
    } catch (const std::exception& E) {
        std::fprintf(stderr, "Exception: %s\n", E.what());
    } catch (...) {
        std::fprintf(stderr, "Unknown exception\n");
    }
}

void RaiseWindow(QWidget* w) {
    // The offscreen platform has no stacking order (and says so on every call).
    static const bool stacked = QGuiApplication::platformName() != QLatin1String("offscreen");
    if (stacked) w->raise();
}

// A window made never to take the focus (a floating tool window) is not asked to: the
// toolkit refuses and warns.
static void ActivateWindow(QWidget* w) {
    if (w->window()->windowFlags() & Qt::WindowDoesNotAcceptFocus) return;
    w->activateWindow();
}

int HintDisplayMilliseconds() {
    return Application ? Application->HintHidePause() : 2500;
}

// ---- TApplication ----

namespace {

void ApplyPalette() {
    QPalette pal;
    auto set = [&](QPalette::ColorRole role, TColor c) {
        pal.setColor(QPalette::All, role, ToQColor(c));
    };
    set(QPalette::Window, clBtnFace);
    set(QPalette::WindowText, clWindowText);
    set(QPalette::Base, clWindow);
    set(QPalette::AlternateBase, clBtnFace);
    set(QPalette::Text, clWindowText);
    set(QPalette::Button, clBtnFace);
    set(QPalette::ButtonText, clBtnText);
    set(QPalette::Highlight, clHighlight);
    set(QPalette::HighlightedText, clHighlightText);
    set(QPalette::ToolTipBase, clInfoBk);
    set(QPalette::ToolTipText, clInfoText);
    set(QPalette::Light, clBtnHighlight);
    set(QPalette::Mid, clBtnShadow);
    set(QPalette::Dark, clBtnShadow);
    set(QPalette::Shadow, cl3DDkShadow);
    // Set after the general colours, because those are given for all colour groups and would
    // overwrite the disabled ones.
    pal.setColor(QPalette::Disabled, QPalette::WindowText, ToQColor(clGrayText));
    pal.setColor(QPalette::Disabled, QPalette::Text, ToQColor(clGrayText));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, ToQColor(clGrayText));
    QApplication::setPalette(pal);
}

} // namespace

TApplication::TApplication(int& argc, char** argv)
    : TComponent(nullptr), FImpl(std::make_unique<TApplicationImpl>()) {
    // Comes before the rest: the style, palette, font and event dispatcher used below belong to
    // the Qt application. The event filter in notify is already at work from here on.
    FImpl->App = std::make_unique<TToolkitApp>(argc, argv, &FImpl->Armed);
    FImpl->IdleTarget = std::make_unique<TIdleTarget>();
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    ApplyPalette();
    QApplication::setFont(ToQFont(TFont()));
    // Hiding the last window must not end the program; Terminate does that.
    QApplication::setQuitOnLastWindowClosed(false);
    Application = this;
    static TScreen screen;
    Screen = &screen;
    // Sent when the event loop has run out of work and is about to wait. If something happened
    // since the last pass, one idle event is posted, which wakes the loop again. After a pass that
    // reports done the loop really waits.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     FImpl->IdleTarget.get(), [this] {
                         if (FImpl->Armed && !FImpl->Posted) {
                             FImpl->Armed = false;
                             FImpl->Posted = true;
                             QCoreApplication::postEvent(FImpl->IdleTarget.get(),
                                                         new QEvent(kIdleEvent));
                         }
                     });
    QObject::connect(FImpl->App.get(), &QGuiApplication::applicationStateChanged,
                     FImpl->IdleTarget.get(), [this](Qt::ApplicationState s) {
                         // Every state other than active, hidden and suspended included, counts as
                         // a deactivation.
                         if (s == Qt::ApplicationActive) {
                             if (OnActivate) OnActivate(this);
                         } else if (OnDeactivate) {
                             OnDeactivate(this);
                         }
                     });
    // The session manager's request to save before the session ends: questions only with its
    // leave, which is handed back once they were answered.
    QObject::connect(FImpl->App.get(), &QGuiApplication::commitDataRequest,
                     FImpl->IdleTarget.get(), [this](QSessionManager& Manager) {
                         if (!OnQueryEndSession) return;
                         const bool MayAsk = Manager.allowsInteraction();
                         bool Allowed = true;
                         try {
                             Allowed = OnQueryEndSession(MayAsk);
                         } catch (...) {
                             // A handler that throws does not hold the session up, as Allowed is
                             // still true.
                             HandleException(this);
                         }
                         if (MayAsk) Manager.release();
                         if (!Allowed) Manager.cancel();
                     });
}

void TApplication::NotifyFontChange() {
    if (OnFontChange) OnFontChange(this);
}

void TApplication::NotifySystemColorsChange() {
    // Keeps a handler that itself causes a colour change from being entered again.
    if (FInColorChange) return;
    FInColorChange = true;
    if (OnSystemColorsChange) OnSystemColorsChange(this);
    FInColorChange = false;
}

TApplication::~TApplication() {
    // The components go while Application and the Qt application still exist, since a form's
    // destructor uses the first and widgets need the second. The idle target then goes before the
    // Qt application, and queued calls with it.
    DestroyComponents();
    FMainForm = nullptr;
    FImpl->IdleTarget.reset();
    FImpl->App.reset();
    if (Application == this) Application = nullptr;
}

void TApplication::DoIdle(bool& Done) {
    if (OnIdle) OnIdle(this, Done);
}

// Only valid inside a catch block. The exception is rethrown to find its type, and one not derived
// from std::exception is wrapped in a runtime_error, so OnException can rely on what().
void TApplication::HandleException(TObject* Sender) {
    try {
        try {
            throw;
        } catch (const std::exception& E) {
            if (OnException)
                OnException(Sender, E);
            else
                std::fprintf(stderr, "Exception: %s\n", E.what());
        } catch (...) {
            const std::runtime_error Unknown("Unknown exception");
            if (OnException)
                OnException(Sender, Unknown);
            else
                std::fprintf(stderr, "%s\n", Unknown.what());
        }
    } catch (...) {
        // A failing handler must not take the event loop down either.
    }
}

void TApplication::NotifyModalBegin(TComponent* Modal) {
    if (OnModalBegin) OnModalBegin(Modal);
}

bool TApplication::ModalWindowShown() const {
    return QApplication::activeModalWidget() != nullptr;
}

// Qt's own dialogs show up as a modal widget but add no loop to the list, while a modal form may
// have its loop running with no modal widget shown; hence both tests.
bool TApplication::InModalLoop() const {
    if (ModalWindowShown()) return true;
    for (QEventLoop* l : FImpl->Loops)
        if (l != FImpl->MainLoop) return true;
    return false;
}

void TApplication::CancelModals() {
    // Set before the loops are told to exit, so that each ShowModal finds it on return and ends
    // with mrCancel without asking CloseQuery. While it is set, a new ShowModal runs no loop.
    FModalsCancelled = true;
    for (QEventLoop* l : FImpl->Loops)
        if (l != FImpl->MainLoop) l->exit(0);
    // The toolkit's own dialogs (file, colour, print, message boxes) and popup menus.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Hidden dialogs are kept by their owners for later use and need no closing.
        if (!w->isVisible()) continue;
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isModal())
            d->reject();
        else if (auto* m = qobject_cast<QMenu*>(w))
            m->close();
    }
}

// Only Terminate ends this. If Qt makes the loop exit for another reason, a new one is started.
void TApplication::Run() {
    if (FMainForm) FMainForm->Show();
    while (!FTerminated) {
        QEventLoop loop;
        FImpl->Loops.push_back(&loop);
        // The former main loop is put back afterwards, so a nested Run does not make the outer
        // loop look modal.
        QEventLoop* const Outer = FImpl->MainLoop;
        FImpl->MainLoop = &loop;
        loop.exec();
        FImpl->MainLoop = Outer;
        FImpl->Loops.pop_back();
    }
}

// Handles what is waiting and returns at once, whereas HandleMessage waits when there is nothing
// to do.
void TApplication::ProcessMessages() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::HandleMessage() {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TApplication::Terminate() {
    // Set before the exits: Run and each ShowModal test it when their loop returns. Modal forms on
    // the way out get mrCancel, whatever their CloseQuery would say.
    FTerminated = true;
    for (QEventLoop* l : FImpl->Loops)
        l->exit(0);
}

void TApplication::SetTitle(const std::string& Value) {
    // Kept here only: as the toolkit's display name it would be appended to every window's
    // caption, and the main window's caption begins with it already.
    FTitle = Value;
}

void TApplication::SetHintPause(int Value) {
    FHintPause = Value;
}

void TApplication::CancelHint() {
    QToolTip::hideText();
}

// Shows the hint of the control at a screen position, or hides the one showing when there is no
// control, no hint or hints are off.
void TApplication::ActivateHint(TPoint P) {
    QWidget* w = QApplication::widgetAt(P.X, P.Y);
    TControl* c = ControlOfWidget(w);
    if (!c || c->Hint().empty() || !FShowHint) {
        QToolTip::hideText();
        return;
    }
    QString hint = AnsiToQ(c->Hint());
    // Only the short part before the bar is shown: "Save|Writes the file" gives "Save".
    qsizetype bar = hint.indexOf(u'|');
    if (bar >= 0) hint.truncate(bar);
    QToolTip::showText(QPoint(P.X, P.Y), hint, w, QRect(), FHintHidePause);
}

bool TApplication::Active() const {
    return QApplication::activeWindow() != nullptr;
}

int TApplication::MessageBox(const WideString& Text, const WideString& Caption, uint32_t Flags) {
    // A small form of our own, so modal handling (and its test hook) is the same as for any
    // other dialog.
    TForm box(nullptr);
    box.SetBorderStyle(bsDialog);
    box.SetPosition(poScreenCenter);
    // An empty caption falls back to the application's title.
    box.SetCaptionW(Caption.empty() ? TStrings::ToWide(FTitle) : Caption);
    auto* label = new TLabel(&box);
    label->SetParent(&box);
    label->SetWordWrap(true);
    label->SetShowAccelChar(false);
    // The height of 10 is provisional; AdjustHeight sets the real one, which depends on the width
    // and the text.
    label->SetBounds(12, 12, 300, 10);
    label->SetCaptionW(Text);
    label->AdjustHeight();
    struct B {
        const char* Caption;
        int Id;
    };
    std::vector<B> buttons;
    // Only the low four bits choose the buttons. Other flags are ignored, and an unknown choice
    // gives a single OK.
    switch (Flags & 0xF) {
    case MB_OKCANCEL:
        buttons = {{"OK", IDOK}, {"Cancel", IDCANCEL}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{"&Yes", IDYES}, {"&No", IDNO}, {"Cancel", IDCANCEL}};
        break;
    case MB_YESNO:
        buttons = {{"&Yes", IDYES}, {"&No", IDNO}};
        break;
    default:
        buttons = {{"OK", IDOK}};
        break;
    }
    int top = label->Top() + label->Height() + 12;
    // A button takes 81 pixels, 75 wide and a gap of 6. The least width, 324, is the label's 300
    // with margins of 12. Three buttons need 255, so 324 stands, and the row starts at (324 - 243
    // + 6) / 2 = 43; the added 6 is the gap not needed after the last button.
    int width = std::max(324, int(buttons.size()) * 81 + 12);
    int x = (width - int(buttons.size()) * 81 + 6) / 2;
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto* b = new TButton(&box);
        b->SetParent(&box);
        b->SetCaption(buttons[i].Caption);
        // The button's id doubles as the modal result, so ShowModal hands back the answer
        // directly.
        b->SetModalResult(buttons[i].Id);
        b->SetBounds(x + int(i) * 81, top, 75, 23);
        if (i == 0) b->SetDefault(true);
        // Esc presses Cancel or, in a box with one button, that button. In a yes/no box no button
        // answers to it.
        if (buttons[i].Id == IDCANCEL || buttons.size() == 1) b->SetCancel(true);
    }
    box.SetClientSize(width, top + 23 + 12);
    int r = box.ShowModal();
    return r == mrNone ? IDCANCEL : r;
}

// ---- TScreen ----

int TScreen::Width() const {
    QScreen* s = QGuiApplication::primaryScreen();
    // Without a screen, the size methods answer as for one of 1024 x 768.
    return s ? s->geometry().width() : 1024;
}

int TScreen::Height() const {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 768;
}

TRect TScreen::WorkAreaRect() const {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? FromQRect(s->availableGeometry()) : TRect{0, 0, 1024, 768};
}

// The top left corner of all screens together. It is negative when one stands left of or above the
// primary: a screen 1920 wide on its left, in line with it, gives (-1920, 0).
TPoint TScreen::DesktopOrigin() const {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return TPoint{};
    const QPoint o = s->virtualGeometry().topLeft();
    return TPoint{o.x(), o.y()};
}

void MessageBeep(uint32_t /*Type*/) {
    if (Application) QApplication::beep();
}

TForm* TScreen::ActiveForm() const {
    QWidget* w = QApplication::activeWindow();
    return dynamic_cast<TForm*>(ControlOfWidget(w));
}

TWinControl* TScreen::ActiveControl() const {
    return dynamic_cast<TWinControl*>(ControlOfWidget(QApplication::focusWidget()));
}

int TScreen::FormCount() const {
    return Application ? static_cast<int>(Application->Impl()->Forms.size()) : 0;
}

// Needs the application object; an index out of range, a negative one included, throws
// std::out_of_range.
TForm* TScreen::Forms(int Index) const {
    return Application->Impl()->Forms.at(Index);
}

void TScreen::SetCursor(TCursor Value) {
    if (FCursor == Value) return;
    // Kept even without an application, though no cursor changes then.
    FCursor = Value;
    TApplicationImpl* impl = Application ? Application->Impl() : nullptr;
    if (!impl) return;
    if (Value == crDefault) {
        if (impl->OverrideCursor) QApplication::restoreOverrideCursor();
        impl->OverrideCursor = false;
        return;
    }
    auto it = impl->Cursors.find(Value);
    // A registered cursor goes before the built-in shape of the same number.
    QCursor cur = it != impl->Cursors.end() ? it->second : QCursor(CursorShapeOf(Value));
    // Qt stacks override cursors. Changing the one in place keeps the stack one deep, so a single
    // restore brings the normal cursors back.
    if (impl->OverrideCursor)
        QApplication::changeOverrideCursor(cur);
    else
        QApplication::setOverrideCursor(cur);
    impl->OverrideCursor = true;
}

void TScreen::RegisterCursor(TCursor Id, const TBitmapPixels& Image, int HotX, int HotY) {
    // Ids of 0 and below are refused, as ApplyCursor looks up positive ones only. So is an image
    // with fewer pixels than its size calls for. Registering an id again replaces its image.
    if (!Application || Id <= 0 || Image.Empty() ||
        Image.Pixels.size() < size_t(Image.Width) * Image.Height)
        return;
    Application->Impl()->Cursors[Id] =
        QCursor(QPixmap::fromImage(ToQImage(Image).copy()), HotX, HotY);
}

bool TScreen::HasCursor(TCursor Id) const {
    return Application && Application->Impl()->Cursors.count(Id) > 0;
}

void ApplyCursor(QWidget* w, TCursor c) {
    if (c == crDefault) {
        // Unsetting, rather than setting an arrow, lets the widget take its parent's cursor.
        w->unsetCursor();
        return;
    }
    if (c > 0 && Application) {
        auto& m = Application->Impl()->Cursors;
        auto it = m.find(c);
        if (it != m.end()) {
            w->setCursor(it->second);
            return;
        }
    }
    w->setCursor(QCursor(CursorShapeOf(c)));
}

// ---- TForm ----

namespace {

// A form has two widgets: the outer one is the window, the inner one the client area, which
// LayoutClient places below the menu bar.
std::unique_ptr<TControlImpl> FormImpl() {
    auto impl = std::make_unique<TControlImpl>(nullptr);
    auto* outer = new QWidget(nullptr, Qt::Window);
    auto* client = new QWidget(outer);
    client->setAutoFillBackground(false);
    impl->Widget = outer;
    impl->Client = client;
    return impl;
}

} // namespace

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, FormImpl()) {
    FVisible = false;
    FParentFont = false;
    FImpl->Widget->setAutoFillBackground(true);
    FImpl->Widget->resize(320, 240);
    LayoutClient();
    if (Application) Application->Impl()->Forms.push_back(this);
    // Comes after the resize, since for a fixed border this pins whatever size the window has at
    // that moment.
    ApplyWindowFlags();
}

TForm::~TForm() {
    if (OnDestroy) OnDestroy(this);
    // If the form is destroyed while modal, its loop is told to exit. ShowModal, still on the
    // stack, then sees through its guard that the window is gone.
    if (FModalLoop) static_cast<QEventLoop*>(FModalLoop)->exit(0);
    if (Application) {
        auto& v = Application->Impl()->Forms;
        // From here on, queued Release and PostCall calls no longer find the form and do nothing.
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        if (Application->MainForm() == this) Application->SetMainForm(nullptr);
    }
    if (FMenu) DetachMenuBar(FMenu);
}

void TForm::AfterConstruction() {
    if (OnCreate) OnCreate(this);
}

// A component being destroyed announces itself here, and each pointer to it is cleared before it
// can dangle. The same component may be held by several fields, so all are tested.
void TForm::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FActiveControl) FActiveControl = nullptr;
    if (AComponent == FDefaultButton) FDefaultButton = nullptr;
    if (AComponent == FCancelButton) FCancelButton = nullptr;
    if (AComponent == FMenu) FMenu = nullptr;
}

int TForm::MenuHeight() const {
    if (!FMenu) return 0;
    QWidget* bar = MenuBarWidget(FMenu);
    // isHidden asks whether the bar itself was hidden. isVisible would be false until the window
    // shows, and sizes computed before that would leave the bar out.
    return bar && !bar->isHidden() ? bar->sizeHint().height() : 0;
}

void TForm::LayoutClient() {
    QWidget* w = FImpl->Widget;
    QWidget* c = FImpl->Client;
    if (!w || !c) return;
    int mh = MenuHeight();
    if (FMenu)
        if (QWidget* bar = MenuBarWidget(FMenu)) bar->setGeometry(0, 0, w->width(), mh);
    QSize old = c->size();
    // A window of 320 x 240 with a bar 22 high gets its client area at (0, 22), 320 x 218. The
    // height stops at 0 when the window is lower than the bar.
    c->setGeometry(0, mh, w->width(), std::max(0, w->height() - mh));
    (void)old;
}

int TForm::ClientWidth() const {
    return FImpl->Widget ? FImpl->Widget->width() : 0;
}
int TForm::ClientHeight() const {
    return FImpl->Widget ? std::max(0, FImpl->Widget->height() - MenuHeight()) : 0;
}

void TForm::SetClientWidth(int Value) {
    SetClientSize(Value, ClientHeight());
}
void TForm::SetClientHeight(int Value) {
    SetClientSize(ClientWidth(), Value);
}
void TForm::SetClientSize(int W, int H) {
    // SetBounds takes the size with the menu bar, so its height is added: a client height of 200
    // with a bar of 22 makes the window 222 high, and ClientHeight gives 200 again.
    SetBounds(Left(), Top(), W, H + MenuHeight());
}

void TForm::SetBounds(int l, int t, int w, int h) {
    QWidget* wd = FImpl->Widget;
    if (!wd) return;
    QSize old = wd->size();
    const bool fixed =
        FBorderStyle == bsDialog || FBorderStyle == bsSingle || FBorderStyle == bsToolWindow;
    wd->move(l, t);
    // A fixed border stops the user from resizing the window, not the program: the old
    // fixed size is lifted for the change and the new size fixed again.
    if (fixed) {
        wd->setMinimumSize(0, 0);
        wd->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    wd->resize(std::max(0, w), std::max(0, h));
    if (fixed) wd->setFixedSize(wd->size());
    // Qt holds back the resize event of a hidden window until it is shown, so the layout is
    // brought up to date by hand.
    if (old != wd->size() && !wd->isVisible()) Resize();
}

void TForm::Resize() {
    // The client widget gets its new place before the inherited Resize runs, so that anything
    // reading its size there finds the new one.
    LayoutClient();
    TWinControl::Resize();
}

void TForm::TextChanged() {
    if (FImpl->Widget) FImpl->Widget->setWindowTitle(ToQ(FCaption));
}

void TForm::ApplyWindowFlags() {
    QWidget* w = FImpl->Widget;
    if (!w) return;
    // Qt hides a visible window when its flags change, so the state is noted here and the window
    // shown again at the end.
    bool wasVisible = w->isVisible();
    Qt::WindowFlags f;
    switch (FBorderStyle) {
    case bsDialog:
        // CustomizeWindowHint drops the default title bar buttons, so the wanted ones have to be
        // named one by one.
        f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        if (FBorderIcons & biHelp) f |= Qt::WindowContextHelpButtonHint;
        break;
    case bsToolWindow:
    case bsSizeToolWin:
        f = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        break;
    case bsNone:
        f = Qt::Window | Qt::FramelessWindowHint;
        break;
    default:
        f = Qt::Window;
        // Asking for the help button means naming the hints by hand, which leaves out the minimize
        // and maximize buttons.
        if (FBorderIcons & biHelp)
            f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowContextHelpButtonHint;
        break;
    }
    if (FFormStyle == fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
    w->setWindowFlags(f);
    if (FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin || FBorderStyle == bsNone) {
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        // The remaining styles do not let the user resize, so the present size becomes both
        // minimum and maximum. SetBounds lifts it for changes made by the program.
        w->setFixedSize(w->size());
    }
    if (wasVisible) w->show();
}

void TForm::SetBorderStyle(TFormBorderStyle Value) {
    FBorderStyle = Value;
    ApplyWindowFlags();
}

void TForm::SetBorderIcons(uint8_t Value) {
    FBorderIcons = Value;
    ApplyWindowFlags();
}

// Goes by the name alone, so the file need not exist. Returns the name of the theme icon used, the
// generic one if the type has none of its own. When neither exists the window's icon is cleared
// and the result is empty.
std::string TForm::SetIconForFileName(const std::string& FileName) {
    const QMimeType Type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(FileName),
                                                           QMimeDatabase::MatchExtension);
    QString Name = Type.iconName();
    QIcon Icon = QIcon::fromTheme(Name);
    if (Icon.isNull()) {
        Name = Type.genericIconName();
        Icon = QIcon::fromTheme(Name);
    }
    if (QWidget* W = WidgetOf(this)) W->setWindowIcon(Icon);
    return Icon.isNull() ? std::string() : Name.toStdString();
}

void TForm::SetFormStyle(TFormStyle Value) {
    FFormStyle = Value;
    ApplyWindowFlags();
}

TWindowState TForm::WindowState() const {
    QWidget* w = FImpl->Widget;
    if (!w) return wsNormal;
    // Tested before maximized, as a window minimized from the maximized state carries both flags.
    if (w->isMinimized()) return wsMinimized;
    if (w->isMaximized()) return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState Value) {
    QWidget* w = FImpl->Widget;
    if (!w) return;
    Qt::WindowStates s = Value == wsMinimized   ? Qt::WindowMinimized
                         : Value == wsMaximized ? Qt::WindowMaximized
                                                : Qt::WindowNoState;
    // Replaces the whole state, so a full-screen window leaves that mode here.
    w->setWindowState(s);
}

bool TForm::CoversScreen() const {
    return FImpl->Widget && (FImpl->Widget->windowState() & Qt::WindowFullScreen) != 0;
}

void TForm::SetCoversScreen(bool On) {
    QWidget* w = FImpl->Widget;
    if (!w) return;
    const Qt::WindowStates s = w->windowState();
    // Changes the full-screen bit alone, so a maximized window is maximized again afterwards.
    w->setWindowState(On ? (s | Qt::WindowFullScreen) : (s & ~Qt::WindowFullScreen));
}

// Moves the free notification along with the pointer, so that Notification hears of the new
// control's end and no longer of the old one's. In a hidden form the control is only remembered,
// and SetVisible gives it the focus.
void TForm::SetActiveControl(TWinControl* Control) {
    if (FActiveControl) RemoveFreeNotification(FActiveControl);
    // Set before the focus moves, so that FormFocusChanged finds the control already recorded and
    // returns.
    FActiveControl = Control;
    if (!Control) return;
    FreeNotification(Control);
    if (FImpl->Widget && FImpl->Widget->isVisible() && Control->Impl()->Widget &&
        !Control->Focused())
        Control->Impl()->Widget->setFocus(Qt::OtherFocusReason);
}

void TForm::SetMenu(TMainMenu* Value) {
    if (FMenu == Value) return;
    if (FMenu) {
        DetachMenuBar(FMenu);
        RemoveFreeNotification(FMenu);
    }
    FMenu = Value;
    if (Value) {
        FreeNotification(Value);
        AttachMenuBar(Value, FImpl->Widget);
    }
    // The bar changes the client area's height without resizing the window, so the layout and the
    // alignment are redone here.
    LayoutClient();
    AlignControls();
}

// A canvas for measuring text outside of painting. It draws on a 1 x 1 surface of its own, so
// nothing drawn on it reaches the window. The font is copied on each call to follow changes of the
// form's font.
TCanvas& TForm::Canvas() {
    if (!FCanvas) {
        FCanvas = std::make_unique<TCanvas>();
        FMeasureDC = std::make_unique<TDeviceContext>(1, 1);
        FCanvas->SetHandle(FMeasureDC.get());
    }
    FCanvas->Font().Assign(FFont);
    return *FCanvas;
}

void TForm::PlaceOnShow() {
    QWidget* w = FImpl->Widget;
    TRect area{0, 0, Screen ? Screen->Width() : 1024, Screen ? Screen->Height() : 768};
    const TForm* center = nullptr;
    switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter:
        break;
    case poMainFormCenter:
        center = Application ? Application->MainForm() : nullptr;
        break;
    case poOwnerFormCenter:
        center = dynamic_cast<TForm*>(Owner());
        if (!center && Application) center = Application->MainForm();
        break;
    default:
        // Other positions leave the window where its bounds put it.
        return;
    }
    // A form cannot be centred on itself. In that case, or when the other form is missing or
    // hidden, the screen's area is used.
    if (center == this) center = nullptr;
    if (center && center->Visible()) area = center->BoundsRect();
    // On a screen of 1024 x 768, a window of 320 x 240 goes to (352, 264).
    w->move(area.Left + (area.Width() - w->width()) / 2,
            area.Top + (area.Height() - w->height()) / 2);
}

void TForm::SetVisible(bool Value) {
    QWidget* w = FImpl->Widget;
    if (!w) return;
    // The widget is asked as well, because its visibility can change without passing through here.
    if (Value == FVisible && Value == w->isVisible()) return;
    FVisible = Value;
    if (Value) {
        // Placed on the first show only, so a form shown again comes up where the user left it.
        if (!FShownOnce) {
            FShownOnce = true;
            PlaceOnShow();
        }
        DoShow();
        // OnShow runs before the window appears and may hide the form again; going on would show
        // it all the same.
        if (!FVisible) return;
        LayoutClient();
        w->show();
        RaiseWindow(w);
        ActivateWindow(w);
        // The focus is set after the window is shown and activated.
        if (FActiveControl && FActiveControl->Impl()->Widget)
            FActiveControl->Impl()->Widget->setFocus(Qt::ActiveWindowFocusReason);
    } else {
        w->hide();
        DoHide();
    }
}

void TForm::DoShow() {
    if (OnShow) OnShow(this);
}

void TForm::DoHide() {
    if (OnHide) OnHide(this);
}

void TForm::DoClose(TCloseAction& Action) {
    if (OnClose) OnClose(this, Action);
}

bool TForm::CloseQuery() {
    bool can = true;
    if (OnCloseQuery) OnCloseQuery(this, can);
    return can;
}

void TForm::SetModalResult(TModalResult Value) {
    FModalResult = Value;
    // Ends the loop at once, but ShowModal still asks CloseQuery before it accepts the result.
    // With no loop running the value is just stored.
    if (Value != mrNone && FModalLoop) static_cast<QEventLoop*>(FModalLoop)->exit(0);
}

// Decides whether a modal result stands. If CloseQuery refuses, or OnClose answers caNone, the
// result goes back to mrNone and ShowModal runs its loop again. caFree only queues the deletion,
// so ShowModal can still finish with the form.
void TForm::CloseModal() {
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        DoClose(action);
    }
    if (action == caNone)
        FModalResult = mrNone;
    else if (action == caFree)
        Release();
}

TModalResult TForm::ShowModal() {
    QWidget* w = FImpl->Widget;
    // A form already modal is not entered a second time.
    if (!w || FModal) return mrCancel;
    // A change of modality has no effect on a window already showing, so it is hidden first.
    if (w->isVisible()) {
        w->hide();
        FVisible = false;
    }
    // Cleared before the form is shown: a result set in OnShow is kept, and the loop below is then
    // skipped.
    FModalResult = mrNone;
    FModal = true;
    w->setWindowModality(Qt::ApplicationModal);
    // Becomes null when the window is destroyed. After the loop it has to be tested before any
    // member is touched, since a handler may have deleted the form.
    QPointer<QWidget> guard(w);
    SetVisible(true);
    // Queued, so that the notice comes from inside the modal loop, with the form already showing.
    QTimer::singleShot(0, Application->Impl()->IdleTarget.get(), [this, guard] {
        if (guard && FModal && Application) Application->NotifyModalBegin(this);
    });
    // Each round runs a loop until a result is set and then has it confirmed. A Cancel click that
    // CloseQuery refuses leaves mrNone, and the next round begins with the form still open.
    do {
        if (FModalResult == mrNone && !Application->Terminated() &&
            !Application->ModalsCancelled()) {
            QEventLoop loop;
            FModalLoop = &loop;
            Application->Impl()->Loops.push_back(&loop);
            loop.exec();
            auto& loops = Application->Impl()->Loops;
            loops.erase(std::remove(loops.begin(), loops.end(), &loop), loops.end());
            FModalLoop = nullptr;
            if (!guard) return mrCancel; // freed while modal
        }
        // Termination comes before the form's own wishes: the result is mrCancel and CloseModal is
        // not called.
        if (Application->Terminated() || Application->ModalsCancelled())
            FModalResult = mrCancel;
        else if (FModalResult != mrNone)
            CloseModal();
    } while (FModalResult == mrNone);
    FModal = false;
    if (guard) {
        SetVisible(false);
        w->setWindowModality(Qt::NonModal);
    }
    return FModalResult;
}

// For a modal form this only sets mrCancel; CloseQuery and OnClose then run in CloseModal when the
// loop returns. Otherwise the default action is caFree for the main form and caHide for others,
// and OnClose may change it.
void TForm::Close() {
    if (FModal) {
        SetModalResult(mrCancel);
        return;
    }
    if (FClosing || !CloseQuery()) return;
    bool isMain = Application && Application->MainForm() == this;
    TCloseAction action = isMain ? caFree : caHide;
    DoClose(action);
    if (action == caNone) return;
    // For the main form, each action except caNone ends the program.
    if (isMain) {
        SetVisible(false);
        Application->Terminate();
    } else if (action == caHide) {
        SetVisible(false);
    } else if (action == caMinimize) {
        SetWindowState(wsMinimized);
    } else {
        Release();
    }
}

// Hides the form now and deletes it from the event loop, so a form can release itself inside its
// own handler. The queued call checks the list of forms first; after two calls of Release the
// second finds nothing to delete.
void TForm::Release() {
    if (!Application) return;
    SetVisible(false);
    TForm* self = this;
    QMetaObject::invokeMethod(
        Application->Impl()->IdleTarget.get(),
        [self] {
            if (!Application) return;
            auto& v = Application->Impl()->Forms;
            if (std::find(v.begin(), v.end(), self) != v.end()) delete self;
        },
        Qt::QueuedConnection);
}

// Runs Call later from the event loop, and drops it if the form was destroyed in the meantime.
void TForm::PostCall(std::function<void()> Call) {
    if (!Application) return;
    TForm* self = this;
    QMetaObject::invokeMethod(
        Application->Impl()->IdleTarget.get(),
        [self, Call = std::move(Call)] {
            if (!Application) return;
            auto& v = Application->Impl()->Forms;
            if (std::find(v.begin(), v.end(), self) != v.end()) Call();
        },
        Qt::QueuedConnection);
}

void TForm::BringToFront() {
    if (!FImpl->Widget) return;
    RaiseWindow(FImpl->Widget);
    ActivateWindow(FImpl->Widget);
}

void TForm::SetFocus() {
    if (!FImpl->Widget) return;
    ActivateWindow(FImpl->Widget);
    if (FActiveControl) FActiveControl->SetFocus();
}

bool TForm::Active() const {
    return FImpl->Widget && FImpl->Widget->isActiveWindow();
}

void TForm::Help() {
    if (OnHelp) OnHelp(this);
}

bool TForm::IsShortCut(uint16_t Key, TShiftState Shift) {
    bool handled = false;
    // The form's handler comes first and can keep a key from the menu by setting handled.
    if (OnShortCut) OnShortCut(Key, Shift, handled);
    if (handled) return true;
    return FMenu && FMenu->IsShortCut(ShortCut(Key, Shift.KeysOnly()));
}

// ---- form-level key handling ----

bool FormHandleShortCut(TForm* Form, uint16_t Key, TShiftState Shift) {
    // A modifier key pressed alone is never a shortcut.
    if (Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU) return false;
    return Form->IsShortCut(Key, Shift);
}

namespace {

// The access key of a caption ("&Yes" -> 'Y'), 0 when none.
WideChar AccelChar(const WideString& s) {
    // Stopping one short of the end keeps s[i + 1] in range, so a lone "&" at the end gives no
    // key. A doubled "&&" is skipped as a pair: "R&&D &Print" gives 'P'.
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != u'&') continue;
        if (s[i + 1] == u'&') {
            ++i;
            continue;
        }
        WideChar c = s[i + 1];
        return (c >= u'a' && c <= u'z') ? WideChar(c - 32) : c;
    }
    return 0;
}

// Searches depth first in the order of the controls, and the first match wins. A hidden or
// disabled control is passed over with everything inside it.
TControl* FindAccelControl(TWinControl* parent, WideChar ch) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (!c->Visible() || !c->Enabled()) continue;
        bool clickable = dynamic_cast<TButton*>(c) || dynamic_cast<TCheckBox*>(c) ||
                         dynamic_cast<TRadioButton*>(c) || dynamic_cast<TLabel*>(c);
        if (clickable && AccelChar(c->CaptionW()) == ch) return c;
        if (auto* wc = dynamic_cast<TWinControl*>(c))
            if (TControl* r = FindAccelControl(wc, ch)) return r;
    }
    return nullptr;
}

} // namespace

// Handles Enter, Esc and access keys for a dialog. True means the key is used up; false lets it go
// on to the focused control.
bool FormHandleDialogKey(TForm* Form, TWinControl* Focused, uint16_t Key, TShiftState Shift) {
    if (Shift.Contains(ssCtrl)) return false;
    auto press = [Form](TButton* b) {
        // A missing, hidden or disabled button does not use the key up.
        if (!b || !b->Visible() || !b->Enabled()) return false;
        Form->FInDialogKey = true;
        // The click may delete the form, so its flag is reset only while the window still exists.
        QPointer<QWidget> guard(Form->Impl()->Widget);
        b->Click();
        if (guard) Form->FInDialogKey = false;
        return true;
    };
    if (Key == VK_RETURN && !Shift.Contains(ssAlt)) {
        // Enter presses the focused button in preference to the default one.
        if (auto* fb = dynamic_cast<TButton*>(Focused)) return press(fb);
        return press(Form->FDefaultButton);
    }
    if (Key == VK_ESCAPE && !Shift.Contains(ssAlt)) return press(Form->FCancelButton);
    // The virtual key codes of letters and digits equal their characters, so Key can be compared
    // with what AccelChar returns.
    bool letter = (Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9');
    if (!letter) return false;
    // Without Alt, a letter serves as an access key only if the focused control has no use for it;
    // otherwise typing into an edit field would press buttons.
    if (!Shift.Contains(ssAlt) && Focused->WantsKey(Key)) return false;
    TControl* target = FindAccelControl(Form, WideChar(Key));
    if (!target) return false;
    if (auto* lbl = dynamic_cast<TLabel*>(target)) {
        // A label has nothing to press, so it passes the focus to its control. The key counts as
        // used even if that control cannot take it.
        if (TWinControl* fc = lbl->FocusControl(); fc && fc->CanFocus()) fc->SetFocus();
        return true;
    }
    // The focus moves before the action, as with a mouse click. A check box then toggles, a radio
    // button is only ever switched on, and the rest are clicked.
    if (auto* wc = dynamic_cast<TWinControl*>(target); wc && wc->CanFocus()) wc->SetFocus();
    if (auto* cb = dynamic_cast<TCheckBox*>(target))
        cb->SetChecked(!cb->Checked());
    else if (auto* rb = dynamic_cast<TRadioButton*>(target))
        rb->SetChecked(true);
    else
        target->Click();
    return true;
}

void FormCloseRequested(TForm* Form) {
    Form->Close();
}

void FormShown(TForm*, bool) {}

void FormActivated(TForm* Form, bool Active) {
    if (Active) {
        if (Form->OnActivate) Form->OnActivate(Form);
    } else if (Form->OnDeactivate) {
        Form->OnDeactivate(Form);
    }
}

void FormHelpRequested(TForm* Form) {
    Form->Help();
}

// Records a focus change that has already happened; unlike SetActiveControl it does not set the
// focus itself.
void FormFocusChanged(TForm* Form, TWinControl* Control) {
    if (Form->FActiveControl == Control) return;
    if (Form->FActiveControl) Form->RemoveFreeNotification(Form->FActiveControl);
    Form->FActiveControl = Control;
    if (Control) Form->FreeNotification(Control);
}

// ---- screenshots and simulated input ----

TBitmapPixels GrabPixels(TControl* Control, bool ClientOnly) {
    QWidget* w = ClientOnly && Control ? Control->Impl()->ClientWidget() : WidgetOf(Control);
    if (!w) return TBitmapPixels();
    // grab renders the widget itself instead of copying the screen, so other windows lying over it
    // do not appear.
    return FromQImage(w->grab().toImage());
}

// False when the control has no widget or the file cannot be written.
bool GrabToPng(TControl* Control, const std::filesystem::path& FileName) {
    QWidget* w = WidgetOf(Control);
    if (!w) return false;
    return w->grab().save(QString::fromStdString(FileName.string()), "PNG");
}

namespace {

// The character a key gives on a US keyboard layout (control characters with Ctrl and a
// letter; Alt keeps the character, as the X keyboard gives it), unless the caller names it.
QString KeyText(uint16_t Key, TShiftState Shift, WideChar Ch) {
    if (Ch) return QString(QChar(Ch));
    const bool shift = Shift.Contains(ssShift);
    if (Key >= 'A' && Key <= 'Z') {
        // Ctrl and a letter give the control characters 1 to 26: Ctrl+C is 'C' - 'A' + 1 = 3.
        if (Shift.Contains(ssCtrl)) return QString(QChar(Key - 'A' + 1));
        return QString(QChar(shift ? Key : Key + 32));
    }
    if (Shift.Contains(ssCtrl)) return {};
    // The string lists the shifted digits from 0 on: Shift+2 takes index 2, '@'.
    if (Key >= '0' && Key <= '9') return QString(QChar(shift ? u")!@#$%^&*("[Key - '0'] : Key));
    if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD9) return QString(QChar('0' + Key - VK_NUMPAD0));
    struct TOem {
        uint16_t Key;
        char16_t Plain, Shifted;
    };
    static constexpr TOem kOem[] = {
        {VK_OEM_1, u';', u':'},     {VK_OEM_PLUS, u'=', u'+'},   {VK_OEM_COMMA, u',', u'<'},
        {VK_OEM_MINUS, u'-', u'_'}, {VK_OEM_PERIOD, u'.', u'>'}, {VK_OEM_2, u'/', u'?'},
        {VK_OEM_3, u'`', u'~'},     {VK_OEM_4, u'[', u'{'},      {VK_OEM_5, u'\\', u'|'},
        {VK_OEM_6, u']', u'}'},     {VK_OEM_7, u'\'', u'"'},     {VK_MULTIPLY, u'*', u'*'},
        {VK_ADD, u'+', u'+'},       {VK_SUBTRACT, u'-', u'-'},   {VK_DECIMAL, u'.', u'.'},
        {VK_DIVIDE, u'/', u'/'},    {VK_SPACE, u' ', u' '},      {VK_RETURN, u'\r', u'\r'},
        {VK_TAB, u'\t', u'\t'},     {VK_BACK, u'\b', u'\b'},     {VK_ESCAPE, 0x1B, 0x1B},
    };
    for (const TOem& o : kOem)
        if (o.Key == Key) return QString(QChar(shift ? o.Shifted : o.Plain));
    return {};
}

} // namespace

void SendKey(TWinControl* Target, uint16_t Key, TShiftState Shift, WideChar Ch) {
    QWidget* w = WidgetOf(Target);
    if (!w) return;
    Qt::KeyboardModifiers mods;
    if (Shift.Contains(ssShift)) mods |= Qt::ShiftModifier;
    if (Shift.Contains(ssCtrl)) mods |= Qt::ControlModifier;
    if (Shift.Contains(ssAlt)) mods |= Qt::AltModifier;
    int qk = ToolkitKeyFromVirtualKey(Key);
    // These codes lie on the numeric keypad, which Qt tells from the main keys by a modifier only.
    if (Key >= VK_NUMPAD0 && Key <= VK_DIVIDE) mods |= Qt::KeypadModifier;
    QString text = KeyText(Key, Shift, Ch);
    // The press may close the form and destroy the widget; no release is sent then.
    QPointer<QWidget> guard(w);
    QKeyEvent press(QEvent::KeyPress, qk, mods, text);
    QCoreApplication::sendEvent(w, &press);
    if (!guard) return;
    QKeyEvent release(QEvent::KeyRelease, qk, mods, text);
    QCoreApplication::sendEvent(w, &release);
}

void SendMouse(TControl* Target, TMouseButton Button, int X, int Y, TShiftState Shift,
               bool DoubleClick) {
    QWidget* w = WidgetOf(Target);
    if (!w) return;
    QWidget* client = Target->Impl()->ClientWidget();
    QPoint p(X, Y);
    // The position is relative to the client area. The event goes to the innermost child there, as
    // a real click would, in that child's coordinates: (50, 30) over a child at (40, 20) becomes
    // (10, 10).
    QWidget* hit = client->childAt(p);
    QWidget* dest = hit ? hit : client;
    QPoint lp = dest == client ? p : dest->mapFrom(client, p);
    QPoint gp = client->mapToGlobal(p);
    Qt::MouseButton b = Button == mbRight    ? Qt::RightButton
                        : Button == mbMiddle ? Qt::MiddleButton
                                             : Qt::LeftButton;
    Qt::KeyboardModifiers mods;
    if (Shift.Contains(ssShift)) mods |= Qt::ShiftModifier;
    if (Shift.Contains(ssCtrl)) mods |= Qt::ControlModifier;
    if (Shift.Contains(ssAlt)) mods |= Qt::AltModifier;
    QPointer<QWidget> guard(dest);
    // The second argument is the set of buttons down after the event: the button itself on a press
    // and none on a release. Once a handler has destroyed the receiver, the remaining events are
    // dropped.
    auto send = [&](QEvent::Type t, Qt::MouseButtons held) {
        if (!guard) return;
        QMouseEvent e(t, lp, lp, gp, b, held, mods);
        QCoreApplication::sendEvent(dest, &e);
    };
    send(QEvent::MouseButtonPress, b);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    // A double click follows a complete first click, in the order Qt reports it: press, release,
    // double click, release.
    if (DoubleClick) {
        send(QEvent::MouseButtonDblClick, b);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
}

} // namespace mv::platform
