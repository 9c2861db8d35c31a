// The tab-list edits of the Tabs dialog, without a window: a private copy of a tab table
// with a selected row, and the additions, moves, deletions and kind and leader changes the
// dialog's buttons make.
#pragma once

#include <cstdint>

#include "foundation/TabTables.h"

namespace mv {

class TTabListEdit {
public:
    // A copy of the shared table of an index (empty for -1 or an unknown index).
    explicit TTabListEdit(int32_t TableIndex = -1);

    TTabTable Table;
    // The selected row; -1 when the table is empty.
    int32_t Selected = -1;

    enum class TAddResult { Added, Existing, Full };
    // A left stop without leader at Pos, unless one stands there; the stop at Pos is selected
    // either way. Nothing changes when the table is full.
    TAddResult Add(int32_t Pos);
    // Moves the selected stop to Pos with its kind and leader; when a stop stands at Pos
    // already, the moved stop is gone and that stop is selected.
    void Modify(int32_t Pos);
    // Removes the selected stop; the first row is selected afterwards.
    void Delete();
    // Kind and leader of the selected stop. A stop that becomes a bar stop keeps its leader
    // (Leader < 0: keep it).
    void SetKindLeader(int32_t Kind, int32_t Leader);
    // The row of the stop at Pos, or -1.
    int32_t RowAt(int32_t Pos) const;

    bool HasStops() const { return !Table.IsEmpty(); }
    TTabStopRec SelectedStop() const;
    // What the dialog enables: alignment buttons, leader buttons, Modify and Delete.
    bool AlignEnabled() const { return HasStops(); }
    bool LeaderEnabled() const { return HasStops() && SelectedStop().Kind != tkBar; }
    // The table as the document stores it: the shared index of an equal table, -1 when empty.
    int32_t Register() const;
};

} // namespace mv
