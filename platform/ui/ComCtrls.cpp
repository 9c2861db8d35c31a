/*
 * Puts owner-based controls over Qt widgets: tab pages, a slider, up/down buttons, a tree and a
 * list, plus a status bar that paints itself on a canvas. Constructors connect the widgets'
 * signals to lambdas that call the On... handlers. Much of the state is read back from the widget,
 * while fields keep what must outlive or differ from it, such as the accepted page or a node's
 * image index. The page control, tree and list share one device: FSetting is raised around many
 * changes made by code, so that the signals these cause are not passed on as events.
 */
#include "platform/ui/ComCtrls.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

#include "platform/ui/Graphics.h"
#include "platform/ui/UiPrivate.h"

namespace mv::platform {

// ---- TTabSheet / TPageControl ----

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {}

// Runs before the base class part is gone, so RemovePage can still look up the page's widget. A
// page control being destroyed clears FPageControl first, and then nothing is called here.
TTabSheet::~TTabSheet() {
    // Leave quietly: losing the page is no choice of the user's.
    if (FPageControl) FPageControl->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* Value) {
    if (Value == FPageControl) return;
    // The old control is left before the new one is joined: RemovePage clears FPageControl and
    // InsertPage sets it. A null Value therefore just detaches the page.
    if (FPageControl) FPageControl->RemovePage(this);
    if (Value) Value->InsertPage(this);
}

// A page control as parent takes the page in as a tab instead of as a plain child. Another parent,
// or null, fails the cast and goes the ordinary way, after the page has left its tab.
void TTabSheet::SetParent(TWinControl* AParent) {
    if (auto* pc = dynamic_cast<TPageControl*>(AParent))
        SetPageControl(pc);
    else {
        SetPageControl(nullptr);
        TWinControl::SetParent(AParent);
    }
}

// Asked of the tab widget each time, because indexes shift as pages come and go. Pages with a
// hidden tab still count.
int TTabSheet::PageIndex() const {
    if (!FPageControl) return -1;
    return WidgetAs<QTabWidget>(FPageControl)->indexOf(FImpl->Widget);
}

void TTabSheet::SetTabVisible(bool Value) {
    // Kept even while the page has no page control; InsertPage applies it when the tab is made.
    FTabVisible = Value;
    if (FPageControl) WidgetAs<QTabWidget>(FPageControl)->setTabVisible(PageIndex(), Value);
}

// Without a page control there is nothing to update, since InsertPage reads the caption when it
// adds the tab.
void TTabSheet::TextChanged() {
    if (FPageControl) WidgetAs<QTabWidget>(FPageControl)->setTabText(PageIndex(), ToQ(FCaption));
}

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner, ImplWith<QTabWidget>()) {
    auto* t = WidgetAs<QTabWidget>(this);
    t->resize(289, 193);
    SetTabStop(true);
    QObject::connect(t, &QTabWidget::currentChanged, t, [this](int index) {
        if (FSetting) return;
        bool allow = true;
        // The tab widget has already switched when this signal comes, but FActive still holds the
        // old page, so a handler that asks for ActivePage sees the page being left. With FActive 0
        // and a click on tab 2, a refusal sets the widget back to 0, under FSetting so that this
        // second switch does not ask again.
        if (OnChanging) OnChanging(this, allow);
        if (!allow) {
            FSetting = true;
            WidgetAs<QTabWidget>(this)->setCurrentIndex(FActive);
            FSetting = false;
            return;
        }
        FActive = index;
        Change();
    });
}

TPageControl::~TPageControl() {
    // Never lowered again: tab changes while the control is torn down must not reach the handlers.
    FSetting = true;
    // The pages go with the control (as children do) and need not unhook themselves.
    for (TControl* c : FControls)
        if (auto* sheet = dynamic_cast<TTabSheet*>(c)) sheet->FPageControl = nullptr;
}

