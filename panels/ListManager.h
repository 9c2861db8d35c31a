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

// The tab's filter: one kind of list (0 bulleted, 1 numbered, 2 outline) or all (3).
bool ListPassesFilter(const TAutoList& List, int32_t Filter);
// The lists the tab shows for a document, of the filter's kind: those its paragraphs use, in
// the order of their first paragraphs (every story), then those only its styles use.
std::vector<TAutoList*> ListsToShow(TDoc& Doc, int32_t Kind);
// The top item that brings item Highlight into view from Top: unchanged while it shows,
// otherwise moved just enough, a whole column at a time (RowsPerColumn items per column, 1
// without columns; Visible items fit in the box).
int32_t ListPanelTopFor(int32_t Highlight, int32_t Top, int32_t RowsPerColumn, int32_t Visible);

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
