/*
 * Supplies the default section settings and the column arithmetic. CalcColumnPlacement is the
 * centre of the latter: it turns a section format and a text width into the place of one column,
 * and FillColumnWidths uses it to write equal widths out as custom ones. FitColumnsToTextWidth
 * scales custom widths to a page, and ClampSectionFormat forces counts, widths and flags into
 * their ranges.
 */
#include "document/Sections.h"

#include <algorithm>
#include <cstdint>

#include "foundation/SystemRoutines.h"

namespace mv {

namespace {
TSectionFormat MakeDefaultSectionFormat() {
    TSectionFormat F{};
    F.BreakKind = sbNextPage;
    F.ColumnCount = 1;
    F.EqualColumns = 1;
    F.ColumnSpacing = 720;
    return F;
}
}  // namespace

const TSectionFormat DefaultSectionFormat = MakeDefaultSectionFormat();

void SetDefaultNoteSettings(TNoteSettings& Footnotes, TNoteSettings& Endnotes) {
    Footnotes = TNoteSettings{1, 0, 1, 0};
    Endnotes = TNoteSettings{3, 2, 1, 0};
}

TSection::TSection(TDoc* Doc) : Doc(Doc), FHandle(this) {}

void TSection::SetDefaults() {
    Format = DefaultSectionFormat;
    SetDefaultPageParams(PageSetup);
    PageNumberFormat = 0;
    PageNumberStart = -1;
    SetDefaultNoteSettings(FootnoteSettings, EndnoteSettings);
}

// The header and footer areas are left out, unlike in TSectionSettings, so the section keeps its
// own or goes on using the previous section's.
void TSection::AssignFormat(const TSection& Source) {
    Format = Source.Format;
    PageSetup = Source.PageSetup;
    PageNumberFormat = Source.PageNumberFormat;
    PageNumberStart = Source.PageNumberStart;
    FootnoteSettings = Source.FootnoteSettings;
    EndnoteSettings = Source.EndnoteSettings;
}

void TSection::GetColumnPlacement(const TPageSetup& RunPageSetup, int32_t Index,
                                  TColumnEntry& Placement) const {
    CalcColumnPlacement(Format, RunPageSetup, Index, Placement);
}

void CalcColumnPlacement(const TSectionFormat& Columns, const TPageSetup& PageSetup,
                         int32_t Index, TColumnEntry& Placement) {
    const int32_t n = std::clamp(Columns.ColumnCount, 1, MaxSectionColumns);
    Index = std::clamp(Index, 0, n - 1);
    // Sums run in 64 bits: a record that did not pass ClampSectionFormat may hold any value.
    const int64_t W = PageSetup.TextWidth;
    auto Fit = [](int64_t V) { return int32_t(std::clamp<int64_t>(V, INT32_MIN + 1, INT32_MAX)); };
    if (Columns.EqualColumns != 0) {
        int64_t S = Columns.ColumnSpacing;
        // Spacing may take up at most seven tenths of the text width. With a width of 9360, five
        // columns and a spacing of 2000, it drops to 6552 / 4 = 1638, which leaves 2808 / 5 = 561
        // for each column.
        if (n > 1) S = std::min(S, W * 7 / 10 / (n - 1));
        const int64_t C = std::max<int64_t>(0, (W - S * (n - 1)) / n);
        Placement.Left = Fit(Index * (C + S));
        Placement.Width = Fit(C);
        Placement.SpacingAfter = Fit(S);
    } else {
        int64_t Left = 0;
        for (int32_t i = 0; i < Index; ++i)
            Left +=
                int64_t(Columns.Columns[size_t(i)].Width) + Columns.Columns[size_t(i)].SpacingAfter;
        Placement.Left = Fit(Left);
        Placement.Width = Columns.Columns[size_t(Index)].Width;
        Placement.SpacingAfter = Columns.Columns[size_t(Index)].SpacingAfter;
    }
    Placement.AreaLeft = Placement.Left;
    Placement.AreaRight = Fit(int64_t(Placement.Left) + Placement.Width);
    // Half of the spacing on each side belongs to the column's area, so neighbouring areas meet:
    // with two columns of 4320 and 720 between them, the first ends at 4320 + 360 = 4680 and the
    // second starts at 5040 - 360 = 4680.
    if (Index > 0) {
        const int32_t PrevSpacing = Columns.EqualColumns != 0
                                        ? Placement.SpacingAfter
                                        : Columns.Columns[size_t(Index - 1)].SpacingAfter;
        Placement.AreaLeft = Fit(int64_t(Placement.AreaLeft) - uint32_t(PrevSpacing) / 2);
    }
    if (Index < n - 1)
        Placement.AreaRight =
            Fit(int64_t(Placement.AreaRight) + uint32_t(Placement.SpacingAfter) / 2);
}

void FillColumnWidths(TSectionFormat& Columns, const TPageSetup& PageSetup) {
    const int32_t n = std::clamp(Columns.ColumnCount, 0, MaxSectionColumns);
    if (n < 2) return;
    // Works on a copy with the equal flag set, so the caller's own EqualColumns stays as it is.
    TSectionFormat Equal = Columns;
    Equal.EqualColumns = 1;
    for (int32_t i = 0; i < n; ++i) {
        TColumnEntry P{};
        CalcColumnPlacement(Equal, PageSetup, i, P);
        Columns.Columns[size_t(i)].Width = P.Width;
        Columns.Columns[size_t(i)].SpacingAfter = P.SpacingAfter;
    }
}

void FitColumnsToTextWidth(TSectionFormat& Columns, const TPageSetup& PageSetup) {
    const int32_t n = std::clamp(Columns.ColumnCount, 0, MaxSectionColumns);
    if (n < 2 || Columns.EqualColumns != 0) return;
    int64_t Widths = 0, Spacings = 0;
    for (int32_t i = 0; i < n; ++i) {
        Widths += Columns.Columns[size_t(i)].Width;
        if (i < n - 1) Spacings += Columns.Columns[size_t(i)].SpacingAfter;
    }
    const int64_t W = PageSetup.TextWidth;
    // Spacings are kept and the widths share what is left. Widths of 3000 and 5000 with 720
    // between them on 9360 become 3240 and 5400. A width sum of zero is left alone, as it would be
    // the divisor.
    if (Widths + Spacings == W || Widths <= 0) return;
    // Scaled in 64 bits and rounded half away from zero: the sums of 64 columns can pass
    // 32 bits, and no width may come out negative.
    const int64_t Room = std::max<int64_t>(0, W - Spacings);
    for (int32_t i = 0; i < n; ++i) {
        auto& C = Columns.Columns[size_t(i)];
        const int64_t Num = int64_t(std::max(0, C.Width)) * Room;
        C.Width = int32_t(std::min<int64_t>((2 * Num + Widths) / (2 * Widths), INT32_MAX));
    }
}

void ClampSectionFormat(TSectionFormat& F) {
    F.ColumnCount = std::clamp(F.ColumnCount, 1, MaxSectionColumns);
    F.EqualColumns = F.EqualColumns != 0 ? 1 : 0;
    F.ColumnSpacing = std::clamp(F.ColumnSpacing, 0, MaxPageExtent);
    // All 64 entries are limited, also those past the column count, so a count raised later meets
    // no value out of range.
    for (TColumnEntry& C : F.Columns) {
        C.Width = std::clamp(C.Width, 0, MaxPageExtent);
        C.SpacingAfter = std::clamp(C.SpacingAfter, 0, MaxPageExtent);
    }
    F.LineBetween = F.LineBetween != 0 ? 1 : 0;
}

}  // namespace mv
