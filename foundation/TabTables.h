// Tab stops and the shared tab tables. A paragraph format stores only the index of a table
// in the tab manager, so equal sets of stops are kept once and compared as integers; the
// manager also builds the effective stops (own stops plus default stops) the layout uses.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace mv {

// Packed tab stop: bits 0-23 position in twips, 24-27 kind, 28-31 leader.
using TTabStop = uint32_t;

enum TTabKind : int32_t {
    tkLeft = 0,
    tkCenter = 1,
    tkRight = 2,
    tkDecimal = 3,
    tkBar = 4,
    tkList = 6, // the tab after a list label
};

enum TTabLeader : int32_t { tlNone = 0, tlDots = 1, tlHyphens = 2, tlUnderline = 3 };

// Returned when no further stop exists: position 16777215, left, no leader.
constexpr TTabStop NoTabStop = 0x00FFFFFF;
// The smallest stored position; smaller positions are moved here.
constexpr int32_t MinTabPosition = 15;
// The widest line the program lays out (22 inches); the limit of the effective stops.
constexpr int32_t MaxTabPosition = 31680;
// Range of the document's default tab width that the tabs dialog accepts.
constexpr int32_t MinDefaultTabWidth = 15;
constexpr int32_t MaxDefaultTabWidth = 31680;
// Default tab width of a new document, used when a stored width is not positive.
constexpr int32_t StandardDefaultTabWidth = 720;

// Limit of stops in one table that Add accepts.
inline int32_t MaxTabs = 50;

struct TTabStopRec {
    int32_t Position = 0;
    int32_t Kind = tkLeft;
    int32_t Leader = tlNone;
    friend bool operator==(const TTabStopRec&, const TTabStopRec&) = default;
};

// Positions below 16 become 15, positions beyond 24 bits are clamped; kind and leader are
// masked to four bits each.
TTabStop PackTabStop(int32_t Position, int32_t Kind, int32_t Leader);
TTabStopRec UnpackTabStop(TTabStop Tab);
inline int32_t TabPosition(TTabStop Tab) {
    return int32_t(Tab & 0x00FFFFFF);
}
inline int32_t TabKind(TTabStop Tab) {
    return int32_t((Tab >> 24) & 0x0F);
}
inline int32_t TabLeader(TTabStop Tab) {
    return int32_t(Tab >> 28);
}

// A list of packed stops, in insertion order until Sort is called.
class TTabTable {
public:
    std::vector<TTabStop> Tabs;

    int32_t Count() const { return int32_t(Tabs.size()); }
    bool IsEmpty() const { return Tabs.empty(); }
    void Clear() { Tabs.clear(); }
    // Index of the last stop at Position (any kind), or -1.
    int32_t IndexOfPos(int32_t Position) const;
    bool HasTabAt(int32_t Position) const { return IndexOfPos(Position) != -1; }
    void Assign(const TTabTable& Source) { Tabs = Source.Tabs; }
    // Ignored when the table holds MaxTabs stops or the identical value; positions below 15
    // become 15.
    void Add(TTabStop Tab);
    // Removes the stop IndexOfPos finds; nothing when there is none.
    void DeleteAt(int32_t Position);
    // Ascending by position (stable, so stops at one position keep their order).
    void Sort();
    // First stop in list order that is not a bar stop and lies after Position (or at it when
    // Inclusive); NoTabStop when none.
    TTabStop GetNextTab(int32_t Position, bool Inclusive) const;
    TTabStop FindNext(int32_t Position, bool AllowEqual) const {
        return GetNextTab(Position, AllowEqual);
    }

    friend bool operator==(const TTabTable& a, const TTabTable& b) { return a.Tabs == b.Tabs; }

private:
    friend class TTabManager;
    void AddUnlimited(TTabStop Tab);
};

// The shared tab tables of the program; one instance lives from start-up to shutdown.
class TTabManager {
public:
    static constexpr int32_t NoKey = int32_t(0x80000000u);

    // Never shrinks while the program runs: indexes stay valid.
    std::vector<std::unique_ptr<TTabTable>> Tables;
    TTabTable Effective;
    int32_t EffectiveTable = NoKey;
    int32_t EffectiveDefWidth = NoKey;

    // Index of the equal shared table (same stops in the same order), adding a copy when
    // none; -1 for an empty table.
    int32_t RegisterTable(const TTabTable& Table);
    int32_t Count() const { return int32_t(Tables.size()); }
    // The table of an index, or nullptr for -1 and indexes out of range.
    const TTabTable* GetTable(int32_t Index) const;

    // Fills Effective for a paragraph: its own stops without bar stops, then left stops at
    // multiples of the default tab width, up to 31680 twips less the paragraph's right
    // indent. Rebuilt only when the table index or the default width changed.
    const TTabTable& BuildEffectiveTabs(int32_t TableIndex, int32_t RightIndent,
                                        int32_t DefaultTabWidth);
    // Forgets the cached effective table, so that the next build runs in full.
    void ResetEffective() {
        EffectiveTable = NoKey;
        EffectiveDefWidth = NoKey;
    }
};

// The global tab manager, created and freed with the other global managers.
extern TTabManager* TabManager;

} // namespace mv
