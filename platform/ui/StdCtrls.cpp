/*
 * Implements buttons, labels, edits, lists, combo boxes and a scroll bar as controls that each
 * drive one Qt widget. Setters and TextChanged push a control's fields to the widget; Qt signals
 * come back through lambdas connected in the constructors, which update the fields first and then
 * call methods such as Click or Change, and these run the program's handlers. Qt raises many
 * signals for changes made by code as well, so the list box and the scroll bar raise a flag around
 * their own changes and their lambdas check it. Owner-drawn lists and combo boxes share one path:
 * a delegate points the control's canvas at an image, calls DrawItem and copies the item's part of
 * that image to the view.
 */
#include "platform/ui/StdCtrls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyleOptionSlider>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTextBlock>

#include <algorithm>
#include <utility>

#include "platform/ui/Forms.h"
#include "platform/ui/UiPrivate.h"

namespace mv::platform {

namespace {

// Owner-drawn items: the item is drawn by the control's DrawItem on its canvas over an image
// of the view's size, and that part of the image is shown.
struct TOwnerDrawSurface {
    // Kept from item to item and replaced only when the view's size changes, so a repaint of many
    // rows does not allocate an image for each of them.
    std::unique_ptr<TDeviceContext> DC;
    TDeviceContext* Ensure(int w, int h) {
        // A view that has not been laid out can be 0 wide or high; it still gets an image of at
        // least 1 x 1.
        w = std::max(1, w);
        h = std::max(1, h);
        if (!DC || DC->Width() != w || DC->Height() != h)
            DC = std::make_unique<TDeviceContext>(w, h);
        return DC.get();
    }
};

void PrepareItemCanvas(TCanvas& canvas, const TFont& font, TColor back, bool selected,
                       TDeviceContext* dc, const QRect& r) {
    canvas.SetHandle(dc);
    canvas.SetClipRect(FromQRect(r));
    // The font is assigned before the highlight colour is set, as assigning it afterwards would
    // put the normal text colour back on a selected item.
    canvas.Font().Assign(font);
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = selected ? clHighlight : back;
    if (selected) canvas.Font().SetColor(clHighlightText);
}

TOwnerDrawState StateOf(const QStyleOptionViewItem& o) {
    // Covers only what Qt's style option tells; odChecked and odComboBoxEdit are added by the
    // callers that know about them.
    TOwnerDrawState s = 0;
    if (o.state & QStyle::State_Selected) s |= odSelected;
    if (o.state & QStyle::State_HasFocus) s |= odFocused;
    if (!(o.state & QStyle::State_Enabled)) s |= odDisabled;
    return s;
}

// Adds an item to a list or combo box's items: at the end, or in a sorted box after the last
// item that does not sort after it (case-insensitively); returns where it went.
int AddItem(TStrings& items, bool sorted, const WideString& s, void* o) {
    int n = items.Count(), pos = n;
    if (sorted) {
        pos = 0;
        // Relies on the items being in order already. Equal texts are passed over, so a new "b"
        // added to "a", "B", "c" goes to position 2, behind the "B" that was there first.
        while (pos < n && CompareTextW(items.GetW(pos), s) <= 0)
            ++pos;
    }
    items.InsertW(pos, s, o);
    return pos;
}

} // namespace

// ---- TButton ----

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner, ImplWith<QPushButton>()) {
    auto* b = WidgetAs<QPushButton>(this);
    // Qt treats a push button in a dialog as an automatic default button, which takes Enter once
    // it has the focus. Turning that off leaves the choice to SetDefault.
    b->setAutoDefault(false);
    b->resize(75, 25);
    SetTabStop(true);
    QObject::connect(b, &QPushButton::clicked, b, [this] { Click(); });
}

TButton::~TButton() {
    // The form keeps plain pointers to its default and cancel buttons; they are cleared here, or
    // they would point at a destroyed button.
    if (TForm* f = GetParentForm()) {
        if (f->FDefaultButton == this) f->FDefaultButton = nullptr;
        if (f->FCancelButton == this) f->FCancelButton = nullptr;
    }
}

void TButton::TextChanged() {
    WidgetAs<QPushButton>(this)->setText(ToQ(FCaption));
}

// The last button set to default takes the form's place for it. Setting false empties that place
// only if this button holds it, so it cannot unseat another one. SetCancel follows the same rule.
void TButton::SetDefault(bool Value) {
    FDefault = Value;
    WidgetAs<QPushButton>(this)->setDefault(Value);
    if (TForm* f = GetParentForm()) {
        if (Value)
            f->FDefaultButton = this;
        else if (f->FDefaultButton == this)
            f->FDefaultButton = nullptr;
    }
}

void TButton::SetCancel(bool Value) {
    FCancel = Value;
    if (TForm* f = GetParentForm()) {
        if (Value)
            f->FCancelButton = this;
        else if (f->FCancelButton == this)
            f->FCancelButton = nullptr;
    }
}

void TButton::SetParent(TWinControl* AParent) {
    // Asked while the old parent is still set: the old form has to let go of the button before it
    // moves, or it would keep pointing at a button that is no longer on it.
    if (TForm* f = GetParentForm()) {
        if (f->FDefaultButton == this) f->FDefaultButton = nullptr;
        if (f->FCancelButton == this) f->FCancelButton = nullptr;
    }
    TWinControl::SetParent(AParent);
    // The flags travel with the button: setting them again registers it with the new form, and
    // also covers flags set before there was a parent.
    if (FDefault) SetDefault(true);
    if (FCancel) SetCancel(true);
}

void TButton::Click() {
    // The modal result is set before the click is passed on, so code that runs for the click can
    // still change it.
    if (TForm* f = GetParentForm()) f->SetModalResult(FModalResult);
    TWinControl::Click();
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner, ImplWith<QCheckBox>()) {
    auto* b = WidgetAs<QCheckBox>(this);
    b->resize(97, 17);
    SetTabStop(true);
    QObject::connect(b, &QCheckBox::stateChanged, b, [this](int s) {
        TCheckBoxState ns = s == Qt::Checked            ? cbChecked
                            : s == Qt::PartiallyChecked ? cbGrayed
                                                        : cbUnchecked;
        // The new state is stored before Click, so a handler reads the state the box now shows.
        if (ns == FState) return;
        FState = ns;
        Click();
    });
}

void TCheckBox::TextChanged() {
    WidgetAs<QCheckBox>(this)->setText(ToQ(FCaption));
}

// FState is not written here: setCheckState raises stateChanged, and the lambda in the constructor
// stores the state and calls Click. Setting the state from code therefore clicks the box just as
// the user does.
void TCheckBox::SetState(TCheckBoxState Value) {
    if (Value == FState) return;
    auto* b = WidgetAs<QCheckBox>(this);
    if (Value == cbGrayed) b->setTristate(true);
    b->setCheckState(Value == cbChecked  ? Qt::Checked
                     : Value == cbGrayed ? Qt::PartiallyChecked
                                         : Qt::Unchecked);
}

void TCheckBox::SetAllowGrayed(bool Value) {
    FAllowGrayed = Value;
    // A box that is gray now keeps three states even when graying is disallowed: without them Qt
    // would no longer show it as gray, while FState still said cbGrayed.
    WidgetAs<QCheckBox>(this)->setTristate(Value || FState == cbGrayed);
}

int TCheckBox::CaptionFitWidth() const {
    return WidgetAs<QCheckBox>(this)->sizeHint().width();
}

// ---- TRadioButton ----

namespace {

// The radio buttons sharing a parent are one group, and only they. Left to itself the toolkit
// takes a button's group as every radio button below its parent, nested panels and group
// boxes included, and gives Tab to the checked one of all of them: the buttons of an inner
// panel lost Tab whenever an outer button took the keyboard. An explicit group per parent
// keeps Tab at the checked button of each group (the arrow keys move within it).
class TRadioButtonWidget : public QRadioButton {
protected:
    bool event(QEvent* e) override {
        // Qt sends ParentChange once the new parent is in place, so parentWidget() already names
        // the widget whose group the button has to join.
        if (e->type() == QEvent::ParentChange) JoinParentsGroup();
        return QRadioButton::event(e);
    }

private:
    void JoinParentsGroup() {
        // Leaves the old parent's group first. That group object stays with the old parent for the
        // buttons still on it.
        if (QButtonGroup* old = group()) old->removeButton(this);
        QWidget* p = parentWidget();
        if (!p) return;
        // Only direct children are searched: a deeper search could find the group of a nested
        // panel and join buttons that must stay apart. The name tells this group from other button
        // groups on the same parent.
        auto* g = p->findChild<QButtonGroup*>(GroupName, Qt::FindDirectChildrenOnly);
        if (!g) {
            // The group is a child of the parent widget and is freed together with it.
            g = new QButtonGroup(p);
            g->setObjectName(GroupName);
        }
        g->addButton(this);
    }

