/*
 * Formats half-point sizes as text and edits an ascending vector of them, reporting which row a
 * list should select afterwards.
 */
#include "panels/FontSizesRules.h"

#include <algorithm>

#include "foundation/Options.h"
#include "panels/ObjFrmatRules.h"

namespace mv {

std::string FontSizeText(int32_t HalfPoints) {
    std::string Text = std::to_string(HalfPoints / 2);
    if (HalfPoints % 2 != 0) Text += ".5";
    return Text;
}

int AddFontSize(std::vector<int32_t>& Sizes, int32_t Tenths) {
    const int32_t Half = RoundHalfEven(Tenths * 0.2);
    const auto It = std::lower_bound(Sizes.begin(), Sizes.end(), Half);
    // The row is computed before the insertion, which may invalidate It; the binary search needs
    // Sizes already ascending.
    const int Row = int(It - Sizes.begin());
    if (It == Sizes.end() || *It != Half) Sizes.insert(It, Half);
    return Row;
}

bool RemoveFontSize(std::vector<int32_t>& Sizes, int Index, int& Selected) {
    if (Sizes.size() <= 1 || Index < 0 || Index >= int(Sizes.size())) return false;
    Sizes.erase(Sizes.begin() + Index);
    // Removing row 4 of five leaves four, so min(4, 3) selects row 3.
    Selected = std::min(Index, int(Sizes.size()) - 1);
    return true;
}

bool IsDefaultFontSizeList(const std::vector<int32_t>& Sizes) {
    return Sizes == DefaultFontSizes();
}

} // namespace mv
