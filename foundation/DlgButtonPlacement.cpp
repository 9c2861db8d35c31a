/*
 * Builds the row by looking, for each place from the left, for the kinds whose digit names that
 * place, so the result comes out in row order whatever the order of the kinds.
 */
#include "foundation/DlgButtonPlacement.h"

namespace mv {

std::vector<TDlgButtonPlace> PlaceDlgButtons(std::string_view ButtonIndexes,
                                             const TDlgButtonMetrics& M, int32_t ClientWidth,
                                             int32_t ClientHeight, bool Place) {
    int32_t n = 0;
    for (char c : ButtonIndexes)
        if (c != ' ') ++n;
    std::string_view kinds = ButtonIndexes.substr(0, DlgButtonKindCount);
    std::vector<TDlgButtonPlace> row;
    for (int32_t j = 0; j < n; ++j) {
        for (size_t k = 0; k < kinds.size(); ++k) {
            if (kinds[k] != char('0' + j)) continue;
            TDlgButtonPlace p;
            p.Kind = uint8_t(k);
            p.Slot = j;
            if (Place) {
                // Counting from the right keeps the row right-aligned. With the default metrics,
                // two buttons and ClientWidth 300, the first gets 300 - 148 - 6 - 8 = 138 and the
                // second 300 - 74 - 0 - 8 = 218.
                int32_t after = n - j; // buttons from this one to the right end
                p.Left =
                    ClientWidth - after * M.ButtonWidth - (after - 1) * M.Clearance - M.HorMargin;
                p.Top = ClientHeight - M.VerMargin - M.ButtonHeight;
                p.Width = M.ButtonWidth;
                p.Height = M.ButtonHeight;
            }
            row.push_back(p);
        }
    }
    return row;
}

} // namespace mv