    static constexpr const char* GroupName = "mvRadioButtons";
};

} // namespace

TRadioButton::TRadioButton(TComponent* AOwner)
    : TWinControl(AOwner, ImplWith<TRadioButtonWidget>()) {
    auto* b = WidgetAs<QRadioButton>(this);
    b->resize(113, 17);
    SetTabStop(true);
    QObject::connect(b, &QRadioButton::toggled, b, [this](bool on) {
        // Moving the mark within a group toggles two buttons, one off and one on; only the one
        // that goes on reports a click. SetChecked(true) on an unmarked button takes the same way.
        if (on) Click();
    });
}

void TRadioButton::TextChanged() {
    WidgetAs<QRadioButton>(this)->setText(ToQ(FCaption));
}
bool TRadioButton::Checked() const {
    return WidgetAs<QRadioButton>(this)->isChecked();
}
void TRadioButton::SetChecked(bool Value) {
    WidgetAs<QRadioButton>(this)->setChecked(Value);
}

// ---- TLabel ----

namespace {

// A label that draws its access key underlined. The toolkit measures the caption as plain
// text without the marks; painting the marked text with the toolkit's mnemonic flag gives the
// same layout with the key underlined.
class TLabelWidget : public QLabel {
public:
    // Set by SetLabelText together with the plain text, which the label itself holds and Qt uses
    // for measuring.
    QString Marked; // the caption with "&" marks; empty when no key is underlined

protected:
    void paintEvent(QPaintEvent* e) override {
        if (Marked.isEmpty()) {
            QLabel::paintEvent(e);
            return;
        }
        QPainter p(this);
        // Repeats what QLabel would use itself: the alignment, mirrored for right-to-left layouts,
        // and word wrap. If these differed, the painted text would not match the measured one.
        int flags =
            int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextShowMnemonic;
        if (wordWrap()) flags |= Qt::TextWordWrap;
        style()->drawItemText(&p, contentsRect(), flags, palette(), isEnabled(), Marked,
                              foregroundRole());
    }
};

// Shows a label's caption: CR, LF and CR LF break the line; with access keys on, "&x" shows an
// underlined x and "&&" one "&".
void SetLabelText(TLabelWidget* l, const QString& caption, bool accel) {
    QString text = caption;
    // The pairs go first; if single CRs were replaced before them, each CR LF would turn into two
    // line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (!accel) {
        l->Marked.clear();
        l->setText(text);
        return;
    }
    QString plain;
    bool keyed = false;
    // Builds the text without its marks. "&Save && go" gives "Save & go" with keyed set by the S,
    // and Marked keeps the original. "A && B" gives "A & B" with no key, so Marked stays empty and
    // QLabel paints it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            // A single "&" at the very end has nothing to mark and is dropped.
            if (++i >= text.size()) break;
            keyed |= text[i] != u'&' && text[i] != u'\n';
        }
        plain += text[i];
    }
    l->Marked = keyed ? text : QString();
    l->setText(plain);
}

} // namespace

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner, ImplWith<TLabelWidget>()) {
    auto* l = WidgetAs<QLabel>(this);
    // By default Qt guesses the format, and a caption that looks like markup would be shown as
    // rich text.
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->resize(32, 13);
    SetClickOnMouseUp(true);
}

// Passes all the label's settings to the widget and then fits the bounds. Text, alignment and wrap
// have to be set first, because the size hints below are computed from them.
void TLabel::UpdateLabel() {
    auto* l = WidgetAs<TLabelWidget>(this);
    SetLabelText(l, ToQ(FCaption), FShowAccelChar);
    Qt::Alignment a = FAlignment == taRightJustify ? Qt::AlignRight
                      : FAlignment == taCenter     ? Qt::AlignHCenter
                                                   : Qt::AlignLeft;
    a |= FLayout == tlCenter   ? Qt::AlignVCenter
         : FLayout == tlBottom ? Qt::AlignBottom
                               : Qt::AlignTop;
    l->setAlignment(a);
    l->setWordWrap(FWordWrap);
    // An empty label keeps its bounds: a font or word wrap set before the text must not
    // shrink it to nothing, or the text given next would wrap at that width.
    if (FAutoSize && !FCaption.empty()) {
        // A wrapped label keeps its width and only its height follows the text; an unwrapped one
        // takes both from the text.
        if (FWordWrap)
            AdjustHeight();
        else {
            QSize s = l->sizeHint();
            SetBounds(Left(), Top(), s.width(), s.height());
        }
    }
}

void TLabel::AdjustHeight() {
    auto* l = WidgetAs<QLabel>(this);
    // The width is raised to at least 1 for the question, and if Qt gives no usable height the one
    // of the size hint is taken.
    int h = l->heightForWidth(std::max(1, Width()));
    if (h <= 0) h = l->sizeHint().height();
    SetBounds(Left(), Top(), Width(), h);
}

void TLabel::TextChanged() {
    UpdateLabel();
}

void TLabel::FontChanged() {
    TControl::FontChanged();
    // A font can change the label's size, so the whole update runs again; without a widget there
    // is nothing to fit.
    if (FImpl && FImpl->Widget) UpdateLabel();
}

void TLabel::SetWordWrap(bool Value) {
    FWordWrap = Value;
    UpdateLabel();
}

void TLabel::SetAutoSize(bool Value) {
    FAutoSize = Value;
    UpdateLabel();
}

void TLabel::SetAlignment(TAlignment Value) {
    FAlignment = Value;
    UpdateLabel();
}

void TLabel::SetLayout(TTextLayout Value) {
    FLayout = Value;
    UpdateLabel();
}

void TLabel::SetTransparent(bool Value) {
    FTransparent = Value;
    WidgetAs<QLabel>(this)->setAutoFillBackground(!Value && FColor != clBtnFace);
}

void TLabel::SetShowAccelChar(bool Value) {
    FShowAccelChar = Value;
    UpdateLabel();
}

void TLabel::SetFocusControl(TWinControl* Value) {
    // The label holds a plain pointer to the control. It asks to be told when that control is
    // destroyed, and Notification then clears the pointer; the old control is signed off first, so
    // it no longer reports to this label.
    if (FFocusControl) RemoveFreeNotification(FFocusControl);
    FFocusControl = Value;
    if (Value) FreeNotification(Value);
}

void TLabel::Notification(TComponent* AComponent, TOperation Operation) {
    TControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

void TLabel::SetColor(TColor Value) {
    TControl::SetColor(Value);
    WidgetAs<QLabel>(this)->setAutoFillBackground(!FTransparent);
}

// ---- TGroupBox ----

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner, ImplWith<QGroupBox>()) {
    WidgetAs<QGroupBox>(this)->resize(185, 105);
}

void TGroupBox::TextChanged() {
    WidgetAs<QGroupBox>(this)->setTitle(ToQ(FCaption));
}

// ---- TEdit ----

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner, ImplWith<QLineEdit>()) {
    auto* e = WidgetAs<QLineEdit>(this);
    e->resize(121, 21);
    FColor = clWindow;
    SetTabStop(true);
    // textChanged comes for typing and for text set from code, so FCaption follows both and both
    // call Change. textEdited is not raised by setText, so assigning the text leaves FModified as
    // it was.
    QObject::connect(e, &QLineEdit::textChanged, e, [this](const QString& t) {
        FCaption = FromQ(t);
        Change();
    });
    QObject::connect(e, &QLineEdit::textEdited, e, [this](const QString&) { FModified = true; });
}

void TEdit::TextChanged() {
    auto* e = WidgetAs<QLineEdit>(this);
    WideString want = FCaption;
    // Setting a text moves the cursor to the end and drops the selection and the undo history, so
    // an equal text is not set again.
    if (FromQ(e->text()) != want) e->setText(ToQ(want));
}

void TEdit::Change() {
    if (OnChange) OnChange(this);
}

void TEdit::SetMaxLength(int Value) {
    FMaxLength = std::max(0, Value);
    // 0 means no limit of the program's own; the widget then gets 32767, which is also Qt's
    // default for a line edit.
    WidgetAs<QLineEdit>(this)->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
}

bool TEdit::ReadOnly() const {
    return WidgetAs<QLineEdit>(this)->isReadOnly();
}
void TEdit::SetReadOnly(bool Value) {
    WidgetAs<QLineEdit>(this)->setReadOnly(Value);
}

