// The "Styles" tab of the control board: the active document's style sheet as a list of
// formatted samples or as a tree by based-on relation, with pop-up descriptions; its commands
// update, delete and apply the highlighted style and select its paragraphs, and a style
// dragged onto another in the tree takes that one as its base.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Styles.h"
#include "platform/ui/ExtCtrls.h"

namespace mv {

namespace platform {
class TCheckBox;
class TDeviceContext;
class TLabel;
struct THintInfo;
class TListBox;
class TRadioButton;
class TTreeNode;
class TTreeView;
} // namespace platform

class TDoc;
class TPanelCommandWindows;

// The style the styles tab highlights in Doc: the stored one, else the current paragraphs'
// style; -1 when neither is a style of the sheet.
int32_t HighlightedStyle(TDoc& Doc);

// While it lives, the format palette's hidden document (Borrower) uses Doc's list
// definitions, and Doc's embedded objects (picture bullets among them) name Borrower as their
// document; both are given back when it goes, on every path.
class TLentListDefinitions {
public:
    TLentListDefinitions(TDoc& Doc, TDoc& Borrower);
    ~TLentListDefinitions();
    TLentListDefinitions(const TLentListDefinitions&) = delete;
    TLentListDefinitions& operator=(const TLentListDefinitions&) = delete;

private:
    TDoc& FDoc;
    TDoc& FBorrower;
};

// A style of Doc's sheet drawn as the tab's rows show it: the display name (with " (key)"
// when it has a hot key) in the style's own character format (a symbol font in the default
// font, 4 .. 14 points) with its indents and list; an image of Width x Height pixels, null
// when Index is no style. The samples are laid out by the format palette's hidden document.
std::unique_ptr<platform::TDeviceContext> RenderStyleSample(TDoc& Doc, int32_t Index, int32_t Width,
                                                            int32_t Height);

// Dragging a style onto another in the tree: whether Target may become Dragged's base (not
// itself, not its present base, not one of the styles derived from it).
bool CanRebaseStyle(const TStyleList& List, int32_t Dragged, int32_t Target);
// Makes Target the base of Dragged as one undoable change (Dragged and the styles derived
// from it take their new formats); false when refused.
bool RebaseStyle(TDoc& Doc, int32_t Dragged, int32_t Target);

// Selects every paragraph of the highlighted style in the part of the document being edited
// (the header or footer being edited, else the body and the notes); false (after telling the
// user) when there is none.
bool SelectStyleParagraphs(TDoc& Doc, int32_t Style);

class TStylePanel : public platform::TPanel {
public:
    explicit TStylePanel(platform::TComponent* AOwner);
    ~TStylePanel() override;

    platform::TLabel* Title = nullptr;
    platform::TRadioButton *TreeBtn = nullptr, *ListBtn = nullptr;
    platform::TListBox* List = nullptr;
    platform::TTreeView* Tree = nullptr;
    platform::TCheckBox* DescBox = nullptr;

    // The board's refresh: the rows rebuilt only when the sheet, the highlight or the top row
    // changed.
    void RefreshFrom(TDoc& Doc);
    TDoc* Shown() const { return FDoc; }
    void ArrangeControls();
    // The hint over a row of the list or a node of the tree; empty with descriptions off.
    std::string DescriptionOf(int32_t Style) const;
    void DrawRow(int Index, const TRect& Rect);
    void Resize() override;
    // The drag in the tree, as the mouse does it: pressed on Dragged, moved over Target
    // (selects its node; true, with the drag pointer, where Target accepts the drop; the
    // no-drop pointer elsewhere), released over Target.
    void BeginDrag(int32_t Dragged);
    bool DragOver(int32_t Target);
    bool DropOn(int32_t Target);
    void EndDrag();

private:
    TDoc* FDoc = nullptr;
    std::vector<std::unique_ptr<TStyle>> FCopy; // the sheet as last shown
    std::vector<int32_t> FRowStyles;            // style index of each row
    int32_t FDragged = -1;
    std::vector<int32_t> FDerived;
    bool FDragMoved = false;
    bool FRefreshing = false;
    // The pop-up description of Style (none for -1) at most one and a half times as wide as
    // the control, asked again every 300 ms while it shows.
    void FillHint(platform::THintInfo& Info, int32_t Style, int32_t ControlWidth);
    std::vector<platform::TTreeNode*> TreeNodes() const;
    bool SheetChanged(TDoc& Doc) const;
    void RebuildTree(const TStyleList& L, int32_t Highlight);
    void StyleChosen(int32_t Style);
};

// The panel of the board (null until the tab was shown).
TStylePanel* StylePanelOfBoard();

// The commands of the tab (9609, 9610, 9615, 9620) and the board's "Styles" tab.
void AddStylePanelCommands(TPanelCommandWindows& Table);

} // namespace mv
