/*
 * Mirrors a tree of menu items in Qt actions and menus, for a form's menu bar and for popups. A
 * change to an item goes through Changed, which refreshes its action when that may be on view and
 * passes word to the menu at the root; submenus are filled again whenever they open. A choice
 * travels the other way: the triggered action queues a click, which runs the item's handler from
 * the event loop. Parents free their items, and each destructor takes its item out of the parent's
 * list.
 */
#include "platform/ui/Menus.h"

#include <QAction>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "platform/ui/Forms.h"
#include "platform/ui/UiPrivate.h"

namespace mv::platform {

// An item can hold both: Action stands for it while it has no children, and Menu, made on demand,
// brings its own action for when it has some.
struct TMenuItemImpl {
    std::unique_ptr<QAction> Action;
    std::unique_ptr<QMenu> Menu;
    // Queued callbacks hold weak references to this, which expire once the item is freed.
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};

// Guarded pointers: the form's widget may delete the bar first, and Showing is borrowed from the
// root item, which owns that menu.
struct TMenuImpl {
    QPointer<QMenuBar> Bar;
    QPointer<QMenu> Showing;
};

namespace {

void UpdateAction(TMenuItem* item);
void Rebuild(TMenuItem* item);

// Clicks are delivered from the event queue, after the menu has closed.
void QueueClick(TMenuItem* item) {
    std::weak_ptr<bool> alive = item->Impl()->Alive;
    QTimer::singleShot(0, [item, alive] {
        if (!alive.expired()) item->Click();
    });
}

// The menu starts out empty and is filled by Rebuild each time it is about to show, so changes
// deep in the tree cost nothing until then.
QMenu* EnsureMenu(TMenuItem* item) {
    TMenuItemImpl* impl = item->Impl();
    if (!impl->Menu) {
        impl->Menu = std::make_unique<QMenu>();
        QObject::connect(impl->Menu.get(), &QMenu::aboutToShow, impl->Menu.get(),
                         [item] { Rebuild(item); });
    }
    return impl->Menu.get();
}

// The toolkit action that stands for the item in its parent's menu.
QAction* ItemAction(TMenuItem* item) {
    if (item->Count() > 0) return EnsureMenu(item)->menuAction();
    return item->Impl()->Action.get();
}

void UpdateAction(TMenuItem* item) {
    QAction* a = ItemAction(item);
    QString text = ToQ(item->CaptionW());
    // Text after a tab is drawn in the shortcut column. The action gets no shortcut of its own;
    // keys are matched by TMenu::IsShortCut.
    if (item->ShortCut()) text += u'\t' + QString::fromStdString(ShortCutToText(item->ShortCut()));
    a->setText(text);
    a->setEnabled(item->Enabled());
    a->setVisible(item->Visible());
    // A plain unchecked item is not checkable, so it shows no empty box and a click does not
    // toggle it.
    a->setCheckable(item->Checked() || item->RadioItem());
    a->setChecked(item->Checked());
    QFont f = a->font();
    f.setBold(item->Default());
    a->setFont(f);
    TMenu* m = item->GetParentMenu();
    a->setIcon(ImageIcon(m ? m->Images() : nullptr, item->ImageIndex()));
}

void Rebuild(TMenuItem* item) {
    QMenu* menu = EnsureMenu(item);
    // clear() deletes the actions the menu owns, here the separators. Items' actions belong to the
    // items or their submenus and survive to be added again.
    menu->clear();
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* c = item->Items(i);
        if (!c->Visible()) continue;
        if (c->IsLine()) {
            menu->addSeparator();
            continue;
        }
        UpdateAction(c);
        menu->addAction(ItemAction(c));
    }
}

void RebuildBar(TMenu* menu) {
    QMenuBar* bar = menu->Impl()->Bar;
    if (!bar) return;
    bar->clear();
    TMenuItem* root = menu->Items();
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem* c = root->Items(i);
        if (!c->Visible() || c->IsLine()) continue;
        UpdateAction(c);
        bar->addAction(ItemAction(c));
    }
}

