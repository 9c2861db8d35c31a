// The window-free rules of the Bullets and Numbering dialog: the list the dialog shows (none,
// a mix of lists, or one list of a kind), placeholder insertion and removal in a level's text,
// and the indent arithmetic of its position edits.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "document/Lists.h"
#include "panels/ListPreview.h"

namespace mv {

// The number style box of the dialog, in row order: "(None)" first, then formats 0-7, then
// "01, 02, 03, ...".
constexpr std::array<int32_t, 10> NumberStyleFormats = {
    nfNone,        nfDecimal, nfUpperRoman,   nfLowerRoman,  nfUpperLetter,
    nfLowerLetter, nfOrdinal, nfCardinalText, nfOrdinalText, nfDecimalZero};

// Changes a level's number format: "(None)" (255) removes the level's placeholder from the
// text; another format puts it in when the text lacks it, at the end, or before a last
// separator character that stands alone or after another separator ("." in "." or "(.)").
// A start number of 0 becomes 1 for the formats that cannot count from 0 (1-7).
void SetLevelNumberFormat(TListLevel& L, int32_t Level, int32_t Format);
// The level text was edited: without the level's own placeholder the format becomes 255.
// True when it did.
bool LevelTextEdited(TListLevel& L, int32_t Level, const WideString& Text);
// The lowest start number a format allows.
int32_t MinimumStart(int32_t Format);

// The position edits: the text position (left indent) moves with the number position fixed,
// or the number position (left + first-line indent) moves with the text position fixed.
// Unset indents count as 0.
void SetTextPosition(TParFormat& P, int32_t Twips);
void SetNumberPosition(TParFormat& P, int32_t Twips);
int32_t NumberPosition(const TParFormat& P);

// What the dialog edits: nothing, a mix, or one of three working lists (bulleted, numbered,
// outline). The working lists belong to the dialog until one is handed to the caller.
class TListDialogLists {
public:
    TListChoice Choice = TListChoice::None;
    int Kind = 0; // the working list shown while Choice is List
    std::array<std::unique_ptr<TAutoList>, 3> Working;
    // The store of bulleted and numbered versions of each outline level.
    std::array<TListLevel, ListLevelCount> BulletStore, NumberStore;

    TAutoList* Current() const {
        return Choice == TListChoice::List ? Working[size_t(Kind)].get() : nullptr;
    }
    // Switches an outline level between bulleted and numbered: the level goes into the store
    // of its type and comes back from the other store.
    void SwitchLevelType(int32_t Level, bool ToBullet);
};

} // namespace mv
