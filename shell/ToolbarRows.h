// The toolbar manager's logic without windows: which entries of a toolbar's command list go
// on the main window's row and which on the rows of its overflow window, the Back and Forward
// buttons joining the last visible toolbar, and the double-Ctrl detector that switches the
// command sets.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/CommandIds.h"
#include "shell/ToolbarSettings.h"

namespace mv {

// The colour of a tool colour button that shows none.
constexpr int32_t NoToolColor = int32_t(0x80000000);

// How an entry appears on a row.
enum class TToolItemKind : uint8_t {
    Button,     // an image button
    DropDown,   // an image button with a drop-down arrow
    TextButton, // a caption for a command without image
    Combo,      // a combo box (206100, 209050, 209150, 212100, 212200, 212400)
    Separator,
    Switch, // "Switch toolbars" at the end of the main row
    More,   // "More buttons", which opens the overflow window
};

// One entry of the active list as the fitting sees it: its command, its kind and the width
// its control takes (for a combo box, the box's width).
struct TToolEntry {
    int32_t Command = 0;
    TToolItemKind Kind = TToolItemKind::Button;
    int Width = 0;
};

// A control placed on a row: the entry it shows (-1 for the Switch and More controls that
// were added) and where it sits.
struct TToolItem {
    int32_t Command = 0;
    TToolItemKind Kind = TToolItemKind::Button;
    int Left = 0;
    int Width = 0;
    int Entry = -1;
};

struct TToolRowFit {
    // The available widths of the main row and of an overflow row.
    int MainWidth = 0;
    int OverflowWidth = 150;
    bool LargeButtons = false;
    // The width of the switch's and the "More buttons" speed buttons.
    int SwitchWidth() const { return LargeButtons ? 46 : 23; }
    int MoreWidth() const { return LargeButtons ? 24 : 12; }
};

// The rows of one toolbar: row 0 on the main window, the rest in its overflow window. On the
// main row, when not everything fits, the row ends with the "Switch toolbars" button (when
// that entry is among those moved away) and the "More buttons" button; overflow rows carry
// no separators and no switch. Every entry is placed once (an entry wider than an empty
// overflow row gets a row of its own).
std::vector<std::vector<TToolItem>> FitToolbarRows(const std::vector<TToolEntry>& Entries,
                                                   const TToolRowFit& Fit);

// The list with Back and Forward before its final "Switch toolbars" entry (or at its end),
// after a separator unless the entry before is one or the list is empty.
TToolbarCommandList WithBackForward(const TToolbarCommandList& List);

// Pressing Ctrl alone twice within the double-click time switches the command sets; any other
// key between resets it, and a held Ctrl (key repeat) counts once.
class TDblCtrlDetector {
public:
    // Ignore: full screen without toolbars, or the document is in a mouse mode (the state is
    // kept as it is). CtrlAlone: the key is Ctrl and no other modifier is held.
    void KeyDown(bool CtrlAlone, bool Ignore);
    // True when the sets are to be switched now (the caller resets with Reset then).
    bool KeyUp(bool CtrlAlone, uint32_t Now, uint32_t DoubleClickTime);
    void Reset() { FState = 0; }
    int State() const { return FState; }

private:
    int FState = 0;
    uint32_t FTime = 0;
};

} // namespace mv
