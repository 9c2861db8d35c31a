/*
 * Inspects an open window and returns, as lines of text, what a user would stumble over:
 * overlapping or cut controls, wrongly decoded text, clashing access keys and keys that do
 * nothing. WindowFaults runs the checks in order, then repeats the layout, text and caption ones
 * on the other visible tab pages; MenuFaults walks a menu tree separately. The window checks
 * gather controls through ForEachShown, so what is hidden is not judged. The Tab, access key and
 * Enter checks send key events to the live window, which therefore has to be able to take the
 * focus. TButtonsHeld keeps buttons from acting while access keys and Enter are tried.
 */
#include "tests/e2e/DialogOracle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <typeinfo>
#include <utility>

#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/FormBase.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/UiPrivate.h"
#include "tests/support/UiInput.h"
#include "tests/support/UiWindows.h"

namespace mv::journey {

using namespace mv::platform;

namespace {

std::string Utf8(const WideString& S) {
    return ToQ(S).toStdString();
}

// A caption as the user reads it: access-key marks taken away.
QString Shown(const WideString& Caption) {
    QString Out;
    const QString Q = ToQ(Caption);
    for (qsizetype I = 0; I < Q.size(); ++I) {
        // The mark is skipped and the character after it is kept, so "&Open" gives "Open" and "A
        // && B" gives "A & B". A lone mark at the very end is dropped, and the break keeps the
        // index inside the string.
        if (Q[I] == u'&' && ++I >= Q.size()) break;
        Out += Q[I];
    }
    return Out;
}

// The class name of the object itself, not of the pointer's type, because typeid is applied to the
// dereferenced object.
std::string Kind(const TControl* C) {
    std::string Name = typeid(*C).name();
    // The mangled name ends with the class's own name.
    size_t End = Name.size();
    while (End > 0 && Name[End - 1] == 'E') --End;
    // Walks back over letters until the length digits that precede a name in the mangled form:
    // "N2mv8platform7TButtonE" loses its final E, then the walk stops at the 7 and gives
    // "TButton".
    size_t Begin = End;
    while (Begin > 0 && std::isalpha(static_cast<unsigned char>(Name[Begin - 1]))) --Begin;
    return Name.substr(Begin, End - Begin);
}

// How a control is called in the fault lines: its class, then its name and its caption where it
// has them, as in TButton Ok "OK". The caption is cut at 40 bytes of UTF-8 to keep the lines
// readable.
std::string NameOf(const TControl* C) {
    const std::string Text = Shown(C->CaptionW()).toStdString();
    std::string Out = Kind(C);
    if (!C->Name().empty()) Out += " " + C->Name();
    if (!Text.empty()) Out += " \"" + Text.substr(0, 40) + "\"";
    return Out;
}

// Asks both the control and its Qt widget. The widget's answer also takes in its ancestors, so a
// control on a tab page that is not in front does not count as showing.
bool Shows(const TControl* C) {
    QWidget* W = WidgetOf(const_cast<TControl*>(C));
    return C->Showing() && W && W->isVisible();
}

// Controls that frame others: a sibling wholly inside one is in its frame, not over it.
bool IsFrame(const TControl* C) {
    return dynamic_cast<const TBevel*>(C) || dynamic_cast<const TGroupBox*>(C) ||
           dynamic_cast<const TPanel*>(C) || dynamic_cast<const TImage*>(C);
}

// Edges that coincide count as inside, so a control may fill its frame exactly.
bool Contains(const TRect& Outer, const TRect& Inner) {
    return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
           Inner.Bottom <= Outer.Bottom;
}

// Goes depth first, a parent before its children, and leaves out Parent itself; callers that need
// the window checked too do so on their own. A control that does not show is skipped along with
// everything in it.
void ForEachShown(TWinControl* Parent, const std::function<void(TControl*)>& Visit) {
    for (int I = 0; I < Parent->ControlCount(); ++I) {
        TControl* C = Parent->Controls(I);
        if (!Shows(C)) continue;
        Visit(C);
        if (auto* W = dynamic_cast<TWinControl*>(C)) ForEachShown(W, Visit);
    }
}

// ---- layout

// A parent with its own scroll bars is a scroll box: what it scrolls may reach under the bars
// and past its edges.
bool ScrollsItsControls(const TWinControl* Parent) {
    // Looks at direct children only, and a scroll bar that is hidden does not make its parent a
    // scroll box.
    for (int I = 0; I < Parent->ControlCount(); ++I)
        if (dynamic_cast<const TScrollBar*>(Parent->Controls(I)) && Shows(Parent->Controls(I)))
            return true;
    return false;
}

// Compares the showing children of one parent pair by pair. It does not descend; LayoutFaults
// calls it for the window and again for the windowed controls inside.
void OverlapFaults(TWinControl* Parent, const std::string& Window, TOracleFaults& Out) {
    if (ScrollsItsControls(Parent)) return;
    // This list hides the function Shown within this method.
    std::vector<TControl*> Shown;
    for (int I = 0; I < Parent->ControlCount(); ++I)
        if (Shows(Parent->Controls(I))) Shown.push_back(Parent->Controls(I));
    for (size_t A = 0; A < Shown.size(); ++A)
        for (size_t B = A + 1; B < Shown.size(); ++B) {
            const TRect Ra = Shown[A]->BoundsRect(), Rb = Shown[B]->BoundsRect();
            // The size of the common rectangle. Spans 10 to 60 and 50 to 90 give 60 - 50 = 10
            // pixels; zero means the two merely touch and a negative value is a gap, neither of
            // which is a fault.
            const int W = std::min(Ra.Right, Rb.Right) - std::max(Ra.Left, Rb.Left);
            const int H = std::min(Ra.Bottom, Rb.Bottom) - std::max(Ra.Top, Rb.Top);
            if (W <= 0 || H <= 0) continue;
            // Tried both ways round, since the frame may come before or after the control it
            // surrounds. A control that crosses the frame's edge is still reported.
            if ((IsFrame(Shown[A]) && Contains(Ra, Rb)) || (IsFrame(Shown[B]) && Contains(Rb, Ra)))
                continue;
            Out.push_back(Window + ": " + NameOf(Shown[A]) + " overlaps " + NameOf(Shown[B]) +
                          " by " + std::to_string(W) + "x" + std::to_string(H));
        }
}

void InsideFaults(TControl* C, const std::string& Window, TOracleFaults& Out) {
    TWinControl* Parent = C->Parent();
    // A top-level window has no parent to lie in, and a scroll box may rightly hold controls
    // beyond its edges.
    if (!Parent || ScrollsItsControls(Parent)) return;
    QWidget* W = WidgetOf(C);
    QWidget* Client = Parent->Impl()->ClientWidget();
    if (!W || !Client) return;
    // Inside the area the parent shows its children in (a scrolled area is as large as they).
    const QRect Area = Client->rect();
    // The widget's rectangle in the client area's coordinates, so that it can be compared with an
    // area starting at 0,0.
    const QRect Own(W->mapTo(Client, QPoint(0, 0)), W->size());
    if (W->parentWidget() != Client) return;
    if (!Area.contains(Own))
        Out.push_back(Window + ": " + NameOf(C) + " lies outside its window (" +
                      std::to_string(Own.left()) + "," + std::to_string(Own.top()) + " " +
                      std::to_string(Own.width()) + "x" + std::to_string(Own.height()) +
                      " in " + std::to_string(Area.width()) + "x" +
                      std::to_string(Area.height()) + ")");
}

// Room for an entry of a list view (the item's margins and the frame).
constexpr int ListEntryMargins = 8;

// The entries of a list that do not fit its width, reported once for the list (the widest).
void EntriesFit(const std::vector<QString>& Entries, const QFontMetrics& Fm, int Room,
                const std::string& Where, TOracleFaults& Out) {
    int Cut = 0, Widest = 0;
    QString WidestText;
    for (const QString& Text : Entries) {
        // Measured as one line with its tabs expanded, because a plain advance width would not
        // count the columns a tabbed entry is spread over.
        const int Need =
            Fm.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextExpandTabs, Text).width();
        if (Need <= Room) continue;
        ++Cut;
        // The strict comparison keeps the first of equally wide entries. With room for 92 pixels
        // and entries of 80, 100 and 120, the line says 2 entries are cut and quotes the one of
        // 120.
        if (Need > Widest) Widest = Need, WidestText = Text;
    }
    if (Cut)
        Out.push_back(Where + ": " + std::to_string(Cut) + " entries are cut, the widest \"" +
                      WidestText.toStdString() + "\" (" + std::to_string(Widest) + " px in " +
                      std::to_string(Room) + ")");
}

// Compares the text with the room the widget gives it, measured in the widget's own font. The
// branches go by the Qt class and the first that matches ends the method, so a new kind of control
// needs its own branch before the list box one or after it.
void FitFaults(TControl* C, const std::string& Window, TOracleFaults& Out) {
    QWidget* W = WidgetOf(C);
    if (!W) return;
    const QFontMetrics Fm(W->font());
    const std::string Where = Window + ": " + NameOf(C);
    auto TooNarrow = [&](int Need, int Have) {
        Out.push_back(Where + " does not fit its caption (" + std::to_string(Need) + " px in " +
                      std::to_string(Have) + ")");
    };
    if (auto* L = qobject_cast<QLabel*>(W)) {
        // A label that shows a picture has no text to cut.
        if (L->text().isEmpty() || !L->pixmap().isNull()) return;
        const QRect Room = L->contentsRect();
        const int Flags = int(L->alignment()) | (L->wordWrap() ? Qt::TextWordWrap : 0);
        // The height is practically unlimited, so the result tells how tall the text becomes at
        // the label's width. A wrapped text can still come out wider than the room when a single
        // word does not fit.
        const QRect Need = Fm.boundingRect(QRect(0, 0, Room.width(), 100000), Flags, L->text());
        if (Need.width() > Room.width())
            TooNarrow(Need.width(), Room.width());
        else if (Need.height() > Room.height() + Fm.descent())
            Out.push_back(Where + " does not fit its text in height (" +
                          std::to_string(Need.height()) + " px in " +
                          std::to_string(Room.height()) + ")");
        return;
    }
    if (auto* B = qobject_cast<QAbstractButton*>(W)) {
        // The marks are removed before measuring, as they take no width on the screen.
        const QString Text = Shown(FromQ(B->text()));
        if (Text.isEmpty()) return;
        int Need = Fm.horizontalAdvance(Text);
        // The indicator and the gap beside it come from the style, because they share the width
        // with the caption.
        if (dynamic_cast<TCheckBox*>(C) || dynamic_cast<TRadioButton*>(C)) {
            const bool Radio = dynamic_cast<TRadioButton*>(C);
            Need += B->style()->pixelMetric(Radio ? QStyle::PM_ExclusiveIndicatorWidth
                                                  : QStyle::PM_IndicatorWidth) +
                    B->style()->pixelMetric(Radio ? QStyle::PM_RadioButtonLabelSpacing
                                                  : QStyle::PM_CheckBoxLabelSpacing);
        } else {
            // The button's frame on both sides.
            Need += 2 * B->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2;
        }
        // A button with an icon is left unjudged: Need counts the caption alone.
        if (!B->icon().isNull()) return;
        if (Need > B->width()) TooNarrow(Need, B->width());
        return;
    }
    if (auto* G = qobject_cast<QGroupBox*>(W)) {
        const QString Text = Shown(FromQ(G->title()));
        // A title of 100 pixels thus asks for a box at least 116 wide.
        const int Need = Fm.horizontalAdvance(Text) + 16;
        if (!Text.isEmpty() && Need > G->width()) TooNarrow(Need, G->width());
        return;
    }
    if (auto* Box = qobject_cast<QComboBox*>(W)) {
        auto* Combo = dynamic_cast<TComboBox*>(C);
        const bool Owner =
            Combo && (Combo->Style() == csOwnerDrawFixed || Combo->Style() == csOwnerDrawVariable);
        // The entries of an owner-drawn box are painted by the program, so the width of their text
        // does not tell what is seen.
        if (Owner) return;
        QStyleOptionComboBox Opt;
        Opt.initFrom(Box);
        Opt.editable = Box->isEditable();
        Opt.frame = Box->hasFrame();
        const QRect Field =
            Box->style()->subControlRect(QStyle::CC_ComboBox, &Opt, QStyle::SC_ComboBoxEditField, Box);
        // The shown text: the edit field's, which scrolls when it does not fit.
        const QString Current = Box->currentText();
        // An editable box is measured by its line edit, a fixed one by the field the style
        // reserves beside the arrow.
        const int Room = Box->lineEdit() ? Box->lineEdit()->width() - 4 : Field.width();
        if (!Current.isEmpty() && Fm.horizontalAdvance(Current) > Room)
            Out.push_back(Where + " shows \"" + Current.toStdString() + "\" cut (" +
                          std::to_string(Fm.horizontalAdvance(Current)) + " px in " +
                          std::to_string(Room) + ")");
        // The entries as the open list shows them: the list is opened as the user opens it.
        if (Box->count() == 0 || !Box->isEnabled()) return;
        Box->showPopup();
        // The popup gets its size and its scroll bar when it is laid out, so the events have to
        // run before the viewport is measured, and the measuring has to come before the popup is
        // hidden.
        test::ProcessEvents();
        // The view's area left of its scroll bar.
        const int ListRoom = Box->view()->viewport()->width() - ListEntryMargins;
        Box->hidePopup();
        test::ProcessEvents();
        std::vector<QString> Entries;
        for (int I = 0; I < Box->count(); ++I) Entries.push_back(Box->itemText(I));
        // The open list has a font of its own, which need not be the box's.
        EntriesFit(Entries, QFontMetrics(Box->view()->font()), ListRoom, Where, Out);
        return;
    }
    if (auto* List = dynamic_cast<TListBox*>(C)) {
        if (List->Style() != lbStandard) return;
        auto* View = qobject_cast<QListView*>(W);
        // The list view may be the control's widget itself or a child of it.
        if (!View) View = W->findChild<QListView*>();
        // Where a horizontal scroll bar can appear, the user can reach the end of a long entry, so
        // it is not counted as cut.
        if (!View || View->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) return;
        int Room = View->viewport()->width() - ListEntryMargins;
        // The check boxes stand in the same row as the text and take their width from it.
        if (dynamic_cast<TCheckListBox*>(C))
            Room -= View->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4;
        std::vector<QString> Entries;
        for (int I = 0; I < List->Count(); ++I) Entries.push_back(ToQ(List->Items().GetW(I)));
        EntriesFit(Entries, QFontMetrics(View->font()), Room, Where, Out);
    }
}

// ---- text

void TextOf(TControl* C, const std::string& Window, TOracleFaults& Out) {
    auto Check = [&](const WideString& Text, const char* What) {
        if (LooksLikeMojibake(Text))
            Out.push_back(Window + ": " + NameOf(C) + " shows mojibake in its " + What + ": \"" +
                          Utf8(Text) + "\"");
    };
    Check(C->CaptionW(), "caption");
    if (auto* L = dynamic_cast<TListBox*>(C))
        for (int I = 0; I < L->Count(); ++I) Check(L->Items().GetW(I), "entries");
    if (auto* B = dynamic_cast<TComboBox*>(C))
        for (int I = 0; I < B->Items().Count(); ++I) Check(B->Items().GetW(I), "entries");
}

// ---- access keys

// The controls whose caption gives an access key in the window.
bool HasAccessKey(TControl* C) {
    // With ShowAccelChar off, a label shows the & as an ordinary character and has no access key.
    if (auto* L = dynamic_cast<TLabel*>(C)) return L->ShowAccelChar();
    return dynamic_cast<TButton*>(C) || dynamic_cast<TCheckBox*>(C) ||
           dynamic_cast<TRadioButton*>(C) || dynamic_cast<TGroupBox*>(C);
}

// Whether Tab is expected to stop here. The control's own enabled state is not enough: a disabled
// group or page above it blocks it too, so the loop climbs from the control to the top.
bool Takes(TWinControl* C) {
    if (!Shows(C) || !C->TabStop() || !C->CanFocus()) return false;
    for (TControl* P = C; P; P = P->Parent())
        if (!P->Enabled()) return false;
    return true;
}

TWinControl* FocusedControl() {
    return dynamic_cast<TWinControl*>(ControlOfWidget(QApplication::focusWidget()));
}

// A control's place in its window's coordinates.
QRect PlaceInWindow(TControl* C) {
    QWidget* W = WidgetOf(C);
    return QRect(W->mapTo(W->window(), QPoint(0, 0)), W->size());
}

// Whether going from A to B by Tab reads backwards: B wholly above A and not in a column to
// its right, or beside A in its row and left of it.
bool GoesBack(const QRect& A, const QRect& B) {
    // If A spans 10 to 100 across and B lies higher but starts at 200, B opens a column to the
    // right and the step is forward; if B starts at 10, the step goes back.
    const bool Above = B.bottom() < A.top() && B.left() <= A.right();
    // Sharing a single line of pixels is enough to be in the same row, so controls of different
    // heights side by side still compare left to right.
    const bool SameRow = B.top() <= A.bottom() && B.bottom() >= A.top();
    const bool Left = SameRow && B.right() < A.left();
    return Above || Left;
}

// The order Tab visits the controls in (one round, Cycle) reads as the window does: top to
// bottom, left to right, a column to the right after the one before it. One step of the
// round goes back (where it closes, at the window's first control); more are faults.
void OrderFaults(TWinControl* Window, const std::vector<TWinControl*>& Cycle,
                 TOracleFaults& Out) {
    // With fewer than three stops, there are not enough steps for more than the closing one to be
    // wrong.
    if (Cycle.size() < 3) return;
    std::vector<std::string> Back;
    for (size_t I = 0; I < Cycle.size(); ++I) {
        // The remainder joins the last stop to the first, the step that closes the round.
        const size_t Next = (I + 1) % Cycle.size();
        if (GoesBack(PlaceInWindow(Cycle[I]), PlaceInWindow(Cycle[Next])))
            Back.push_back(NameOf(Cycle[I]) + " to " + NameOf(Cycle[Next]));
    }
    // Three boxes stacked A, B, C and visited in that order go back once, from C to A. Visited as
    // A, C, B they go back from C to B and from B to A, which makes two and is reported.
    if (Back.size() < 2) return;
    std::string Line = WindowName(Window) + ": Tab goes back " + std::to_string(Back.size()) +
                       " times in a round:";
    for (const std::string& B : Back) Line += " from " + B + ";";
    Line += " (Tab goes";
    for (TWinControl* C : Cycle) Line += " > " + NameOf(C);
    Out.push_back(Line + ")");
}

// Lets the events run until no button of the window shows pressed: a button's access key
// presses it for a moment before it clicks (up to a tenth of a second later).
void WaitForButtonsUp(TWinControl* Window) {
    QWidget* Top = WidgetOf(Window);
    QElapsedTimer Waited;
    Waited.start();
    // The limit keeps a button that stays down from hanging the run; the callers then judge
    // whatever clicks have been counted.
    while (Waited.elapsed() < 1000) {
        test::ProcessEvents();
        const auto Buttons = Top->findChildren<QAbstractButton*>();
        if (std::none_of(Buttons.begin(), Buttons.end(),
                         [](QAbstractButton* B) { return B->isDown(); }))
            break;
        QThread::msleep(10);
    }
    // One more round, so that work queued by the release is done before the caller reads the
    // result.
    test::ProcessEvents();
}

} // namespace