void TPageControl::InsertPage(TTabSheet* Page) {
    // The page leaves its former parent first, so that it is never in two FControls lists. The
    // list and FParent are then set by hand, as the tab widget takes the page's widget itself.
    if (Page->FParent) Page->FParent->RemoveControl(Page);
    FControls.push_back(Page);
    Page->FParent = this;
    Page->FPageControl = this;
    FSetting = true;
    auto* t = WidgetAs<QTabWidget>(this);
    int i = t->addTab(Page->Impl()->Widget, ToQ(Page->CaptionW()));
    t->setTabVisible(i, Page->FTabVisible);
    // Adding the first tab makes it current, so FActive goes from no page to 0 here. It is read
    // back because the signal handler, which normally sets it, returns early under FSetting.
    FActive = t->currentIndex();
    FSetting = false;
}

void TPageControl::RemovePage(TTabSheet* Page) {
    FSetting = true;
    auto* t = WidgetAs<QTabWidget>(this);
    int i = t->indexOf(Page->Impl()->Widget);
    // Takes the tab away without deleting the page's widget, which still belongs to the page.
    if (i >= 0) t->removeTab(i);
    Page->FPageControl = nullptr;
    RemoveControl(Page);
    // Removal can shift the current index: with three pages and page 2 active, removing page 0
    // leaves 1. Once the last page is gone it is -1, which ActivePage turns into nullptr.
    FActive = t->currentIndex();
    FSetting = false;
}

int TPageControl::PageCount() const {
    return WidgetAs<QTabWidget>(this)->count();
}

TTabSheet* TPageControl::Pages(int Index) const {
    return dynamic_cast<TTabSheet*>(ControlOfWidget(WidgetAs<QTabWidget>(this)->widget(Index)));
}

TTabSheet* TPageControl::ActivePage() const {
    return FActive >= 0 ? Pages(FActive) : nullptr;
}

// A null page, or one that belongs to another page control, is ignored.
void TPageControl::SetActivePage(TTabSheet* Page) {
    if (Page && Page->FPageControl == this) SetActivePageIndex(Page->PageIndex());
}

int TPageControl::ActivePageIndex() const {
    return FActive;
}

// Switches without asking OnChanging or calling OnChange. FActive must be set here, because the
// signal handler does nothing under FSetting. An index out of range changes nothing.
void TPageControl::SetActivePageIndex(int Index) {
    if (Index < 0 || Index >= PageCount()) return;
    FSetting = true;
    WidgetAs<QTabWidget>(this)->setCurrentIndex(Index);
    FActive = Index;
    FSetting = false;
}

void TPageControl::Change() {
    if (OnChange) OnChange(this);
}

// ---- TTrackBar ----

namespace {

// A slider whose tick marks are drawn apart from its groove and handle. The style picks the
// ticks' colour while it draws the groove, and a groove it draws afresh (not from its cache,
// as at a window's first showing) leaves the ticks in the highlight's colour, where every
// later paint draws them in the frame's: the ticks alone always show as the later paints do.
class TTrackBarWidget : public QSlider {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        // First pass: groove and handle without the ticks, whatever the tick position is.
        opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        style()->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
        if (tickPosition() == NoTicks) return;
        opt.subControls = QStyle::SC_SliderTickmarks;
        // Cleared so that the tick pass carries over no hovered or pressed part from the first.
        opt.activeSubControls = QStyle::SC_None;
        style()->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
    }
};

} // namespace

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner, ImplWith<TTrackBarWidget>()) {
    auto* s = WidgetAs<QSlider>(this);
    s->setOrientation(Qt::Horizontal);
    s->setRange(0, 10);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(1);
    s->resize(150, 45);
    SetTabStop(true);
    // Connected after the defaults are set, so they raise nothing. From then on OnChange follows
    // each change of value, whether by the user or by SetPosition; setting the value it already
    // has is silent.
    QObject::connect(s, &QSlider::valueChanged, s, [this](int) { Changed(); });
}