void TEdit::SetPasswordChar(WideChar Value) {
    FPasswordChar = Value;
    // Any character other than 0 turns masking on. The character is only kept in the field: the
    // widget draws the mask of its style.
    WidgetAs<QLineEdit>(this)->setEchoMode(Value ? QLineEdit::Password : QLineEdit::Normal);
}

void TEdit::SetAlignment(TAlignment Value) {
    FAlignment = Value;
    WidgetAs<QLineEdit>(this)->setAlignment(Value == taRightJustify ? Qt::AlignRight
                                            : Value == taCenter     ? Qt::AlignHCenter
                                                                    : Qt::AlignLeft);
}

int TEdit::SelStart() const {
    auto* e = WidgetAs<QLineEdit>(this);
    // With a selection the cursor may stand at either end: dragging from 2 to 5 leaves it at 5,
    // while the start is 2.
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

void TEdit::SetSelStart(int Value) {
    // Moving the cursor drops the selection, so SetSelStart has to be called before SetSelLength,
    // never after it.
    WidgetAs<QLineEdit>(this)->setCursorPosition(std::max(0, Value));
}

int TEdit::SelLength() const {
    auto* e = WidgetAs<QLineEdit>(this);
    return e->hasSelectedText() ? int(e->selectionLength()) : 0;
}

void TEdit::SetSelLength(int Value) {
    auto* e = WidgetAs<QLineEdit>(this);
    int start = SelStart();
    e->setSelection(start, std::max(0, Value));
}

WideString TEdit::SelTextW() const {
    return FromQ(WidgetAs<QLineEdit>(this)->selectedText());
}
AnsiString TEdit::SelText() const {
    return TStrings::ToAnsi(SelTextW());
}
void TEdit::SetSelTextW(const WideString& Value) {
    // Replaces the selected text, or inserts at the cursor when nothing is selected.
    WidgetAs<QLineEdit>(this)->insert(ToQ(Value));
}
void TEdit::SelectAll() {
    WidgetAs<QLineEdit>(this)->selectAll();
}

bool TEdit::WantsKey(uint16_t Key) const {
    return Key != VK_RETURN && Key != VK_ESCAPE && Key != VK_TAB;
}

void TEdit::DoEnter() {
    // Selected before the enter event is passed on, so code that runs for it can still choose
    // another selection.
    if (FAutoSelect) WidgetAs<QLineEdit>(this)->selectAll();
    TWinControl::DoEnter();
}

// ---- TMemo ----

class TMemo::TMemoLines : public TStrings {
public:
    explicit TMemoLines(TMemo* m) : Memo(m) {}
    // The lines are not stored: each access splits the memo's whole text again, so a loop over
    // Count and GetW costs far more than one over a copy. An empty memo has no lines, though
    // splitting an empty string would give one.
    std::vector<WideString> Split() const {
        std::vector<WideString> v;
        QString t = WidgetAs<QPlainTextEdit>(Memo)->toPlainText();
        if (t.isEmpty()) return v;
        for (const QString& s : t.split(u'\n'))
            v.push_back(FromQ(s));
        return v;
    }
    // Writes the whole text back, which resets the cursor and the undo history. The memo's
    // textChanged then updates FCaption and calls Change.
    void Join(const std::vector<WideString>& v) {
        QStringList l;
        for (const auto& s : v)
            l << ToQ(s);
        WidgetAs<QPlainTextEdit>(Memo)->setPlainText(l.join(u'\n'));
    }
    int Count() const override { return int(Split().size()); }
    // An index outside the lines throws std::out_of_range here and in PutW, while Delete ignores
    // it and InsertW clamps it.
    WideString GetW(int i) const override { return Split().at(i); }
    void PutW(int i, const WideString& s) override {
        auto v = Split();
        v.at(i) = s;
        Join(v);
    }
    // A memo's lines carry no objects: those passed to PutObject or InsertW are dropped.
    void* GetObject(int) const override { return nullptr; }
    void PutObject(int, void*) override {}
    void InsertW(int i, const WideString& s, void*) override {
        auto v = Split();
        i = std::clamp(i, 0, int(v.size()));
        v.insert(v.begin() + i, s);
        Join(v);
    }
    void Delete(int i) override {
        auto v = Split();
        if (i < 0 || i >= int(v.size())) return;
        v.erase(v.begin() + i);
        Join(v);
    }
    void Clear() override { WidgetAs<QPlainTextEdit>(Memo)->clear(); }
    TMemo* Memo;
};

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner, ImplWith<QPlainTextEdit>()) {
    FLines = std::make_unique<TMemoLines>(this);
    auto* e = WidgetAs<QPlainTextEdit>(this);
    e->resize(185, 89);
    e->setTabChangesFocus(true);
    FColor = clWindow;
    SetTabStop(true);
    // In a Qt scroll area the mouse acts on the viewport, a child widget, so that is routed as
    // well as the memo itself.
    FImpl->Route(e->viewport());
    QObject::connect(e, &QPlainTextEdit::textChanged, e, [this] {
        QString t = WidgetAs<QPlainTextEdit>(this)->toPlainText();
        if (FMaxLength > 0 && t.size() > FMaxLength && !FSetting) {
            // The deletion raises textChanged again from inside this call. With FSetting up the
            // inner call goes on to store FCaption and call Change, and the outer one returns, so
            // the text is not reported twice.
            FSetting = true;
            WidgetAs<QPlainTextEdit>(this)->textCursor().deletePreviousChar();
            FSetting = false;
            return;
        }
        // The widget separates lines with LF, the caption with CR LF: "a", LF, "b" is stored as
        // "a", CR LF, "b". TextChanged converts the other way.
        t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        FCaption = FromQ(t);
        Change();
    });
}

TMemo::~TMemo() = default;

TStrings& TMemo::Lines() {
    return *FLines;
}

void TMemo::TextChanged() {
    QString t = ToQ(FCaption);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    auto* e = WidgetAs<QPlainTextEdit>(this);
    // The comparison stops the echo: a caption that came from the widget is not written back,
    // which would throw the cursor to the start while the user types.
    if (e->toPlainText() != t) e->setPlainText(t);
}

void TMemo::Change() {
    if (OnChange) OnChange(this);
}

bool TMemo::ReadOnly() const {
    return WidgetAs<QPlainTextEdit>(this)->isReadOnly();
}
void TMemo::SetReadOnly(bool Value) {
    WidgetAs<QPlainTextEdit>(this)->setReadOnly(Value);
}

void TMemo::SetWordWrap(bool Value) {
    FWordWrap = Value;
    WidgetAs<QPlainTextEdit>(this)->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth
                                                          : QPlainTextEdit::NoWrap);
}

