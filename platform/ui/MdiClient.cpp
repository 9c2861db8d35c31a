#include "platform/ui/MdiClient.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>

#include <algorithm>

#include "platform/ui/UiPrivate.h"

namespace mv::platform {

struct TMdiChild {
    TForm* Form = nullptr;
    QPointer<QWidget> Widget;
    QPointer<QMdiSubWindow> Frame;
    Qt::WindowFlags Flags;
};

struct TMdiClientState {
    std::vector<TMdiChild> Children;
    TForm* Active = nullptr;

    // A form being destroyed counts as gone: its widget goes last, and what the area does
    // meanwhile (activating the next child) must not reach it.
    static bool Gone(const TMdiChild& C) {
        return !C.Widget || (C.Form->ComponentState() & csDestroying);
    }
    TMdiChild* Find(const TForm* Form) {
        for (TMdiChild& C : Children)
            if (C.Form == Form && !Gone(C)) return &C;
        return nullptr;
    }
    TForm* FormOf(const QMdiSubWindow* Frame) const {
        for (const TMdiChild& C : Children)
            if (C.Frame == Frame && !Gone(C)) return C.Form;
        return nullptr;
    }
    // Children whose form went away (its widget with it).
    void Prune() {
        std::erase_if(Children, [](const TMdiChild& C) { return Gone(C); });
    }
};

TMdiClient::TMdiClient(TComponent* AOwner)
    : TWinControl(AOwner, ImplWith<QMdiArea>()), FState(std::make_unique<TMdiClientState>()) {
    auto* Area = WidgetAs<QMdiArea>(this);
    Area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    Area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QObject::connect(Area, &QMdiArea::subWindowActivated, Area, [this](QMdiSubWindow* Frame) {
        // The area reports no active child while the frame window is inactive; the program
        // keeps its active document then, so only a real child counts.
        if (TForm* Form = FState->FormOf(Frame)) SetActive(Form);
    });
}

TMdiClient::~TMdiClient() {
    // Nothing the area does while it goes reaches the program any more.
    OnActiveChildChange = nullptr;
    if (QWidget* Area = WidgetOf(this)) {
        QObject::disconnect(Area, nullptr, Area, nullptr);
        for (TMdiChild& C : FState->Children)
            if (C.Widget) QObject::disconnect(C.Widget, nullptr, Area, nullptr);
    }
    // The forms belong to their owners: they leave the area before its widgets go.
    while (!FState->Children.empty()) {
        TMdiChild C = FState->Children.back();
        FState->Children.pop_back();
        if (!C.Widget) continue;
        C.Widget->hide();
        C.Widget->setParent(nullptr, C.Flags);
        if (C.Frame) delete C.Frame.data();
        if (!(C.Form->ComponentState() & csDestroying) && C.Form->Visible())
            C.Form->SetVisible(false);
    }
    FState->Active = nullptr;
}

void TMdiClient::AddChild(TForm* Child, bool Maximize) {
    if (!Child) return;
    QWidget* W = WidgetOf(Child);
    if (!W) return;
    FState->Prune();
    auto* Area = WidgetAs<QMdiArea>(this);
    TMdiChild* C = FState->Find(Child);
    if (!C) {
        const QRect Place(W->pos(), W->size());
        TMdiChild Rec;
        Rec.Form = Child;
        Rec.Widget = W;
        Rec.Flags = W->windowFlags();
        auto* Frame = new QMdiSubWindow(nullptr);
        Frame->setAttribute(Qt::WA_DeleteOnClose, false);
        Frame->setWidget(W);
        Frame->setWindowTitle(W->windowTitle());
        Area->addSubWindow(Frame);
        Rec.Frame = Frame;
        // The frame goes when its form does (the form frees its widget).
        QObject::connect(W, &QObject::destroyed, Area, [this, W, Frame = QPointer(Frame)] {
            if (Frame) Frame->deleteLater();
            std::erase_if(FState->Children, [W](const TMdiChild& C) { return C.Widget == W; });
            FState->Prune();
            if (FState->Active && !FState->Find(FState->Active)) {
                FState->Active = nullptr;
                TForm* Next = nullptr;
                if (auto* A = WidgetAs<QMdiArea>(this)) Next = FState->FormOf(A->activeSubWindow());
                if (!Next && !FState->Children.empty()) Next = FState->Children.back().Form;
                if (Next)
                    ActivateChild(Next);
                else if (OnActiveChildChange)
                    OnActiveChildChange(nullptr);
            }
        });
        // The form's title is the frame's.
        QObject::connect(W, &QWidget::windowTitleChanged, Frame,
                         [Frame](const QString& T) { Frame->setWindowTitle(T); });
        FState->Children.push_back(Rec);
        C = &FState->Children.back();
        // The form's bounds are its frame's, title bar and borders included (as for a
        // child placed later), so that a child placed to fit the area stays inside it. They
        // are set before the frame shows: shown next to a maximised active child, the area
        // maximises the frame at once, and bounds set after that would leave it flagged
        // maximised at the normal place and size.
        Frame->setGeometry(Place);
    }
    // Children that are maximised stay so behind the new one: activating another child
    // would otherwise give the one that was active its normal size again.
    QList<QMdiSubWindow*> Maximized;
    for (const TMdiChild& X : FState->Children)
        if (X.Frame && X.Frame != C->Frame && X.Frame->isMaximized()) Maximized.push_back(X.Frame);
    const bool Kept = Area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    Area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    QMdiSubWindow* Frame = C->Frame;
    W->show();
    Frame->show();
    if (Maximize) Frame->showMaximized();
    ActivateChild(Child);
    for (QMdiSubWindow* F : Maximized)
        if (F && !F->isMaximized() && !F->isMinimized()) F->showMaximized();
    if (Frame) {
        Area->setActiveSubWindow(Frame);
        RaiseWindow(Frame);
    }
    Area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, Kept);
}

