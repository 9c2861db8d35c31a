/*
 * Checks that toolbar settings survive a trip through a store and that the button images cover the
 * commands those toolbars use. TToolbarSettings is saved to a TRegistryEx or TIniFile and loaded
 * into a fresh object, with its command lists kept as hex text. A list that is missing or damaged
 * must come back as the built-in one. The image tests look up those same built-in commands in
 * TToolbarButtonImages, which fills its strips in LoadImages.
 */
#include <gtest/gtest.h>

#include <set>

#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "platform/ui/Graphics.h"
#include "shell/ToolbarImages.h"
#include "shell/ToolbarSettings.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace toolbar_settings_test {

constexpr int32_t Sep = ToolbarSeparator;
const std::string Root = std::string(OptionsRootKey) + "Toolbars\\";

TEST(ToolbarSettings, DefaultsHaveTheBuiltInRows) {
    TToolbarSettings S;
    // The counts include separators. MainSizes has five entries, so ToolbarCount cannot grow past
    // five without a new number here, or the loop reads beyond the array.
    const size_t MainSizes[] = {32, 21, 32, 19, 17}, AltSizes[] = {37, 35, 27};
    for (int i = 0; i < ToolbarCount; ++i) {
        EXPECT_TRUE(S.Toolbar(i).Visible);
        EXPECT_EQ(S.Toolbar(i).Commands.size(), MainSizes[i]) << i;
        EXPECT_EQ(S.Toolbar(i).AlternativeCommands.size(), i < 3 ? AltSizes[i] : MainSizes[i]);
    }
    EXPECT_EQ(S.Toolbar(0).Commands.front(), 100);
    EXPECT_EQ(S.Toolbar(0).Commands.back(), 6263);
    EXPECT_EQ(S.Toolbar(1).Commands.back(), Sep);
    EXPECT_EQ(S.Toolbar(0).AlternativeCommands.back(), 6263);
    EXPECT_FALSE(S.LargeButtons);
    EXPECT_TRUE(S.DropDownMenus && S.ComboBoxHints && S.ShowHotKeys && S.DblCtrl);
    S.AlternativeSet = true;
    EXPECT_EQ(S.Toolbar(2).ActiveCommands().front(), 3440);
}

// Each entry is eight hex digits, so 00000064 gives 100 and 7fffffff the separator. One bad entry
// refuses the whole text with nullopt, which differs from the valid empty list that an empty text
// gives. 80000000 has good digits but is negative as an int32_t.
TEST(ToolbarSettings, ParseCommandList) {
    struct Case {
        const char* Text;
        int32_t LastRunVer;
        std::optional<TToolbarCommandList> Want;
    } Cases[] = {
        {"", 10700000, TToolbarCommandList{}},
        // A shorter remainder is ignored; digits of either case.
        {"000000640000007", 10700000, TToolbarCommandList{100}},
        {"7fffffff0000C8Ab", 10700000, TToolbarCommandList{Sep, 0xC8AB}},
        // The version cut-off for commands 1005 and 1006.
        {"000003ED00000064000003EE", 10604999, TToolbarCommandList{100}},
        {"000003ED00000064000003EE", 10605000, TToolbarCommandList{1005, 100, 1006}},
        // Damaged: not a digit, a negative entry.
        {"0000006G", 10700000, std::nullopt},
        {"00000064 0000078", 10700000, std::nullopt},
        {"80000000", 10700000, std::nullopt},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ParseCommandList(C.Text, C.LastRunVer), C.Want) << C.Text;
    EXPECT_EQ(FormatCommandList({100, Sep, 0xC8AB}), "000000647FFFFFFF0000C8AB");
    EXPECT_EQ(FormatCommandList({}), "");
}