int TTrackBar::Min() const {
    return WidgetAs<QSlider>(this)->minimum();
}
// The slider moves its value into the new range, which can raise OnChange: at position 0, a
// minimum of 3 makes the position 3. SetMax does the same at the other end.
void TTrackBar::SetMin(int Value) {
    WidgetAs<QSlider>(this)->setMinimum(Value);
}
int TTrackBar::Max() const {
    return WidgetAs<QSlider>(this)->maximum();
}
void TTrackBar::SetMax(int Value) {
    WidgetAs<QSlider>(this)->setMaximum(Value);
}
int TTrackBar::Position() const {
    return WidgetAs<QSlider>(this)->value();
}
// Limited to the range by the slider: in 0 to 10, a Value of 15 becomes 10.
void TTrackBar::SetPosition(int Value) {
    WidgetAs<QSlider>(this)->setValue(Value);
}
int TTrackBar::Frequency() const {
    return WidgetAs<QSlider>(this)->tickInterval();
}
void TTrackBar::SetFrequency(int Value) {
    // At least 1, because Qt takes an interval of 0 as leave to choose the spacing from the line
    // and page steps.
    WidgetAs<QSlider>(this)->setTickInterval(std::max(1, Value));
}
int TTrackBar::LineSize() const {
    return WidgetAs<QSlider>(this)->singleStep();
}
void TTrackBar::SetLineSize(int Value) {
    WidgetAs<QSlider>(this)->setSingleStep(std::max(1, Value));
}
int TTrackBar::PageSize() const {
    return WidgetAs<QSlider>(this)->pageStep();
}
void TTrackBar::SetPageSize(int Value) {
    WidgetAs<QSlider>(this)->setPageStep(std::max(1, Value));
}

void TTrackBar::SetOrientation(TTrackBarOrientation Value) {
    WidgetAs<QSlider>(this)->setOrientation(Value == trHorizontal ? Qt::Horizontal : Qt::Vertical);
}

// On a vertical slider Qt uses the same two values for left (above) and right (below), so the
// setting needs no change when the orientation does.
void TTrackBar::SetTickMarks(TTickMark Value) {
    WidgetAs<QSlider>(this)->setTickPosition(Value == tmBoth      ? QSlider::TicksBothSides
                                             : Value == tmTopLeft ? QSlider::TicksAbove
                                                                  : QSlider::TicksBelow);
}

void TTrackBar::Changed() {
    if (OnChange) OnChange(this);
}

// ---- TUpDown ----

namespace {

class TUpDownWidget : public QWidget {
public:
    TUpDownWidget() {
        Layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
        Layout->setContentsMargins(0, 0, 0, 0);
        Layout->setSpacing(0);
        Up = new QToolButton(this);
        Down = new QToolButton(this);
        for (QToolButton* b : {Up, Down}) {
            // A button held down keeps sending clicked, and each one is a full Press with its own
            // OnChanging.
            b->setAutoRepeat(true);
            // Clicking an arrow leaves the keyboard focus where it was.
            b->setFocusPolicy(Qt::NoFocus);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            Layout->addWidget(b);
        }
        Up->setArrowType(Qt::UpArrow);
        Down->setArrowType(Qt::DownArrow);
    }
    QBoxLayout* Layout;
    QToolButton* Up;
    QToolButton* Down;
};

} // namespace

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner, ImplWith<TUpDownWidget>()) {
    auto* w = WidgetAs<TUpDownWidget>(this);
    w->resize(17, 25);
    QObject::connect(w->Up, &QToolButton::clicked, w, [this] { Press(btNext); });
    QObject::connect(w->Down, &QToolButton::clicked, w, [this] { Press(btPrev); });
    FImpl->Route(w->Up);
    FImpl->Route(w->Down);
}

void TUpDown::SetPosition(int Value) {
    // The limits are put in order first, since std::clamp needs the lower one first and FMin may
    // be above FMax. No handler is called.
    FPosition = std::clamp(Value, std::min(FMin, FMax), std::max(FMin, FMax));
}

// Up was added to the layout first, so RightToLeft puts it on the right, where it gets the right
// arrow and still means btNext.
void TUpDown::SetOrientation(TUDOrientation Value) {
    auto* w = WidgetAs<TUpDownWidget>(this);
    w->Layout->setDirection(Value == udVertical ? QBoxLayout::TopToBottom
                                                : QBoxLayout::RightToLeft);
    w->Up->setArrowType(Value == udVertical ? Qt::UpArrow : Qt::RightArrow);
    w->Down->setArrowType(Value == udVertical ? Qt::DownArrow : Qt::LeftArrow);
}

