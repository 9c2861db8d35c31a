// A document described for comparison: each paragraph's text with the character format of
// every character and the paragraph's format, as a round trip or a paste must keep them.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Par.h"
#include "foundation/Formats.h"
#include "foundation/TabTables.h"

namespace mv::test {

// One paragraph as text with the character format of every character and the paragraph
// format: what a round trip must keep.
inline std::string DescribeWrittenPar(const TPar& P) {
    std::string Out;
    TCharFormat F = DefaultCharFormat;
    std::string Last;
    const std::span<const uint8_t> Text = P.Text.Bytes();
    for (int32_t Pos = 0; Pos < int32_t(Text.size());) {
        const TTextItem Item = TextItemAt(Text, Pos);
        if (Item.IsRecord() && IsCharFormatCode(Item.Code)) {
            F[Item.Code] = Item.Value;
        } else if (Item.Chars() > 0 && Item.Code != rcPicture && Item.Code != rcOLEObject) {
            std::string Format;
            for (int K = 0; K < CharFormatFieldCount; ++K)
                if (K != cfCharStyle) Format += std::to_string(F[K]) + ",";
            if (Format != Last) Out += "[" + Format + "]";
            Last = Format;
            if (Item.Code == TTextItem::Plain) {
                Out.append(reinterpret_cast<const char*>(Text.data()) + Pos, size_t(Item.Len));
            } else
                Out += "<" + std::to_string(Item.Code) + ":" +
                       std::to_string(Item.Code == rcSpecialChar || Item.Code == rcUnicodeChar
                                          ? Item.Value
                                          : 0) +
                       ">";
        }
        Pos += Item.Len;
    }
    Out += " {";
    for (int K = 0; K < ParFormatFieldCount; ++K) {
        if (K == pfTabTable) {
            const TTabTable* Tabs =
                TabManager ? TabManager->GetTable(P.ParFormat.TabTable) : nullptr;
            if (Tabs)
                for (TTabStop T : Tabs->Tabs)
                    if (TabKind(T) != tkList) Out += std::to_string(T) + "/";
            Out += ",";
        } else if (K == pfList) {
            Out += P.ParFormat.HasList() ? "L," : "-,";
        } else {
            Out += std::to_string(P.ParFormat[K]) + ",";
        }
    }
    return Out + "}";
}

inline std::vector<std::string> DescribeWrittenBody(TDoc& Doc) {
    std::vector<std::string> Out;
    for (int32_t P = 0; P < Doc.ParCount(); ++P)
        Out.push_back(DescribeWrittenPar(Doc.Par(P)));
    return Out;
}

} // namespace mv::test
