/*
 * Finds the byte limits of the written part of a paragraph and prepares what the writers need
 * around it. The two offset functions walk the paragraph's items from its start, counting
 * characters and bytes side by side, because format records take bytes but no character position.
 */
#include "files/WrittenRange.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "foundation/TabTables.h"

namespace mv {

int32_t WrittenTextStart(const TPar& P, int32_t FirstChar, TCharFormat& Local) {
    const std::span<const uint8_t> Text = P.Text.Bytes();
    const int32_t Size = int32_t(Text.size());
    int32_t Pos = 0, Chars = 0;
    while (Pos < Size) {
        const TTextItem Item = TextItemAt(Text, Pos);
        if (Item.Code == rcFieldStart && Chars == FirstChar) break;
        if (Chars >= FirstChar && (!Item.IsRecord() || IsCharCode(Item.Code))) break;
        // The character lies inside a plain run, where one byte is one character, so the offset
        // goes straight to it.
        if (Item.Code == TTextItem::Plain && Chars + Item.Len > FirstChar) {
            Pos += FirstChar - Chars;
            break;
        }
        if (Item.IsRecord() && IsCharFormatCode(Item.Code)) Local[Item.Code] = Item.Value;
        Chars += Item.Chars();
        // At least one byte is passed, so that an item of length 0 cannot stop the walk.
        Pos += std::max<int32_t>(Item.Len, 1);
    }
    return Pos;
}

int32_t WrittenTextEnd(const TPar& P, int32_t EndChar) {
    if (EndChar <= 0) return 0;
    const std::span<const uint8_t> Text = P.Text.Bytes();
    const int32_t Size = int32_t(Text.size());
    int32_t Chars = 0, Scan = 0;
    while (Scan < Size && Chars < EndChar) {
        const TTextItem Item = TextItemAt(Text, Scan);
        if (Item.Code == TTextItem::Plain && Chars + Item.Len >= EndChar) {
            Scan += EndChar - Chars;
            break;
        }
        Chars += Item.Chars();
        Scan += std::max<int32_t>(Item.Len, 1);
    }
    // Field ends directly behind the last character are taken along, so that a field closed there
    // is not left open in the output.
    while (Scan < Size) {
        const TTextItem Item = TextItemAt(Text, Scan);
        if (Item.Code != rcFieldEnd) break;
        Scan += Item.Len;
    }
    return Scan;
}

void AddListTabStop(TParFormat& Format) {
    if (!Format.HasList() || Format.FirstIndent >= 0 || Format.LeftIndent <= 0 || !TabManager)
        return;
    const TTabTable* Own = TabManager->GetTable(Format.TabTable);
    // A stop already at the left indent is kept, whatever its kind.
    if (Own && Own->HasTabAt(Format.LeftIndent)) return;
    TTabTable Tabs;
    if (Own) Tabs.Assign(*Own);
    Tabs.Add(PackTabStop(Format.LeftIndent, tkList, tlNone));
    Tabs.Sort();
    // The extended copy is registered as a table, leaving the one other paragraphs may use
    // unchanged.
    Format.TabTable = TabManager->RegisterTable(Tabs);
}

bool IsFieldTextEmpty(TDoc& Doc, const TField* Area) {
    const TDocRange R = Doc.GetFieldRange(Area);
    // A range that ends at character 0 of the next paragraph still covers only one paragraph.
    if (R.From.Par != R.To.Par && !(R.To.Par == R.From.Par + 1 && R.To.Char == 0)) return false;
    if (R.From.Par < 0 || R.From.Par >= Doc.ParCount()) return true;
    const TPar& P = Doc.Par(R.From.Par);
    for (int32_t K = 0; K < P.CharCount(); ++K)
        if (P.Chars.Data[K] != scParMark) return false;
    return true;
}

} // namespace mv