void TMemo::SetScrollBars(TScrollStyle Value) {
    FScrollBars = Value;
    auto* e = WidgetAs<QPlainTextEdit>(this);
    // Bars are always shown or never; they do not come and go with the length of the text.
    e->setHorizontalScrollBarPolicy(
        Value == ssHorizontal || Value == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    e->setVerticalScrollBarPolicy(Value == ssVertical || Value == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                         : Qt::ScrollBarAlwaysOff);
}

void TMemo::SetWantTabs(bool Value) {
    FWantTabs = Value;
    WidgetAs<QPlainTextEdit>(this)->setTabChangesFocus(!Value);
}

int TMemo::SelStart() const {
    // Positions are those of the widget's document, where a line break is one character, not the
    // two it takes in FCaption.
    return WidgetAs<QPlainTextEdit>(this)->textCursor().selectionStart();
}

void TMemo::SetSelStart(int Value) {
    auto* e = WidgetAs<QPlainTextEdit>(this);
    QTextCursor c = e->textCursor();
    // The document's character count includes a closing paragraph mark, so "abc" counts 4 and the
    // last valid position is 3.
    c.setPosition(std::clamp(Value, 0, int(e->document()->characterCount()) - 1));
    e->setTextCursor(c);
}

int TMemo::SelLength() const {
    QTextCursor c = WidgetAs<QPlainTextEdit>(this)->textCursor();
    return c.selectionEnd() - c.selectionStart();
}

void TMemo::SetSelLength(int Value) {
    auto* e = WidgetAs<QPlainTextEdit>(this);
    QTextCursor c = e->textCursor();
    int start = c.selectionStart();
    // The first move drops the old selection and sets the anchor at its start; the second keeps
    // that anchor and stretches the selection from there.
    c.setPosition(start);
    c.setPosition(std::clamp(start + Value, 0, int(e->document()->characterCount()) - 1),
                  QTextCursor::KeepAnchor);
    e->setTextCursor(c);
}

WideString TMemo::SelTextW() const {
    QString s = WidgetAs<QPlainTextEdit>(this)->textCursor().selectedText();
    // Qt gives the line breaks in a selection as the Unicode paragraph separator U+2029.
    s.replace(QChar(0x2029), u'\n');
    return FromQ(s);
}

void TMemo::SetSelTextW(const WideString& Value) {
    WidgetAs<QPlainTextEdit>(this)->insertPlainText(ToQ(Value));
}

void TMemo::SelectAll() {
    WidgetAs<QPlainTextEdit>(this)->selectAll();
}

bool TMemo::WantsKey(uint16_t Key) const {
    // Enter and Tab belong to the memo only when it is set to want them. SetWantTabs also tells
    // the widget, so both agree on what Tab does.
    if (Key == VK_RETURN) return FWantReturns;
    if (Key == VK_TAB) return FWantTabs;
    return Key != VK_ESCAPE;
}

// ---- TListBox ----

class TListItems;

// What the list box shares with its items and its delegate, which both hold a plain pointer to it.
// Box and List are not owned.
struct TListBox::TListImpl {
    TListBox* Box = nullptr;
    QListWidget* List = nullptr;
    std::unique_ptr<TListItems> Items;
    TOwnerDrawSurface Surface;
    // Raised while code changes items or the selection, so the signals this causes are not
    // reported as clicks.
    bool Setting = false;
    bool Checkable = false;
    // Cleared before each DrawItem; DrawItem raises it when no handler drew the item, and the
    // delegate then paints it in the usual way.
    bool DefaultDraw = false;
    // A press made its item current before marking it selected: the click waits for the mark.
    bool ClickPending = false;
    QStyledItemDelegate* Delegate = nullptr;
};

// Shows the widget's own items as a string list and stores nothing itself. An item's object is
// kept as a number in Qt::UserRole and is not owned; in a checkable list Qt::UserRole + 1 holds
// the last check state seen. Reading a missing index gives an empty string or null, and writing to
// one does nothing.
class TListItems : public TStrings {
public:
    explicit TListItems(TListBox::TListImpl* i) : L(i) {}
    QListWidget* W() const { return L->List; }
    int Count() const override { return W()->count(); }
    WideString GetW(int i) const override {
        QListWidgetItem* it = W()->item(i);
        return it ? FromQ(it->text()) : WideString();
    }
    void PutW(int i, const WideString& s) override {
        if (QListWidgetItem* it = W()->item(i)) it->setText(ToQ(s));
    }
    void* GetObject(int i) const override {
        QListWidgetItem* it = W()->item(i);
        return it ? reinterpret_cast<void*>(it->data(Qt::UserRole).value<quintptr>()) : nullptr;
    }
    void PutObject(int i, void* o) override {
        if (QListWidgetItem* it = W()->item(i))
            it->setData(Qt::UserRole, QVariant::fromValue(quintptr(o)));
    }
    void InsertW(int i, const WideString& s, void* o) override {
        auto* it = new QListWidgetItem(ToQ(s));
        it->setData(Qt::UserRole, QVariant::fromValue(quintptr(o)));
        // Flags and check state are set while the item is in no list yet, so no itemChanged is
        // raised and no check is reported.
        if (L->Checkable) {
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(Qt::Unchecked);
            it->setData(Qt::UserRole + 1, int(Qt::Unchecked));
        }
        L->Setting = true;
        W()->insertItem(std::clamp(i, 0, Count()), it);
        L->Setting = false;
    }
    int AddObjectW(const WideString& s, void* o) override {
        return AddItem(*this, L->Box->Sorted(), s, o);
    }
    void Delete(int i) override {
        if (i < 0 || i >= Count()) return;
        L->Setting = true;
        // takeItem hands the item over to the caller, who has to delete it. Removing the current
        // item makes another one current, hence the flag around it.
        delete W()->takeItem(i);
        L->Setting = false;
    }
    void Clear() override {
        L->Setting = true;
        W()->clear();
        L->Setting = false;
    }
    TListBox::TListImpl* L;
};

namespace {

// Paints and measures the rows. In the standard style all is left to Qt; in the owner-drawn ones
// the list box draws into the surface and only the row's rectangle is copied out.
class TListDelegate : public QStyledItemDelegate {
public:
    explicit TListDelegate(TListBox::TListImpl* l) : L(l) {}
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& idx) const override {
        if (!L) return QStyledItemDelegate::paint(p, o, idx);
        TListBox* box = L->Box;
        if (box->Style() == lbStandard) {
            QStyledItemDelegate::paint(p, o, idx);
            return;
        }
        QWidget* vp = L->List->viewport();
        // The image has the viewport's size, so a row has the same coordinates in it as on screen
        // and o.rect serves for both.
        TDeviceContext* dc = L->Surface.Ensure(vp->width(), vp->height());
        TOwnerDrawState st = StateOf(o);
        if (L->Checkable && idx.data(Qt::CheckStateRole).toInt() == Qt::Checked) st |= odChecked;
        PrepareItemCanvas(box->Canvas(), box->Font(), box->Color(), st & odSelected, dc, o.rect);
        L->DefaultDraw = false;
        box->DrawItem(idx.row(), FromQRect(o.rect), st);
        if (L->DefaultDraw) {
            QStyledItemDelegate::paint(p, o, idx);
            return;
        }
        BlitSurface(*p, *dc, o.rect, o.rect.topLeft());
    }
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& idx) const override {
        if (!L) return QStyledItemDelegate::sizeHint(o, idx);
        TListBox* box = L->Box;
        if (box->Style() == lbStandard) return QStyledItemDelegate::sizeHint(o, idx);
        int h = box->ItemHeight();
        // The handler starts from ItemHeight and may change it; a result below 1 is raised to 1.
        if (box->Style() == lbOwnerDrawVariable) box->MeasureItem(idx.row(), h);
        const int w = L->List->viewport()->width();
        // With columns a row takes its share of the view: 300 pixels and 3 columns give 100.
        // Without them it is as wide as the view or as ScrollWidth, whichever is more, and the
        // excess is what the list can scroll sideways.
        return QSize(box->Columns() > 0 ? std::max(1, w / box->Columns())
                                        : std::max(w, box->ScrollWidth()),
                     std::max(1, h));
    }
    // Null once the list box is going: the widget outlives it briefly (hiding it may still
    // measure items for the pointer leaving it).
    TListBox::TListImpl* L;
};

} // namespace

TListBox::TListBox(TComponent* AOwner) : TListBox(AOwner, false) {}

TListBox::TListBox(TComponent* AOwner, bool Checkable)
    : TWinControl(AOwner, ImplWith<QListWidget>()), FList(std::make_unique<TListImpl>()) {
    auto* l = WidgetAs<QListWidget>(this);
    FList->Box = this;
    FList->List = l;
    FList->Checkable = Checkable;
    FList->Items = std::make_unique<TListItems>(FList.get());
    FImpl->Client = l->viewport();
    FImpl->Route(l->viewport());
    l->resize(121, 97);
    auto* delegate = new TListDelegate(FList.get());
    // The widget owns the delegate, which holds a pointer into FList; that is why the destructor
    // has to clear L.
    delegate->setParent(l);
    l->setItemDelegate(delegate);
    FList->Delegate = delegate;
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FColor = clWindow;
    SetTabStop(true);
    FImpl->WidgetTakesPressFirst = true;
    // Handlers read the selection (ItemIndex): a click is reported once the current item is
    // also the selected one, which a mouse press marks only after making it current.
    QObject::connect(l, &QListWidget::currentRowChanged, l, [this](int Row) {
        if (FList->Setting) return;
        QListWidgetItem* it = FList->List->item(Row);
        // With the mouse, the row becomes current before it is selected: the click is put off here
        // and made by the next signal. If the row is selected already, or several may be, the
        // click is reported at once.
        FList->ClickPending = it && !FMultiSelect && !it->isSelected();
        if (!FList->ClickPending) Click();
    });
    QObject::connect(l, &QListWidget::itemSelectionChanged, l, [this] {
        if (FList->Setting || !FList->ClickPending) return;
        FList->ClickPending = false;
        Click();
    });
    if (Checkable) {
        QObject::connect(l, &QListWidget::itemChanged, l, [this](QListWidgetItem* it) {
            int now = it->checkState();
            int before = it->data(Qt::UserRole + 1).toInt();
            // itemChanged also comes for a new text or new flags, so only a difference from the
            // remembered state counts. Storing the new state raises the signal once more, and that
            // call ends here as both are equal.
            if (now == before) return;
            it->setData(Qt::UserRole + 1, now);
            if (!FList->Setting) {
                // The cast is made when the signal arrives: here in the base constructor the
                // object is not yet a TCheckListBox.
                if (auto* c = dynamic_cast<TCheckListBox*>(this)) c->ClickCheck();
            }
        });
    }
}