void TMdiClient::RemoveChild(TForm* Child) {
    TMdiChild* C = FState->Find(Child);
    if (!C) return;
    // The child stops being the active one before the area picks the next.
    const bool WasActive = FState->Active == Child;
    if (WasActive) {
        FState->Active = nullptr;
        FormActivated(Child, false);
    }
    C = FState->Find(Child);
    if (!C) return;
    TMdiChild Rec = *C;
    std::erase_if(FState->Children, [Child](const TMdiChild& X) { return X.Form == Child; });
    auto* Area = WidgetAs<QMdiArea>(this);
    QObject::disconnect(Rec.Widget, nullptr, Area, nullptr);
    if (Rec.Frame) QObject::disconnect(Rec.Widget, nullptr, Rec.Frame, nullptr);
    Rec.Widget->hide();
    if (Rec.Frame) {
        Area->removeSubWindow(Rec.Frame);
        Rec.Frame->setWidget(nullptr);
    }
    Rec.Widget->setParent(nullptr, Rec.Flags);
    if (Rec.Frame) Rec.Frame->deleteLater();
    if (Child->Visible()) Child->SetVisible(false);
    if (WasActive && !FState->Active) {
        if (!FState->Children.empty())
            ActivateChild(FState->Children.back().Form);
        else if (OnActiveChildChange)
            OnActiveChildChange(nullptr);
    }
}

bool TMdiClient::HasChild(const TForm* Child) const {
    return FState->Find(Child) != nullptr;
}

int TMdiClient::ChildCount() const {
    FState->Prune();
    return int(FState->Children.size());
}

TForm* TMdiClient::Children(int Index) const {
    FState->Prune();
    return FState->Children.at(size_t(Index)).Form;
}

TForm* TMdiClient::ActiveChild() const {
    return FState->Active && FState->Find(FState->Active) ? FState->Active : nullptr;
}

void TMdiClient::SetActive(TForm* Child) {
    if (Child == FState->Active) return;
    if (Child && !FState->Find(Child)) return;
    TForm* Old = FState->Active;
    FState->Active = Child;
    if (Old && FState->Find(Old)) FormActivated(Old, false);
    if (Child) FormActivated(Child, true);
    if (OnActiveChildChange && FState->Active == Child) OnActiveChildChange(Child);
}

void TMdiClient::ActivateChild(TForm* Child) {
    TMdiChild* C = FState->Find(Child);
    if (!C || !C->Frame) return;
    auto* Area = WidgetAs<QMdiArea>(this);
    if (C->Frame->isMinimized()) C->Frame->showNormal();
    Area->setActiveSubWindow(C->Frame);
    RaiseWindow(C->Frame);
    // The area activates only shown children of a shown frame window; the program's
    // active document follows the request either way.
    SetActive(Child);
}

