/*
 * Works out column layouts for the columns dialog without needing a window. MakeColumnPresets
 * builds the five presets, and UpdateColumnPresets refits the two uneven ones to a text width. The
 * working columns change by taking a preset, a new count or an equal width, and SameColumnLayout
 * tells whether they match a given layout.
 */
#include "panels/ColumnsRules.h"

#include <algorithm>

namespace mv {

namespace {

void SetTwoCustom(TSectionFormat& F, int32_t First, int32_t Second) {
    F.ColumnCount = 2;
    F.EqualColumns = 0;
    F.ColumnSpacing = PresetColumnSpacing;
    F.Columns[0].Width = First;
    F.Columns[0].SpacingAfter = PresetColumnSpacing;
    F.Columns[1].Width = Second;
    F.Columns[1].SpacingAfter = 0;
}

} // namespace

TSectionFormat EqualPreset(int32_t Count) {
    TSectionFormat F = DefaultSectionFormat;
    F.ColumnCount = Count;
    F.EqualColumns = 1;
    F.ColumnSpacing = PresetColumnSpacing;
    return F;
}

TColumnPresets MakeColumnPresets(int32_t TextWidth) {
    TColumnPresets P{EqualPreset(1), EqualPreset(2), EqualPreset(3), DefaultSectionFormat,
                     DefaultSectionFormat};
    UpdateColumnPresets(P, TextWidth);
    return P;
}

void UpdateColumnPresets(TColumnPresets& Presets, int32_t TextWidth) {
    // A text width of 9360 leaves a Rest of 8640, split into 2880 and 5760. Division drops
    // fractions, so the two may add up to one less than Rest: 100 gives 33 and 66.
    const int32_t Rest = std::max(0, TextWidth - PresetColumnSpacing);
    SetTwoCustom(Presets[cpLeft], Rest / 3, Rest * 2 / 3);
    SetTwoCustom(Presets[cpRight], Rest * 2 / 3, Rest / 3);
}

void PresetMiniature(TPageSetup& Page, TColumnPresets& Presets) {
    SetDefaultPageParams(Page);
    const int32_t Full = Page.PageWidth - Page.LeftMargin - Page.RightMargin;
    // When this is odd, the right margin takes the extra unit, so that the two margins together
    // grow by exactly Narrower.
    const int32_t Narrower = Full / 4;
    Page.LeftMargin += Narrower / 2;
    Page.RightMargin += Narrower - Narrower / 2;
    Page.TextWidth = Page.PageWidth - Page.LeftMargin - Page.RightMargin;
    Presets = MakeColumnPresets(Page.TextWidth);
    for (TColumnPreset P : {cpTwo, cpThree})
        Presets[P].ColumnSpacing += MiniatureExtraSpacing;
}

bool SameColumnLayout(const TSectionFormat& A, const TSectionFormat& B) {
    if (A.ColumnCount != B.ColumnCount || A.EqualColumns != B.EqualColumns ||
        A.ColumnSpacing != B.ColumnSpacing)
        return false;
    // Entries left in Columns from an earlier custom layout must not make two equal-width layouts
    // differ.
    if (A.EqualColumns != 0) return true;
    const int32_t N = std::clamp(A.ColumnCount, 0, MaxSectionColumns);
    for (int32_t I = 0; I < N; ++I)
        if (A.Columns[size_t(I)].Width != B.Columns[size_t(I)].Width ||
            A.Columns[size_t(I)].SpacingAfter != B.Columns[size_t(I)].SpacingAfter)
            return false;
    return true;
}

void ChooseColumnPreset(TSectionFormat& Columns, const TSectionFormat& Preset) {
    const int32_t LineBetween = Columns.LineBetween;
    Columns = Preset;
    Columns.LineBetween = LineBetween;
}

void SetColumnCount(TSectionFormat& Columns, int32_t Count, const TPageSetup& PageSetup,
                    const TColumnPresets& Presets) {
    Count = std::clamp(Count, 1, MaxSectionColumns);
    if (Count == 1) {
        ChooseColumnPreset(Columns, Presets[cpOne]);
        return;
    }
    // A count that was not set has no widths worth keeping, so it is treated as growth.
    const bool More = Columns.ColumnCount == NotSet || Count > Columns.ColumnCount;
    Columns.ColumnCount = Count;
    if (More) FillColumnWidths(Columns, PageSetup);
}

void SetEqualColumnWidth(TSectionFormat& Columns, int32_t Width, int32_t TextWidth) {
    const int32_t N = Columns.ColumnCount;
    if (N < 2) return;
    // Two columns of 4000 in 9360 leave 1360 for the single gap. The 64-bit product keeps a large
    // typed width from overflowing.
    Columns.ColumnSpacing = std::max<int64_t>(0, int64_t(TextWidth) - int64_t(Width) * N) / (N - 1);
}

} // namespace mv