// Looks for UTF-8 that was read one byte per character: a character with the value of a lead byte,
// followed by as many continuation characters as that lead calls for. One such run is enough.
bool LooksLikeMojibake(const WideString& Text) {
    // What Windows-1252 shows for the bytes 0x80-0xBF, the continuation bytes of UTF-8.
    static const std::set<char16_t> Continuation = [] {
        std::set<char16_t> S = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018,
                                0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
                                0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
        // The plain values are added as well, for text decoded as Latin-1 and for the upper part
        // of the range, where both encodings agree.
        for (char16_t C = 0x80; C <= 0xBF; ++C) S.insert(C);
        return S;
    }();
    // Written as I + 1 < size so that an empty text does not make the unsigned size wrap round.
    for (size_t I = 0; I + 1 < Text.size(); ++I) {
        const char16_t Lead = Text[I];
        // UTF-8 sequences of more than one byte start with a byte from 0xC2 to 0xF4.
        if (Lead < 0xC2 || Lead > 0xF4) continue;
        // An é stored as C3 A9 arrives as U+00C3 U+00A9: the lead wants 1 follower and finds it,
        // so it matches. A true é, U+00E9, wants 2, and in "été" the next character is a plain t,
        // so it does not.
        const size_t Follow = Lead < 0xE0 ? 1 : Lead < 0xF0 ? 2 : 3;
        size_t N = 0;
        while (N < Follow && I + 1 + N < Text.size() && Continuation.count(Text[I + 1 + N])) ++N;
        if (N == Follow) return true;
    }
    return false;
}