TListBox::~TListBox() {
    if (!FList) return;
    FList->Setting = true;
    static_cast<TListDelegate*>(FList->Delegate)->L = nullptr;
}

TStrings& TListBox::Items() {
    return *FList->Items;
}

int TListBox::ItemIndex() const {
    QListWidget* l = FList->List;
    QListWidgetItem* it = l->currentItem();
    if (!it) return -1;
    // Qt can have a current item that is not selected, which for a single selection means none.
    // With multiple selection the current item counts either way.
    if (!FMultiSelect && !it->isSelected()) return -1;
    return l->row(it);
}

void TListBox::SetItemIndex(int Value) {
    QListWidget* l = FList->List;
    FList->Setting = true;
    // A click still waiting for its mark is dropped, or the selection made here or later could set
    // it off. Setting the index from code reports no click.
    FList->ClickPending = false;
    if (Value < 0 || Value >= l->count()) {
        l->setCurrentRow(-1);
        l->clearSelection();
    } else {
        l->setCurrentRow(Value);
        l->item(Value)->setSelected(true);
    }
    FList->Setting = false;
}

void TListBox::SetHorizontalScrollBar(bool Value) {
    FHorizontalScrollBar = Value;
    FList->List->setHorizontalScrollBarPolicy(
        Value || FColumns > 0 || FScrollWidth > 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TListBox::SetScrollWidth(int Value) {
    if (FScrollWidth == std::max(0, Value)) return;
    FScrollWidth = std::max(0, Value);
    QListWidget* l = FList->List;
    // The same rule as in SetHorizontalScrollBar and SetColumns: the bar may appear if it was
    // asked for, if there are columns or if there is a scroll width. A change to the rule belongs
    // in all three.
    l->setHorizontalScrollBarPolicy(FColumns > 0 || FHorizontalScrollBar || FScrollWidth > 0
                                        ? Qt::ScrollBarAsNeeded
                                        : Qt::ScrollBarAlwaysOff);
    // The row width comes from the delegate's sizeHint, which reads ScrollWidth, so the rows have
    // to be measured again.
    l->doItemsLayout();
}

int TListBox::ScrollLeft() const {
    return FList->List->horizontalScrollBar()->value();
}

void TListBox::SetScrollLeft(int Value) {
    FList->List->horizontalScrollBar()->setValue(Value);
}

void TListBox::SetColumns(int Value) {
    FColumns = std::max(0, Value);
    QListWidget* l = FList->List;
    // Rows run down and continue in the next column when the view is full, so a list with columns
    // scrolls sideways and needs no vertical bar. Adjust lays the rows out again on resizing, as
    // their width is a share of the view's.
    l->setFlow(QListView::TopToBottom);
    l->setWrapping(FColumns > 0);
    l->setResizeMode(FColumns > 0 ? QListView::Adjust : QListView::Fixed);
    l->setHorizontalScrollBarPolicy(FColumns > 0 || FHorizontalScrollBar || FScrollWidth > 0
                                        ? Qt::ScrollBarAsNeeded
                                        : Qt::ScrollBarAlwaysOff);
    l->setVerticalScrollBarPolicy(FColumns > 0 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    l->doItemsLayout();
}

void TListBox::SetMultiSelect(bool Value) {
    FMultiSelect = Value;
    FList->List->setSelectionMode(Value ? QAbstractItemView::ExtendedSelection
                                        : QAbstractItemView::SingleSelection);
}

bool TListBox::Selected(int Index) const {
    QListWidgetItem* it = FList->List->item(Index);
    return it && it->isSelected();
}

void TListBox::SetSelected(int Index, bool Value) {
    if (QListWidgetItem* it = FList->List->item(Index)) {
        FList->Setting = true;
        // ItemIndex reads the current item, so in a single selection the item has to become
        // current as well as selected.
        if (!FMultiSelect && Value) FList->List->setCurrentItem(it);
        it->setSelected(Value);
        FList->Setting = false;
    }
}

int TListBox::SelCount() const {
    return int(FList->List->selectedItems().size());
}

void TListBox::SetSorted(bool Value) {
    if (FSorted == Value) return;
    FSorted = Value;
    // Turning sorting off leaves the order as it is. Turning it on sorts once; after that AddItem
    // puts each added item in its place, while InsertW goes where it is told.
    if (!Value) return;
    TStringList tmp;
    tmp.Assign(Items());
    tmp.Sort();
    Items().Assign(tmp);
}

void TListBox::SetStyle(TListBoxStyle Value) {
    FStyle = Value;
    // Uniform sizes let Qt measure one row and use its size for all, which holds for the fixed
    // style but would be wrong for rows measured one by one.
    FList->List->setUniformItemSizes(Value == lbOwnerDrawFixed);
    FList->List->doItemsLayout();
}

void TListBox::SetItemHeight(int Value) {
    FItemHeight = std::max(1, Value);
    FList->List->doItemsLayout();
}

int TListBox::TopIndex() const {
    // The point (1, 1) lies in the first visible row; an empty list gives 0.
    QModelIndex i = FList->List->indexAt(QPoint(1, 1));
    return i.isValid() ? i.row() : 0;
}

void TListBox::SetTopIndex(int Value) {
    if (QListWidgetItem* it = FList->List->item(Value))
        FList->List->scrollToItem(it, QAbstractItemView::PositionAtTop);
}

int TListBox::ItemAtPos(TPoint P, bool Existing) const {
    QModelIndex i = FList->List->indexAt(QPoint(P.X, P.Y));
    if (i.isValid()) return i.row();
    // Away from any row the answer is -1, or, when the row need not exist, the number of items:
    // with 3 items that is 3, the position behind the last.
    return Existing ? -1 : FList->List->count();
}

TRect TListBox::ItemRect(int Index) const {
    QListWidgetItem* it = FList->List->item(Index);
    if (!it) return TRect{};
    // The row as the list shows it: no wider than the list, also when a long entry scrolls
    // the list sideways.
    QRect r = FList->List->visualItemRect(it);
    if (FColumns > 0) return FromQRect(r);
    const QRect view = FList->List->viewport()->rect();
    // With a scroll width of 400 in a view 121 wide, scrolled by 50, the row runs from -50 to 349
    // and is cut to 0 to 120.
    r.setLeft(std::max(r.left(), view.left()));
    r.setRight(std::min(r.right(), view.right()));
    return FromQRect(r);
}

int TListBox::EntryTextWidth(const WideString& Text) const {
    const QFontMetrics Fm(FList->List->font());
    // Tabs are expanded in the measurement, so they count with the width they take and not as one
    // character.
    return Fm.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextExpandTabs, ToQ(Text)).width();
}

bool TListBox::WantsKey(uint16_t Key) const {
    return Key != VK_RETURN && Key != VK_ESCAPE && Key != VK_TAB;
}

void TListBox::Invalidate() {
    TWinControl::Invalidate();
    // The rows are painted on the viewport, a child widget, so it has to be asked for a repaint
    // itself.
    FList->List->viewport()->update();
}

void TListBox::SetColor(TColor Value) {
    TWinControl::SetColor(Value);
    FList->List->viewport()->update();
}

void TListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    if (OnDrawItem)
        OnDrawItem(this, Index, Rect, State);
    else
        FList->DefaultDraw = true;
}

void TListBox::MeasureItem(int Index, int& Height) {
    if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

// ---- TCheckListBox ----

TCheckListBox::TCheckListBox(TComponent* AOwner) : TListBox(AOwner, true) {}

bool TCheckListBox::Checked(int Index) const {
    return State(Index) == cbChecked;
}

void TCheckListBox::SetChecked(int Index, bool Value) {
    SetState(Index, Value ? cbChecked : cbUnchecked);
}

TCheckBoxState TCheckListBox::State(int Index) const {
    QListWidgetItem* it = FList->List->item(Index);
    if (!it) return cbUnchecked;
    switch (it->checkState()) {
    case Qt::Checked:
        return cbChecked;
    case Qt::PartiallyChecked:
        return cbGrayed;
    default:
        return cbUnchecked;
    }
}

void TCheckListBox::SetState(int Index, TCheckBoxState Value) {
    QListWidgetItem* it = FList->List->item(Index);
    if (!it) return;
    // Keeps ClickCheck quiet. The itemChanged lambda still records the new state, so the user's
    // next click is compared with the right one.
    FList->Setting = true;
    it->setCheckState(Value == cbChecked  ? Qt::Checked
                      : Value == cbGrayed ? Qt::PartiallyChecked
                                          : Qt::Unchecked);
    FList->Setting = false;
}

bool TCheckListBox::ItemEnabled(int Index) const {
    QListWidgetItem* it = FList->List->item(Index);
    return it && (it->flags() & Qt::ItemIsEnabled);
}

void TCheckListBox::SetItemEnabled(int Index, bool Value) {
    if (QListWidgetItem* it = FList->List->item(Index))
        it->setFlags(Value ? it->flags() | Qt::ItemIsEnabled : it->flags() & ~Qt::ItemIsEnabled);
}

void TCheckListBox::ClickCheck() {
    if (OnClickCheck) OnClickCheck(this);
}

// ---- TComboBox ----

class TComboItems;

// What the combo box shares with its items, its delegate and its widget. The open list and the
// closed box have surfaces of their own because they differ in size; a single one would be made
// anew at each change between them.
struct TComboBox::TComboImpl {
    TComboBox* Box = nullptr;
    QComboBox* Combo = nullptr;
    std::unique_ptr<TComboItems> Items;
    TOwnerDrawSurface ListSurface;
    TOwnerDrawSurface EditSurface;
    bool Setting = false;
    bool DefaultDraw = false;
};

class TComboItems : public TStrings {
public:
    explicit TComboItems(TComboBox::TComboImpl* i) : C(i) {}
    QComboBox* W() const { return C->Combo; }
    int Count() const override { return W()->count(); }
    WideString GetW(int i) const override { return FromQ(W()->itemText(i)); }
    void PutW(int i, const WideString& s) override { W()->setItemText(i, ToQ(s)); }
    void* GetObject(int i) const override {
        return reinterpret_cast<void*>(W()->itemData(i).value<quintptr>());
    }
    void PutObject(int i, void* o) override {
        W()->setItemData(i, QVariant::fromValue(quintptr(o)));
    }
    void InsertW(int i, const WideString& s, void* o) override {
        C->Setting = true;
        W()->insertItem(std::clamp(i, 0, Count()), ToQ(s), QVariant::fromValue(quintptr(o)));
        C->Setting = false;
    }
    int AddObjectW(const WideString& s, void* o) override {
        return AddItem(*this, C->Box->Sorted(), s, o);
    }
    void Delete(int i) override {
        C->Setting = true;
        W()->removeItem(i);
        C->Setting = false;
    }
    void Clear() override {
        C->Setting = true;
        // Clearing the items also empties the edit field, so the text typed into an editable box
        // is saved and put back.
        QString text = W()->isEditable() ? W()->currentText() : QString();
        W()->clear();
        if (W()->isEditable()) W()->setEditText(text);
        C->Setting = false;
    }
    TComboBox::TComboImpl* C;
};

namespace {

// The key a drop-down list was last offered while open. The toolkit's list closes on Enter
// (and Escape) when the key is first offered to it, before the press itself is delivered;
// the press then goes to the window's focus, the control or document under the list.
struct TListKey {
    int Key = 0;
    quint64 Time = 0;
    // Turns null by itself if the list is destroyed before the key press arrives.
    QPointer<QWidget> View;
};
// Written by TListKeyWatch and taken out by KeyPressClosedAList; Key 0 means that no key is
// waiting.
TListKey g_listKey;

class TListKeyWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* Watched, QEvent* E) override {
        // Qt offers a key as ShortcutOverride before it sends the press. The filter only takes
        // note of it and returns false in every case, so the list still handles the key.
        if (E->type() != QEvent::ShortcutOverride || !Watched->isWidgetType()) return false;
        auto* K = static_cast<QKeyEvent*>(E);
        auto* View = static_cast<QWidget*>(Watched);
        const int Key = K->key();
        if (View->isVisible() && (Key == Qt::Key_Return || Key == Qt::Key_Enter ||
                                  Key == Qt::Key_Escape || Key == Qt::Key_F4))
            g_listKey = TListKey{Key, K->timestamp(), View};
        return false;
    }
};

} // namespace

