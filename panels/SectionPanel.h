// The control board's "Sections" tab: the document's sections in a list and, below it, the
// highlighted section described in a box of hypertext whose links open the page, columns,
// numbering and note dialogs, toggle section options or highlight another section.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "panels/SectionRules.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

class TDoc;
class TSection;
class TPanelCommandWindows;

// The description box: lays the text out, draws it and finds the link under the mouse.
class TSectPropBox : public platform::TCustomControl {
public:
    explicit TSectPropBox(platform::TComponent* AOwner);

    // Stores, lays out and repaints the text only when it differs from the box's.
    void SetText(const std::string& Text, bool Grey);
    const std::string& Text() const { return FText; }
    bool Grey() const { return FGrey; }
    void Layout();
    // The link under a point of the box (an index into Links()), -1 when none.
    int32_t LinkAt(int32_t X, int32_t Y) const;
    const std::vector<TSectPropLine>& Lines() const { return FLines; }
    const std::vector<TSectPropHLink>& Links() const { return FLinks; }
    int32_t LineHeight() const { return FLineHeight; }
    int32_t VisibleLines() const { return FVisibleLines; }
    void SetVisibleLines(int32_t N) { FVisibleLines = std::max(1, N); }
    int32_t FirstVisible() const { return FFirstVisible; }
    void SetFirstVisible(int32_t Line);
    // The place of the middle of a link's first shown character (for clicks made in code).
    bool LinkPoint(int32_t Id, TPoint& P) const;

    // The vertical scroll bar, shown when the lines do not all fit.
    platform::TScrollBar* ScrollBar() const { return FBar; }

    // A non-title link was clicked (its id).
    std::function<void(int32_t Id)> OnLink;
    // A category's title was double-clicked (its id).
    std::function<void(int32_t Id)> OnTitleDoubleClick;

    void Paint() override;
    void MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) override;
    void MouseMove(platform::TShiftState Shift, int X, int Y) override;
    void DblClick() override;
    // The wheel scrolls the description while it has a scroll bar.
    bool DoMouseWheel(platform::TShiftState Shift, int WheelDelta, TPoint MousePos) override;

private:
    int32_t CharWidth(char C, const TSectFontState& State);
    void DrawBox(platform::TCanvas& C, char Code, int X, int Y);
    platform::TScrollBar* FBar = nullptr;
    std::string FText;
    bool FGrey = false;
    std::vector<TSectPropLine> FLines;
    std::vector<TSectPropHLink> FLinks;
    int32_t FLineHeight = 13;
    int32_t FVisibleLines = 1;
    int32_t FFirstVisible = 0;
    TPoint FLastMouse{};
    std::array<std::array<int32_t, 256>, 2> FWidths{}; // normal, bold; 0 = not measured
};

class TSectionPanel : public platform::TPanel {
public:
    explicit TSectionPanel(platform::TComponent* AOwner);

    platform::TLabel* SectionsLbl = nullptr;
    platform::TListBox* SectionsLst = nullptr;
    platform::TLabel* PropertiesLbl = nullptr;
    TSectPropBox* PropBox = nullptr;
    platform::TPopupMenu* BreakMenu = nullptr; // the break types of links 6 and 7

    // The board's refresh from the document (rows, highlight, description).
    void RefreshFrom(TDoc& Doc);
    TDoc* Doc() const { return FDoc; }
    void Resize() override;

private:
    void PlaceControls();
    // A click on a row: its section becomes the highlighted one.
    void RowChosen(int Row);
    TDoc* FDoc = nullptr;
    std::vector<TSection*> FRows;
};

// The highlighted section of the document's panel (null when none is stored or it is gone).
TSection* SectionPanelItem(TDoc& Doc);
// A link's action for the highlighted section of the document; the break type links pop
// BreakMenu up (none when null).
void RunSectionLink(TDoc& Doc, int32_t Id, platform::TPopupMenu* BreakMenu = nullptr);

// The sections changed: the tab's next refresh rebuilds its rows even when the same sections
// are shown.
void MarkSectionPanelStale();

// Registers the sections tab with the control board.
void AddSectionPanelCommands(TPanelCommandWindows& Table);

} // namespace mv
