// Building blocks the benchmarks share: paragraph text made from plain bytes and control
// records. Benchmarks install no services, so the layout, shell and proofing hooks are the
// document's harmless defaults and only the engine's own work is timed.
#pragma once

#include <string>

#include "document/Par.h"
#include "foundation/Formats.h"

namespace mv::bench {

// Appends plain text (bytes 2.. only) with one character byte per byte.
inline void AddPlain(TPar& P, const std::string& S) {
    P.Text.Append(S.data(), int32_t(S.size()));
    P.Chars.Append(S.data(), int32_t(S.size()));
}

// Appends a control record and, for a record that stands for a character, its byte.
inline void AddRecord(TPar& P, int Code, int32_t Value) {
    AppendControlRecord(P.Text, Code, Value);
    if (IsCharCode(Code)) P.Chars.AppendByte(CharByteOfRecord(Code, Value));
}

inline void AddParMark(TPar& P) {
    AddRecord(P, rcSpecialChar, scParMark);
}

} // namespace mv::bench
