#include "document/Sections.h"

#include <algorithm>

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
    const int32_t W = PageSetup.TextWidth;
    if (Columns.EqualColumns != 0) {
        int32_t S = Columns.ColumnSpacing;
        if (n > 1) S = std::min(S, W * 7 / 10 / (n - 1));
        const int32_t C = std::max(0, (W - S * (n - 1)) / n);
        Placement.Left = Index * (C + S);
        Placement.Width = C;
        Placement.SpacingAfter = S;
    } else {
        int32_t Left = 0;
        for (int32_t i = 0; i < Index; ++i)
            Left += Columns.Columns[size_t(i)].Width + Columns.Columns[size_t(i)].SpacingAfter;
        Placement.Left = Left;
        Placement.Width = Columns.Columns[size_t(Index)].Width;
        Placement.SpacingAfter = Columns.Columns[size_t(Index)].SpacingAfter;
    }
    Placement.AreaLeft = Placement.Left;
    Placement.AreaRight = Placement.Left + Placement.Width;
    if (Index > 0) {
        TColumnEntry Prev{};
        if (Columns.EqualColumns != 0)
            Prev.SpacingAfter = Placement.SpacingAfter;
        else
            Prev.SpacingAfter = Columns.Columns[size_t(Index - 1)].SpacingAfter;
        Placement.AreaLeft -= int32_t(uint32_t(Prev.SpacingAfter) / 2);
    }
    if (Index < n - 1) Placement.AreaRight += int32_t(uint32_t(Placement.SpacingAfter) / 2);
}

void FitColumnsToTextWidth(TSectionFormat& Columns, const TPageSetup& PageSetup) {
    const int32_t n = std::min(Columns.ColumnCount, MaxSectionColumns);
    if (n < 2 || Columns.EqualColumns != 0) return;
    int64_t Widths = 0, Spacings = 0;
    for (int32_t i = 0; i < n; ++i) {
        Widths += Columns.Columns[size_t(i)].Width;
        if (i < n - 1) Spacings += Columns.Columns[size_t(i)].SpacingAfter;
    }
    const int32_t W = PageSetup.TextWidth;
    if (Widths + Spacings == W || Widths <= 0) return;
    for (int32_t i = 0; i < n; ++i) {
        auto& C = Columns.Columns[size_t(i)];
        C.Width = MulDiv(C.Width, int32_t(W - Spacings), int32_t(Widths));
    }
}

}  // namespace mv