// The handler is asked before limits and position are read, so what it changes there counts for
// this step; a refusal leaves all as it was.
void TUpDown::Press(TUDBtnType Button) {
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    if (!allow) return;
    int lo = std::min(FMin, FMax), hi = std::max(FMin, FMax);
    // Added as long long, so a step near the limits of int cannot overflow before it is brought
    // into range. With limits 0 and 10, position 9 and increment 3, the sum 12 becomes 10, or 0
    // when wrapping: a wrap lands on the far limit and carries no remainder.
    long long p = FPosition + (Button == btNext ? 1LL : -1LL) * FIncrement;
    if (p > hi) p = FWrap ? lo : hi;
    if (p < lo) p = FWrap ? hi : lo;
    FPosition = int(p);
    Click(Button);
}

void TUpDown::Click(TUDBtnType Button) {
    if (OnClick) OnClick(this, Button);
}

// ---- TStatusBar ----

void TStatusPanel::SetTextW(const WideString& Value) {
    // Setting the same text again causes no repaint, and a new text repaints just this panel.
    if (FText == Value) return;
    FText = Value;
    FOwner->InvalidateRect(FOwner->PanelRect(Index()));
}

void TStatusPanel::SetWidth(int Value) {
    FWidth = std::max(0, Value);
    // The whole bar, because a new width moves the panels to the right of this one.
    FOwner->Invalidate();
}

void TStatusPanel::SetAlignment(TAlignment Value) {
    FAlignment = Value;
    FOwner->Invalidate();
}

void TStatusPanel::SetStyle(TStatusPanelStyle Value) {
    FStyle = Value;
    FOwner->Invalidate();
}

// Searched for, as a panel does not store its place. PanelRect gives an empty rectangle for -1.
int TStatusPanel::Index() const {
    for (int i = 0; i < FOwner->PanelCount(); ++i)
        if (FOwner->Panels(i) == this) return i;
    return -1;
}

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 200, 19);
    SetAlign(alBottom);
    SetOpaque(true);
}

TStatusBar::~TStatusBar() = default;

TStatusPanel* TStatusBar::AddPanel() {
    // Held by pointer, so the panel returned stays at its address while the list grows, until
    // ClearPanels frees it.
    FPanels.push_back(std::make_unique<TStatusPanel>(this));
    Invalidate();
    return FPanels.back().get();
}

void TStatusBar::ClearPanels() {
    FPanels.clear();
    Invalidate();
}

void TStatusBar::SetSimplePanel(bool Value) {
    FSimplePanel = Value;
    Invalidate();
}

void TStatusBar::SetSimpleTextW(const WideString& Value) {
    FSimpleText = Value;
    // Outside simple mode the text is just kept; SetSimplePanel repaints when the mode changes.
    if (FSimplePanel) Invalidate();
}

TRect TStatusBar::PanelRect(int Index) const {
    int x = 0;
    for (int i = 0; i < PanelCount(); ++i) {
        // The last panel takes what is left, whatever its own width. In a client width of 200,
        // panels of 50, 60 and 30 span 0 to 50, 50 to 110 and 110 to 200. When the earlier ones
        // fill the bar, the rest is held at 0 and Paint skips the panel.
        int w = i == PanelCount() - 1 ? std::max(0, ClientWidth() - x) : FPanels[i]->Width();
        if (i == Index) return TRect{x, 0, x + w, ClientHeight()};
        x += w;
    }
    return TRect{};
}