// A hidden or disabled item rules out its whole subtree. An item with children is not clicked
// itself, but its children are searched.
bool FindShortCut(TMenuItem* item, TShortCut sc) {
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* c = item->Items(i);
        if (!c->Visible() || !c->Enabled()) continue;
        if (c->ShortCut() == sc && c->Count() == 0) {
            // The handler may change the tree, so the search returns without touching it again.
            c->Click();
            return true;
        }
        if (FindShortCut(c, sc)) return true;
    }
    return false;
}

// An item is tested before its descendants, so of several with the same tag the first in menu
// order wins. Hidden and disabled items count too.
TMenuItem* FindTag(TMenuItem* item, intptr_t tag) {
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* c = item->Items(i);
        if (c->Tag() == tag) return c;
        if (TMenuItem* r = FindTag(c, tag)) return r;
    }
    return nullptr;
}

} // namespace

// ---- TMenuItem ----

TMenuItem::TMenuItem(TComponent* AOwner)
    : TComponent(AOwner), FImpl(std::make_unique<TMenuItemImpl>()) {
    FImpl->Action = std::make_unique<QAction>();
    QObject::connect(FImpl->Action.get(), &QAction::triggered, FImpl->Action.get(), [this] {
        // The toolkit toggles checkable actions itself; the program decides.
        FImpl->Action->setChecked(FChecked);
        QueueClick(this);
    });
}

TMenuItem::~TMenuItem() {
    *FImpl->Alive = false;
    // Each child's destructor removes it from FItems through Remove, which is what ends the loop.
    while (!FItems.empty())
        delete FItems.back();
    if (FParent) FParent->Remove(this);
}

// Structure means a menu's list has to be built again: items inserted or removed, shown or hidden,
// or turned into or from a separator.
void TMenuItem::Changed(bool Structure) {
    if (ComponentState() & csDestroying) return;
    // The toolkit's action is brought up to date while its menu is built (the bar's, or one
    // opened before); any other menu sets its items' actions when it next opens.
    const bool ActionShown = FMenu || (FParent && (FParent->FMenu || FParent->FImpl->Menu));
    if (!Structure && ActionShown) UpdateAction(this);
    // A menu bar shows the root's items only: its actions change with the root's list and
    // with whether one of those items has items of its own; a change deeper down shows when
    // its menu next opens. Loading a main menu of some hundred items so rebuilds the bar a
    // few dozen times, not once for every item.
    const bool BarChange = Structure && (FMenu || (FParent && FParent->FMenu));
    // Hiding a top-level item passes true here; hiding an item in that one's submenu passes false.
    if (TMenu* m = GetParentMenu()) m->MenuChanged(BarChange);
}

void TMenuItem::SetCaptionW(const WideString& Value) {
    // Compared before FCaption is overwritten, as IsLine reads the old caption: "-" to "Open" is a
    // structural change, "Open" to "Close" is not.
    bool lineChange = (Value == u"-") != IsLine();
    FCaption = Value;
    Changed(lineChange);
}

void TMenuItem::SetChecked(bool Value) {
    FChecked = Value;
    Changed(false);
}

void TMenuItem::SetEnabled(bool Value) {
    FEnabled = Value;
    Changed(false);
}

void TMenuItem::SetVisible(bool Value) {
    FVisible = Value;
    // Structural, because hidden items are left out when a menu is built.
    Changed(true);
}

void TMenuItem::SetDefault(bool Value) {
    FDefault = Value;
    Changed(false);
}

void TMenuItem::SetRadioItem(bool Value) {
    FRadioItem = Value;
    Changed(false);
}

void TMenuItem::SetShortCut(TShortCut Value) {
    FShortCut = Value;
    Changed(false);
}

void TMenuItem::SetImageIndex(int Value) {
    FImageIndex = Value;
    Changed(false);
}

int TMenuItem::MenuIndex() const {
    return FParent ? FParent->IndexOf(this) : -1;
}

