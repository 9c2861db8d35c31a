/*
 * Turns a colour scheme, 13 slots in which -1 means default, into the concrete colours drawing
 * reads. Hexadecimal text is parsed into a TColorScheme, GetColor resolves its defaults against
 * the system colours of that moment, and TColorPalette::LoadScheme stores the results.
 * TColorManager owns two such palettes and hands out the one its raw CurrentPalette pointer
 * selects. Because resolved colours are stored, LoadSchemePalette has to run after the options
 * change and SystemColorsChanged after a system colour change. The rest names colours and maps
 * them to the nearest of 16 basic colours.
 */
#include "foundation/Colors.h"
#include "foundation/Hooks.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/Options.h"

namespace mv {

TColorManager* ColorManager = nullptr;

// Indexed by TColorSlot, so the order must follow that enum. An entry left out would still compile
// and leave a null pointer at the end.
const std::array<const char*, ColorSlotCount> ColorSlotNames = {
    "Auto Text",          "Special Symbol",        "Page Background",
    "Page Margin Border", "Interpage Space",       "Page Border and Shadow",
    "Ruler Background",   "Ruler Left/Right Margin", "Ruler Core",
    "Ruler Text",         "Ruler Tab Position",    "Ruler Grayed Tab Position",
    "Ruler New Tab Position",
};

namespace {

// Per slot: a system colour index, or a fixed colour marked by a non-zero top byte.
constexpr uint32_t kFixed = 0xFF000000u;
// Fixed colours are 0x00BBGGRR: 0x00FF0000 is blue and 0x000000FF red. The top byte can be the
// marker because system colour indexes are small numbers that leave it zero.
constexpr std::array<uint32_t, ColorSlotCount> kSlotDefaults = {
    COLOR_WINDOWTEXT,    COLOR_WINDOWTEXT, COLOR_WINDOW,     kFixed | 0x00FF0000u,
    COLOR_BTNSHADOW,     COLOR_WINDOWTEXT, COLOR_BTNFACE,    COLOR_BTNSHADOW,
    COLOR_WINDOW,        COLOR_WINDOWTEXT, COLOR_WINDOWTEXT, COLOR_BTNFACE,
    kFixed | 0x000000FFu,
};

// A text may stop early: the 72 characters of Desert Soul fill slots 0 to 8 and leave 9 to 12 at
// their defaults. Adjacent literals join without a gap, so a group of eight digits may straddle
// two source lines, and one digit too many or too few shifts the slots after it.
constexpr TBuiltInColorScheme kBuiltInSchemes[] = {
    {"Standard", ""},
    {"Deep Blue",
     "00FFFF0000FFFFFF0080000000E0C1B800F1A99400FFFFFF00CA0E0400B8941600C4B65500FD1C540000FFFF0080"
     "8080FFFFFFFF"},
    {"Mustard Mood",
     "00FF000000FFFF000099C6C8006262620000800000C0C0C000ABB72000BBE16A00D9D373000000FFFFFFFFFF0000"
     "FFFFFFFFFFFF"},
    {"Tomato Rhapsody",
     "00D6D66D00FFFFFF000404DB00FFFFFF000000800000FFFF0031B5CC003AB14D0097CC80000112E2000000000000"
     "FFFF00FFFF00"},
    {"Cucumber Paradise",
     "00800000008000000094B8270000FFFF00EEC41C00808000007ABB4F006488700086DF6C00800000000000000080"
     "8080000000FF"},
    {"Titanic Silence",
     "008000000080000000C0C0C00040404000DDDFDB008080000097919100B3ACAC00CBC9C90068686800FF000000FF"
     "FFFF000000FF"},
    {"Lilac Mist",
     "FFFFFFFFFFFFFFFF00F1C5C60049370C00EB7A9E00CD3A6A00E3C99DFFFFFFFF00C5B127FFFFFFFFFFFFFFFF00FF"
     "FF00"},
    {"Ocean Wind",
     "FFFFFFFFFFFFFFFF00E4DF0EFFFFFFFF0096833400FF000000DAC52C00B8AB34FFFFFFFFFFFFFFFFFFFFFFFFFFFF"
     "FFFFFFFFFFFF"},
    {"Sleepwalker's Fantasy",
     "00FFFFFF0000FFFF0000000000E3FFE30080800000C9C9C900B0AE4600000000008080800000FF0000FFFFFF0017"
     "D8E80000FF80"},
    {"Arctic Kiss",
     "0000000000FF000000FCF3E40026151100F1C29400CD917E00FD8E8800E7BE3400FFFFFF00FD1C5400000000"
     "00C0C0C0FFFFFFFF"},
    {"Desert Soul", "00455EA5001313D700D1F8FC006800D000A4AA55FFFFFFFF00B7C0E100788CC700C9F3F5"},
    {"Shark Mouth",
     "00B12E79000000FF00D0CCB0000606FF00BFCCFDFFFFFFFF00D5ACB500FFFFFF007791F7FFFFFFFFFFFFFFFFFFFF"
     "FFFF00FFFF00"},
    {"Green Dream",
     "000000000000000000E4FFD90080800000D2D1BDFFFFFFFF000BE005003AA63500FFFFFFFFFFFFFFFFFFFFFFFFFF"
     "FFFF000000FF"},
    {"Coconut Nature", "00FFFF0000FFFFFF0040008000DCABDE007B8E8100FFFFFF00007DC80000B1EC"},
    {"Last Day of Pompeii",
     "FFFFFFFF000000CA00ADB0CD002D2D5E00B0D8FFFFFFFFFF000E25F300DBFFFF00B1B7FE00C5254500000000"},
    {"Simply Pink",
     "003F459400FF000000EBD7FF003D67E700B4B4CD001C768C0033BBFD00007AF400FFFFFF0000000000000000"},
    {"Plum Aroma",
     "00D9D9FF0000FF00009E6F0C0011F10500C5B57E007B063500FF9C3900D96C0000EAD2C80000000000000000"},
};

// GetColorName takes the first entry with an equal value, so a repeated value further down would
// never supply a name there.
constexpr TNamedColor kNamedColors[] = {
    {0x000000, "Black"},           {0x003399, "Brown"},        {0x003333, "Olive Green"},
    {0x003300, "Dark Green"},      {0x663300, "Dark Teal"},    {0x800000, "Dark Blue"},
    {0x993333, "Indigo"},          {0x333333, "Gray 80%"},     {0x000080, "Dark Red"},
    {0x0066FF, "Orange"},          {0x008080, "Dark Yellow"},  {0x008000, "Green"},
    {0x808000, "Teal"},            {0xFF0000, "Blue"},         {0x996666, "Blue-Gray"},
    {0x808080, "Gray 50%"},        {0x0000FF, "Red"},          {0x0099FF, "Light Orange"},
    {0x00CC99, "Lime"},            {0x669933, "Sea Green"},    {0xCCCC33, "Aqua"},
    {0xFF6633, "Light Blue"},      {0x800080, "Violet"},       {0x999999, "Gray 40%"},
    {0xFF00FF, "Pink"},            {0x00CCFF, "Gold"},         {0x00FFFF, "Yellow"},
    {0x00FF00, "Bright Green"},    {0xFFFF00, "Turquoise"},    {0xFFCC00, "Sky Blue"},
    {0x663399, "Plum"},            {0xC0C0C0, "Gray 25%"},     {0xCC99FF, "Rose"},
    {0x99CCFF, "Tan"},             {0x99FFFF, "Light Yellow"}, {0xCCFFCC, "Light Green"},
    {0xFFFFCC, "Light Turquoise"}, {0xFFCC99, "Pale Blue"},    {0xFF99CC, "Lavender"},
    {0xFFFFFF, "White"},
};

// Index 1-16 of the basic colours document formats use for highlighting.
constexpr TColor kBasicColors[16] = {
    0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF, 0x00FFFF, 0xFFFFFF,
    0x800000, 0x808000, 0x008000, 0x800080, 0x000080, 0x008080, 0x808080, 0xC0C0C0,
};

// Has no error result: 0 stands both for '0' and for a character that is no hexadecimal digit, so
// parsing a scheme cannot fail.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

}  // namespace

TColor DefaultSlotColor(int32_t slot) {
    if (slot < 0 || slot >= ColorSlotCount) return clBlack;
    uint32_t d = kSlotDefaults[size_t(slot)];
    // Slot 12 loses its marker here and gives 0x000000FF. An unmarked entry is an index, which
    // ColorToRGB resolves once the clSystemColor flag is added.
    if (d & 0xFF000000u) return static_cast<TColor>(d & 0x00FFFFFFu);
    return ColorToRGB(static_cast<TColor>(uint32_t(clSystemColor) | d));
}

TColor TColorScheme::GetColor(int32_t slot) const {
    if (slot < 0 || slot >= ColorSlotCount) return clBlack;
    int32_t c = Colors[size_t(slot)];
    // Exactly -1 means default; another negative value is returned as stored.
    return c == -1 ? DefaultSlotColor(slot) : c;
}

std::string TColorScheme::SaveToText() const {
    // Trailing defaults can be dropped because LoadFromText fills missing slots with -1. A default
    // before the last set slot is written as FFFFFFFF to keep positions: with just slots 0 and 2
    // set, the text has 24 characters.
    int last = ColorSlotCount - 1;
    while (last >= 0 && Colors[size_t(last)] == -1) --last;
    std::string text;
    text.reserve(size_t(last + 1) * 8);
    for (int i = 0; i <= last; ++i) {
        char buf[9];
        std::snprintf(buf, sizeof buf, "%08X", uint32_t(Colors[size_t(i)]));
        text += buf;
    }
    return text;
}

void TColorScheme::LoadFromText(std::string_view text) {
    // Reset first, so a short text cannot leave colours of an earlier scheme in slots it does not
    // reach.
    Colors.fill(-1);
    // The division ignores an incomplete last group: 20 characters give 2 slots.
    size_t count = text.size() / 8;
    if (count > size_t(ColorSlotCount)) count = ColorSlotCount;
    for (size_t i = 0; i < count; ++i) {
        uint32_t v = 0;
        for (size_t k = 0; k < 8; ++k) v = (v << 4) | uint32_t(HexDigitValue(text[i * 8 + k]));
        Colors[i] = static_cast<int32_t>(v);
    }
}

std::span<const TBuiltInColorScheme> BuiltInColorSchemes() { return kBuiltInSchemes; }

TColorScheme DefaultPaletteScheme() {
    TColorScheme s;
    // The ruler slots 6 to 12 stay at -1, and 6 to 11 then resolve to system colours. That is why
    // SystemColorsChanged rebuilds this palette too.
    const TColor fixed[6] = {clBlack, clBlack, clWhite, 0x00FF0000, 0x00808080, clBlack};
    for (int i = 0; i < 6; ++i) s.Colors[size_t(i)] = fixed[i];
    return s;
}

void TPaletteColor::SetColor(TColor color) {
    Color = color;
}

void TColorPalette::LoadScheme(const TColorScheme& scheme) {
    for (int32_t i = 0; i < ColorSlotCount; ++i) Colors[size_t(i)].SetColor(scheme.GetColor(i));
}

std::span<const TNamedColor> NamedColors() { return kNamedColors; }

// Starts from an all-default scheme without reading Options, so the user's colours appear only
// after LoadSchemePalette.
TColorManager::TColorManager() : SchemePalette(std::make_unique<TColorPalette>()) {
    SchemePalette->LoadScheme(TColorScheme());
    CurrentPalette = SchemePalette.get();
}

TColorManager::~TColorManager() = default;

TColorPalette& TColorManager::GetDefaultPalette() {
    // Built on first use. Until then DefaultPalette is null, which UsesDefaultPalette correctly
    // reports as false because CurrentPalette points at the scheme palette.
    if (!DefaultPalette) {
        DefaultPalette = std::make_unique<TColorPalette>();
        DefaultPalette->LoadScheme(DefaultPaletteScheme());
    }
    return *DefaultPalette;
}

TColorScheme TColorManager::OptionsColorScheme() const {
    // The scheme set by SetOptionsScheme is not owned here and must stay alive while it is set;
    // the caller gets a copy.
    if (OptionsScheme) return *OptionsScheme;
    TColorScheme scheme;
    scheme.LoadFromText(Options.Colors.Colors);
    return scheme;
}

// Overwrites the palette in place, so CurrentPalette and references to the scheme palette stay
// valid.
void TColorManager::LoadSchemePalette() { SchemePalette->LoadScheme(OptionsColorScheme()); }

void TColorManager::SystemColorsChanged() {
    LoadSchemePalette();
    if (DefaultPalette) {
        // Has to be tested before the assignment below destroys the old palette. References taken
        // earlier from GetDefaultPalette end with it.
        bool wasCurrent = CurrentPalette == DefaultPalette.get();
        auto fresh = std::make_unique<TColorPalette>();
        fresh->LoadScheme(DefaultPaletteScheme());
        DefaultPalette = std::move(fresh);
        if (wasCurrent) CurrentPalette = DefaultPalette.get();
    }
    // Comes last so that documents repaint with the new colours; an unset hook is skipped.
    if (const auto& refresh = FoundationHooks().RefreshDocuments) refresh();
}

void TColorManager::GetColorName(TColor color, std::string& text) {
    // Without this test the automatic colour, whose top byte matches no table entry, would come
    // out as "RGB 0 0 0".
    if (color == AutoColorValue) {
        text = "Auto";
        return;
    }
    for (const TNamedColor& n : kNamedColors) {
        if (n.Color == color) {
            text = n.Name;
            return;
        }
    }
    char buf[48];
    // Red is the lowest byte, so 0x563412 gives "RGB 18 52 86".
    std::snprintf(buf, sizeof buf, "RGB %d %d %d", GetRValue(color), GetGValue(color),
                  GetBValue(color));
    text = buf;
}

int32_t ColorToWordColorIndex(TColor color) {
    if (color == AutoColorValue) return 0;
    // 765 is 3 * 255, the largest possible sum of channel differences.
    int best = 765;
    int32_t result = 16;
    for (int32_t i = 0; i < 16; ++i) {
        TColor b = kBasicColors[i];
        int d = std::abs(int(GetRValue(color)) - int(GetRValue(b))) +
                std::abs(int(GetGValue(color)) - int(GetGValue(b))) +
                std::abs(int(GetBValue(color)) - int(GetBValue(b)));
        // The strict comparison keeps the lower index on a tie: 0x400000 is 64 away from both
        // black and 0x800000 and gives 1. 0x0099FF gives 7, since yellow is nearest with a
        // difference of 102.
        if (d < best) {
            best = d;
            result = i + 1;
        }
    }
    return result;
}

TColor WordColorIndexToColor(int32_t index) {
    // Index 0 also gives black, so the automatic colour does not survive a round trip through its
    // index.
    if (index < 1 || index > 16) return clBlack;
    return kBasicColors[index - 1];
}

bool IsNotBasicColor(TColor color) {
    int32_t idx = ColorToWordColorIndex(color);
    if (idx == 0) return false;
    // ColorToWordColorIndex compares just the three channels, so a value with a non-zero top byte
    // can match a basic colour there; the second test still reports it as not basic.
    return (color & 0x00FFFFFF) != WordColorIndexToColor(idx) ||
           (uint32_t(color) & 0xFF000000u) != 0;
}

}  // namespace mv