void TStatusBar::Paint() {
    TCanvas& c = Canvas();
    TRect all = ClientRect();
    c.Brush().Color = Color();
    c.FillRect(all);
    auto text = [&](const TRect& r, const WideString& s, TAlignment a) {
        if (s.empty()) return;
        // Text goes over the background already filled; the brush is set back to solid afterwards
        // for whatever is drawn next.
        c.Brush().Style = bsClear;
        TSize sz = c.TextExtent(s);
        // For a panel from 50 to 110 and a text 20 wide, x is 87 right-justified, 70 centred and
        // 53 otherwise.
        int x = a == taRightJustify ? r.Right - sz.cx - 3
                : a == taCenter     ? r.Left + (r.Width() - sz.cx) / 2
                                    : r.Left + 3;
        c.TextRect(TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, x,
                   r.Top + (r.Height() - sz.cy) / 2, s);
        c.Brush().Style = bsSolid;
    };
    if (FSimplePanel) {
        text(all, FSimpleText, taLeftJustify);
        return;
    }
    for (int i = 0; i < PanelCount(); ++i) {
        TRect r = PanelRect(i);
        if (r.IsEmpty()) continue;
        // A divider one pixel wide in the panel's last column, two pixels short at top and bottom.
        // An owner-drawn panel gets a rectangle without that column.
        if (TDeviceContext* dc = c.Handle())
            dc->FillRect(TRect{r.Right - 1, r.Top + 2, r.Right, r.Bottom - 2},
                         ColorToRGB(clBtnShadow));
        TStatusPanel* p = FPanels[i].get();
        if (p->Style() == psOwnerDraw) {
            if (OnDrawPanel) OnDrawPanel(this, p, TRect{r.Left, r.Top, r.Right - 1, r.Bottom});
        } else {
            text(r, p->TextW(), p->Alignment());
        }
    }
}

// ---- TTreeView ----

struct TTreeNodeImpl {
    QTreeWidgetItem* Item = nullptr;
};

TTreeNode::TTreeNode(TTreeView* Tree, TTreeNode* Parent)
    : FTree(Tree), FParent(Parent), FImpl(std::make_unique<TTreeNodeImpl>()) {
    FImpl->Item = new QTreeWidgetItem();
    // The item carries its node's address, which is how signals, Selected and GetNodeAt get from a
    // Qt item back to the node.
    FImpl->Item->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(this)));
    if (Parent)
        Parent->FImpl->Item->addChild(FImpl->Item);
    else
        WidgetAs<QTreeWidget>(Tree)->addTopLevelItem(FImpl->Item);
}

TTreeNode::~TTreeNode() {
    // Children must go first: deleting a Qt item also deletes the items below it, and the child
    // nodes would then delete theirs a second time.
    FChildren.clear();
    delete FImpl->Item;
}

WideString TTreeNode::TextW() const {
    return FromQ(FImpl->Item->text(0));
}
void TTreeNode::SetTextW(const WideString& Value) {
    FImpl->Item->setText(0, ToQ(Value));
}

// The place among its siblings: in the parent's children, or in the tree's roots for a node
// without parent.
int TTreeNode::Index() const {
    const auto& v = FParent ? FParent->FChildren : FTree->FRoots;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].get() == this) return int(i);
    return -1;
}

void TTreeNode::SetImageIndex(int Value) {
    // Remembered so that ShowImages can make the icon again when the tree's image list changes.
    FImageIndex = Value;
    FImpl->Item->setIcon(0, ImageIcon(FTree->FImages, Value));
}

bool TTreeNode::Expanded() const {
    return FImpl->Item->isExpanded();
}
void TTreeNode::SetExpanded(bool Value) {
    // FSetting is not raised, so OnExpanded and OnCollapsed can run for a change made by code too.
    FImpl->Item->setExpanded(Value);
}
bool TTreeNode::Selected() const {
    return FTree->Selected() == this;
}

// Deselecting a node that is not the selected one leaves the selection alone.
void TTreeNode::SetSelected(bool Value) {
    if (Value)
        FTree->SetSelected(this);
    else if (Selected())
        FTree->SetSelected(nullptr);
}

void TTreeNode::Delete() {
    // Copied because the node is freed below, and its own FTree can no longer be read when
    // FSetting is lowered. Pointers to the node and its descendants are invalid after this call.
    TTreeView* tree = FTree;
    tree->FSetting = true;
    if (FParent) {
        auto& v = FParent->FChildren;
        auto it = std::find_if(v.begin(), v.end(), [this](auto& p) { return p.get() == this; });
        if (it != v.end()) v.erase(it); // frees this
    } else {
        tree->Forget(this);
    }
    tree->FSetting = false;
}

