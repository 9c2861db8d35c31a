/*
 * Reads and writes the palette held in the global options, and edits a separate colour list with
 * one selected row. The edits touch only the list's own vector; SetPaletteColors is what reaches
 * the options.
 */
#include "panels/ColorPalRules.h"

#include <algorithm>

#include "foundation/Colors.h"
#include "foundation/Options.h"

namespace mv {

std::vector<TColor> PaletteColors() {
    const std::vector<TColor>& Pal = Options.Colors.ColPal;
    // A palette of one entry holds just the automatic colour, so it counts as empty too.
    if (Pal.size() <= 1) return DefaultPaletteColors();
    return std::vector<TColor>(Pal.begin() + 1, Pal.end());
}

void SetPaletteColors(const std::vector<TColor>& Colors) {
    std::vector<TColor>& Pal = Options.Colors.ColPal;
    Pal.assign(1, AutoColorValue);
    Pal.insert(Pal.end(), Colors.begin(), Colors.end());
}

void TColorListEdit::Add(TColor C) {
    const auto It = std::find(Colors.begin(), Colors.end(), C);
    if (It != Colors.end()) {
        Selected = int(It - Colors.begin());
        return;
    }
    Colors.push_back(C);
    Selected = int(Colors.size()) - 1;
}

void TColorListEdit::Change(TColor C) {
    if (Selected >= 0 && Selected < int(Colors.size())) Colors[size_t(Selected)] = C;
}

void TColorListEdit::Delete() {
    if (Selected < 0 || Selected >= int(Colors.size())) return;
    Colors.erase(Colors.begin() + Selected);
    if (Colors.empty())
        Selected = -1;
    else if (Selected >= int(Colors.size()))
        Selected = int(Colors.size()) - 1;
}

void TColorListEdit::Move(int Delta) {
    const int To = Selected + Delta;
    // Selected is tested as well as To: with no selection, -1 and a Delta of +1 give To = 0, which
    // the range test alone would accept.
    if (Selected < 0 || To < 0 || To >= int(Colors.size())) return;
    std::swap(Colors[size_t(Selected)], Colors[size_t(To)]);
    Selected = To;
}

void TColorListEdit::RestoreDefault() {
    Colors = DefaultPaletteColors();
    Selected = Colors.empty() ? -1 : 0;
}

} // namespace mv
