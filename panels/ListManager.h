// The "Lists" tab of the control board: every list of the active document as a miniature
// titled "List N", filtered by kind, with the commands that select a list's paragraphs, put
// the selection into a list, make new lists and edit or remove a list.
#pragma once

#include <cstdint>
#include <vector>

#include "panels/ListPreview.h"

namespace mv {

class TAutoList;
class TDoc;
class TPanelCommandWindows;

// The list box's shape for a panel: rows of item height, in one column below 280 pixels of
// client width, else one column per 140 pixels (with room for a horizontal scroll bar).
struct TListManagerLayout {
    int32_t Rows = 1, ItemHeight = 0, Columns = 1, ListHeight = 0;
};
TListManagerLayout ComputeListManagerLayout(int32_t PanelHeight, int32_t ClientWidth,
                                            int32_t KindBoxBottom, int32_t ScrollBarHeight);

// The lists the tab shows for a document: those its paragraphs use, in the document's order,
// of one kind (0-2) or all (3).
std::vector<TAutoList*> ListsToShow(TDoc& Doc, int32_t Kind);

// The list highlighted on the tab for a document (null when none), and setting it.
TAutoList* HighlightedList(TDoc& Doc);
void SetHighlightedList(TDoc& Doc, const TAutoList* List);

// "Select list in document": every paragraph of the highlighted list in the part being edited
// becomes one range of the selection; a message when there is none.
void SelectListParagraphs(TDoc& Doc);
// The document's lists were renumbered or their definitions changed: the tab's next refresh
// rebuilds its rows even when the same lists are shown.
void MarkListPanelStale();

// The tab's panel (registered with the control board) and commands 9330-9335.
void AddListManagerCommands(TPanelCommandWindows& Table);

} // namespace mv
