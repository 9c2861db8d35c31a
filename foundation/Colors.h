// Screen colour schemes, the palettes the drawing code paints with, colour names for the user
// interface and the mapping of any colour to the 16 basic highlight colours of document formats.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/Types.h"

namespace mv {

// The automatic colour of character formats (text colour, underline colour, no highlight).
constexpr TColor AutoColorValue = static_cast<TColor>(0xFF000000u);

// Slots of a colour scheme.
enum TColorSlot : int32_t {
    csAutoText = 0,
    csSpecialSymbol = 1,
    csPageBackground = 2,
    csPageMarginBorder = 3,
    csInterpageSpace = 4,
    csPageBorderShadow = 5,
    csRulerBackground = 6,
    csRulerMargin = 7,
    csRulerCore = 8,
    csRulerText = 9,
    csRulerTabPosition = 10,
    csRulerGrayedTab = 11,
    csRulerNewTab = 12,
};
constexpr int32_t ColorSlotCount = 13;

// The names of the 13 slots as the options dialog shows them.
extern const std::array<const char*, ColorSlotCount> ColorSlotNames;

// The colour of a slot while the scheme leaves it at its default (a system colour resolved now,
// or the fixed colour of the slot).
TColor DefaultSlotColor(int32_t slot);

// A user's or built-in screen colour scheme: 13 slots, -1 = the slot's default.
class TColorScheme {
public:
    TColorScheme() { Colors.fill(-1); }

    std::array<int32_t, ColorSlotCount> Colors;
    // The name the scheme is listed under (user and built-in schemes); not part of the slots.
    std::string Name;

    void Assign(const TColorScheme& source) { Colors = source.Colors; }
    TColor GetColor(int32_t slot) const;
    bool SameColors(const TColorScheme& other) const { return Colors == other.Colors; }
    // Slots 0 up to the last non-default one, eight upper-case hexadecimal digits each.
    std::string SaveToText() const;
    // Whole groups of eight characters, at most 13; non-hexadecimal characters count as 0.
    void LoadFromText(std::string_view text);
};

// The built-in schemes the options dialog offers beside the user's own.
struct TBuiltInColorScheme {
    const char* Name;
    const char* Text;
};
std::span<const TBuiltInColorScheme> BuiltInColorSchemes();

// The scheme of fixed colours used while printing and drawing envelopes.
TColorScheme DefaultPaletteScheme();


// One palette colour. The drawing layer fills with colours: no brush object is kept.
class TPaletteColor {
public:
    TColor Color = 0;

    void SetColor(TColor color);
};

// The 13 colours drawing uses, one per scheme slot.
class TColorPalette {
public:
    std::array<TPaletteColor, ColorSlotCount> Colors;

    void LoadScheme(const TColorScheme& scheme);
    TPaletteColor& operator[](int32_t slot) { return Colors[size_t(slot)]; }
    const TPaletteColor& operator[](int32_t slot) const { return Colors[size_t(slot)]; }
};

// One named colour of the table that feeds colour names and the dialogs' colour boxes.
struct TNamedColor {
    TColor Color;
    const char* Name;
};
std::span<const TNamedColor> NamedColors();

// Keeps the user's scheme palette and the built-in palette and says which one drawing uses.
class TColorManager {
public:
    TColorManager();
    ~TColorManager();
    TColorManager(const TColorManager&) = delete;
    TColorManager& operator=(const TColorManager&) = delete;

    TColorPalette& GetDefaultPalette();
    TColorPalette& GetSchemePalette() { return *SchemePalette; }
    TColorPalette& GetCurrentPalette() { return *CurrentPalette; }
    bool UsesDefaultPalette() const { return CurrentPalette == DefaultPalette.get(); }

    void UseSchemePalette() { CurrentPalette = SchemePalette.get(); }
    void UseDefaultPalette() { CurrentPalette = &GetDefaultPalette(); }

    // The scheme the options keep (the current scheme); SystemColorsChanged reloads from it.
    // Without one set, the scheme text of the options ("ColorScheme", "Colors") is used.
    void SetOptionsScheme(const TColorScheme* scheme) { OptionsScheme = scheme; }
    TColorScheme OptionsColorScheme() const;
    // The scheme palette takes the options' current scheme (after loading the options and
    // after the options dialog).
    void LoadSchemePalette();
    // After a system colour change every document window is refreshed through
    // TFoundationHooks::RefreshDocuments.

    void SystemColorsChanged();

    // "Auto", the first equal named colour, else "RGB %d %d %d".
    static void GetColorName(TColor color, std::string& text);
    static std::string GetColorName(TColor color) {
        std::string s;
        GetColorName(color, s);
        return s;
    }

private:
    std::unique_ptr<TColorPalette> DefaultPalette;
    std::unique_ptr<TColorPalette> SchemePalette;
    TColorPalette* CurrentPalette = nullptr;
    const TColorScheme* OptionsScheme = nullptr;
};

// The global colour manager, created and freed with the other global managers.
extern TColorManager* ColorManager;

// 0 for the automatic colour, else 1-16: the nearest basic colour (sum of channel differences).
int32_t ColorToWordColorIndex(TColor color);
// The basic colour of an index 1-16 (black for anything else).
TColor WordColorIndexToColor(int32_t index);
// The colour differs from the basic colour ColorToWordColorIndex picks for it.
bool IsNotBasicColor(TColor color);

}  // namespace mv
