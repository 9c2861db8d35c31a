/*
 * Converts between the stored paragraph format and what the dialog shows. An outdent is stored as
 * a negative FirstIndent with LeftIndent raised by the same amount, so the functions that change
 * the first line take back the old shift before they apply a new one. Line spacing is a pair: rule
 * 1 counts lines of 240 twips, while rule 0 is a height whose sign tells "At least" (positive)
 * from "Exactly".
 */
#include "panels/ParFormatRules.h"

#include <cstdlib>

#include "foundation/SystemRoutines.h"
#include "foundation/Units.h"

namespace mv {

namespace {
constexpr int32_t DefaultFirstLine = 720;
constexpr int32_t OneLine = 240;
} // namespace

int32_t ShownLeftIndent(const TParFormat& F) {
    if (F.LeftIndent == NotSet) return NotSet;
    // NotSet is ruled out first, because the marker must not enter the sum. 1080 with a first line
    // of -360 shows 720.
    if (F.FirstIndent != NotSet && F.FirstIndent < 0) return F.LeftIndent + F.FirstIndent;
    return F.LeftIndent;
}

void StoreShownLeftIndent(TParFormat& F, int32_t Shown) {
    // The reverse of ShownLeftIndent: a typed 720 with a first line of -360 stores 1080.
    if (F.FirstIndent != NotSet && F.FirstIndent < 0)
        F.LeftIndent = Shown - F.FirstIndent;
    else
        F.LeftIndent = Shown;
}

int32_t FirstLineKindOf(const TParFormat& F) {
    if (F.FirstIndent == NotSet) return -1;
    return F.FirstIndent == 0 ? flkNone : F.FirstIndent > 0 ? flkIndent : flkOutdent;
}

// Takes back the shift an outdent gave the other lines.
static void UndoOutdentShift(TParFormat& F) {
    if (F.FirstIndent != NotSet && F.LeftIndent != NotSet && F.FirstIndent < 0)
        F.LeftIndent += F.FirstIndent;
}

void ChangeFirstLineKind(TParFormat& F, int32_t Kind, bool HasValue) {
    const int32_t Size =
        HasValue && F.FirstIndent != NotSet ? std::abs(F.FirstIndent) : DefaultFirstLine;
    // Has to run while FirstIndent still holds the old outdent. Going from 1080 and -360 to
    // "Indent" gives 720 and 360.
    UndoOutdentShift(F);
    switch (Kind) {
    case flkNone:
        F.FirstIndent = 0;
        break;
    case flkIndent:
        F.FirstIndent = Size;
        break;
    case flkOutdent:
        F.FirstIndent = -Size;
        if (F.LeftIndent != NotSet) F.LeftIndent -= F.FirstIndent;
        break;
    default:
        break;
    }
}

int32_t ChangeFirstLineSize(TParFormat& F, int32_t Kind, int32_t Size) {
    UndoOutdentShift(F);
    // The sign comes from Kind, so just the size of the number counts.
    Size = std::abs(Size);
    if (Kind == flkOutdent && Size != 0) {
        F.FirstIndent = -Size;
        if (F.LeftIndent != NotSet) F.LeftIndent += Size;
    } else {
        F.FirstIndent = Size;
    }
    if (Size == 0) return flkNone;
    return Kind == flkNone || Kind < 0 ? flkIndent : Kind;
}

int32_t SpacingFromPt100(int32_t Value) {
    const int32_t Twips = Pt100ToTwips(Value);
    // -0.50 pt is -10 twips and becomes -20; values below -20 pass unchanged.
    return Twips < 0 && Twips > AutoSpacing ? AutoSpacing : Twips;
}

bool ParseAutoSpacing(const std::string& Text, int32_t& Value) {
    size_t B = Text.find_first_not_of(' ');
    size_t E = Text.find_last_not_of(' ');
    if (B == std::string::npos || E - B + 1 != 4) return false;
    static constexpr char Auto[] = "auto";
    // Setting bit 0x20 makes an ASCII capital small, so "AUTO" matches too.
    for (size_t i = 0; i < 4; ++i)
        if (char(Text[B + i] | 0x20) != Auto[i]) return false;
    Value = -100;
    return true;
}

bool IsAutoSpacing(int32_t Twips) {
    return Twips == AutoSpacing;
}

TLineSpacingView ShowLineSpacing(const TParFormat& F, bool ListShowsMultiple) {
    TLineSpacingView V;
    // If either half of the pair is not set, the empty view is returned.
    if (F.LineSpacing == NotSet || F.LineSpacingRule == NotSet) return V;
    if (F.LineSpacingRule == 1) {
        V.LinesMode = true;
        if (!ListShowsMultiple && F.LineSpacing == OneLine) {
            V.Item = lsiSingle;
        } else if (!ListShowsMultiple && F.LineSpacing == 360) {
            V.Item = lsiOneAndHalf;
        } else if (!ListShowsMultiple && F.LineSpacing == 480) {
            V.Item = lsiDouble;
        } else {
            V.Item = lsiMultiple;
            V.HasValue = true;
            // 300 twips show as 125, which is 1.25 lines.
            V.Value = MulDiv(F.LineSpacing, 100, OneLine);
        }
        return V;
    }
    V.LinesMode = false;
    V.Item = F.LineSpacing <= 0 ? lsiExactly : lsiAtLeast;
    V.HasValue = true;
    V.Value = std::abs(TwipsToPt100(F.LineSpacing));
    return V;
}

void ReadLineSpacing(TParFormat& F, int32_t Item, bool LinesMode, int32_t Value) {
    if (LinesMode) {
        F.LineSpacingRule = 1;
        F.LineSpacing = PercentOf(Value, OneLine);
    } else {
        F.LineSpacingRule = 0;
        const int32_t Twips = Pt100ToTwips(Value);
        // 12.00 pt is stored as 240 for "At least" and as -240 otherwise.
        F.LineSpacing = Item == lsiAtLeast ? Twips : -Twips;
    }
}

void ChooseLineSpacing(TParFormat& F, int32_t Item) {
    // The rows hold spacing and rule in the order of TLineSpacingItem and must keep it.
    static constexpr int32_t Presets[][2] = {{240, 1}, {360, 1},  {480, 1},
                                             {240, 0}, {-240, 0}, {720, 1}};
    if (Item < 0 || Item > lsiMultiple) return;
    F.LineSpacing = Presets[Item][0];
    F.LineSpacingRule = Presets[Item][1];
}

} // namespace mv
