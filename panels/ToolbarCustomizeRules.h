// The window-free rules of the Toolbars dialog: which commands the "Available commands" list
// offers, the edits of a toolbar's command list (add, remove, move, drop) with the selection
// each leaves, the row a drop lands on, the auto-scroll while dragging and the shortening of
// item texts that do not fit their list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/ToolbarSettings.h"

namespace mv {

// One line of a category's command list: the command and its hint.
struct TToolbarListCommand {
    int32_t Command = 0;
    std::string Hint;
};

// The "Available commands" of a category: "Separator" first, then the category's commands
// without those the toolbar already holds and without the placeholder commands.
std::vector<int32_t> AvailableToolbarCommands(const std::vector<TToolbarListCommand>& Category,
                                              const TToolbarCommandList& Installed);

// The row a list refill selects: Keep's row when it is still listed, else the first.
int RowToKeep(const std::vector<int32_t>& Rows, int32_t Keep);

// Inserts Entry before row Before (at the start when the list is empty, at the end when Before
// is past it); the row it now has.
int InsertToolbarEntry(TToolbarCommandList& List, int32_t Entry, int Before);
// Deletes row Row; the row selected afterwards (the next, the previous when it was the last,
// -1 when the list became empty).
int RemoveToolbarEntry(TToolbarCommandList& List, int Row);
// Moves row From so that it lands before row To (counted in the list before the move); the
// row it now has. A move onto its own place or the one after it changes nothing.
int MoveToolbarEntry(TToolbarCommandList& List, int From, int To);
// The drop of installed row From at insertion row To would leave the list as it is.
bool DropChangesNothing(int From, int To);

// The insertion row under the mouse: the list's top row plus the mouse height in rows,
// rounded, at most Count.
int InsertionRow(int TopIndex, int MouseY, int ItemHeight, int Count);
// The top row of a list while the mouse drags above (Y < 0) or below (Y > Height) it: more
// than 2 pixels outside it scrolls by the rows the distance covers (at least one), never above
// the first row nor past the last page. The top row unchanged otherwise.
int AutoScrollTop(int TopIndex, int MouseY, int Height, int ItemHeight, int Count);

// A text shortened to fit Room pixels: characters are dropped from its end until the text and
// "..." end at least 2 pixels before the room's end, trailing separators go too, and "..." is
// appended. The text itself when it fits.
std::string FitItemText(const std::string& Text, int Room,
                        const std::function<int(const std::string&)>& Width);

} // namespace mv
