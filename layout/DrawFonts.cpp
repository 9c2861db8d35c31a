// Drawing fonts of character formats, the document's line-format table, mirrored page side
// margins and the Draft view wrap width.
#include <algorithm>
#include <cstring>

#include "document/Doc.h"
#include "foundation/Fonts.h"
#include "foundation/Kerning.h"
#include "foundation/SystemRoutines.h"
#include "layout/DocLayout.h"
#include "layout/LineLayout.h"
#include "layout/LineLayoutState.h"

namespace mv {

namespace {

// True while the shared font cache still holds Font (a creation may free cached fonts).
bool IsCached(const TSharedFont* Font) {
    for (const auto& F : FontManager->SharedFonts)
        if (F.get() == Font) return true;
    return false;
}

} // namespace

TSharedFont* TDocLayout::SelectCharFont(const TCharFormat& Format, uint32_t Flags) {
    CharFont = ScriptFont = nullptr;
    if (!FontManager) return nullptr;
    platform::TDeviceContext& DC = MeasuringDC();
    const bool SmallCaps = (Flags & sfSmallCaps) && IsFieldOn(Format.SmallCaps);
    const bool Select = (Flags & sfSelect) != 0;
    auto HeightOf = [&](int32_t Size) {
        return (Flags & sfZoomed) ? FontHeightZoomed(Size) : Doc.FontHeightScreen(Size);
    };
    auto Find = [&](int32_t Height) {
        TSharedFont* F = FontManager->SelectSharedFont(Format, Height, false, Select, &DC);
        // The manager skips selecting a font it believes selected; the measuring context
        // must hold it whatever another context did meanwhile.
        if (Select) DC.SelectFont(F->Handle.get());
        return F;
    };

    const int32_t Size = SmallCaps ? PercentOf(Format.Size, 80) : Format.Size;
    const int32_t Height = HeightOf(Size);
    CharFont = Find(Height);
    LineAscent = CharFont->Ascent;
    LineDescent = CharFont->Descent;

    if ((Flags & sfScriptFont) && (Format.Script == 1 || Format.Script == 2)) {
        const int32_t ScriptSize =
            SmallCaps ? MulDiv(Format.Size, 5200, 10000) : PercentOf(Format.Size, 65);
        ScriptFont = Find(HeightOf(ScriptSize));
        // Creating the script font may have freed the main one; finding it again creates it
        // in front of the script font, which stays.
        if (!IsCached(CharFont)) {
            CharFont = Find(Height);
            if (Select) DC.SelectFont(ScriptFont->Handle.get());
        }
    }

    if ((Flags & sfKerning) && KerningManager && Format.Kerning > 0 && Format.Kerning != NotSet &&
        Format.Size >= Format.Kerning) {
        const platform::TGdiFont* Previous = DC.SelectFont(CharFont->Handle.get());
        KerningManager->SelectPairs(Format, Height, &DC);
        if (!Select) {
            // The previous font is put back while the cache still holds it.
            bool PreviousCached = false;
            for (const auto& F : FontManager->SharedFonts)
                PreviousCached |= F->Handle.get() == Previous;
            if (PreviousCached) DC.SelectFont(Previous);
        } else if (ScriptFont) {
            DC.SelectFont(ScriptFont->Handle.get());
        }
    }
    return CharFont;
}

int32_t TDocLayout::AddLineFormat(const TCharFormat& Format) {
    constexpr int32_t RecSize = int32_t(sizeof(TCharFormat));
    for (int32_t i = LineFormatCount() - 1; i >= 0; --i)
        if (std::memcmp(LineFormats.Data + i * RecSize, &Format, RecSize) == 0) return i;
    LineFormats.Append(&Format, RecSize);
    return LineFormatCount() - 1;
}

void TDocLayout::GetLineFormat(TCharFormat& Format, int32_t Index) const {
    if (Index < 0 || Index >= LineFormatCount()) {
        Format = DefaultCharFormat;
        return;
    }
    std::memcpy(&Format, LineFormats.Data + Index * int32_t(sizeof(TCharFormat)),
                sizeof(TCharFormat));
    // The table is filled at layout resolution, also when a zoom pass reads it.
    Format.Size = UnscaleByZoom(Format.Size, nullptr);
    if (Format.Kerning > 0) Format.Kerning = UnscaleByZoom(Format.Kerning, nullptr);
}

void TDocLayout::GetPageSideMargins(const TPageSetup& PageSetup, int32_t PageIndex,
                                    TPageSideMargins& Margins) const {
    int32_t Left = PageSetup.LeftMargin, Right = PageSetup.RightMargin;
    if (PageSetup.MirrorMargins && (PageIndex & 1)) std::swap(Left, Right);
    Margins.LeftTwips = Left;
    Margins.RightTwips = Right;
    Margins.LeftZoomed = ZoomY(Doc.TwipsToScreen(Left));
    Margins.RightZoomed = ZoomY(Doc.TwipsToScreen(Right));
}

int32_t TDocLayout::GetDraftWrapWidth(const TPageSetup& PageSetup) const {
    const TDocWindow* Window = Doc.Window();
    const int32_t Client = Window ? Window->ViewRect().Width() : 0;
    const int32_t Text = ZoomedYToTwips(std::max(0, Client - 2 * ScaleByScreenDPI(28)));
    return std::min(MaxPageExtent, Text + PageSetup.LeftMargin + PageSetup.RightMargin);
}

} // namespace mv