void TMenuItem::Add(TMenuItem* Item) {
    Insert(Count(), Item);
}

void TMenuItem::Insert(int Index, TMenuItem* Item) {
    if (!Item || Item == this) return;
    // Removal comes before the clamp because the item may already be in this list: moving the
    // first of three to index 3 leaves two, so the index becomes 2 and the item goes last.
    if (Item->FParent) Item->FParent->Remove(Item);
    Index = std::clamp(Index, 0, Count());
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
    Changed(true);
}

void TMenuItem::Remove(TMenuItem* Item) {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    if (it == FItems.end()) return;
    FItems.erase(it);
    Item->FParent = nullptr;
    if (FImpl->Menu) {
        // An item being destroyed has already lost its children, so its QMenu decides which action
        // to take out, not its count as in ItemAction.
        if (QAction* a =
                Item->FImpl->Menu ? Item->FImpl->Menu->menuAction() : Item->FImpl->Action.get())
            FImpl->Menu->removeAction(a);
    }
    Changed(true);
}

void TMenuItem::Delete(int Index) {
    if (Index < 0 || Index >= Count()) return;
    // The destructor also takes the item out of FItems.
    delete FItems[Index];
}

void TMenuItem::Clear() {
    while (!FItems.empty())
        delete FItems.back();
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

// FMenu is set on the root alone, so a tree not attached to a menu gives null.
TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* i = this;
    while (i->FParent)
        i = i->FParent;
    return i->FMenu;
}

void TMenuItem::Click() {
    // Checked when a queued click arrives, so an item disabled in the meantime does nothing.
    if (!FEnabled) return;
    if (OnClick) OnClick(this);
}

// ---- TMenu ----

TMenu::TMenu(TComponent* AOwner)
    : TComponent(AOwner), FImpl(std::make_unique<TMenuImpl>()), FItems(new TMenuItem(nullptr)) {
    FItems->FMenu = this;
}

TMenu::~TMenu() {
    SetDestroying();
    // Frees the whole tree. The removals call MenuChanged, which at this stage of destruction is
    // TMenu's empty one, so no bar is rebuilt.
    delete FItems;
    if (FImpl->Bar) delete FImpl->Bar.data();
}

// The free notification lets Notification clear FImages when the list is destroyed before the
// menu.
void TMenu::SetImages(TImageList* Value) {
    if (FImages) RemoveFreeNotification(FImages);
    FImages = Value;
    if (Value) FreeNotification(Value);
    MenuChanged(true);
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages) FImages = nullptr;
}

bool TMenu::IsShortCut(TShortCut Value) {
    // Items without a shortcut hold 0, so searching for 0 would click the first enabled one.
    if (!Value) return false;
    return FindShortCut(FItems, Value);
}

TMenuItem* TMenu::FindItemByTag(intptr_t Tag) const {
    return FindTag(FItems, Tag);
}

// Nothing to do for popups, which are rebuilt each time they open.
void TMenu::MenuChanged(bool) {}

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}

void TMainMenu::MenuChanged(bool Structure) {
    if (ComponentState() & csDestroying) return;
    // Other changes to a bar item have already reached its action through Changed.
    if (Structure) RebuildBar(this);
}

void AttachMenuBar(TMainMenu* Menu, QWidget* FormWidget) {
    if (Menu->Impl()->Bar) delete Menu->Impl()->Bar.data();
    auto* bar = new QMenuBar(FormWidget);
    bar->setNativeMenuBar(false);
    Menu->Impl()->Bar = bar;
    RebuildBar(Menu);
    // A child widget created after its parent is shown stays hidden until shown itself.
    bar->show();
}

void DetachMenuBar(TMainMenu* Menu) {
    if (Menu->Impl()->Bar) delete Menu->Impl()->Bar.data();
}

QWidget* MenuBarWidget(TMainMenu* Menu) {
    return Menu->Impl()->Bar.data();
}

// ---- TPopupMenu ----

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

