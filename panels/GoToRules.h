// What the Go To window computes without a window: for each target (page, section,
// paragraph, line of the main text, bookmark, footnote, endnote) the caret's current index and the
// count, the index a typed number ("n", "+n", "-n", empty for the next one) names, and the position
// where the caret goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DocPos.h"

namespace mv {

class TDoc;

enum TGoToTarget : uint8_t {
    gtPage = 0,
    gtSection = 1,
    gtParagraph = 2,
    gtLine = 3,
    gtBookmark = 4,
    gtFootnote = 5,
    gtEndnote = 6,
};

// The target's 0-based current index (-1: the caret is in no note) and its count.
struct TGoToCount {
    int32_t Current = -1;
    int32_t Limit = 0;
};

// The index Text names from Current: empty: Current + 1; "-n": max(1, Current - n + 1) - 1;
// "+n": min(Limit, Current + n + 1) - 1; "n": n - 1. False when Text is no such number.
bool GoToTargetIndex(const std::string& Text, int32_t Current, int32_t Limit, int32_t& Index);
// The check of a typed number before Go: its sign taken off, the number must be a whole number
// from 1 to Limit. Empty text (next) passes.
enum TGoToNumberCheck { gncValid, gncInvalid, gncOutOfRange };
TGoToNumberCheck CheckGoToNumber(const std::string& Text, int32_t Limit);

// The paragraphs of the main text and notes that hold more than their paragraph mark.
std::vector<int32_t> GoToNumberedParagraphs(TDoc& Doc);

// Current index and count of Target on Doc (pages are paginated first).
TGoToCount GoToCountOf(TDoc& Doc, TGoToTarget Target);

// Where Target's item Index starts; false when there is none.
bool GoToPositionOf(TDoc& Doc, TGoToTarget Target, int32_t Index, TDocPos& Pos);

// Moves the caret there (scrolled into view) as keyboard navigation does.
void GoToMoveCaret(TDoc& Doc, const TDocPos& Pos);

} // namespace mv
