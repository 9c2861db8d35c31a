// Common controls: page controls with their tab sheets, track bars, up-down buttons, the
// status bar with text and owner-drawn panels, tree views and report-style list views.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Controls.h"

namespace mv::platform {

class TImageList;
class TPageControl;
using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

// One page of a page control; its Caption is the tab's text.
class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;
    TPageControl* PageControl() const { return FPageControl; }
    void SetPageControl(TPageControl* Value);
    void SetParent(TWinControl* AParent) override;
    int PageIndex() const;
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool Value);

protected:
    void TextChanged() override;

private:
    friend class TPageControl;
    TPageControl* FPageControl = nullptr;
    bool FTabVisible = true;
};

// Tabs over pages. Choosing a tab asks OnChanging, then switches and raises OnChange;
// setting the active page from code raises neither.
class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;
    int PageCount() const;
    TTabSheet* Pages(int Index) const;
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* Page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int Index);
    virtual void Change();

    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;

private:
    friend class TTabSheet;
    void InsertPage(TTabSheet* Page);
    void RemovePage(TTabSheet* Page);
    int FActive = -1;
    bool FSetting = false;
};

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };

// OnChange fires whenever the position changes (by the user or the program).
class TTrackBar : public TWinControl {
public:
    explicit TTrackBar(TComponent* AOwner);
    int Min() const;
    void SetMin(int Value);
    int Max() const;
    void SetMax(int Value);
    int Position() const;
    void SetPosition(int Value);
    int Frequency() const;
    void SetFrequency(int Value);
    int LineSize() const;
    void SetLineSize(int Value);
    int PageSize() const;
    void SetPageSize(int Value);
    void SetOrientation(TTrackBarOrientation Value);
    void SetTickMarks(TTickMark Value);
    virtual void Changed();
    TNotifyEvent OnChange;
};

enum TUDBtnType { btNext, btPrev };
enum TUDOrientation { udVertical, udHorizontal };
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;

// Two arrow buttons. A press moves Position by Increment (within Min..Max, or around when
// Wrap) unless OnChanging refuses, then raises OnClick with the button.
class TUpDown : public TWinControl {
public:
    explicit TUpDown(TComponent* AOwner);
    int Min() const { return FMin; }
    void SetMin(int Value) { FMin = Value; }
    int Max() const { return FMax; }
    void SetMax(int Value) { FMax = Value; }
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    int Increment() const { return FIncrement; }
    void SetIncrement(int Value) { FIncrement = Value; }
    bool Wrap() const { return FWrap; }
    void SetWrap(bool Value) { FWrap = Value; }
    void SetOrientation(TUDOrientation Value);
    // A press of one of the buttons, as the user gives it.
    void Press(TUDBtnType Button);
    virtual void Click(TUDBtnType Button);

    TUDClickEvent OnClick;
    TTabChangingEvent OnChanging;

private:
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FIncrement = 1;
    bool FWrap = false;
};

class TStatusBar;
enum TStatusPanelStyle { psText, psOwnerDraw };

class TStatusPanel {
public:
    explicit TStatusPanel(TStatusBar* Owner) : FOwner(Owner) {}
    const WideString& TextW() const { return FText; }
    void SetTextW(const WideString& Value);
    AnsiString Text() const { return TStrings::ToAnsi(FText); }
    void SetText(const AnsiString& Value) { SetTextW(TStrings::ToWide(Value)); }
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TStatusPanelStyle Style() const { return FStyle; }
    void SetStyle(TStatusPanelStyle Value);
    int Index() const;

private:
    TStatusBar* FOwner;
    WideString FText;
    int FWidth = 50;
    TAlignment FAlignment = taLeftJustify;
    TStatusPanelStyle FStyle = psText;
};

using TDrawPanelEvent =
    std::function<void(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect)>;

