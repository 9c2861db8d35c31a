/*
 * Carries drag and drop between Qt's events and the program's own data objects and drop targets. A
 * registered control gets an event filter on its client widget, which turns Qt's enter, move,
 * leave and drop into calls on the target and writes the returned effect back into the event. In
 * the other direction, DoDragDrop renders a data object into Qt's form and runs the drag.
 * DeliverDrag sends the same series of events without a pointer, so it passes through the same
 * filter. The registered targets, the running flag and the test loop are kept in one shared state.
 */
#include "platform/ui/DragDrop.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/ui/KeyState.h"
#include "platform/ui/UiPrivate.h"

namespace mv::platform {

namespace {

QByteArray ToBytes(const std::vector<uint8_t>& Data) {
    return QByteArray(reinterpret_cast<const char*>(Data.data()), qsizetype(Data.size()));
}

// Our data object as the toolkit's: every format rendered now.
QMimeData* ToMimeData(const TDataObject& Data) {
    // The caller takes ownership: DoDragDrop hands the result to the QDrag, DeliverDrag keeps it
    // in a unique_ptr. A format whose data cannot be had is left out.
    auto* M = new QMimeData;
    for (const std::string& F : Data.Formats()) {
        std::vector<uint8_t> Bytes;
        if (Data.GetData(F, Bytes)) M->setData(QString::fromStdString(F), ToBytes(Bytes));
    }
    return M;
}

// The toolkit's data of a drag, read on demand.
class TMimeDataObject : public TDataObject {
public:
    // Borrows the event's data without owning it, so a target may use the object only during the
    // callback it is passed to.
    explicit TMimeDataObject(const QMimeData* AData) : Data(AData) {}
    std::vector<std::string> Formats() const override {
        std::vector<std::string> Out;
        if (Data)
            for (const QString& F : Data->formats())
                Out.push_back(F.toStdString());
        return Out;
    }
    bool GetData(const std::string& Mime, std::vector<uint8_t>& Out) const override {
        // Cleared first, so a failed call never leaves old bytes in Out.
        Out.clear();
        const QString Name = QString::fromStdString(Mime);
        if (!Data || !Data->hasFormat(Name)) return false;
        const QByteArray B = Data->data(Name);
        Out.assign(reinterpret_cast<const uint8_t*>(B.constData()),
                   reinterpret_cast<const uint8_t*>(B.constData()) + B.size());
        return true;
    }

private:
    const QMimeData* Data;
};

// Translates the effect bits one by one, so several can be set at once: deCopy | deMove gives both
// actions. Bits other than these three are dropped.
Qt::DropActions ToQActions(uint32_t Effects) {
    Qt::DropActions A;
    if (Effects & deCopy) A |= Qt::CopyAction;
    if (Effects & deMove) A |= Qt::MoveAction;
    if (Effects & deLink) A |= Qt::LinkAction;
    return A;
}
uint32_t FromQActions(Qt::DropActions A) {
    uint32_t E = deNone;
    if (A & Qt::CopyAction) E |= deCopy;
    if (A & Qt::MoveAction) E |= deMove;
    if (A & Qt::LinkAction) E |= deLink;
    return E;
}
// One effect as the toolkit's action (copy before move before link).
Qt::DropAction ToQAction(uint32_t Effect) {
    if (Effect & deCopy) return Qt::CopyAction;
    if (Effect & deMove) return Qt::MoveAction;
    if (Effect & deLink) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// Packs buttons and modifiers into the one mask the targets get. ButtonsOf and ModifiersOf split
// such a mask again for DeliverDrag, so a key added here must be added there too.
uint32_t KeyStateOf(Qt::MouseButtons B, Qt::KeyboardModifiers M) {
    uint32_t K = 0;
    if (B & Qt::LeftButton) K |= dkLButton;
    if (B & Qt::RightButton) K |= dkRButton;
    if (B & Qt::MiddleButton) K |= dkMButton;
    if (M & Qt::ShiftModifier) K |= dkShift;
    if (M & Qt::ControlModifier) K |= dkControl;
    if (M & Qt::AltModifier) K |= dkAlt;
    return K;
}
Qt::MouseButtons ButtonsOf(uint32_t K) {
    Qt::MouseButtons B;
    if (K & dkLButton) B |= Qt::LeftButton;
    if (K & dkRButton) B |= Qt::RightButton;
    if (K & dkMButton) B |= Qt::MiddleButton;
    return B;
}
Qt::KeyboardModifiers ModifiersOf(uint32_t K) {
    Qt::KeyboardModifiers M;
    if (K & dkShift) M |= Qt::ShiftModifier;
    if (K & dkControl) M |= Qt::ControlModifier;
    if (K & dkAlt) M |= Qt::AltModifier;
    return M;
}

// Turns the toolkit's drag events of one widget into the target's callbacks.
class TDropFilter : public QObject {
public:
    // The widget is the filter's parent and deletes it. The target is only pointed at, so it must
    // stay alive until it is revoked or replaced.
    TDropFilter(QWidget* W, TDropTarget* ATarget) : QObject(W), Widget(W), Target(ATarget) {}

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        // False passes the event on to the widget as if no filter were there.
        if (Watched != Widget || !Target) return false;
        switch (Event->type()) {
        case QEvent::DragEnter: {
            auto* E = static_cast<QDragEnterEvent*>(Event);
            const TMimeDataObject Data(E->mimeData());
            const uint32_t Effect = Target->DragEnter(Data, KeysOf(*E), ScreenPoint(*E),
                                                      FromQActions(E->possibleActions()));
            // The enter is taken even when refused, so that later moves are still asked.
            Answer(*E, Effect);
            // Answer has already stored the effect; this accept overrides its ignore for a
            // refusal. Qt sends no moves to a widget that ignored the enter, so a target that
            // refuses at the edge could not accept further in.
            E->accept();
            return true;
        }
        case QEvent::DragMove: {
            auto* E = static_cast<QDragMoveEvent*>(Event);
            // DragOver gets no data, so a target that needs the data to decide must remember what
            // it saw in DragEnter.
            Answer(*E, Target->DragOver(KeysOf(*E), ScreenPoint(*E),
                                        FromQActions(E->possibleActions())));
            return true;
        }
        case QEvent::DragLeave:
            Target->DragLeave();
            Event->accept();
            return true;
        case QEvent::Drop: {
            auto* E = static_cast<QDropEvent*>(Event);
            const TMimeDataObject Data(E->mimeData());
            Answer(*E, Target->Drop(Data, KeysOf(*E), ScreenPoint(*E),
                                    FromQActions(E->possibleActions())));
            return true;
        }
        default:
            return false;
        }
    }

    QPointer<QWidget> Widget;
    TDropTarget* Target;

private:
    static uint32_t KeysOf(const QDropEvent& E) { return KeyStateOf(E.buttons(), E.modifiers()); }
    TPoint ScreenPoint(const QDropEvent& E) const {
        // Qt gives the position relative to the widget; the targets expect screen coordinates.
        const QPoint P = Widget->mapToGlobal(E.position().toPoint());
        return TPoint{P.x(), P.y()};
    }
    // Sets both the action and the accepted flag, because DeliverDrag reads the two together to
    // learn the effect.
    static void Answer(QDropEvent& E, uint32_t Effect) {
        if (Effect == deNone) {
            E.setDropAction(Qt::IgnoreAction);
            E.ignore();
        } else {
            E.setDropAction(ToQAction(Effect));
            E.accept();
        }
    }
};

struct TDragState {
    // The filter belongs to its widget, so the pointer here turns null when the widget goes while
    // the entry stays. Each lookup therefore checks the pointer as well as the key.
    std::map<TWinControl*, QPointer<TDropFilter>> Targets;
    bool Running = false;
    TDragLoop TestLoop;
};

TDragState& State() {
    static TDragState S;
    return S;
}

// The filter sits on the client widget, and DeliverDrag sends its events to the same one. Null for
// a control without an Impl, which callers treat as nothing to do.
QWidget* DropWidgetOf(TWinControl* Control) {
    return Control && Control->Impl() ? Control->Impl()->ClientWidget() : nullptr;
}

} // namespace

// ---- Data objects ----------------------------------------------------------------------------

bool TDataObject::HasFormat(const std::string& Mime) const {
    // The name must match exactly, including case.
    const std::vector<std::string> F = Formats();
    return std::find(F.begin(), F.end(), Mime) != F.end();
}

// Reads the text/uri-list format: one URL a line, with lines starting with # as comments. Lines
// that are not usable local files are skipped one by one, so one bad entry does not lose the
// others. Without that format the list is empty.
std::vector<std::string> TDataObject::FilePaths() const {
    std::vector<std::string> Out;
    std::vector<uint8_t> Data;
    if (!GetData("text/uri-list", Data)) return Out;
    const QString List =
        QString::fromUtf8(reinterpret_cast<const char*>(Data.data()), qsizetype(Data.size()));
    for (const QString& Raw : List.split(QChar('\n'))) {
        // The lines end in CR LF and are split at LF; trimming removes the CR that is left.
        const QString Line = Raw.trimmed();
        if (Line.isEmpty() || Line.startsWith(QChar('#'))) continue;
        QUrl Url(Line);
        if (!Url.isValid() || !Url.isLocalFile()) continue;
        // "file://localhost/..." names this machine; files of other hosts are not ours.
        if (Url.host().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
            Url.setHost(QString());
        else if (!Url.host().isEmpty())
            continue;
        const QString Path = Url.toLocalFile();
        if (!Path.isEmpty() && !Path.contains(QChar(0))) Out.push_back(Path.toStdString());
    }
    return Out;
}

std::vector<std::string> TItemsDataObject::Formats() const {
    std::vector<std::string> Out;
    for (const TClipboardItem& I : Items)
        Out.push_back(I.Mime);
    return Out;
}

bool TItemsDataObject::GetData(const std::string& Mime, std::vector<uint8_t>& Data) const {
    // The first item with the name wins if several share it.
    for (const TClipboardItem& I : Items)
        if (I.Mime == Mime) {
            Data = I.Data;
            return true;
        }
    Data.clear();
    return false;
}

TClipboardItem TItemsDataObject::FileList(const std::vector<std::string>& Paths) {
    QByteArray List;
    for (const std::string& P : Paths)
        List += QUrl::fromLocalFile(QString::fromStdString(P)).toEncoded() + "\r\n";
    return TClipboardItem{"text/uri-list",
                          std::vector<uint8_t>(List.constData(), List.constData() + List.size())};
}

// ---- Drop targets ----------------------------------------------------------------------------

void RegisterDropTarget(TWinControl* Control, TDropTarget* Target) {
    if (!Target) {
        RevokeDropTarget(Control);
        return;
    }
    QWidget* W = DropWidgetOf(Control);
    if (!W) return;
    TDragState& S = State();
    // A control registered again keeps its filter and only changes target. A second filter on the
    // same widget would answer the same events.
    if (auto It = S.Targets.find(Control); It != S.Targets.end() && It->second) {
        It->second->Target = Target;
        return;
    }
    auto* Filter = new TDropFilter(W, Target); // the widget owns it
    W->installEventFilter(Filter);
    W->setAcceptDrops(true);
    // Also replaces an entry whose filter went with an earlier widget of this control.
    S.Targets[Control] = Filter;
}

void RevokeDropTarget(TWinControl* Control) {
    TDragState& S = State();
    const auto It = S.Targets.find(Control);
    // Revoking a control that was never registered, or was already revoked, does nothing.
    if (It == S.Targets.end()) return;
    // Null when the widget has already deleted its filter; then only the map entry is left to
    // remove.
    if (TDropFilter* F = It->second) {
        if (F->Widget) {
            F->Widget->removeEventFilter(F);
            F->Widget->setAcceptDrops(false);
        }
        delete F;
    }
    S.Targets.erase(It);
}

TDropTarget* DropTargetOf(TWinControl* Control) {
    TDragState& S = State();
    const auto It = S.Targets.find(Control);
    return It != S.Targets.end() && It->second ? It->second->Target : nullptr;
}

// ---- Dragging --------------------------------------------------------------------------------

TDragResult DoDragDrop(TWinControl* Source, const TDataObject& Data, uint32_t Allowed,
                       uint32_t& Effect) {
    // Set first, so that the early returns report no effect.
    Effect = deNone;
    TDragState& S = State();
    // One drag at a time: a call made from within a running drag, for instance by a target's
    // callback, is refused and leaves the outer drag's state alone.
    if (S.Running) return TDragResult::Canceled;
    S.Running = true;
    // Escape cancels the drag wherever the keyboard is, until the drag ends.
    RegisterEscHotKey();
    // Undoes the flag and the hot key on each way out below. It is declared after the nested-drag
    // check, so a refused call does not end the outer drag.
    struct TEnd {
        ~TEnd() {
            State().Running = false;
            UnregisterEscHotKey();
        }
    } End;
    if (S.TestLoop) return S.TestLoop(Data, Allowed, Effect);
    QWidget* W = DropWidgetOf(Source);
    if (!W) return TDragResult::Canceled;
    // Qt cleans up the drag object after the operation, so it is not deleted here. It owns the
    // mime data from the next line on.
    QPointer<QDrag> Drag = new QDrag(W);
    Drag->setMimeData(ToMimeData(Data));
    const Qt::DropAction A =
        Drag->exec(ToQActions(Allowed), (Allowed & deMove) ? Qt::MoveAction : Qt::CopyAction);
    if (A == Qt::IgnoreAction) return TDragResult::Canceled;
    Effect = FromQActions(A);
    return TDragResult::Dropped;
}

bool DragRunning() {
    return State().Running;
}

void CancelDrag() {
    // A test loop runs no QDrag, so there is nothing for Qt to cancel.
    if (State().Running && !State().TestLoop) QDrag::cancel();
}

void SetDragLoopForTests(TDragLoop Loop) {
    State().TestLoop = std::move(Loop);
}

// Plays a whole drag over one control at a single point: enter, move, then drop or leave.
// ClientPoint is relative to the client widget. Returns the effect of the last answer, deNone when
// refused.
uint32_t DeliverDrag(TWinControl* Control, const TDataObject& Data, TPoint ClientPoint,
                     uint32_t KeyState, uint32_t Allowed, bool Drop) {
    QWidget* W = DropWidgetOf(Control);
    if (!W) return deNone;
    const std::unique_ptr<QMimeData> Mime(ToMimeData(Data));
    const QPoint P(ClientPoint.X, ClientPoint.Y);
    const Qt::DropActions Actions = ToQActions(Allowed);
    const Qt::MouseButtons Buttons = ButtonsOf(KeyState);
    const Qt::KeyboardModifiers Mods = ModifiersOf(KeyState);
    auto Result = [](const QDropEvent& E) {
        return E.isAccepted() ? FromQActions(E.dropAction()) : deNone;
    };
    QDragEnterEvent Enter(P, Actions, Mime.get(), Buttons, Mods);
    QCoreApplication::sendEvent(W, &Enter);
    // The drop filter accepts each enter, even one its target refuses, so a refusal by the target
    // shows only in the answer to the move.
    if (!Enter.isAccepted()) return deNone;
    QDragMoveEvent Move(P, Actions, Mime.get(), Buttons, Mods);
    QCoreApplication::sendEvent(W, &Move);
    uint32_t Effect = Result(Move);
    // A drop follows only an accepted move. If the move was refused, the target gets a leave
    // instead, even with Drop set, so each entered drag is closed by one of the two.
    if (Drop && Effect != deNone) {
        QDropEvent DropEvent(QPointF(P), Actions, Mime.get(), Buttons, Mods);
        QCoreApplication::sendEvent(W, &DropEvent);
        Effect = Result(DropEvent);
    } else {
        QDragLeaveEvent Leave;
        QCoreApplication::sendEvent(W, &Leave);
    }
    return Effect;
}

} // namespace mv::platform
