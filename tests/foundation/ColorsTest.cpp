/*
 * Checks how colour schemes are stored as text, how palettes are built from them, and how single
 * colours are named or matched to the basic colours. A scheme is 13 slots, where -1 stands for the
 * default, and its text gives each slot eight hex digits. The colour manager builds a default and
 * a scheme palette, the latter from a scheme object or, without one, from the options' text. A
 * system colour change rebuilds both, so the palette test alters its sources first and then
 * triggers the rebuild.
 */
#include <gtest/gtest.h>

#include "foundation/Colors.h"
#include "foundation/Options.h"
#include "tests/support/Hooks.h"

namespace mv {
namespace {

TEST(ColorScheme, TextRoundTrips) {
    TColorScheme s;
    // Defaults at the end are not written, so a scheme with nothing set saves as empty text.
    EXPECT_EQ(s.SaveToText(), "");
    s.LoadFromText("");
    for (int32_t c : s.Colors) EXPECT_EQ(c, -1);

    s.Colors[0] = 0x00123456;
    EXPECT_EQ(s.SaveToText(), "00123456");
    TColorScheme t;
    // Filling every slot with 7 first proves that loading resets the slots the text does not
    // reach.
    t.Colors.fill(7);
    t.LoadFromText("00123456");
    EXPECT_EQ(t.Colors[0], 0x00123456);
    for (int i = 1; i < ColorSlotCount; ++i) EXPECT_EQ(t.Colors[size_t(i)], -1) << i;

    // A set last slot writes every slot, defaults in between as FFFFFFFF.
    TColorScheme u;
    u.Colors[2] = 0x00ABCDEF;
    u.Colors[12] = 0x000000FF;
    std::string text = u.SaveToText();
    // Slot 12 is the last, so all 13 slots are written: 13 * 8 = 104 digits. FFFFFFFF read as a
    // signed 32-bit value is -1, the default again.
    EXPECT_EQ(text.size(), 104u);
    EXPECT_EQ(text.substr(0, 24), "FFFFFFFFFFFFFFFF00ABCDEF");
    TColorScheme v;
    v.LoadFromText(text);
    EXPECT_TRUE(v.SameColors(u));
}

TEST(ColorScheme, LoadIsLenient) {
    TColorScheme s;
    // Lower case reads, a non-digit counts as 0, a partial group is ignored.
    s.LoadFromText("00abcdefZZ000001123");
    EXPECT_EQ(s.Colors[0], 0x00ABCDEF);
    EXPECT_EQ(s.Colors[1], 0x00000001);
    EXPECT_EQ(s.Colors[2], -1);
    // More than 13 groups: the rest is ignored.
    s.LoadFromText(std::string(8 * 14, '0'));
    // The slots now hold 0, which is black, and not the default -1.
    for (int32_t c : s.Colors) EXPECT_EQ(c, 0);
}

TEST(ColorScheme, BuiltInSchemesRoundTrip) {
    auto schemes = BuiltInColorSchemes();
    ASSERT_EQ(schemes.size(), 17u);
    EXPECT_STREQ(schemes[0].Name, "Standard");
    for (const auto& b : schemes) {
        TColorScheme s;
        std::string text = b.Text;
        s.LoadFromText(text);
        size_t whole = std::min<size_t>(text.size() / 8, 13);
        // Only a full text has digits for each slot to compare. The expected value is parsed as
        // unsigned and then cast, because FFFFFFFF does not fit a signed 32-bit number but must
        // become -1.
        if (text.size() == 104) {
            for (int32_t slot = 0; slot < 13; ++slot)
                EXPECT_EQ(s.Colors[size_t(slot)],
                          int32_t(std::stoul(text.substr(size_t(slot) * 8, 8), nullptr, 16)))
                    << b.Name;
        }
        // Saving and loading again keeps every slot.
        TColorScheme again;
        again.LoadFromText(s.SaveToText());
        EXPECT_TRUE(again.SameColors(s)) << b.Name;
        // Saving may shorten a text by dropping defaults at its end, but must not add groups.
        EXPECT_LE(s.SaveToText().size(), whole * 8) << b.Name;
    }
}

TEST(ColorScheme, DefaultsAndPalette) {
    TColorScheme s;
    EXPECT_EQ(s.GetColor(csPageMarginBorder), 0x00FF0000);
    EXPECT_EQ(s.GetColor(csRulerNewTab), 0x000000FF);
    // System colours depend on the machine, so the expected value is looked up and not written as
    // a number.
    EXPECT_EQ(s.GetColor(csAutoText), ColorToRGB(clSystemColor | COLOR_WINDOWTEXT));
    EXPECT_EQ(s.GetColor(csRulerBackground), ColorToRGB(clSystemColor | COLOR_BTNFACE));
    s.Colors[csPageBackground] = 0x00112233;
    EXPECT_EQ(s.GetColor(csPageBackground), 0x00112233);

    TColorManager m;
    EXPECT_FALSE(m.UsesDefaultPalette());
    TColorScheme options;
    options.Colors[csAutoText] = 0x00010203;
    m.SetOptionsScheme(&options);
    int refreshed = 0;
    // The hook captures a local counter by reference, so it must be removed before the test
    // returns.
    test::SetFoundationHook(&TFoundationHooks::RefreshDocuments, [&] { ++refreshed; });

    m.UseDefaultPalette();
    EXPECT_TRUE(m.UsesDefaultPalette());
    TColorPalette& def = m.GetCurrentPalette();
    EXPECT_EQ(def[csPageBackground].Color, clWhite);
    EXPECT_EQ(def[csInterpageSpace].Color, 0x00808080);
    // Changes the palette in place through the reference. The rebuild below must bring back the
    // built-in 0x00808080.
    def[csInterpageSpace].SetColor(0x00000001);
    EXPECT_EQ(def[csInterpageSpace].Color, 0x00000001);

    // A colour change rebuilds the default palette and keeps it current.
    m.SystemColorsChanged();
    test::SetFoundationHook(&TFoundationHooks::RefreshDocuments, nullptr);
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(m.UsesDefaultPalette());
    // The palette is fetched again here, so the check does not depend on the old reference after
    // the rebuild.
    EXPECT_EQ(m.GetCurrentPalette()[csInterpageSpace].Color, 0x00808080);
    m.UseSchemePalette();
    EXPECT_EQ(m.GetCurrentPalette()[csAutoText].Color, 0x00010203);

    // Without a scheme object the options' scheme text is the current scheme.
    const std::string savedText = Options.Colors.Colors;
    // The first group leaves slot 0 at its default and the second sets slot 1, so one text checks
    // both outcomes.
    Options.Colors.Colors = "FFFFFFFF00040506";
    m.SetOptionsScheme(nullptr);
    m.SystemColorsChanged();
    EXPECT_EQ(m.GetSchemePalette()[csSpecialSymbol].Color, 0x00040506);
    EXPECT_EQ(m.GetSchemePalette()[csAutoText].Color, TColorScheme().GetColor(csAutoText));
    Options.Colors.Colors = savedText;
}

TEST(ColorNames, AutoNamedAndRgb) {
    // The low byte is red, so 0x00010203 reads as red 3, green 2, blue 1. A value one step away
    // from white gets no name and is written as RGB.
    struct Case {
        TColor color;
        const char* name;
    } cases[] = {
        {AutoColorValue, "Auto"},          {0x00808080, "Gray 50%"}, {0x00000000, "Black"},
        {0x00FFFFFF, "White"},             {0x00FF0000, "Blue"},     {0x000000FF, "Red"},
        {0x00010203, "RGB 3 2 1"},         {0x00FFFFFE, "RGB 254 255 255"},
    };
    for (const Case& c : cases) EXPECT_EQ(TColorManager::GetColorName(c.color), c.name);
    EXPECT_EQ(NamedColors().size(), 40u);
}

TEST(ColorNames, WordColorIndex) {
    // The index is that of the nearest basic colour, and notBasic tells that the match was not
    // exact. 0x010000 is one step from black, so it gives 1 and true. The automatic colour has
    // index 0 and does not count as unlisted.
    struct Case {
        TColor color;
        int32_t index;
        bool notBasic;
    } cases[] = {
        {AutoColorValue, 0, false},
        {0x000000, 1, false},
        {0xFF0000, 2, false},
        {0xC0C0C0, 16, false},
        {0x010000, 1, true},
        {0x7F7F7F, 15, true},  // nearer grey than dark cyan
        // Equally far (64) from black (1) and dark red 0x000080 (13): the lower wins.
        {0x000040, 1, true},
        // Equally far from dark blue (9) and dark cyan (10): the lower wins.
        {0x804000, 9, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToWordColorIndex(c.color), c.index) << std::hex << c.color;
        EXPECT_EQ(IsNotBasicColor(c.color), c.notBasic) << std::hex << c.color;
    }
}

}  // namespace
}  // namespace mv