// The lower-case character after the first single mark, or 0 when there is none. Lower case makes
// "&Save" and "&sort" clash as they do on the keyboard.
char16_t AccessKeyOf(const WideString& Caption) {
    for (size_t I = 0; I + 1 < Caption.size(); ++I) {
        if (Caption[I] != u'&') continue;
        if (Caption[I + 1] == u'&') {
            // Steps over both characters of a doubled mark, so the second is not taken for the
            // start of a key: "R&&D &Plan" gives p.
            ++I;
            continue;
        }
        return QChar(Caption[I + 1]).toLower().unicode();
    }
    return 0;
}

// The quoted title, or the class name for a window without one, so that a fault line still tells
// where it comes from.
std::string WindowName(TWinControl* Window) {
    std::string Title = test::WindowTitle(Window);
    return Title.empty() ? Kind(Window) : "\"" + Title + "\"";
}

TOracleFaults LayoutFaults(TWinControl* Window) {
    TOracleFaults Out;
    const std::string Name = WindowName(Window);
    // The walk below starts at the window's children, so the window's own row of controls is
    // compared here.
    OverlapFaults(Window, Name, Out);
    ForEachShown(Window, [&](TControl* C) {
        InsideFaults(C, Name, Out);
        FitFaults(C, Name, Out);
        if (auto* W = dynamic_cast<TWinControl*>(C)) OverlapFaults(W, Name, Out);
    });
    return Out;
}

