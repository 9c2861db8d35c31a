/*
 * Works out list contents, row numbers and shortened texts for toolbar customizing from plain
 * values, without touching a window. The editing functions change the caller's list in place and
 * return the row to select, with -1 for no row. Insertion positions run from 0 to the list's size,
 * one more than the valid rows.
 */
#include "panels/ToolbarCustomizeRules.h"

#include <algorithm>

#include "shell/commands/CommandTexts.h"

namespace mv {

std::vector<int32_t> AvailableToolbarCommands(const std::vector<TToolbarListCommand>& Category,
                                              const TToolbarCommandList& Installed) {
    std::vector<int32_t> Rows{ToolbarSeparator};
    for (const TToolbarListCommand& C : Category) {
        // The separator is already the first row and stays on offer even when the toolbar holds
        // one.
        if (C.Command == ToolbarSeparator || IsPlaceholderCommand(C.Command)) continue;
        if (std::find(Installed.begin(), Installed.end(), C.Command) != Installed.end()) continue;
        Rows.push_back(C.Command);
    }
    return Rows;
}

int RowToKeep(const std::vector<int32_t>& Rows, int32_t Keep) {
    const auto It = std::find(Rows.begin(), Rows.end(), Keep);
    if (It != Rows.end()) return int(It - Rows.begin());
    return Rows.empty() ? -1 : 0;
}

int InsertToolbarEntry(TToolbarCommandList& List, int32_t Entry, int Before) {
    const int At = std::clamp(Before, 0, int(List.size()));
    List.insert(List.begin() + At, Entry);
    return At;
}

int RemoveToolbarEntry(TToolbarCommandList& List, int Row) {
    // A row outside the list removes nothing and selects the first row, if there is one.
    if (Row < 0 || Row >= int(List.size())) return List.empty() ? -1 : 0;
    List.erase(List.begin() + Row);
    if (List.empty()) return -1;
    return std::min(Row, int(List.size()) - 1);
}

bool DropChangesNothing(int From, int To) {
    return To == From || To == From + 1;
}

int MoveToolbarEntry(TToolbarCommandList& List, int From, int To) {
    if (From < 0 || From >= int(List.size())) return -1;
    To = std::clamp(To, 0, int(List.size()));
    if (DropChangesNothing(From, To)) return From;
    const int32_t Entry = List[size_t(From)];
    List.erase(List.begin() + From);
    // Taking the entry out moves the later rows up by one. In A B C D E, moving row 1 before row 4
    // inserts B at 3: A C D B E.
    if (To > From) --To;
    List.insert(List.begin() + To, Entry);
    return To;
}

int InsertionRow(int TopIndex, int MouseY, int ItemHeight, int Count) {
    if (ItemHeight <= 0) return std::clamp(TopIndex, 0, Count);
    // Rounded to the nearest row boundary, so the upper half of a row inserts before it.
    const int Rows = (std::max(MouseY, 0) + ItemHeight / 2) / ItemHeight;
    // With rows 20 pixels high, a mouse height of 29 counts as 1 row and 30 as 2.
    return std::clamp(TopIndex + Rows, 0, Count);
}

int AutoScrollTop(int TopIndex, int MouseY, int Height, int ItemHeight, int Count) {
    if (ItemHeight <= 0) return TopIndex;
    const int PageRows = std::max(Height / ItemHeight, 1);
    // 30 items with 10 to a page give 20 as the last top row.
    const int LastTop = std::max(Count - PageRows, 0);
    if (MouseY < -2) {
        const int Rows = std::max(-MouseY / ItemHeight, 1);
        return std::max(TopIndex - Rows, 0);
    }
    if (MouseY > Height + 2) {
        const int Rows = std::max((MouseY - Height) / ItemHeight, 1);
        return std::min(TopIndex + Rows, LastTop);
    }
    return TopIndex;
}

std::string FitItemText(const std::string& Text, int Room,
                        const std::function<int(const std::string&)>& Width) {
    if (Width(Text) <= Room) return Text;
    std::string Cut = Text;
    // If nothing fits, the loop ends with an empty text and the result is "..." alone.
    while (!Cut.empty() && Width(Cut + "...") > Room - 2)
        Cut.pop_back();
    while (!Cut.empty() && (Cut.back() == ' ' || Cut.back() == '\t' || Cut.back() == ',' ||
                            Cut.back() == ';' || Cut.back() == ':' || Cut.back() == '-'))
        Cut.pop_back();
    return Cut + "...";
}

} // namespace mv
