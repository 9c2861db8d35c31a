// The "Clip Library" tab of the control board: the library's folder tree, the clips of the
// selected folder as a list or as thumbnails, and a preview of the highlighted clip with its
// full-size window. Clips go into a document by double-click or by dragging them there; the
// tab's toolbar carries the clip commands (insert, edit, rename, delete, copy, add, options).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "panels/ClipLibrary.h"
#include "platform/ui/ExtCtrls.h"

namespace mv {

namespace platform {
class TCheckBox;
class TDataObject;
class TDeviceContext;
class TImageList;
class TLabel;
class TListBox;
class TPaintBox;
class TSpeedButton;
class TTreeNode;
class TTreeView;
class TWinControl;
} // namespace platform

class TPanelCommandWindows;

// The private format a dragged clip offers: no data of its own, the drop inserts the clip
// last highlighted ("RecentClip").
extern const char* const ClipLibDragFormat;
// The data object of a clip drag.
std::unique_ptr<platform::TDataObject> MakeClipDragData();

// The part of a rendered page that is not margin: starting from the whole image, each edge
// moves inwards while the row or column 5 pixels inside it is all Background (pixels compared
// as 24-bit colours), keeping at least 10 pixels between opposite edges.
TRect TrimPageMargins(platform::TDeviceContext& Page, TColor Background);

class TClipLibPanel : public platform::TPanel {
public:
    explicit TClipLibPanel(platform::TComponent* AOwner);
    ~TClipLibPanel() override;

    platform::TLabel* FoldersTitle = nullptr;
    platform::TTreeView* Tree = nullptr;
    // The six folder pictures; a node's index = 4 in Symbols + 2 in Images + 1 while open.
    platform::TImageList* TreeImages = nullptr;
    platform::TLabel* ClipsTitle = nullptr;
    platform::TCheckBox* ThumbBox = nullptr;
    platform::TListBox* List = nullptr; // tag 5200
    platform::TPanel* PreviewArea = nullptr;
    platform::TCheckBox* PreviewBox = nullptr;
    platform::TSpeedButton* PreviewBtn = nullptr;
    platform::TPaintBox* PreviewImage = nullptr;

    // The board's refresh: rescans the library when asked to (or when a clip was added),
    // rebuilds the tree and the list as the rescan requires, highlights "RecentClip".
    void Refresh();
    // The folder of the tree's selected node (null without one).
    TClipLibFolder* GetSelectedFolder() const;
    // The clip list's state.
    bool ThumbMode() const;
    void RebuildTree();
    void FillList();
    // The highlighted clip became "RecentClip"; the preview follows it.
    void HighlightChanged();
    void UpdatePreview();
    // The highlighted clip in the preview window (a document's first page, or the picture).
    void FullPreview();
    void ArrangeControls();
    void Resize() override;
    // The clip under the pointer's hint; empty outside items.
    std::string HintAt(int X, int Y);
    // What the preview shows: "" for "(None)".
    const std::string& PreviewPath() const { return FPreviewPath; }
    bool PreviewHolds() const { return FPreview != nullptr; }

private:
    void TreeChange();
    void DrawClip(int Index, const TRect& Rect, bool Selected);
    void PaintPreview();
    void ListMouseDown(int X, int Y);
    void ListMouseMove(bool LeftOnly, int X, int Y);
    void StartDrag();
    TClipIconCache FIcons;
    std::string FCurrentFolder;
    std::string FPreviewPath;
    std::unique_ptr<platform::TDeviceContext> FPreview;
    std::string FLastRecentClip;
    bool FRefreshing = false;
    bool FPressed = false;
    TPoint FPressPoint{};
    int32_t FAreaW = -1, FAreaH = -1;
};

// The panel of the board (null until the tab was shown).
TClipLibPanel* ClipLibPanel();
// The next refresh of the tab rescans the library (a clip was added, renamed or deleted);
// with RebuildTree the tree is rebuilt whatever the rescan finds.
void MarkClipLibraryForRescan(bool RebuildTree = false);
// The library's root as it is on disk: reloaded, unless the board shows the clip tab, which
// keeps it current; a reload that finds changes has the tab rescan (null without a library).
TClipLibFolder* CurrentClipLibrary();

// The small "Preview" button of the clip panel and the clip-name popup, made on Parent.
platform::TSpeedButton* MakeClipPreviewButton(platform::TWinControl* Parent,
                                              std::function<void()> Click);

// The image of a clip shown at full size: a picture as it is, a document's first page with its
// fields updated; null when the clip cannot be read.
std::unique_ptr<platform::TDeviceContext> RenderClipImage(const std::string& Path);

// The clip commands (5205 delete, 5210 edit, 5212 rename, 5213 copy) and the board's "Clip
// Library" tab.
void AddClipLibPanelCommands(TPanelCommandWindows& Table);

} // namespace mv