TOracleFaults TextFaults(TWinControl* Window) {
    TOracleFaults Out;
    const std::string Name = WindowName(Window);
    if (LooksLikeMojibake(FromQ(QString::fromStdString(test::WindowTitle(Window)))))
        Out.push_back(Name + ": the title shows mojibake");
    ForEachShown(Window, [&](TControl* C) { TextOf(C, Name, Out); });
    return Out;
}

// Gathers the keys of what shows now. Keys used on two different tab pages do not clash, as only
// one page shows at a time; WindowFaults brings the other pages forward and calls this again.
TOracleFaults AccessKeyFaults(TWinControl* Window) {
    TOracleFaults Out;
    const std::string Name = WindowName(Window);
    std::map<char16_t, std::vector<std::string>> Keys;
    ForEachShown(Window, [&](TControl* C) {
        // The tabs can be seen even while their pages are not, so their keys count whichever page
        // is in front.
        if (auto* Pages = dynamic_cast<TPageControl*>(C))
            for (int I = 0; I < Pages->PageCount(); ++I) {
                TTabSheet* Page = Pages->Pages(I);
                if (!Page->TabVisible()) continue;
                if (char16_t K = AccessKeyOf(Page->CaptionW()))
                    Keys[K].push_back("tab \"" + Shown(Page->CaptionW()).toStdString() + "\"");
            }
        if (!HasAccessKey(C)) return;
        const char16_t K = AccessKeyOf(C->CaptionW());
        if (!K) return;
        Keys[K].push_back(NameOf(C));
        // A label takes no focus itself; its key is of use only through the control it points to.
        if (auto* L = dynamic_cast<TLabel*>(C)) {
            TWinControl* Target = L->FocusControl();
            if (!Target)
                Out.push_back(Name + ": the access key of " + NameOf(C) + " reaches no control");
            else if (!Shows(Target))
                Out.push_back(Name + ": the access key of " + NameOf(C) + " reaches " +
                              NameOf(Target) + ", which does not show");
        }
    });
    for (const auto& Entry : Keys) {
        if (Entry.second.size() < 2) continue;
        std::string Line = Name + ": access key " + QString(QChar(Entry.first)).toStdString() +
                           " is shared by";
        for (const std::string& S : Entry.second) Line += " " + S + ";";
        Out.push_back(Line);
    }
    return Out;
}

