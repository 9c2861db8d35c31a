// The standard controls: push buttons, check and radio buttons, labels, group boxes, edits,
// memos, list boxes (plain, owner-drawn and with check boxes), combo boxes and scroll bars.
// Text is UTF-16 inside; the 8-bit accessors convert through the program's code page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/Controls.h"

namespace mv::platform {

// Button: a click sets the form's ModalResult to the button's (when not 0) before OnClick.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    ~TButton() override;
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int Value) { FModalResult = Value; }
    // Enter presses the default button, Esc the cancel button of the form.
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value);
    void Click() override;
    void SetParent(TWinControl* AParent) override;

protected:
    void TextChanged() override;

private:
    int FModalResult = 0;
    bool FDefault = false;
    bool FCancel = false;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// Check box: OnClick fires whenever the state changes, by the user or by the program.
class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* AOwner);
    bool Checked() const { return FState == cbChecked; }
    void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState Value);
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool Value);
    // The width that shows the box and the whole caption in the control's font.
    int CaptionFitWidth() const;

protected:
    void TextChanged() override;

private:
    TCheckBoxState FState = cbUnchecked;
    bool FAllowGrayed = false;
};

// Radio button: buttons with the same parent exclude each other; OnClick fires when one
// becomes checked.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* AOwner);
    bool Checked() const;
    void SetChecked(bool Value);

protected:
    void TextChanged() override;
};

enum TTextLayout { tlTop, tlCenter, tlBottom };

// Static text. "&" marks an access key that focuses FocusControl ("&&" shows one "&").
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* Value);
    // Makes the height fit the wrapped text at the current width.
    void AdjustHeight();
    void SetColor(TColor Value) override;

protected:
    void TextChanged() override;
    void FontChanged() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void UpdateLabel();
    bool FWordWrap = false;
    bool FAutoSize = true;
    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
    bool FTransparent = false;
    bool FShowAccelChar = true;
    TWinControl* FFocusControl = nullptr;
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* AOwner);

protected:
    void TextChanged() override;
};

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// Single-line edit. OnChange fires after every change of the text, typed or set.
class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner);
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value);
    bool ReadOnly() const;
    void SetReadOnly(bool Value);
    WideChar PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(WideChar Value);
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    int SelStart() const;
    void SetSelStart(int Value);
    int SelLength() const;
    void SetSelLength(int Value);
    AnsiString SelText() const;
    void SetSelText(const AnsiString& Value) { SetSelTextW(TStrings::ToWide(Value)); }
    WideString SelTextW() const;
    void SetSelTextW(const WideString& Value);
    void SelectAll();
    void Clear() { SetTextW(WideString()); }
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }
    bool WantsKey(uint16_t Key) const override;
    void DoEnter() override;

    virtual void Change();
    TNotifyEvent OnChange;

protected:
    void TextChanged() override;

private:
    int FMaxLength = 0;
    WideChar FPasswordChar = 0;
    bool FAutoSelect = true;
    TAlignment FAlignment = taLeftJustify;
    bool FModified = false;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Multi-line edit; Lines are its text split at line breaks.
class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* AOwner);
    ~TMemo() override;
    TStrings& Lines();
    bool ReadOnly() const;
    void SetReadOnly(bool Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool Value) { FWantReturns = Value; }
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool Value);
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value) { FMaxLength = Value; }
    int SelStart() const;
    void SetSelStart(int Value);
    int SelLength() const;
    void SetSelLength(int Value);
    WideString SelTextW() const;
    void SetSelTextW(const WideString& Value);
    void SelectAll();
    void Clear() { SetTextW(WideString()); }
    bool WantsKey(uint16_t Key) const override;

    virtual void Change();
    TNotifyEvent OnChange;

protected:
    void TextChanged() override;

private:
    class TMemoLines;
    std::unique_ptr<TMemoLines> FLines;
    bool FWordWrap = true;
    TScrollStyle FScrollBars = ssNone;
    bool FWantReturns = true;
    bool FWantTabs = false;
    int FMaxLength = 0;
    bool FSetting = false;
};