bool KeyPressClosedAList(QEvent* E) {
    if (E->type() != QEvent::KeyPress || !g_listKey.Key) return false;
    // The note is used up by the first key press that comes, whichever key it is, so it cannot
    // match a later one. Enter offered at time 500 and pressed at 500 with the list closed by then
    // gives true; another Enter at 900 finds no note and gives false.
    const TListKey Offered = std::exchange(g_listKey, TListKey{});
    const auto* K = static_cast<const QKeyEvent*>(E);
    // Only the press the list was offered, and only once the list has closed on it: an open
    // list takes its press as usual.
    return K->key() == Offered.Key && K->timestamp() == Offered.Time &&
           !(Offered.View && Offered.View->isVisible());
}

namespace {

class TComboWidget : public QComboBox {
public:
    // Set by the combo box's constructor and cleared by its destructor, as the widget may still
    // open, close or paint around that time.
    TComboBox::TComboImpl* C = nullptr;
    void showPopup() override {
        // Runs first, so a handler that fills the list as it opens has its entries measured and
        // shown.
        if (C && C->Box) C->Box->DropDown();
        WidenListToEntries();
        // showPopup runs at each opening; the property marks a list that has its key watch, so a
        // second one is not installed. The watch is a child of the list and goes with it.
        if (QAbstractItemView* List = view(); List && !List->property("mvListKeyWatch").toBool()) {
            List->installEventFilter(new TListKeyWatch(List));
            List->setProperty("mvListKeyWatch", true);
        }
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        if (C && C->Box) C->Box->CloseUp();
    }

private:
    // The open list is at least as wide as its widest entry (an editable box's list is
    // otherwise only as wide as the box, and cuts longer entries).
    void WidenListToEntries() {
        TComboBox* box = C ? C->Box : nullptr;
        // Owner-drawn entries are left out, as their width does not follow from their text.
        if (!box || box->Style() == csOwnerDrawFixed || box->Style() == csOwnerDrawVariable)
            return;
        const QFontMetrics fm(view()->font());
        int widest = 0;
        for (int i = 0; i < count(); ++i)
            widest = std::max(widest, fm.horizontalAdvance(itemText(i)));
        const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 8;
        const int bar =
            count() > maxVisibleItems() ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
        // With entries up to 180 pixels, margins of 14 and a scroll bar of 16, a box 145 wide gets
        // a list at least 210 wide. Set at each opening, so it also shrinks after long entries are
        // gone.
        view()->setMinimumWidth(std::max(width(), widest + margins + bar));
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        TComboBox* box = C ? C->Box : nullptr;
        bool owner = box &&
                     (box->Style() == csOwnerDrawFixed || box->Style() == csOwnerDrawVariable) &&
                     !isEditable();
        // The closed box draws its item through DrawItem only in an owner-drawn style and with an
        // item chosen; otherwise Qt paints it.
        if (!owner || currentIndex() < 0) {
            QComboBox::paintEvent(e);
            return;
        }
        QStylePainter p(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        opt.currentText.clear();
        p.drawComplexControl(QStyle::CC_ComboBox, opt);
        QRect r =
            style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        // As large as the whole box, so the edit field's rectangle is valid in the image and on
        // the widget alike.
        TDeviceContext* dc = C->EditSurface.Ensure(width(), height());
        TOwnerDrawState st = odComboBoxEdit;
        // The closed box shows its item as selected while it has the focus; there is no list row
        // to take the state from.
        if (hasFocus()) st |= odSelected | odFocused;
        if (!isEnabled()) st |= odDisabled;
        PrepareItemCanvas(box->Canvas(), box->Font(), box->Color(), st & odSelected, dc, r);
        C->DefaultDraw = false;
        box->DrawItem(currentIndex(), FromQRect(r), st);
        if (!C->DefaultDraw)
            BlitSurface(p, *dc, r, r.topLeft());
        else
            p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, currentText());
    }
};

// The counterpart of TListDelegate for the open list: the same steps, with the surface sized to
// the list's viewport and rows always as wide as it.
class TComboDelegate : public QStyledItemDelegate {
public:
    explicit TComboDelegate(TComboBox::TComboImpl* c) : C(c) {}
    bool Owner() const {
        return C->Box->Style() == csOwnerDrawFixed || C->Box->Style() == csOwnerDrawVariable;
    }
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& idx) const override {
        if (!Owner()) {
            QStyledItemDelegate::paint(p, o, idx);
            return;
        }
        QWidget* vp = C->Combo->view()->viewport();
        TDeviceContext* dc = C->ListSurface.Ensure(vp->width(), vp->height());
        TOwnerDrawState st = StateOf(o);
        PrepareItemCanvas(C->Box->Canvas(), C->Box->Font(), C->Box->Color(), st & odSelected, dc,
                          o.rect);
        C->DefaultDraw = false;
        C->Box->DrawItem(idx.row(), FromQRect(o.rect), st);
        if (C->DefaultDraw)
            QStyledItemDelegate::paint(p, o, idx);
        else
            BlitSurface(*p, *dc, o.rect, o.rect.topLeft());
    }
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& idx) const override {
        if (!Owner()) return QStyledItemDelegate::sizeHint(o, idx);
        int h = C->Box->ItemHeight();
        if (C->Box->Style() == csOwnerDrawVariable) C->Box->MeasureItem(idx.row(), h);
        return QSize(C->Combo->view()->viewport()->width(), std::max(1, h));
    }
    TComboBox::TComboImpl* C;
};

} // namespace