// Status bar at the bottom of a form: panels of given widths (the last one takes the rest),
// or one simple text. Owner-drawn panels paint through OnDrawPanel on Canvas.
class TStatusBar : public TCustomControl {
public:
    explicit TStatusBar(TComponent* AOwner);
    ~TStatusBar() override;
    TStatusPanel* AddPanel();
    int PanelCount() const { return static_cast<int>(FPanels.size()); }
    TStatusPanel* Panels(int Index) const { return FPanels.at(Index).get(); }
    void ClearPanels();
    bool SimplePanel() const { return FSimplePanel; }
    void SetSimplePanel(bool Value);
    const WideString& SimpleTextW() const { return FSimpleText; }
    void SetSimpleTextW(const WideString& Value);
    void SetSimpleText(const AnsiString& Value) { SetSimpleTextW(TStrings::ToWide(Value)); }
    // The client rectangle of a panel.
    TRect PanelRect(int Index) const;
    void Paint() override;
    TDrawPanelEvent OnDrawPanel;

private:
    std::vector<std::unique_ptr<TStatusPanel>> FPanels;
    bool FSimplePanel = false;
    WideString FSimpleText;
};

class TTreeView;
struct TTreeNodeImpl;

class TTreeNode {
public:
    ~TTreeNode();
    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;
    WideString TextW() const;
    void SetTextW(const WideString& Value);
    AnsiString Text() const { return TStrings::ToAnsi(TextW()); }
    void SetText(const AnsiString& Value) { SetTextW(TStrings::ToWide(Value)); }
    void* Data() const { return FData; }
    void SetData(void* Value) { FData = Value; }
    // The picture of the tree's image list shown left of the text (-1: none).
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    TTreeNode* Parent() const { return FParent; }
    int Count() const { return static_cast<int>(FChildren.size()); }
    TTreeNode* Item(int Index) const { return FChildren.at(Index).get(); }
    int Index() const;
    bool Expanded() const;
    void SetExpanded(bool Value);
    bool Selected() const;
    void SetSelected(bool Value);
    // Frees the node and its children.
    void Delete();
    TTreeView* TreeView() const { return FTree; }

private:
    friend class TTreeView;
    TTreeNode(TTreeView* Tree, TTreeNode* Parent);
    TTreeView* FTree;
    TTreeNode* FParent;
    std::vector<std::unique_ptr<TTreeNode>> FChildren;
    std::unique_ptr<TTreeNodeImpl> FImpl;
    void* FData = nullptr;
    int FImageIndex = -1;
};

using TTVChangedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVExpandedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;

class TTreeView : public TWinControl {
public:
    explicit TTreeView(TComponent* AOwner);
    ~TTreeView() override;
    // A new last child of Parent (a top-level node when Parent is null).
    TTreeNode* AddChild(TTreeNode* Parent, const WideString& Text, void* Data = nullptr);
    int TopCount() const { return static_cast<int>(FRoots.size()); }
    TTreeNode* TopItem(int Index) const { return FRoots.at(Index).get(); }
    void Clear();
    TTreeNode* Selected() const;
    void SetSelected(TTreeNode* Node);
    TTreeNode* GetNodeAt(int X, int Y) const;
    // The pictures the nodes show by their image index (not owned; forgotten when freed).
    TImageList* Images() const { return FImages; }
    void SetImages(TImageList* Value);
    TTVChangedEvent OnChange;
    // A node was opened or closed, by the user or by SetExpanded.
    TTVExpandedEvent OnExpanded;
    TTVExpandedEvent OnCollapsed;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TTreeNode;
    void Forget(TTreeNode* Node);
    void ShowImages(const std::vector<std::unique_ptr<TTreeNode>>& Nodes);
    TImageList* FImages = nullptr;
    std::vector<std::unique_ptr<TTreeNode>> FRoots;
    bool FSetting = false;
};

// A list view in report style: columns with captions, rows of a caption and sub-items.
class TListView : public TWinControl {
public:
    explicit TListView(TComponent* AOwner);
    void AddColumn(const WideString& Caption, int Width);
    int ColumnCount() const;
    // Appends a row; returns its index.
    int AddItem(const WideString& Caption, const std::vector<WideString>& SubItems = {},
                void* Data = nullptr);
    int ItemCount() const;
    WideString ItemCaption(int Index) const;
    WideString SubItem(int Index, int Column) const;
    void* ItemData(int Index) const;
    void DeleteItem(int Index);
    void ClearItems();
    int ItemIndex() const;
    void SetItemIndex(int Value);
    TNotifyEvent OnChange;

private:
    bool FSetting = false;
};

} // namespace mv::platform
