// The control board: the side panel of the main window with one tab per panel (the
// document map first), a row of tab buttons and, under each panel, the toolbar of the
// commands that act on it. The board answers the side-panel roles of the main window and of
// the document windows; the main window's interface pass refreshes the active tab.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "docwindow/Hooks.h"
#include "platform/ui/Graphics.h"
#include "shell/MainServices.h"

namespace mv {

namespace platform {
class TControl;
class TPanel;
class TWinControl;
} // namespace platform

class TDoc;
class TPanelCommandWindows;
class TControlBoard;
class TDocMapView;
struct TDocMapItems;

// The tabs, in order (the value of the option ControlBoardTab).
enum : int32_t {
    cbtHeadings = 0,
    cbtBookmarks,
    cbtSections,
    cbtStyles,
    cbtLists,
    cbtFormatPalette,
    cbtClipLibrary,
    ControlBoardTabCount
};

// The captions of the tabs (also their buttons' hints).
extern const std::array<const char*, ControlBoardTabCount> ControlBoardTabCaptions;
// The command rows of the tabs' toolbars; 0 ends a row.
extern const std::array<std::array<int32_t, 7>, ControlBoardTabCount> ControlBoardTabCommands;

// A panel that another form provides for a tab: made on the tab's first showing (Sheet is
// its parent; the panel fills it) and refreshed on every interface pass while its tab is
// active. A tab with no registered panel has its button disabled.
struct TControlBoardPanel {
    std::function<platform::TWinControl*(platform::TWinControl* Sheet)> Create;
    std::function<void(platform::TWinControl* Panel, TDoc& Doc)> Refresh;
};
void RegisterControlBoardPanel(int32_t Tab, TControlBoardPanel Panel);

// The board's width for a requested one: at least 172 pixels, at most half the screen.
int32_t ControlBoardWidthFor(int32_t Requested, int32_t ScreenWidth);

// The board's owner for the run: makes the board on its first showing inside the main
// window's place for it, refreshes it, and serves the side-panel roles.
class TControlBoardHost : public TSidePanels, public TDocWindowPanels {
public:
    TControlBoardHost();
    ~TControlBoardHost() override;
    TControlBoardHost(const TControlBoardHost&) = delete;
    TControlBoardHost& operator=(const TControlBoardHost&) = delete;

    // One interface pass: the board is shown in Place when Wanted (the option and the
    // full-screen rule allow it), a document is open and it is not in print preview; then
    // the active tab is refreshed from the command document.
    void Update(platform::TPanel& Place, bool Wanted);
    TControlBoard* Board() const { return FBoard; }
    // The document map when its tab was shown once.
    TDocMapView* Map() const;
    // The board's sizeable right edge (null before the board is made).
    platform::TControl* SizingEdge() const;
    // The button of a tab, and the panel of a tab once shown (null before).
    platform::TControl* TabButton(int32_t Tab) const;
    platform::TWinControl* Panel(int32_t Tab) const;
    // The toolbar button of Command on the active tab (null when it has none).
    platform::TControl* ToolButton(int32_t Command) const;

    void DocMapLevelsChanged() override;
    // The section highlighted on the sections tab while the board is shown.
    TSection* HighlightedSection(TDoc& Doc) override;
    void HighlightBookmark(TDoc& Doc, const std::string& Name) override;
    void DocMapUpdateLayout() override;
    std::vector<const TAutoList*> ListGallery(int Kind) override;
    bool ListGalleryRtf(std::string& Text) override;
    bool ChooseBulletSymbol(TListLevel& Level) override;
    bool ChooseBulletPicture(TListLevel& Level, TDoc& Doc) override;
    // While the board is shown, the styles, lists, format palette or clip library tab (when
    // active) is drawn again with the new options and colours.
    void RefreshControlBoardPanels() override;
    // A symbol field clicked in a document: the Insert Symbol window shows it.
    void ShowInsertSymbol(const std::string& Font, int32_t Code) override;
    // The format picked from a document becomes a new item of the format palette.
    void AddFormatToPalette(const TCharFormat& Format) override;

private:
    friend class TControlBoard;
    TControlBoard* FBoard = nullptr; // owned by its place in the main window
};

// The board's host of the run (null when none is installed).
TControlBoardHost* ControlBoardHost();

// A command's 16 x 16 toolbar image; empty when it has none (or no images are loaded).
platform::TBitmapPixels BoardGlyph(int32_t Command);

// The document map's commands (expand, collapse, the heading commands, the outline to the
// clipboard) in the table of the panels' commands.
void AddControlBoardCommands(TPanelCommandWindows& Table);

} // namespace mv
