// The colour palette's rules that need no window: the pop-up's layout and the edits of the
// "Customize Colors" list.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/Types.h"

namespace mv {

// The options' palette (its first entry, the automatic colour, left out); the default
// colours when the options hold none.
std::vector<TColor> PaletteColors();
// Stores Colors as the options' palette, after its automatic first entry.
void SetPaletteColors(const std::vector<TColor>& Colors);

// The pop-up's layout: 158 pixels wide, special buttons of 22 pixels from the top, the
// colours in rows of eight 18-pixel buttons, then "More Colors..." and "Customize...".
struct TColorPopupLayout {
    static constexpr int Width = 158;
    int Specials = 1;
    int Colors = 0;
    int Rows() const { return (Colors + 7) / 8; }
    int Height() const { return 58 + 22 * (Specials - 1) + 18 * Rows(); }
    TRect SpecialRect(int i) const { return {7, 7 + 22 * i, 7 + 144, 7 + 22 * i + 22}; }
    // The button of palette colour k (from 0).
    TRect ColorRect(int k) const {
        const int L = 7 + 18 * (k % 8), T = 29 + 22 * (Specials - 1) + 18 * (k / 8);
        return {L, T, L + 18, T + 18};
    }
    // "More Colors..." (0) and "Customize..." (1).
    TRect BottomRect(int i) const {
        const int W = (Width - 14) / 2, T = Height() - 29;
        return {7 + W * i, T, 7 + W * i + W, T + 22};
    }
};

// The list of the "Customize Colors" dialog with its selected row.
struct TColorListEdit {
    std::vector<TColor> Colors;
    int Selected = -1;
    // A colour already listed is only selected; else it is appended and selected.
    void Add(TColor C);
    void Change(TColor C);
    // The selection stays at its index, moves up when the last row went, none when empty.
    void Delete();
    // Moves the selected row by Delta (-1 up, +1 down); it stays selected.
    void Move(int Delta);
    void RestoreDefault();
    bool CanUp() const { return Selected > 0; }
    bool CanDown() const { return Selected >= 0 && Selected + 1 < int(Colors.size()); }
};

} // namespace mv