void TPopupMenu::SetPopupComponent(TComponent* Value) {
    if (FPopupComponent) RemoveFreeNotification(FPopupComponent);
    FPopupComponent = Value;
    if (Value) FreeNotification(Value);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TMenu::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

// Example: a menu 200 high at Y 900 on a screen ending at 1000 flips up to 700. If Exclude spans
// 880 to 900 and overlaps it sideways, 700 to 900 would cover it; below there is no room (1100),
// so it lands at 680.
TPoint PopupPositionAvoiding(TPoint At, int Width, int Height, const TRect& Exclude,
                             const TRect& Screen) {
    TPoint P = At;
    if (P.Y + Height > Screen.Bottom) P.Y = At.Y - Height;
    // Edges are half-open: a menu starting exactly at Exclude.Bottom does not cover it.
    const auto covers = [&](int Y) {
        return P.X < Exclude.Right && P.X + Width > Exclude.Left && Y < Exclude.Bottom &&
               Y + Height > Exclude.Top;
    };
    if (Exclude.Right > Exclude.Left && Exclude.Bottom > Exclude.Top && covers(P.Y))
        P.Y = Exclude.Bottom + Height <= Screen.Bottom ? Exclude.Bottom : Exclude.Top - Height;
    // The top and left limits are applied last on each axis, so a menu larger than Screen keeps
    // its top left corner visible.
    P.Y = std::max(P.Y, Screen.Top);
    if (P.X + Width > Screen.Right) P.X = Screen.Right - Width;
    P.X = std::max(P.X, Screen.Left);
    return P;
}

void TPopupMenu::Popup(int X, int Y) {
    Popup(X, Y, nullptr, false);
}

void TPopupMenu::Popup(int X, int Y, const TRect* Exclude, bool HighlightFirst) {
    // The handler runs before the menu is built and measured, so it can still change the items.
    if (OnPopup) OnPopup(this);
    QMenu* menu = EnsureMenu(FItems);
    // Opening rebuilds the menu as well, but sizeHint below needs the items now.
    Rebuild(FItems);
    QPoint at(X, Y);
    if (FAlignment != paLeft) {
        int w = menu->sizeHint().width();
        // With a width of 200 and X at 500, paRight starts the menu at 300 and paCenter at 400.
        at.rx() -= FAlignment == paRight ? w : w / 2;
    }
    if (Exclude) {
        const QSize size = menu->sizeHint();
        QScreen* screen = QGuiApplication::screenAt(at);
        if (!screen) screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
        // QRect's right and bottom are the last pixels inside, hence the + 1 for TRect's exclusive
        // edges.
        const TPoint p = PopupPositionAvoiding(
            TPoint{at.x(), at.y()}, size.width(), size.height(), *Exclude,
            TRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1});
        at = QPoint(p.X, p.Y);
    }
    FImpl->Showing = menu;
    std::weak_ptr<bool> alive = FItems->Impl()->Alive;
    // exec blocks in its own event loop, so this work is queued to run inside it. By then the menu
    // may be gone or closed, hence the checks.
    QTimer::singleShot(0, [this, alive, HighlightFirst] {
        if (alive.expired() || !FImpl->Showing) return;
        if (HighlightFirst)
            for (QAction* a : FImpl->Showing->actions())
                if (a->isEnabled() && a->isVisible() && !a->isSeparator()) {
                    FImpl->Showing->setActiveAction(a);
                    break;
                }
        if (Application) Application->NotifyModalBegin(this);
    });
    menu->exec(at);
    // A handler run during exec may have freed this menu; the root item's flag tells, without
    // touching the object.
    if (!alive.expired()) FImpl->Showing = nullptr;
}

void TPopupMenu::CloseMenu() {
    // Closing ends exec, so the pending Popup call returns.
    if (FImpl->Showing) FImpl->Showing->close();
}

bool TPopupMenu::IsShowing() const {
    // Showing is set shortly before the menu appears, so visibility is asked too.
    return FImpl->Showing && FImpl->Showing->isVisible();
}

} // namespace mv::platform