// Presses Tab through the window and compares the stops with the controls that should take the
// focus. It tells of controls never reached, of Tab leaving the window and, through OrderFaults,
// of an order that jumps back.
TOracleFaults TabFaults(TWinControl* Window) {
    TOracleFaults Out;
    const std::string Name = WindowName(Window);
    std::vector<TWinControl*> Expected;
    ForEachShown(Window, [&](TControl* C) {
        if (auto* W = dynamic_cast<TWinControl*>(C); W && Takes(W)) Expected.push_back(W);
    });
    if (Expected.empty()) return Out;
    // A window shown beside the document is used once the user is in it.
    if (QWidget* Top = WidgetOf(Window) ? WidgetOf(Window)->window() : nullptr;
        Top && !Top->isActiveWindow()) {
        // As the desktop does when the user clicks into the window (the offscreen platform
        // activates no window shown again after it was hidden).
        QApplication::setActiveWindow(Top);
        test::ProcessEvents();
    }
    TWinControl* Start = FocusedControl();
    // A focus already in the window is kept as the starting point; otherwise the first expected
    // control gets it. Should that fail as well, the report names the widget that has the
    // keyboard.
    if (!Start || Start->GetParentForm() != Window) {
        Expected.front()->SetFocus();
        test::ProcessEvents();
        Start = FocusedControl();
    }
    if (!Start) {
        QWidget* Has = QApplication::focusWidget();
        Out.push_back(Name + ": no control has the keyboard (it is in " +
                      (Has ? std::string(Has->metaObject()->className()) + " of \"" +
                                 Has->window()->windowTitle().toStdString() + "\""
                           : std::string("no window")) +
                      ")");
        return Out;
    }
    std::set<TWinControl*> Reached;
    std::vector<TWinControl*> Cycle;
    std::string Path;
    // Runs two steps more than there are expected stops, so 3 controls give 5 steps and the round
    // is seen to close.
    for (size_t I = 0; I <= Expected.size() + 1; ++I) {
        TWinControl* At = FocusedControl();
        if (!At || At->GetParentForm() != Window) {
            Out.push_back(Name + ": Tab leaves the window");
            return Out;
        }
        // The extra steps meet the first stops again; Cycle takes a control on its first visit
        // only, so it holds one clean round.
        if (Reached.insert(At).second) Cycle.push_back(At);
        // The limit is tested before adding, so the path may end a little past 400 bytes but does
        // not grow with a large window.
        if (Path.size() < 400) Path += (Path.empty() ? "" : " > ") + NameOf(At);
        test::SendKey(At, VK_TAB);
        test::ProcessEvents();
    }
    // Of radio buttons sharing a parent, Tab stops at one (the arrow keys move within them).
    std::set<TWinControl*> GroupsReached;
    // A group counts as reached when any of its radio buttons was; if none was, each expected one
    // is reported.
    for (TWinControl* C : Reached)
        if (dynamic_cast<TRadioButton*>(C)) GroupsReached.insert(C->Parent());
    for (TWinControl* C : Expected) {
        if (Reached.count(C)) continue;
        if (dynamic_cast<TRadioButton*>(C) && GroupsReached.count(C->Parent())) continue;
        Out.push_back(Name + ": Tab never reaches " + NameOf(C) + " (Tab goes " + Path + ")");
    }
    OrderFaults(Window, Cycle, Out);
    if (Start && !Start->Focused() && Shows(Start))
        Start->SetFocus();
    return Out;
}