// States of an item drawn by its owner.
enum TOwnerDrawStateItem : uint16_t {
    odSelected = 0x1,
    odGrayed = 0x2,
    odDisabled = 0x4,
    odChecked = 0x8,
    odFocused = 0x10,
    odDefault = 0x20,
    odComboBoxEdit = 0x1000
};
using TOwnerDrawState = uint16_t;

using TDrawItemEvent =
    std::function<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

// List box. Owner-drawn styles paint each item through OnDrawItem on Canvas (item rectangles
// in client coordinates; the brush and font colours are set for the item's state first).
class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* AOwner);
    ~TListBox() override;
    TStrings& Items();
    int ItemIndex() const;
    void SetItemIndex(int Value);
    int Count() const { return const_cast<TListBox*>(this)->Items().Count(); }
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool Value);
    bool Selected(int Index) const;
    void SetSelected(int Index, bool Value);
    int SelCount() const;
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    TListBoxStyle Style() const { return FStyle; }
    void SetStyle(TListBoxStyle Value);
    // With it, entries wider than the list scroll it sideways under a horizontal scroll bar
    // (shown while one is wider); without, they are cut at the list's edge.
    bool HorizontalScrollBar() const { return FHorizontalScrollBar; }
    void SetHorizontalScrollBar(bool Value);
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int Value);
    // Owner-drawn entries (one column) this many pixels wide: when that is wider than the
    // list, the list scrolls sideways under a horizontal scroll bar; 0 makes them as wide as
    // the list. ScrollLeft is how far the list is scrolled sideways (item rectangles passed to
    // DrawItem start that far left of the client area).
    int ScrollWidth() const { return FScrollWidth; }
    void SetScrollWidth(int Value);
    int ScrollLeft() const;
    void SetScrollLeft(int Value);
    // With Columns above 0 the items flow down a column and on into the next, each column a
    // Columns-th of the list's width, and the list scrolls sideways (a horizontal scroll bar
    // while items lie beyond the last column shown); 0 is one column scrolled up and down.
    int Columns() const { return FColumns; }
    void SetColumns(int Value);
    int TopIndex() const;
    void SetTopIndex(int Value);
    // The item at a client point; -1 when there is none (with Existing false: the index an
    // item there would have).
    int ItemAtPos(TPoint P, bool Existing) const;
    TRect ItemRect(int Index) const;
    // The width an entry's text takes in the list's font, as the list draws it.
    int EntryTextWidth(const WideString& Text) const;
    void Clear() { Items().Clear(); }
    TCanvas& Canvas() { return FCanvas; }
    bool WantsKey(uint16_t Key) const override;
    void SetColor(TColor Value) override;
    // Marks the whole list for painting, its items included (owner-drawn items whose look
    // changed without a change of their text).
    void Invalidate();

    // Draws one item (OnDrawItem when set, else the item's text).
    virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
    virtual void MeasureItem(int Index, int& Height);
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

    struct TListImpl;
    TListImpl* ListImpl() const { return FList.get(); }

protected:
    TListBox(TComponent* AOwner, bool Checkable);
    std::unique_ptr<TListImpl> FList;
    TCanvas FCanvas;
    bool FMultiSelect = false;
    bool FSorted = false;
    TListBoxStyle FStyle = lbStandard;
    int FItemHeight = 16;
    bool FHorizontalScrollBar = false;
    int FColumns = 0;
    int FScrollWidth = 0;
};