// The next and previous child go round the client's own list of children: the toolkit's own
// stepping follows its notion of the active window, which is none while the program's main
// window is not the desktop's active window, and then changed nothing.
void TMdiClient::ActivateNext() {
    ActivateNeighbour(1);
}

void TMdiClient::ActivatePrevious() {
    ActivateNeighbour(-1);
}

void TMdiClient::ActivateNeighbour(int Step) {
    const int Count = ChildCount();
    if (Count < 2) return;
    int At = 0;
    for (int I = 0; I < Count; ++I)
        if (Children(I) == ActiveChild()) At = I;
    ActivateChild(Children(((At + Step) % Count + Count) % Count));
}

TWindowState TMdiClient::ChildState(const TForm* Child) const {
    TMdiChild* C = FState->Find(Child);
    if (!C || !C->Frame) return wsNormal;
    if (C->Frame->isMinimized()) return wsMinimized;
    if (C->Frame->isMaximized()) return wsMaximized;
    return wsNormal;
}

void TMdiClient::SetChildState(TForm* Child, TWindowState State) {
    TMdiChild* C = FState->Find(Child);
    if (!C || !C->Frame) return;
    switch (State) {
    case wsMaximized:
        C->Frame->showMaximized();
        break;
    default: {
        // Minimising or restoring activates the child; while the active child is maximised
        // the area would maximise it instead. It takes the state asked for.
        auto* Area = WidgetAs<QMdiArea>(this);
        const bool Kept = Area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
        Area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
        if (State == wsMinimized)
            C->Frame->showMinimized();
        else
            C->Frame->showNormal();
        Area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, Kept);
        break;
    }
    }
}

void TMdiClient::Cascade() {
    // The children that show (minimised ones stay where they are), bottom first, each one a
    // title bar lower and to the right of the one below it. Every one is as large as the
    // area allows with the others' offsets, so none runs off it, and none takes the size it
    // had before it was maximised (a child shown maximised from the start never had another).
    auto* Area = WidgetAs<QMdiArea>(this);
    QList<QMdiSubWindow*> Frames;
    for (QMdiSubWindow* F : Area->subWindowList(QMdiArea::StackingOrder))
        if (F->isVisible() && !F->isMinimized() && FState->FormOf(F)) Frames.push_back(F);
    if (Frames.isEmpty()) return;
    const QSize Domain = Area->viewport()->size();
    const int Step = std::max(8, Frames.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight,
                                                                      nullptr, Frames.front()));
    // A run of offsets covers at most half the area; further children start a new run.
    const int Run =
        std::clamp(std::min(Domain.width(), Domain.height()) / 2 / Step + 1, 1, int(Frames.size()));
    const int W = std::max(1, Domain.width() - (Run - 1) * Step);
    const int H = std::max(1, Domain.height() - (Run - 1) * Step);
    const bool Kept = Area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    Area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    for (int I = 0; I < Frames.size(); ++I) {
        QMdiSubWindow* F = Frames[I];
        if (F->isMaximized()) F->showNormal();
        const int Offset = (I % Run) * Step;
        F->setGeometry(Offset, Offset, W, H);
    }
    Area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, Kept);
}

TRect TMdiClient::ChildBounds(const TForm* Child) const {
    TMdiChild* C = FState->Find(Child);
    if (!C || !C->Frame) return {};
    const QRect G = C->Frame->geometry();
    return TRect{G.left(), G.top(), G.left() + G.width(), G.top() + G.height()};
}

void TMdiClient::SetChildBounds(TForm* Child, const TRect& Bounds) {
    TMdiChild* C = FState->Find(Child);
    if (!C || !C->Frame) return;
    if (C->Frame->isMinimized() || C->Frame->isMaximized()) C->Frame->showNormal();
    C->Frame->setGeometry(Bounds.Left, Bounds.Top, std::max(1, Bounds.Right - Bounds.Left),
                          std::max(1, Bounds.Bottom - Bounds.Top));
}

} // namespace mv::platform
