#include "foundation/TabTables.h"

#include <algorithm>

namespace mv {

TTabManager* TabManager = nullptr;

TTabStop PackTabStop(int32_t Position, int32_t Kind, int32_t Leader) {
    uint32_t pos;
    if (Position < 16)
        pos = uint32_t(MinTabPosition);
    else if (Position > 0x00FFFFFF)
        pos = 0x00FFFFFF;
    else
        pos = uint32_t(Position);
    return pos | ((uint32_t(Kind) & 0x0F) << 24) | ((uint32_t(Leader) & 0x0F) << 28);
}

TTabStopRec UnpackTabStop(TTabStop Tab) {
    return TTabStopRec{TabPosition(Tab), TabKind(Tab), TabLeader(Tab)};
}

int32_t TTabTable::IndexOfPos(int32_t Position) const {
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (TabPosition(Tabs[size_t(i)]) == Position) return i;
    return -1;
}

void TTabTable::AddUnlimited(TTabStop Tab) {
    if (TabPosition(Tab) < MinTabPosition) Tab = (Tab & 0xFF000000u) | uint32_t(MinTabPosition);
    if (std::find(Tabs.begin(), Tabs.end(), Tab) != Tabs.end()) return;
    Tabs.push_back(Tab);
}

void TTabTable::Add(TTabStop Tab) {
    if (Count() >= MaxTabs) return;
    AddUnlimited(Tab);
}

void TTabTable::DeleteAt(int32_t Position) {
    int32_t i = IndexOfPos(Position);
    if (i >= 0) Tabs.erase(Tabs.begin() + i);
}

void TTabTable::Sort() {
    std::stable_sort(Tabs.begin(), Tabs.end(),
                     [](TTabStop a, TTabStop b) { return TabPosition(a) < TabPosition(b); });
}

TTabStop TTabTable::GetNextTab(int32_t Position, bool Inclusive) const {
    for (TTabStop t : Tabs) {
        if (TabKind(t) == tkBar) continue;
        int32_t p = TabPosition(t);
        if (p > Position || (Inclusive && p == Position)) return t;
    }
    return NoTabStop;
}

int32_t TTabManager::RegisterTable(const TTabTable& Table) {
    if (Table.IsEmpty()) return -1;
    for (size_t i = 0; i < Tables.size(); ++i)
        if (*Tables[i] == Table) return int32_t(i);
    Tables.push_back(std::make_unique<TTabTable>(Table));
    return int32_t(Tables.size() - 1);
}

const TTabTable* TTabManager::GetTable(int32_t Index) const {
    if (Index < 0 || size_t(Index) >= Tables.size()) return nullptr;
    return Tables[size_t(Index)].get();
}

const TTabTable& TTabManager::BuildEffectiveTabs(int32_t TableIndex, int32_t RightIndent,
                                                 int32_t DefaultTabWidth) {
    if (EffectiveTable != NoKey && EffectiveTable == TableIndex &&
        EffectiveDefWidth == DefaultTabWidth)
        return Effective;

    Effective.Clear();
    EffectiveTable = TableIndex;
    EffectiveDefWidth = DefaultTabWidth;
    // 64-bit so that extreme indents and widths read from a file cannot overflow.
    const int64_t limit = int64_t(MaxTabPosition) - RightIndent;
    int64_t c = 0;

    if (const TTabTable* own = GetTable(TableIndex)) {
        for (TTabStop t : own->Tabs) {
            if (TabKind(t) == tkBar) continue;
            c = TabPosition(t);
            if (c >= limit && !Effective.IsEmpty()) break;
            Effective.AddUnlimited(t);
        }
    }

    // A width that is not positive would divide by zero or never advance, and a tiny one
    // would fill the line with thousands of stops: such widths (only ever from a damaged
    // or foreign file) fall back to the standard width or the smallest allowed one.
    const size_t ownCount = Effective.Tabs.size();
    int64_t w = DefaultTabWidth;
    if (w <= 0)
        w = StandardDefaultTabWidth;
    else if (w < MinDefaultTabWidth)
        w = MinDefaultTabWidth;
    for (;;) {
        int64_t n = w * ((c + w) / w);
        if (!Effective.IsEmpty() && n > limit) break;
        // Default stops ascend, so only an own stop can equal one of them.
        TTabStop t = PackTabStop(int32_t(std::min<int64_t>(n, 0x00FFFFFF)), tkLeft, tlNone);
        auto ownEnd = Effective.Tabs.begin() + ptrdiff_t(ownCount);
        if (std::find(Effective.Tabs.begin(), ownEnd, t) == ownEnd) Effective.Tabs.push_back(t);
        if (n >= 0x00FFFFFF) break; // no larger position can be stored
        c = n;
    }
    return Effective;
}

} // namespace mv