namespace {

// The box the user types into first (a single-line edit, or a combo box's), where an Alt+key
// most often starts; null when the window has none.
TWinControl* FirstTypingBox(TWinControl* Window) {
    // The first in the order of the controls, which need not be the Tab order. The walk cannot be
    // stopped early, so once one is found the later visits do nothing.
    TWinControl* Found = nullptr;
    ForEachShown(Window, [&](TControl* C) {
        auto* W = dynamic_cast<TWinControl*>(C);
        if (Found || !W || !Takes(W)) return;
        QWidget* Q = WidgetOf(W);
        auto* Combo = qobject_cast<QComboBox*>(Q);
        if (qobject_cast<QLineEdit*>(Q) || (Combo && Combo->isEditable())) Found = W;
    });
    return Found;
}

// While it lives, the window's buttons count their clicks instead of acting and close
// nothing, those of the dialog's row of buttons too (whose row acts after their click): a key
// can be seen to press a button without the button's work being done.
class TButtonsHeld {
public:
    // Takes over the buttons showing at this moment. Keep the object's life short and inside the
    // window's, as its destructor writes to the same buttons.
    explicit TButtonsHeld(TWinControl* Window) {
        if (auto* Std = dynamic_cast<TStdDlgForm*>(Window); Std && Std->DlgButtons()) {
            Row = Std->DlgButtons();
            RowClick = Row->OnClick;
            Row->OnClick = [](TObject*) {};
        }
        ForEachShown(Window, [&](TControl* C) {
            auto* B = dynamic_cast<TButton*>(C);
            if (!B) return;
            Held.push_back({B, B->OnClick, B->ModalResult()});
            // Without this, a click would still end a modal dialog, even with its handler
            // replaced.
            B->SetModalResult(mrNone);
            B->OnClick = [this, B](TObject*) { ++Clicks[B]; };
        });
    }
    // Gives back the handlers and modal results, on early returns too.
    ~TButtonsHeld() {
        for (THeld& H : Held) {
            H.Button->OnClick = H.OnClick;
            H.Button->SetModalResult(H.ModalResult);
        }
        if (Row) Row->OnClick = RowClick;
    }
    // The handlers placed on the buttons hold this object's address, so a copy would count nothing
    // and would restore the buttons a second time.
    TButtonsHeld(const TButtonsHeld&) = delete;
    TButtonsHeld& operator=(const TButtonsHeld&) = delete;
    std::map<TButton*, int> Clicks;

private:
    struct THeld {
        TButton* Button;
        TNotifyEvent OnClick;
        int ModalResult;
    };
    std::vector<THeld> Held;
    TDlgButtons* Row = nullptr;
    TNotifyEvent RowClick;
};

// The focus may sit in an inner widget, such as the line edit of an editable combo box, so
// descendants of the target's widget count.
bool HasFocusIn(TWinControl* Target) {
    QWidget* F = QApplication::focusWidget();
    QWidget* T = WidgetOf(Target);
    return F && T && (F == T || T->isAncestorOf(F));
}

} // namespace