TComboBox::TComboBox(TComponent* AOwner)
    : TWinControl(AOwner, ImplWith<TComboWidget>()), FCombo(std::make_unique<TComboImpl>()) {
    auto* c = static_cast<TComboWidget*>(FImpl->Widget.data());
    c->C = FCombo.get();
    FCombo->Box = this;
    FCombo->Combo = c;
    FCombo->Items = std::make_unique<TComboItems>(FCombo.get());
    c->resize(145, 21);
    auto* delegate = new TComboDelegate(FCombo.get());
    delegate->setParent(c);
    c->setItemDelegate(delegate);
    // Otherwise Qt would add the typed text to the items when Enter is pressed in an editable box.
    c->setInsertPolicy(QComboBox::NoInsert);
    FColor = clWindow;
    SetTabStop(true);
    SetStyle(csDropDown);
    // activated is raised when the user picks an entry, not when code sets the index, so only a
    // pick leads to Click and Select. FCaption is set first, so both see the new text.
    QObject::connect(c, qOverload<int>(&QComboBox::activated), c, [this](int) {
        FCaption = FromQ(FCombo->Combo->currentText());
        Click();
        Select();
    });
    QObject::connect(c, &QComboBox::currentTextChanged, c,
                     [this](const QString& t) { FCaption = FromQ(t); });
}

TComboBox::~TComboBox() {
    if (FCombo) {
        FCombo->Setting = true;
        if (auto* c = static_cast<TComboWidget*>(FImpl->Widget.data())) c->C = nullptr;
    }
}

TStrings& TComboBox::Items() {
    return *FCombo->Items;
}
int TComboBox::ItemIndex() const {
    return FCombo->Combo->currentIndex();
}

void TComboBox::SetItemIndex(int Value) {
    FCombo->Setting = true;
    // An index outside the items means no item. As this does not raise activated, no click or
    // selection is reported.
    FCombo->Combo->setCurrentIndex(Value >= 0 && Value < FCombo->Combo->count() ? Value : -1);
    if (Value < 0 && FCombo->Combo->isEditable()) FCombo->Combo->setEditText(QString());
    FCombo->Setting = false;
    FCaption = FromQ(FCombo->Combo->currentText());
}

void TComboBox::SetStyle(TComboBoxStyle Value) {
    FStyle = Value;
    QComboBox* c = FCombo->Combo;
    bool editable = Value == csDropDown || Value == csSimple;
    // From one list style to another there is no edit field to create or remove, so nothing is
    // left to do.
    if (editable == c->isEditable() && c->lineEdit() == nullptr && !editable) return;
    c->setEditable(editable);
    // A box that becomes editable gets a new QLineEdit from Qt, so the length limit, the event
    // routing and the connection have to be applied to it here.
    if (QLineEdit* le = c->lineEdit()) {
        if (FMaxLength > 0) le->setMaxLength(FMaxLength);
        FImpl->Route(le);
        QObject::connect(le, &QLineEdit::textEdited, le, [this](const QString& t) {
            FCaption = FromQ(t);
            Change();
        });
    }
}

int TComboBox::DropDownCount() const {
    return FCombo->Combo->maxVisibleItems();
}
void TComboBox::SetDropDownCount(int Value) {
    FCombo->Combo->setMaxVisibleItems(std::max(1, Value));
}
bool TComboBox::DroppedDown() const {
    return FCombo->Combo->view()->isVisible();
}

void TComboBox::SetDroppedDown(bool Value) {
    if (Value == DroppedDown()) return;
    if (Value)
        FCombo->Combo->showPopup();
    else
        FCombo->Combo->hidePopup();
}

int TComboBox::HighlightedIndex() const {
    if (!DroppedDown()) return ItemIndex();
    // While the list is open its highlighted row can differ from the box's item, which changes
    // only when a row is picked.
    QModelIndex i = FCombo->Combo->view()->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TComboBox::SetItemHeight(int Value) {
    FItemHeight = std::max(1, Value);
    if (auto* v = FCombo->Combo->view()) v->doItemsLayout();
}

void TComboBox::SetMaxLength(int Value) {
    FMaxLength = std::max(0, Value);
    if (QLineEdit* le = FCombo->Combo->lineEdit())
        le->setMaxLength(FMaxLength ? FMaxLength : 32767);
}

int TComboBox::SelStart() const {
    QLineEdit* le = FCombo->Combo->lineEdit();
    // Only an editable box has an edit field; without one the selection getters give 0 and the
    // setters do nothing.
    if (!le) return 0;
    return le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
}

void TComboBox::SetSelStart(int Value) {
    if (QLineEdit* le = FCombo->Combo->lineEdit()) le->setCursorPosition(std::max(0, Value));
}

int TComboBox::SelLength() const {
    QLineEdit* le = FCombo->Combo->lineEdit();
    return le && le->hasSelectedText() ? int(le->selectionLength()) : 0;
}

void TComboBox::SetSelLength(int Value) {
    if (QLineEdit* le = FCombo->Combo->lineEdit()) le->setSelection(SelStart(), std::max(0, Value));
}

void TComboBox::SelectAll() {
    if (QLineEdit* le = FCombo->Combo->lineEdit()) le->selectAll();
}

int TComboBox::DroppedWidth() const {
    QWidget* v = FCombo->Combo->view();
    return v && v->isVisible() ? v->width() : Width();
}

bool TComboBox::WantsKey(uint16_t Key) const {
    // Enter and Escape are the box's own only while its list is open, where they accept or close
    // it. With the list closed they are not claimed.
    if (Key == VK_RETURN || Key == VK_ESCAPE) return DroppedDown();
    return Key != VK_TAB;
}

void TComboBox::TextChanged() {
    QComboBox* c = FCombo->Combo;
    QString t = ToQ(FCaption);
    FCombo->Setting = true;
    if (c->isEditable()) {
        // The search ignores case, but an editable box selects the item only if the spelling is
        // equal too, and in any case shows the text as given.
        int i = c->findText(t, Qt::MatchFixedString);
        if (i >= 0 && c->itemText(i) == t) c->setCurrentIndex(i);
        c->setEditText(t);
    } else {
        // A list without an edit field can only show its items: with an item "Red", the text "red"
        // selects it and FCaption becomes "Red", while an unknown text selects none and leaves
        // FCaption empty.
        c->setCurrentIndex(c->findText(t, Qt::MatchFixedString));
    }
    FCombo->Setting = false;
    FCaption = FromQ(c->currentText());
    if (c->isEditable()) Change();
}

void TComboBox::Change() {
    if (OnChange) OnChange(this);
}

void TComboBox::Select() {
    // A pick goes to OnSelect, or to OnChange when there is no OnSelect, not to both.
    if (OnSelect)
        OnSelect(this);
    else
        Change();
}

void TComboBox::DropDown() {
    if (OnDropDown) OnDropDown(this);
}

void TComboBox::CloseUp() {
    if (OnCloseUp) OnCloseUp(this);
}

void TComboBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    if (OnDrawItem)
        OnDrawItem(this, Index, Rect, State);
    else
        FCombo->DefaultDraw = true;
}

