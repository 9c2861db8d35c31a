/*
 * Level edits turn on a placeholder, the character whose code is the level index (0 to 8): a
 * format change adds or removes it, and a text edit that drops it sets the format to none.
 * Position edits turn on one sum, left plus first-line indent, and hold either that sum or the
 * left indent fixed.
 */
#include "panels/ListFormRules.h"

#include <algorithm>

#include "docwindow/SearchEngine.h"
#include "foundation/Formats.h"

namespace mv {

namespace {

bool IsSeparator(char16_t C) {
    // Codes below 9 are level placeholders, so they never count as separators.
    return C >= 9 && C <= 255 && DefaultWordSeparatorTable()[C] != 0;
}

} // namespace

int32_t MinimumStart(int32_t Format) {
    return Format >= nfUpperRoman && Format <= nfOrdinalText ? 1 : 0;
}

void SetLevelNumberFormat(TListLevel& L, int32_t Level, int32_t Format) {
    const char16_t Placeholder = char16_t(std::clamp(Level, 0, ListLevelCount - 1));
    L.NumberFormat = Format;
    WideString& T = L.LevelText;
    if (Format == nfNone) {
        T.erase(std::remove(T.begin(), T.end(), Placeholder), T.end());
        return;
    }
    if (T.find(Placeholder) == WideString::npos) {
        const size_t N = T.size();
        // "(.)" ends in two separators, so the placeholder goes before the ")"; "Item " has a
        // letter before its space, so it goes at the very end.
        const bool BeforeLast = N > 0 && IsSeparator(T[N - 1]) && (N == 1 || IsSeparator(T[N - 2]));
        T.insert(BeforeLast ? N - 1 : N, 1, Placeholder);
    }
    if (L.Start < MinimumStart(Format)) L.Start = MinimumStart(Format);
}

bool LevelTextEdited(TListLevel& L, int32_t Level, const WideString& Text) {
    L.LevelText = Text;
    if (L.NumberFormat == nfNone) return false;
    if (Text.find(char16_t(std::clamp(Level, 0, ListLevelCount - 1))) != WideString::npos)
        return false;
    L.NumberFormat = nfNone;
    return true;
}

void SetTextPosition(TParFormat& P, int32_t Twips) {
    // Taken before LeftIndent is overwritten: left 720 and first -360 give 360, and a new text
    // position of 1080 then needs first -720.
    const int32_t Number = Or0(P.LeftIndent) + Or0(P.FirstIndent);
    P.LeftIndent = Twips;
    P.FirstIndent = Number - Twips;
}

void SetNumberPosition(TParFormat& P, int32_t Twips) {
    P.FirstIndent = Twips - Or0(P.LeftIndent);
}

int32_t NumberPosition(const TParFormat& P) {
    return Or0(P.LeftIndent) + Or0(P.FirstIndent);
}

void TListDialogLists::SwitchLevelType(int32_t Level, bool ToBullet) {
    TAutoList* L = Working[2].get();
    if (!L || Level < 0 || Level >= ListLevelCount) return;
    TListLevel& Here = L->Levels[size_t(Level)];
    // Without this return a bulleted level would be saved into the store of numbered levels, or
    // the reverse.
    if (ToBullet == IsBulletFormat(Here.NumberFormat)) return;
    (ToBullet ? NumberStore : BulletStore)[size_t(Level)] = Here;
    Here = (ToBullet ? BulletStore : NumberStore)[size_t(Level)];
}

} // namespace mv