// List box whose items carry check boxes. OnClickCheck fires when the user toggles one.
class TCheckListBox : public TListBox {
public:
    explicit TCheckListBox(TComponent* AOwner);
    bool Checked(int Index) const;
    void SetChecked(int Index, bool Value);
    TCheckBoxState State(int Index) const;
    void SetState(int Index, TCheckBoxState Value);
    bool ItemEnabled(int Index) const;
    void SetItemEnabled(int Index, bool Value);
    TNotifyEvent OnClickCheck;
    virtual void ClickCheck();
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// Combo box. OnChange fires when the user picks an item or edits the text (setting ItemIndex
// from code raises nothing). Browsing the open list changes nothing until an item is chosen.
class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* AOwner);
    ~TComboBox() override;
    TStrings& Items();
    int ItemIndex() const;
    void SetItemIndex(int Value);
    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle Value);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value) { FSorted = Value; }
    int DropDownCount() const;
    void SetDropDownCount(int Value);
    bool DroppedDown() const;
    void SetDroppedDown(bool Value);
    // The item highlighted in the open list (the selected item while the list is closed).
    int HighlightedIndex() const;
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int Value);
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value);
    int SelStart() const;
    void SetSelStart(int Value);
    int SelLength() const;
    void SetSelLength(int Value);
    void SelectAll();
    // Width of the open list in pixels.
    int DroppedWidth() const;
    TCanvas& Canvas() { return FCanvas; }
    bool WantsKey(uint16_t Key) const override;

    virtual void Change();
    virtual void Select();
    virtual void DropDown();
    virtual void CloseUp();
    virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
    virtual void MeasureItem(int Index, int& Height);

    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

    struct TComboImpl;

protected:
    void TextChanged() override;

private:
    std::unique_ptr<TComboImpl> FCombo;
    TCanvas FCanvas;
    TComboBoxStyle FStyle = csDropDown;
    bool FSorted = false;
    int FItemHeight = 16;
    int FMaxLength = 0;
};

enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode {
    scLineUp,
    scLineDown,
    scPageUp,
    scPageDown,
    scPosition,
    scTrack,
    scTop,
    scBottom,
    scEndScroll
};
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;
using TScrollTrackEvent = std::function<void(TObject* Sender, int Pos)>;

// Scroll bar with 32-bit positions. Min..Max is the range; with a page size, positions run to
// Max - PageSize + 1 and the thumb shows the page's share.
class TScrollBar : public TWinControl {
public:
    explicit TScrollBar(TComponent* AOwner);
    TScrollBarKind Kind() const { return FKind; }
    void SetKind(TScrollBarKind Value);
    int Min() const { return FMin; }
    int Max() const { return FMax; }
    int Position() const { return FPosition; }
    void SetMin(int Value) { SetParams(FPosition, Value, FMax); }
    void SetMax(int Value) { SetParams(FPosition, FMin, Value); }
    // Setting the position from the program raises OnChange when it changed, as the user's
    // scrolling does; SetParams with RaiseChange false sets it quietly.
    void SetPosition(int Value) { SetParams(Value, FMin, FMax); }
    // Sets all three; OnChange fires when the position changed (unless RaiseChange is false).
    void SetParams(int APosition, int AMin, int AMax, bool RaiseChange = true);
    int SmallChange() const { return FSmallChange; }
    void SetSmallChange(int Value);
    int LargeChange() const { return FLargeChange; }
    void SetLargeChange(int Value);
    int PageSize() const { return FPageSize; }
    void SetPageSize(int Value);
    // The thumb position while it is being dragged.
    int TrackPos() const;

    // Handles one scroll action of the user (the base moves by the changes, raises OnScroll
    // and sets the position).
    virtual void DoScroll(TScrollCode Code, int TrackPosition);
    virtual void Scroll(TScrollCode Code, int& ScrollPos);
    // The user drags the thumb to the position Pos stands for (before the scroll action of
    // the move is handled); the base raises OnThumbTrack.
    virtual void ThumbTrack(int Pos);
    // The user let go of the thumb; the base raises OnThumbRelease.
    virtual void CaptureReleased();
    virtual void Change();

    TNotifyEvent OnChange;
    TScrollEvent OnScroll;
    // While the thumb is dragged, every move; and when the drag ends.
    TScrollTrackEvent OnThumbTrack;
    TNotifyEvent OnThumbRelease;

private:
    void Sync();
    TScrollBarKind FKind = sbHorizontal;
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FSmallChange = 1;
    int FLargeChange = 1;
    int FPageSize = 0;
    bool FSyncing = false;
};

} // namespace mv::platform