// Types Alt with each unshared key from a text box and looks at the effect: a button clicked once,
// a check box changed, a radio button chosen, or the focus moved to a label's target.
TOracleFaults AccessKeyDrivenFaults(TWinControl* Window) {
    TOracleFaults Out;
    const std::string Name = WindowName(Window);
    // The controls an access key acts on, each key once (a shared key is AccessKeyFaults').
    std::map<char16_t, std::vector<TControl*>> Keyed;
    ForEachShown(Window, [&](TControl* C) {
        if (!HasAccessKey(C) || dynamic_cast<TGroupBox*>(C)) return;
        // Only letters and digits, whose virtual key codes equal their upper-case characters: s
        // becomes S, 0x53. That is what makes the conversion to Vk below valid.
        if (const char16_t K = AccessKeyOf(C->CaptionW()); K >= u'a' && K <= u'z')
            Keyed[K].push_back(C);
        else if (K >= u'0' && K <= u'9')
            Keyed[K].push_back(C);
    });
    TWinControl* From = FirstTypingBox(Window);
    if (!From) From = FocusedControl();
    if (!From || From->GetParentForm() != Window) return Out;
    TWinControl* Was = FocusedControl();
    for (const auto& [Key, Controls] : Keyed) {
        if (Controls.size() != 1) continue;
        TControl* C = Controls.front();
        auto* Label = dynamic_cast<TLabel*>(C);
        TWinControl* Target = Label ? Label->FocusControl() : dynamic_cast<TWinControl*>(C);
        // A disabled or hidden target, or one that is no Tab stop, is not expected to answer its
        // key.
        if (!Target || !Shows(Target) || !Takes(Target)) continue;
        // An earlier key may have hidden or disabled the box that is typed in; the remaining keys
        // can then no longer be tried from it.
        if (!Shows(From) || !Takes(From)) break;
        From->SetFocus();
        test::ProcessEvents();
        const uint16_t Vk = uint16_t(QChar(Key).toUpper().unicode());
        const std::string Press = "Alt+" + QString(QChar(Key)).toUpper().toStdString();
        auto* Check = dynamic_cast<TCheckBox*>(C);
        auto* Radio = dynamic_cast<TRadioButton*>(C);
        auto* Button = dynamic_cast<TButton*>(C);
        const bool CheckedBefore = Check && Check->Checked();
        // Choosing a radio button clears its neighbour, so the one chosen before has to be noted
        // now to be put back later.
        TRadioButton* RadioBefore = nullptr;
        if (Radio)
            for (int I = 0; I < Radio->Parent()->ControlCount(); ++I)
                if (auto* R = dynamic_cast<TRadioButton*>(Radio->Parent()->Controls(I));
                    R && R->Checked())
                    RadioBefore = R;
        std::string Fault;
        {
            // The inner block ends the holding of the buttons before the check box and radio
            // button are put back.
            TButtonsHeld Buttons(Window);
            // A check box may ask first (a confirmation the journey's answer refuses): then
            // the box rightly stays as it was.
            int Asked = 0;
            auto WasModalBegin = platform::Application->OnModalBegin;
            platform::Application->OnModalBegin = [&](platform::TComponent* D) {
                // The earlier handler is still called, so that answers the journey has prepared
                // reach the dialog.
                ++Asked;
                if (WasModalBegin) WasModalBegin(D);
            };
            test::SendKeyWithModifiers(From, Vk, TShiftState{ssAlt});
            // A button's click comes after its press, so the counts are read only when the buttons
            // are up again.
            WaitForButtonsUp(Window);
            // The handler refers to the local Asked by reference and must not outlive this block.
            platform::Application->OnModalBegin = WasModalBegin;
            if (Button) {
                if (const int N = Buttons.Clicks[Button]; N != 1)
                    Fault = N ? "presses it " + std::to_string(N) + " times" : "does not press it";
            } else if (Check) {
                if (Check->Checked() == CheckedBefore && !Asked) Fault = "does not change it";
            } else if (Radio) {
                if (!Radio->Checked()) Fault = "does not choose it";
            } else if (!HasFocusIn(Target)) {
                Fault = "does not move the keyboard to " + NameOf(Target);
            }
            // Button is null for other kinds of control, so any click counted then is a fault,
            // such as a key that also sets off Cancel.
            for (const auto& [Other, Count] : Buttons.Clicks)
                if (Other != Button && Count)
                    Fault += std::string(Fault.empty() ? "" : "; ") + "presses " + NameOf(Other);
        }
        // The window as it was: the check box and the radio group back.
        if (Check && Check->Checked() != CheckedBefore) Check->SetChecked(CheckedBefore);
        if (Radio && RadioBefore && RadioBefore != Radio) RadioBefore->SetChecked(true);
        test::ProcessEvents();
        if (!Fault.empty())
            Out.push_back(Name + ": " + Press + " (for " + NameOf(C) + ") typed in " +
                          NameOf(From) + " " + Fault);
    }
    if (Was && Shows(Was) && Takes(Was)) Was->SetFocus();
    test::ProcessEvents();
    return Out;
}

