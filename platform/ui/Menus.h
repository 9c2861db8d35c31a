// Menus: items in a tree (caption, command tag, check mark, enabled, default, shortcut,
// image), the main menu shown in a form's menu bar and popup menus. An item's parent frees
// it. A chosen popup item's OnClick runs after Popup has returned, from the event queue.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/Classes.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Keys.h"

namespace mv::platform {

class TMenu;
struct TMenuItemImpl;
struct TMenuImpl;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    const WideString& CaptionW() const { return FCaption; }
    void SetCaptionW(const WideString& Value);
    AnsiString Caption() const { return TStrings::ToAnsi(FCaption); }
    void SetCaption(const AnsiString& Value) { SetCaptionW(TStrings::ToWide(Value)); }
    // A caption "-" makes a separator line.
    bool IsLine() const { return FCaption == u"-"; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool Value);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    const AnsiString& Hint() const { return FHint; }
    void SetHint(const AnsiString& Value) { FHint = Value; }

    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem* Items(int Index) const { return FItems.at(Index); }
    TMenuItem* Parent() const { return FParent; }
    int MenuIndex() const;
    void Add(TMenuItem* Item);
    void Insert(int Index, TMenuItem* Item);
    // Takes the item out without freeing it.
    void Remove(TMenuItem* Item);
    // Frees the item at Index.
    void Delete(int Index);
    void Clear();
    int IndexOf(const TMenuItem* Item) const;
    // The menu this item belongs to (through its parents), or nullptr.
    TMenu* GetParentMenu() const;

    virtual void Click();
    TNotifyEvent OnClick;

    TMenuItemImpl* Impl() const { return FImpl.get(); }

private:
    friend class TMenu;
    friend struct TMenuItemImpl;
    void Changed(bool Structure);
    std::unique_ptr<TMenuItemImpl> FImpl;
    std::vector<TMenuItem*> FItems;
    TMenuItem* FParent = nullptr;
    TMenu* FMenu = nullptr; // set on root items
    WideString FCaption;
    bool FChecked = false;
    bool FEnabled = true;
    bool FVisible = true;
    bool FDefault = false;
    bool FRadioItem = false;
    TShortCut FShortCut = 0;
    int FImageIndex = -1;
    AnsiString FHint;
};

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;
    // The invisible root item; its children are the menu's top-level items.
    TMenuItem* Items() const { return FItems; }
    TImageList* Images() const { return FImages; }
    void SetImages(TImageList* Value);
    // Clicks the enabled, visible item with this shortcut; false when there is none.
    bool IsShortCut(TShortCut Value);
    // Finds an item by its tag (depth first).
    TMenuItem* FindItemByTag(intptr_t Tag) const;

    TMenuImpl* Impl() const { return FImpl.get(); }
    // Called when any item below changed (the menu updates its toolkit side).
    virtual void MenuChanged(bool Structure);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    std::unique_ptr<TMenuImpl> FImpl;
    TMenuItem* FItems;
    TImageList* FImages = nullptr;
};

class TMainMenu : public TMenu {
public:
    explicit TMainMenu(TComponent* AOwner);
    void MenuChanged(bool Structure) override;
};

enum TPopupAlignment { paLeft, paRight, paCenter };

// Where a menu of Width x Height opened at At lands so that it keeps Exclude uncovered, all
// in screen coordinates: at At when it fits on Screen there (or else with its bottom at At)
// and covers nothing of Exclude; otherwise just below Exclude, or just above it when there is
// no room below. It is moved left to stay on Screen.
TPoint PopupPositionAvoiding(TPoint At, int Width, int Height, const TRect& Exclude,
                             const TRect& Screen);

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* AOwner);
    // Shows the menu at screen point (X, Y) after OnPopup; returns when it has closed.
    virtual void Popup(int X, int Y);
    // The same, keeping Exclude (screen coordinates: the line a menu is about) uncovered, and
    // with HighlightFirst its first enabled item highlighted as it opens (as after the Down
    // key).
    void Popup(int X, int Y, const TRect* Exclude, bool HighlightFirst);
    // Closes a showing menu without choosing.
    void CloseMenu();
    bool IsShowing() const;
    bool AutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool Value) { FAutoPopup = Value; }
    TPopupAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TPopupAlignment Value) { FAlignment = Value; }
    // The control whose context menu this was, or nullptr.
    TComponent* PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent* Value);

    TNotifyEvent OnPopup;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    bool FAutoPopup = true;
    TPopupAlignment FAlignment = paLeft;
    TComponent* FPopupComponent = nullptr;
};

} // namespace mv::platform