TTreeView::TTreeView(TComponent* AOwner) : TWinControl(AOwner, ImplWith<QTreeWidget>()) {
    auto* t = WidgetAs<QTreeWidget>(this);
    t->setHeaderHidden(true);
    t->resize(121, 97);
    FColor = clWindow;
    FImpl->Client = t->viewport();
    FImpl->Route(t->viewport());
    SetTabStop(true);
    QObject::connect(
        t, &QTreeWidget::currentItemChanged, t, [this](QTreeWidgetItem* cur, QTreeWidgetItem*) {
            // Calls nothing for changes made under FSetting. When no item is current any more, the
            // handler gets nullptr.
            if (FSetting || !OnChange) return;
            TTreeNode* n =
                cur ? reinterpret_cast<TTreeNode*>(cur->data(0, Qt::UserRole).value<quintptr>())
                    : nullptr;
            OnChange(this, n);
        });
    const auto NodeOf = [](QTreeWidgetItem* Item) {
        return reinterpret_cast<TTreeNode*>(Item->data(0, Qt::UserRole).value<quintptr>());
    };
    QObject::connect(t, &QTreeWidget::itemExpanded, t, [this, NodeOf](QTreeWidgetItem* Item) {
        if (!FSetting && OnExpanded) OnExpanded(this, NodeOf(Item));
    });
    QObject::connect(t, &QTreeWidget::itemCollapsed, t, [this, NodeOf](QTreeWidgetItem* Item) {
        if (!FSetting && OnCollapsed) OnCollapsed(this, NodeOf(Item));
    });
}

void TTreeView::SetImages(TImageList* Value) {
    // The old list's notice is cancelled before the pointer is replaced, so that its later release
    // no longer concerns this tree.
    if (FImages) RemoveFreeNotification(FImages);
    FImages = Value;
    if (Value) {
        FreeNotification(Value);
        WidgetAs<QTreeWidget>(this)->setIconSize(QSize(Value->Width(), Value->Height()));
    }
    ShowImages(FRoots);
}

void TTreeView::ShowImages(const std::vector<std::unique_ptr<TTreeNode>>& Nodes) {
    for (const auto& N : Nodes) {
        // Setting a node's own index again looks its icon up in the present image list; the
        // recursion covers the whole subtree.
        N->SetImageIndex(N->FImageIndex);
        ShowImages(N->FChildren);
    }
}

void TTreeView::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent != FImages) return;
    // Cleared before the icons are made again, so that they are not looked up in a list that is
    // being freed.
    FImages = nullptr;
    ShowImages(FRoots);
}

TTreeView::~TTreeView() {
    // Freeing the nodes deletes their items and can move the current one; no handler may hear of
    // that during destruction.
    FSetting = true;
    FRoots.clear();
}

TTreeNode* TTreeView::AddChild(TTreeNode* Parent, const WideString& Text, void* Data) {
    // The constructor already hangs the item into the widget; the push below gives the node its
    // owner. Both append, so nodes and items stay in the same order. The pointer returned is valid
    // until the node is deleted or the tree cleared.
    std::unique_ptr<TTreeNode> n(new TTreeNode(this, Parent));
    n->SetTextW(Text);
    n->SetData(Data);
    TTreeNode* r = n.get();
    (Parent ? Parent->FChildren : FRoots).push_back(std::move(n));
    return r;
}

// Frees a root node with its subtree. Nested nodes are owned by their parent, and Delete erases
// them there.
void TTreeView::Forget(TTreeNode* Node) {
    auto it =
        std::find_if(FRoots.begin(), FRoots.end(), [Node](auto& p) { return p.get() == Node; });
    if (it != FRoots.end()) FRoots.erase(it);
    FSetting = false;
}

void TTreeView::Clear() {
    FSetting = true;
    FRoots.clear();
    FSetting = false;
}

TTreeNode* TTreeView::Selected() const {
    QTreeWidgetItem* cur = WidgetAs<QTreeWidget>(this)->currentItem();
    return cur ? reinterpret_cast<TTreeNode*>(cur->data(0, Qt::UserRole).value<quintptr>())
               : nullptr;
}

// A null Node leaves nothing selected. OnChange is not called for a selection made here.
void TTreeView::SetSelected(TTreeNode* Node) {
    FSetting = true;
    WidgetAs<QTreeWidget>(this)->setCurrentItem(Node ? Node->FImpl->Item : nullptr);
    FSetting = false;
}