void TComboBox::MeasureItem(int Index, int& Height) {
    if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

// ---- TScrollBar ----

namespace {

// The scroll code a slider action reports; false for actions the bar does not report.
bool ScrollCodeOfAction(int action, TScrollCode& code) {
    // Up means towards the minimum and Down towards the maximum, for horizontal bars too, so Qt's
    // Add steps are the Down codes.
    static constexpr std::pair<int, TScrollCode> kCodes[] = {
        {QAbstractSlider::SliderSingleStepAdd, scLineDown},
        {QAbstractSlider::SliderSingleStepSub, scLineUp},
        {QAbstractSlider::SliderPageStepAdd, scPageDown},
        {QAbstractSlider::SliderPageStepSub, scPageUp},
        {QAbstractSlider::SliderToMinimum, scTop},
        {QAbstractSlider::SliderToMaximum, scBottom},
        {QAbstractSlider::SliderMove, scTrack},
    };
    for (const auto& [a, c] : kCodes) {
        if (a == action) {
            code = c;
            return true;
        }
    }
    return false;
}

// The highest position the bar takes: with a page size, the page ends at the maximum.
int LastPosition(int min, int max, int pageSize) {
    // For 0 to 100 with a page of 10 the last position is 91, where the page covers 91 to 100. A
    // page of 0 or 1 allows 100, and one larger than the range leaves only the minimum.
    return std::max(min, max - std::max(pageSize - 1, 0));
}

// The style shades a scroll bar with gradients whose pixels depend on where the painted
// region starts: a bar painted in pieces (part of it uncovered by a window moved off it)
// would differ by a shade from one painted whole. The bar always has the style draw it whole
// into an image and shows the part of that asked for. The style is asked directly: rendering
// the widget itself from inside its own paint event is a recursive paint the toolkit refuses,
// which left the image empty and the bar unseen.
class TScrollBarWidget : public QScrollBar {
protected:
    void paintEvent(QPaintEvent* e) override {
        const qreal Ratio = devicePixelRatioF();
        // Made in device pixels: a bar of 121 x 17 on a screen with ratio 2 gets 242 x 34. With
        // the ratio set on the image, the drawing below still uses the widget's coordinates.
        QPixmap Whole(size() * Ratio);
        Whole.setDevicePixelRatio(Ratio);
        Whole.fill(palette().color(QPalette::Window));
        {
            // The inner block ends this painter before the image is drawn onto the widget.
            QPainter WP(&Whole);
            QStyleOptionSlider Opt;
            initStyleOption(&Opt);
            Opt.subControls = QStyle::SC_All;
            if (FPressed != QStyle::SC_None) {
                Opt.activeSubControls = FPressed;
                Opt.state |= QStyle::State_Sunken;
            } else {
                Opt.activeSubControls = FHover;
            }
            style()->drawComplexControl(QStyle::CC_ScrollBar, &Opt, &WP, this);
        }
        QPainter P(this);
        P.setClipRegion(e->region());
        P.drawPixmap(0, 0, Whole);
    }

    // The pressed and hovered parts are kept here, as the style needs them to shade the bar.
    void mousePressEvent(QMouseEvent* e) override {
        // Taken before the base class acts, as the press may move the thumb from under the
        // pointer, and so the repaint that follows already shows the pressed part.
        if (e->button() == Qt::LeftButton) FPressed = PartAt(e->position().toPoint());
        QScrollBar::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && FPressed != QStyle::SC_None) {
            FPressed = QStyle::SC_None;
            update();
        }
        QScrollBar::mouseReleaseEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const QStyle::SubControl Hover = PartAt(e->position().toPoint());
        // Repaints only when the pointer enters another part, not at every move.
        if (Hover != FHover) {
            FHover = Hover;
            update();
        }
        QScrollBar::mouseMoveEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        if (FHover != QStyle::SC_None) {
            FHover = QStyle::SC_None;
            update();
        }
        QScrollBar::leaveEvent(e);
    }

private:
    QStyle::SubControl PartAt(const QPoint& Pos) const {
        QStyleOptionSlider Opt;
        initStyleOption(&Opt);
        return style()->hitTestComplexControl(QStyle::CC_ScrollBar, &Opt, Pos, this);
    }

    QStyle::SubControl FPressed = QStyle::SC_None;
    QStyle::SubControl FHover = QStyle::SC_None;
};

} // namespace

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner, ImplWith<TScrollBarWidget>()) {
    auto* s = WidgetAs<QScrollBar>(this);
    s->setOrientation(Qt::Horizontal);
    s->resize(121, 17);
    Sync();
    QObject::connect(s, &QScrollBar::actionTriggered, s, [this](int action) {
        // Changes made by Sync are the control's own and must not come back as scrolling.
        if (FSyncing) return;
        auto* sb = WidgetAs<QScrollBar>(this);
        TScrollCode code;
        if (!ScrollCodeOfAction(action, code)) return;
        // A tracking handler may destroy the bar; the guard is then null and the rest is skipped.
        QPointer<QScrollBar> guard(sb);
        if (code == scTrack) ThumbTrack(sb->sliderPosition());
        if (!guard) return;
        // At this signal Qt has moved the slider position but not yet the value. DoScroll settles
        // FPosition, which the handler may have changed, and the slider is then put there before
        // Qt takes the value from it.
        DoScroll(code, sb->sliderPosition());
        // Our position wins over the move the toolkit was about to make.
        sb->setSliderPosition(FPosition);
    });
    QObject::connect(s, &QScrollBar::sliderReleased, s, [this] {
        // Letting go of the thumb reports the final position, then the end of scrolling, which
        // moves nothing, and last the release itself.
        DoScroll(scPosition, WidgetAs<QScrollBar>(this)->sliderPosition());
        DoScroll(scEndScroll, FPosition);
        CaptureReleased();
    });
}

void TScrollBar::Sync() {
    auto* s = WidgetAs<QScrollBar>(this);
    FSyncing = true;
    int top = LastPosition(FMin, FMax, FPageSize);
    s->setRange(FMin, top);
    // Qt sizes the thumb by the page step, so PageSize goes there when it is set. How far a page
    // click moves is decided in DoScroll by FLargeChange.
    s->setPageStep(FPageSize > 0 ? FPageSize : std::max(1, FLargeChange));
    s->setSingleStep(std::max(1, FSmallChange));
    s->setValue(FPosition);
    FSyncing = false;
}

void TScrollBar::SetKind(TScrollBarKind Value) {
    FKind = Value;
    auto* s = WidgetAs<QScrollBar>(this);
    s->setOrientation(Value == sbHorizontal ? Qt::Horizontal : Qt::Vertical);
    // A bar still lying down is stood up by swapping its sides, 121 x 17 becoming 17 x 121; one
    // that is already tall keeps its bounds.
    if (Value == sbVertical && Width() > Height()) SetBounds(Left(), Top(), Height(), Width());
}

void TScrollBar::SetParams(int APosition, int AMin, int AMax, bool RaiseChange) {
    // A maximum below the minimum is raised to it, so the clamp below always has a valid range.
    if (AMax < AMin) AMax = AMin;
    FMin = AMin;
    FMax = AMax;
    int top = LastPosition(FMin, FMax, FPageSize);
    int pos = std::clamp(APosition, FMin, top);
    bool changed = pos != FPosition;
    FPosition = pos;
    Sync();
    // The widget is brought in line before the handler runs, and a call that leaves the position
    // where it was reports no change.
    if (changed && RaiseChange) Change();
}

void TScrollBar::SetSmallChange(int Value) {
    FSmallChange = Value;
    Sync();
}

void TScrollBar::SetLargeChange(int Value) {
    FLargeChange = Value;
    Sync();
}

void TScrollBar::SetPageSize(int Value) {
    FPageSize = std::max(0, Value);
    // Goes through SetParams because a larger page lowers the last position: in 0 to 100, a
    // position of 95 moves back to 91 when the page becomes 10.
    SetParams(FPosition, FMin, FMax);
}

int TScrollBar::TrackPos() const {
    // The thumb's place during a drag, which can be ahead of the position the control has
    // accepted.
    return WidgetAs<QScrollBar>(this)->sliderPosition();
}

// Works out where the action would lead, lets the handler correct it and then sets the result.
// From 50 with a large change of 10, a page down proposes 60; if OnScroll makes that 55, the
// position is set to 55.
void TScrollBar::DoScroll(TScrollCode Code, int TrackPosition) {
    int pos = FPosition;
    switch (Code) {
    case scLineUp:
        pos -= FSmallChange;
        break;
    case scLineDown:
        pos += FSmallChange;
        break;
    case scPageUp:
        pos -= FLargeChange;
        break;
    case scPageDown:
        pos += FLargeChange;
        break;
    case scPosition:
    case scTrack:
        pos = TrackPosition;
        break;
    case scTop:
        pos = FMin;
        break;
    case scBottom:
        // The clamp below brings this back to the last position when there is a page size.
        pos = FMax;
        break;
    default:
        // Codes without a move of their own, such as scEndScroll, keep the position but are still
        // reported to the handler.
        break;
    }
    int top = LastPosition(FMin, FMax, FPageSize);
    pos = std::clamp(pos, FMin, top);
    Scroll(Code, pos);
    SetPosition(pos);
}

void TScrollBar::Scroll(TScrollCode Code, int& ScrollPos) {
    // ScrollPos goes in as the proposed position and comes out as the one to take; without a
    // handler the proposal stands.
    if (OnScroll) OnScroll(this, Code, ScrollPos);
}

void TScrollBar::ThumbTrack(int Pos) {
    if (OnThumbTrack) OnThumbTrack(this, Pos);
}

void TScrollBar::CaptureReleased() {
    if (OnThumbRelease) OnThumbRelease(this);
}

void TScrollBar::Change() {
    if (OnChange) OnChange(this);
}

} // namespace mv::platform