TEST(ToolbarSettings, RoundTripThroughTheStore) {
    test::TempDir Dir;
    TToolbarSettings S;
    S.LargeButtons = true;
    S.DblCtrl = false;
    S.ShowHotKeys = false;
    S.Toolbar(1).Visible = false;
    S.Toolbar(0).Commands = {100, Sep, 1005, 12120};
    S.Toolbar(2).AlternativeCommands = {};
    // Toolbars 3 and 4 are never stored.
    S.Toolbar(3).Commands = {100};
    {
        // This store object ends with the block, before the loop opens the same path again, so the
        // loads depend on what was stored and not on this object's state.
        TRegistryEx Reg(Dir / "registry");
        Reg.Path = "\\Elsewhere\\";
        S.Save(Reg);
        EXPECT_EQ(Reg.Path, "\\Elsewhere\\");
        Reg.Path = Root;
        Reg.OpenKey("STANDARD");
        EXPECT_EQ(Reg.ReadString("Commands", ""), "000000647FFFFFFF000003ED00002F58");
    }
    // The versions sit on either side of the cut-off: the same stored text gives four commands at
    // 10605000 and loses 1005 at 10604999.
    for (const int32_t Version : {10605000, 10604999}) {
        TToolbarSettings L;
        TRegistryEx Reg(Dir / "registry");
        EXPECT_TRUE(L.Load(Reg, Version));
        EXPECT_TRUE(L.LargeButtons);
        EXPECT_FALSE(L.DblCtrl);
        EXPECT_FALSE(L.ShowHotKeys);
        EXPECT_TRUE(L.DropDownMenus && L.ComboBoxHints);
        EXPECT_FALSE(L.Toolbar(1).Visible);
        const TToolbarCommandList Want = Version >= 10605000
                                             ? TToolbarCommandList{100, Sep, 1005, 12120}
                                             : TToolbarCommandList{100, Sep, 12120};
        EXPECT_EQ(L.Toolbar(0).Commands, Want);
        EXPECT_EQ(L.Toolbar(0).AlternativeCommands, DefaultAlternativeCommands(0));
        EXPECT_EQ(L.Toolbar(1).Commands, DefaultToolbarCommands(1));
        // An empty list stays empty (that toolbar is then not shown).
        EXPECT_TRUE(L.Toolbar(2).AlternativeCommands.empty());
        EXPECT_EQ(L.Toolbar(3).Commands, DefaultToolbarCommands(3));
    }
    // Nothing stored: not available, and the defaults.
    TToolbarSettings E;
    TRegistryEx Empty(Dir / "empty");
    // A fresh object already holds the defaults, so the list is emptied first; otherwise the check
    // would pass even if LoadOrDefaults did nothing.
    E.Toolbar(0).Commands.clear();
    E.LoadOrDefaults(Empty, 10700000);
    EXPECT_EQ(E.Toolbar(0).Commands, DefaultToolbarCommands(0));
}

TEST(ToolbarSettings, DamagedListFallsBackToItsDefaultsOnly) {
    test::TempDir Dir;
    {
        TToolbarSettings S;
        S.LargeButtons = true;
        S.Toolbar(0).AlternativeCommands = {120};
        S.Toolbar(2).Commands = {600};
        TIniFile Ini((Dir / "m.ini").string(), true);
        S.Save(Ini);
        Ini.Path = Root;
        Ini.OpenKey("STANDARD");
        Ini.WriteString("Commands", "000000zz00000064");
        Ini.OpenKey("EXTENDED");
        // With the control character this is eight characters, one full entry, so its bad digits
        // count as damage; a shorter text would be a remainder, which ParseCommandList ignores.
        // The escape ends before the g, which is not a hex digit.
        Ini.WriteString("AlternativeCommands", "\x01garbage");
        Ini.UpdateFile();
    }
    TToolbarSettings L;
    TIniFile Ini((Dir / "m.ini").string(), false);
    EXPECT_TRUE(L.Load(Ini, 10700000));
    EXPECT_EQ(L.Toolbar(0).Commands, DefaultToolbarCommands(0));
    EXPECT_EQ(L.Toolbar(0).AlternativeCommands, TToolbarCommandList{120});
    EXPECT_EQ(L.Toolbar(2).Commands, TToolbarCommandList{600});
    EXPECT_EQ(L.Toolbar(2).AlternativeCommands, DefaultAlternativeCommands(2));
    EXPECT_TRUE(L.LargeButtons);
}