// X and Y are relative to the viewport, the area that shows the items; nullptr where there is no
// item.
TTreeNode* TTreeView::GetNodeAt(int X, int Y) const {
    QTreeWidgetItem* it = WidgetAs<QTreeWidget>(this)->itemAt(X, Y);
    return it ? reinterpret_cast<TTreeNode*>(it->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

// ---- TListView ----

TListView::TListView(TComponent* AOwner) : TWinControl(AOwner, ImplWith<QTreeWidget>()) {
    auto* t = WidgetAs<QTreeWidget>(this);
    t->setRootIsDecorated(false);
    // A new QTreeWidget has one column. Starting from none lets the first AddColumn fill column 0.
    t->setColumnCount(0);
    t->resize(250, 150);
    FColor = clWindow;
    FImpl->Client = t->viewport();
    FImpl->Route(t->viewport());
    SetTabStop(true);
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [this] {
        if (!FSetting && OnChange) OnChange(this);
    });
}

void TListView::AddColumn(const WideString& Caption, int Width) {
    auto* t = WidgetAs<QTreeWidget>(this);
    int n = t->columnCount();
    t->setColumnCount(n + 1);
    t->headerItem()->setText(n, ToQ(Caption));
    t->setColumnWidth(n, Width);
}

int TListView::ColumnCount() const {
    return WidgetAs<QTreeWidget>(this)->columnCount();
}

int TListView::AddItem(const WideString& Caption, const std::vector<WideString>& SubItems,
                       void* Data) {
    auto* t = WidgetAs<QTreeWidget>(this);
    // Widens the list when an item needs it: a caption with two sub-items takes three columns. It
    // never narrows.
    if (t->columnCount() < int(SubItems.size()) + 1) t->setColumnCount(int(SubItems.size()) + 1);
    auto* it = new QTreeWidgetItem();
    it->setText(0, ToQ(Caption));
    for (size_t i = 0; i < SubItems.size(); ++i)
        it->setText(int(i) + 1, ToQ(SubItems[i]));
    // Just the pointer is stored: DeleteItem and ClearItems free the item, not what Data points
    // to.
    it->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(Data)));
    FSetting = true;
    t->addTopLevelItem(it);
    FSetting = false;
    return t->topLevelItemCount() - 1;
}

int TListView::ItemCount() const {
    return WidgetAs<QTreeWidget>(this)->topLevelItemCount();
}

WideString TListView::ItemCaption(int Index) const {
    QTreeWidgetItem* it = WidgetAs<QTreeWidget>(this)->topLevelItem(Index);
    // An index out of range yields no item and so an empty text; SubItem and ItemData handle it
    // the same way.
    return it ? FromQ(it->text(0)) : WideString();
}

WideString TListView::SubItem(int Index, int Column) const {
    QTreeWidgetItem* it = WidgetAs<QTreeWidget>(this)->topLevelItem(Index);
    // Sub-items count from 0 and follow the caption, so Column 0 is the widget's column 1.
    return it ? FromQ(it->text(Column + 1)) : WideString();
}

void* TListView::ItemData(int Index) const {
    QTreeWidgetItem* it = WidgetAs<QTreeWidget>(this)->topLevelItem(Index);
    return it ? reinterpret_cast<void*>(it->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

void TListView::DeleteItem(int Index) {
    FSetting = true;
    // Taking an item out passes it to the caller, hence the delete. An index out of range gives
    // null, and nothing happens.
    delete WidgetAs<QTreeWidget>(this)->takeTopLevelItem(Index);
    FSetting = false;
}

void TListView::ClearItems() {
    FSetting = true;
    // Removes the items but keeps the columns and their captions.
    WidgetAs<QTreeWidget>(this)->clear();
    FSetting = false;
}

int TListView::ItemIndex() const {
    auto* t = WidgetAs<QTreeWidget>(this);
    QTreeWidgetItem* it = t->currentItem();
    return it ? t->indexOfTopLevelItem(it) : -1;
}

void TListView::SetItemIndex(int Value) {
    auto* t = WidgetAs<QTreeWidget>(this);
    FSetting = true;
    // A negative Value, or one past the end, leaves no current item; ItemIndex then returns -1.
    t->setCurrentItem(Value >= 0 ? t->topLevelItem(Value) : nullptr);
    FSetting = false;
}

} // namespace mv::platform
