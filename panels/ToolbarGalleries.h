// The toolbar drop-downs drawn from this library's models: the bullet, numbering and outline
// galleries, the Format Palette's items for the Format Brush, the column presets and the
// colour palettes of Highlight, Font Color and Underline Color.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "document/Sections.h"
#include "shell/ToolbarDropDowns.h"

namespace mv {

class TColorPalForm;
class TDoc;

// The column presets of the Columns drop-down, in menu order: the fifth starts its second
// column, so the menu reads 1 and 2, 3 and 4, 5 and 6, Left and Right across.
constexpr int ToolbarColumnPresetCount = 8;
struct TToolbarColumnPreset {
    const char* Caption;
    TSectionFormat Format;
};
std::array<TToolbarColumnPreset, ToolbarColumnPresetCount> ToolbarColumnPresets(int32_t TextWidth);
// Applies a preset to the part of Doc the selection gives, in Print Layout view: each section
// keeps its break kind and its line between columns.
void ApplyColumnPreset(TDoc& Doc, const TSectionFormat& Preset);

class TToolbarGalleries : public TToolbarDropDownSource {
public:
    TToolbarGalleries();
    ~TToolbarGalleries() override;
    bool BuildItems(int32_t Command, std::vector<TDropDownItem>& Items, int RoomBelow,
                    int RoomAbove) override;
    bool ShowColorPalette(int32_t Command, const TRect& ButtonOnScreen) override;
    bool ColorPaletteOpen() override;
    void ColorPaletteReleasedAt(TPoint ScreenPoint) override;
    std::string CurrentFormatName() override;
    // The palette window (null until first shown).
    TColorPalForm* Palette() const { return FPalette.get(); }
    // What a colour chosen in the palette of Command does.
    static void PaletteColorChosen(int32_t Command, int32_t Color);

private:
    std::unique_ptr<TColorPalForm> FPalette;
};

} // namespace mv
