// The lowest level of every text insertion: paragraph-stream text goes into a document as one
// undo step (TDoc::InsertText), typed text is first turned into paragraph-stream text under
// the insert format (TDoc::InsertFormattedText). Around them: the smart-space adjustment at an
// edit point with its character classes, note texts kept in the order of their references,
// the fallback font for a character the current font lacks, and symbol insertion. The TDoc
// methods are declared in Doc.h.
#pragma once

#include <array>
#include <cstdint>

namespace mv {

class TDoc;

// What the space adjustment at an edit point did.
struct TSpaceCounts {
    int32_t RemovedBefore = 0;
    int32_t RemovedAfter = 0;
    uint8_t Inserted = 0;
};

// A language's punctuation for the space adjustment: the characters (by byte) that open and
// that close, the quote style, and whether two spaces follow a sentence end.
struct TSpacingSets {
    std::array<bool, 256> Opening{};
    std::array<bool, 256> Closing{};
    uint8_t QuoteStyle = 0;
    bool TwoSpacesAfterSentence = false;
};

// The sets used when the autocorrect options give none.
const TSpacingSets& DefaultSpacingSets();
// The language's sets at a position come from TDocumentHooks::SpacingSets (autocorrect).

// Spacing classes of ClassifySpacingAt.
enum TSpacingClass : uint8_t { scSpace = 0, scOpening = 1, scClosing = 2, scWord = 3 };

// Typed bytes that stand for special characters (typed byte -> special-character kind); 0
// for any other byte.
int32_t TypedSpecialKind(uint8_t B);

} // namespace mv
