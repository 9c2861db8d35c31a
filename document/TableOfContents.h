// The request of "generate table of contents" (opcode 37): the stored options of the dialog
// and what a single call adds to them.
#pragma once

#include "foundation/Options.h"

namespace mv {

class TDoc;

struct TGenerateTOCRequest : TGenerateTOC_Options {
    TGenerateTOCRequest() = default;
    explicit TGenerateTOCRequest(const TGenerateTOC_Options& Stored)
        : TGenerateTOC_Options(Stored) {}

    // A document whose whole style sheet is offered first (null: none).
    TDoc* StyleSource = nullptr;
    // The call updates an existing table: its styles are taken over from its paragraphs and
    // its field code stays.
    bool UpdateExisting = false;
};

// The bookmark name a new table gets (before numbering): "_Table_Of_Contents".
extern const char* const TocBookmarkName;

} // namespace mv
