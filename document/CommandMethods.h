// The opcode methods of the document commands: each command file registers the methods of
// its opcodes into the opcode table of TDoc::PerformOperation and holds the follow-up work
// that runs after its operation was recorded.
#pragma once

#include <array>

#include "document/PerformOp.h"

namespace mv {

using TOpMethodTable = std::array<TOpMethod, MaxOpcode + 1>;

void RegisterPageCommandMethods(TOpMethodTable& Table);  // 5, 47, 48 (PageCommands.cpp)
void RegisterHeaderFooterMethods(TOpMethodTable& Table); // 46 (HeaderFooterCommands.cpp)
void RegisterNoteMethods(TOpMethodTable& Table);         // 57, 58 (NoteCommands.cpp)
void RegisterTocMethods(TOpMethodTable& Table);          // 37, 38 (TableOfContents.cpp)
void RegisterParagraphMethods(TOpMethodTable& Table);    // 19-22 (ParagraphCommands.cpp)
void RegisterConvertTextMethods(TOpMethodTable& Table);  // 24 (ConvertText.cpp)
void RegisterSmallCommandMethods(TOpMethodTable& Table); // 25, 26 (SmallCommands.cpp)
void RegisterDididoVoriMethods(TOpMethodTable& Table);   // 14 (DididoVoriPaste.cpp)

// Performs an opcode as a linked operation recorded under Kind: when it records one, undo and
// redo take it together with the operation before it.
TPerformResult PerformLinked(TDoc& Doc, uint8_t Opcode, uint8_t Kind, const TOpArgs& Args);

// Follow-ups, run after the operation was recorded.
void PageNumbersFollowUp(TDoc& Doc, TOpCall& Call); // 46: the page fields of the section
void TocFollowUp(TDoc& Doc, TOpCall& Call);         // 37: the page numbers of the new table
// Opcode 38 after the wrap-up: offers to remove the bookmarks of the removed table.
void AfterRemoveToc(TDoc& Doc, TOpCall& Call);

} // namespace mv