TEST(ToolbarButtonImages, AliasesAndLookup) {
    // The answers are positions in this ascending array: 4534 has no entry of its own and gives 2,
    // the place of 3930. A command with neither entry nor alias gives -1.
    const int32_t Ids[] = {0, 702, 3930, 9000, 150200};
    EXPECT_EQ(ImageIndexIn(Ids, 702), 1);
    EXPECT_EQ(ImageIndexIn(Ids, 15830), 1); // shows the Format Brush
    EXPECT_EQ(ImageIndexIn(Ids, 4534), 2);
    EXPECT_EQ(ImageIndexIn(Ids, 15812), 3);
    EXPECT_EQ(ImageIndexIn(Ids, 9531), 4);
    EXPECT_EQ(ImageIndexIn(Ids, 12345), -1);
    EXPECT_EQ(ImageIndexIn({}, 702), -1);
}

// Every command of the built-in toolbars (but the combo boxes) and every alias target has an
// image of its own, visible in both strips; the large lists hold the same images doubled.
TEST(ToolbarButtonImages, EveryImageCommandHasAnImage) {
    TToolbarButtonImages B;
    const std::vector<int32_t>& Ids = B.CommandIds();
    ASSERT_FALSE(Ids.empty());
    EXPECT_TRUE(std::is_sorted(Ids.begin(), Ids.end()));
    EXPECT_EQ(Ids.front(), 0);
    B.LoadImages(false);
    ASSERT_EQ(B.Images()->Count(), int(Ids.size()));
    ASSERT_EQ(B.DisabledImages()->Count(), int(Ids.size()));
    EXPECT_EQ(B.LargeImages(), nullptr);
    // The top byte of a pixel is its alpha. At least eight pixels must be above 0x40, about a
    // quarter opacity, so an empty or nearly transparent cell fails.
    auto Visible = [](const platform::TBitmapPixels& P) {
        return std::count_if(P.Pixels.begin(), P.Pixels.end(),
                             [](uint32_t Px) { return (Px >> 24) > 0x40; }) >= 8;
    };
    for (size_t i = 0; i < Ids.size(); ++i) {
        EXPECT_TRUE(Visible(B.Images()->Image(int(i)))) << Ids[i];
        EXPECT_TRUE(Visible(B.DisabledImages()->Image(int(i)))) << Ids[i];
    }
    // A command can stand in several lists, as 6263 does; the set looks it up once. The range
    // 200000 to 300000 is left out because it holds combo boxes such as 206100.
    std::set<int32_t> Wanted;
    for (int t = 0; t < ToolbarCount; ++t)
        for (const auto& L : {DefaultToolbarCommands(t), DefaultAlternativeCommands(t)})
            for (int32_t C : L)
                if (C != Sep && (C < 200000 || C > 300000)) Wanted.insert(C);
    for (int32_t C : {4546, 4547, 15830, 4534, 9500, 9501, 9505, 9506, 9531, 15825})
        Wanted.insert(C);
    // Index 0 belongs to command 0, so these commands must come out above it, which rules out -1
    // as well.
    for (int32_t C : Wanted)
        EXPECT_GT(B.ImageIndexOf(C), 0) << C;
    EXPECT_EQ(B.ImageIndexOf(123456), -1);

    B.LoadImages(true);
    ASSERT_NE(B.LargeImages(), nullptr);
    EXPECT_EQ(B.LargeImages()->Width(), 32);
    EXPECT_EQ(B.LargeImages()->Count(), int(Ids.size()));
    EXPECT_EQ(B.LargeDisabledImages()->Count(), int(Ids.size()));
    // Turning large buttons off keeps the large lists.
    B.LoadImages(false);
    EXPECT_EQ(B.LargeImages()->Count(), int(Ids.size()));
    // The command-list look: the image over olive.
    const platform::TBitmapPixels Bold = B.CommandImage(12120);
    // An unknown command still gives a picture, with olive (0xFF808000) in its first pixel.
    // Comparing against it shows that command 12120 really draws something.
    const platform::TBitmapPixels None = B.CommandImage(123456);
    EXPECT_EQ(None.Pixels.front(), 0xFF808000u);
    EXPECT_NE(Bold.Pixels, None.Pixels);
}

} // namespace toolbar_settings_test
} // namespace mv
