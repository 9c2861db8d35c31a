/*
 * Edits one private tab table stop by stop, looking each position up before adding so that no
 * second stop lands on it, and finds Selected again by position after a sort because row numbers
 * shift.
 */
#include "panels/TabStopRules.h"

namespace mv {

TTabListEdit::TTabListEdit(int32_t TableIndex) {
    if (TabManager)
        if (const TTabTable* Shared = TabManager->GetTable(TableIndex)) Table.Assign(*Shared);
    Selected = Table.IsEmpty() ? -1 : 0;
}

// Packing and unpacking Pos first compares it in the form a stored stop has.
int32_t TTabListEdit::RowAt(int32_t Pos) const {
    return Table.IndexOfPos(TabPosition(PackTabStop(Pos, 0, 0)));
}

TTabStopRec TTabListEdit::SelectedStop() const {
    if (Selected < 0 || Selected >= Table.Count()) return {};
    return UnpackTabStop(Table.Tabs[size_t(Selected)]);
}

TTabListEdit::TAddResult TTabListEdit::Add(int32_t Pos) {
    if (Table.Count() >= MaxTabs) return TAddResult::Full;
    TAddResult Result = TAddResult::Existing;
    if (RowAt(Pos) < 0) {
        Table.Add(PackTabStop(Pos, tkLeft, tlNone));
        Table.Sort();
        Result = TAddResult::Added;
    }
    Selected = RowAt(Pos);
    return Result;
}

void TTabListEdit::Modify(int32_t Pos) {
    if (Selected < 0 || Selected >= Table.Count()) return;
    const TTabStopRec Old = SelectedStop();
    // Erased before the lookup, so that moving a stop to its own position does not find itself and
    // simply adds it again.
    Table.Tabs.erase(Table.Tabs.begin() + Selected);
    if (RowAt(Pos) < 0) {
        Table.Add(PackTabStop(Pos, Old.Kind, Old.Leader));
        Table.Sort();
    }
    Selected = RowAt(Pos);
}

void TTabListEdit::Delete() {
    if (Selected < 0 || Selected >= Table.Count()) return;
    Table.Tabs.erase(Table.Tabs.begin() + Selected);
    Selected = Table.IsEmpty() ? -1 : 0;
}

void TTabListEdit::SetKindLeader(int32_t Kind, int32_t Leader) {
    if (Selected < 0 || Selected >= Table.Count()) return;
    const TTabStopRec Old = SelectedStop();
    // A kind of tkBar ignores Leader, so the old leader is still there if the stop later changes
    // back.
    Table.Tabs[size_t(Selected)] =
        PackTabStop(Old.Position, Kind, Leader < 0 || Kind == tkBar ? Old.Leader : Leader);
}

int32_t TTabListEdit::Register() const {
    if (Table.IsEmpty()) return -1;
    return TabManager ? TabManager->RegisterTable(Table) : -1;
}

} // namespace mv