// Checks that Enter in the first typing box clicks the enabled default button exactly once.
// Nothing is reported when the window lacks either of them.
TOracleFaults EnterFaults(TWinControl* Window) {
    TOracleFaults Out;
    TButton* Default = nullptr;
    ForEachShown(Window, [&](TControl* C) {
        if (auto* B = dynamic_cast<TButton*>(C); B && B->Default() && B->Enabled()) Default = B;
    });
    if (!Default) return Out;
    // Enter in a box that takes no Enter of its own presses the default button.
    TWinControl* From = FirstTypingBox(Window);
    if (!From) return Out;
    // Held before Enter is sent, because the default button would otherwise do its work and might
    // close the window under the check.
    TButtonsHeld Buttons(Window);
    TWinControl* Was = FocusedControl();
    From->SetFocus();
    test::ProcessEvents();
    test::SendKey(From, VK_RETURN);
    WaitForButtonsUp(Window);
    if (Buttons.Clicks[Default] != 1)
        Out.push_back(WindowName(Window) + ": Enter in " + NameOf(From) + " does not press " +
                      NameOf(Default));
    if (Was && Shows(Was) && Takes(Was)) Was->SetFocus();
    test::ProcessEvents();
    return Out;
}

// Counts disabled default buttons too, unlike EnterFaults, since they may become enabled while the
// window is open.
TOracleFaults DefaultButtonFaults(TWinControl* Window) {
    TOracleFaults Out;
    std::vector<std::string> Defaults;
    ForEachShown(Window, [&](TControl* C) {
        if (auto* B = dynamic_cast<TButton*>(C); B && B->Default()) Defaults.push_back(NameOf(B));
    });
    if (Defaults.size() > 1) {
        std::string Line = WindowName(Window) + ": Enter would press each of";
        for (const std::string& S : Defaults) Line += " " + S + ";";
        Out.push_back(Line);
    }
    return Out;
}

TOracleFaults WindowFaults(TWinControl* Window) {
    TOracleFaults Out;
    // Controls outside a page control are checked again for every page, so a line already present
    // is not added twice.
    auto Add = [&Out](const TOracleFaults& Some) {
        for (const std::string& F : Some)
            if (std::find(Out.begin(), Out.end(), F) == Out.end()) Out.push_back(F);
    };
    // The checks that only look come before those that send keys, so they see the window closer to
    // how it was opened.
    for (auto* Check : {&LayoutFaults, &TextFaults, &AccessKeyFaults, &DefaultButtonFaults,
                        &TabFaults, &AccessKeyDrivenFaults, &EnterFaults})
        Add(Check(Window));
    // Every page of the window's page controls in turn, then the page it showed.
    std::vector<TPageControl*> Books;
    ForEachShown(Window, [&](TControl* C) {
        if (auto* P = dynamic_cast<TPageControl*>(C)) Books.push_back(P);
    });
    for (TPageControl* Book : Books) {
        TTabSheet* Was = Book->ActivePage();
        for (int I = 0; I < Book->PageCount(); ++I) {
            TTabSheet* Page = Book->Pages(I);
            // The page in front was covered by the full set of checks above.
            if (Page == Was || !Page->TabVisible()) continue;
            Book->SetActivePage(Page);
            test::ProcessEvents();
            for (auto* Check : {&LayoutFaults, &TextFaults, &AccessKeyFaults})
                Add(Check(Window));
        }
        // Later checks and the journey itself go on with the page the user had in front.
        Book->SetActivePage(Was);
        test::ProcessEvents();
    }
    return Out;
}

// Access keys are compared within one level, since only the items of the same menu compete for a
// key; a submenu is a call of its own with a longer Path, such as File > Recent Documents.
TOracleFaults MenuFaults(TMenuItem* Menu, const std::string& Path) {
    TOracleFaults Out;
    std::map<char16_t, std::vector<std::string>> Keys;
    for (int I = 0; I < Menu->Count(); ++I) {
        TMenuItem* Item = Menu->Items(I);
        // Separators and hidden items cannot be chosen by a key, so they neither clash nor have
        // their submenus searched.
        if (Item->IsLine() || !Item->Visible()) continue;
        const std::string Name = Shown(Item->CaptionW()).toStdString();
        if (LooksLikeMojibake(Item->CaptionW()))
            Out.push_back(Path + " > " + Name + ": mojibake in the caption");
        if (char16_t K = AccessKeyOf(Item->CaptionW())) Keys[K].push_back(Name);
        if (Item->Count() > 0) {
            TOracleFaults Sub = MenuFaults(Item, Path + " > " + Name);
            Out.insert(Out.end(), Sub.begin(), Sub.end());
        }
    }
    for (const auto& Entry : Keys) {
        if (Entry.second.size() < 2) continue;
        std::string Line = Path + ": access key " + QString(QChar(Entry.first)).toStdString() +
                           " is shared by";
        for (const std::string& S : Entry.second) Line += " \"" + S + "\"";
        Out.push_back(Line);
    }
    return Out;
}

} // namespace mv::journey
