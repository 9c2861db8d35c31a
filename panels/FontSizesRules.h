// The rules of the font size list and font scaling dialogs that need no window: sizes shown
// in points, adding a size in its place, removing one, the default list, and what a font
// scaling percentage asks for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mv {

// A size in half-points as the list shows it: whole points without decimals, halves as ".5".
std::string FontSizeText(int32_t HalfPoints);
// A size typed in tenths of a point becomes half-points (value x 0.2, halves to even); the
// list keeps its ascending order. Returns the row to select: the size's row when it was
// there already, else the row it was inserted at.
int AddFontSize(std::vector<int32_t>& Sizes, int32_t Tenths);
// Removes row Index unless it is the only one (false then); Selected becomes the row at the
// same index, or the new last row.
bool RemoveFontSize(std::vector<int32_t>& Sizes, int Index, int& Selected);
// The list holds exactly the default sizes in their order.
bool IsDefaultFontSizeList(const std::vector<int32_t>& Sizes);

constexpr int32_t MinScalePercent = 1, MaxScalePercent = 1000;
// The font-scaling command acts only on a percentage other than 100.
inline bool ScalesFonts(int32_t Percent) {
    return Percent != 100;
}

} // namespace mv
