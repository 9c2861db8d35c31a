// The format palette model: the built-in palette read from its resource, storing and reading
// the "FormatPalette" setting (a value that does not read gives the built-in palette and a
// message), "Format N" naming, the sample format, matching the copied format, and applying
// an item to a selection with one Undo or loading the Format Brush without one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "foundation/Fonts.h"
#include "foundation/FormatDescr.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/Styles.h"
#include "panels/FormatPalette.h"
#include "shell/KeyCode.h"
#include "shell/commands/CommandHandlers.h"
#include "tests/panels/DialogTestEnv.h"

namespace mv {
namespace format_palette_test {

// Ctrl+Shift+B as the hot-key manager packs it (modifiers low, key above).
constexpr uint32_t CtrlShiftB = MakeKeyCode(kcCtrl | kcShift, 'B');

// Names in item order: palette items count from 1, so BuiltInNames[0] is item 1 and the last
// entry, "Engraved", is item 21. Items that a test adds start at 22.
const std::vector<std::string> BuiltInNames = {"Bold",
                                               "Italic",
                                               "Bold Italic",
                                               "Bold Red",
                                               "Underline",
                                               "Strikethrough",
                                               "Arial",
                                               "Verdana",
                                               "Times New Roman",
                                               "Font Size 8pt",
                                               "Font Size 10pt",
                                               "Font Size 12pt",
                                               "Font Size 14pt",
                                               "Condensed",
                                               "Expanded",
                                               "Internet Address",
                                               "Shadow",
                                               "Outline",
                                               "Shadow+Outline",
                                               "Embossed",
                                               "Engraved"};

// Fixture for tests of the palette model. No document is open after SetUp; a test that needs one
// calls Open() itself. The two format clipboards are globals that several tests overwrite, so they
// are copied in SetUp and put back in TearDown, otherwise a copied format would leak into the
// tests that run later.
class FormatPaletteTest : public test::TDialogTest {
protected:
    void SetUp() override {
        TDialogTest::SetUp();
        RegisterCommandHandlers(Manager);
        SavedFont = FontFormatClipboard;
        SavedPar = ParFormatClipboard;
    }
    void TearDown() override {
        FontFormatClipboard = SavedFont;
        ParFormatClipboard = SavedPar;
        TDialogTest::TearDown();
    }
    // Reads the character format the document gives at one position, so that a test can compare a
    // character inside the selection with one outside it.
    TCharFormat CharAt(int32_t Par, int32_t Char) {
        TDocPos P;
        MakePos(Par, Char, P);
        TCharFormat F;
        Doc->GetCharFormatAt(P, F);
        return F;
    }
    TFontFormatClipboard SavedFont;
    TParFormatClipboard SavedPar;
};

// Collects the item names for comparison with BuiltInNames. The loop runs from 1 up to and
// including ItemCount() because index 0 is the "Normal" style, which is not counted as an item.
std::vector<std::string> Names(TFormatPalette& P) {
    std::vector<std::string> Out;
    for (int32_t i = 1; i <= P.ItemCount(); ++i)
        Out.push_back(P.Item(i).Name);
    return Out;
}

TEST_F(FormatPaletteTest, BuiltInPaletteHoldsItsItemsInOrderWithTheirFormats) {
    TFormatPalette P;
    P.LoadBuiltIn();
    EXPECT_FALSE(P.Custom);
    // The palette is kept as a document whose styles are the items; style 0 is "Normal", which is
    // why the first item has index 1.
    EXPECT_EQ(P.Doc().Styles->operator[](0).Name, "Normal");
    ASSERT_EQ(Names(P), BuiltInNames);
    const auto Font = [&](int32_t i) {
        return FontManager->GetRegFontName(P.Item(i).CharFormat.Font);
    };
    EXPECT_EQ(P.Item(1).CharFormat.Bold, 1);
    EXPECT_EQ(P.Item(1).CharFormat.Italic, NotSet) << "only the fields an item sets are set";
    // Colours hold red in the low byte, so 0x0000FF is red here and 0xFF0000, expected of
    // "Internet Address" below, is blue.
    EXPECT_EQ(P.Item(4).CharFormat.Color, 0x0000FF);
    EXPECT_EQ(Font(7), "Arial");
    EXPECT_EQ(Font(8), "Verdana");
    EXPECT_EQ(Font(9), "Times New Roman");
    // Sizes are in half-points: "Font Size 8pt" gives 16 and "Font Size 14pt" gives 28.
    EXPECT_EQ(P.Item(10).CharFormat.Size, 16);
    EXPECT_EQ(P.Item(13).CharFormat.Size, 28);
    EXPECT_EQ(P.Item(14).CharFormat.Spacing, -5);
    EXPECT_EQ(P.Item(15).CharFormat.Spacing, 5);
    EXPECT_EQ(P.Item(16).CharFormat.Color, 0xFF0000);
    EXPECT_EQ(P.Item(16).CharFormat.Underline, 1);
    EXPECT_EQ(P.Item(19).CharFormat.Shadow, 1);
    EXPECT_EQ(P.Item(19).CharFormat.Outline, 1);
    EXPECT_EQ(P.Item(20).CharFormat.Emboss, 1);
    EXPECT_EQ(P.Item(21).CharFormat.Engrave, 1);
}

// The blocks share one storage and depend on their order: each palette starts from what the block
// before it left there. The first leaves an empty value, which the second reads as the built-in
// palette; the third reads back what the second changed.
TEST_F(FormatPaletteTest, SettingRoundTripAndFallbacks) {
    TRegistryEx Reg(Env.Dir / "registry");
    {
        // Unchanged built-in palette: an empty value is written.
        TFormatPalette P;
        P.LoadSettings(Reg, true);
        EXPECT_FALSE(P.Custom);
        P.SaveSettings(Reg);
        // The path is set before every direct read or write because SaveSettings puts back the
        // path it found, so it can't be relied on to leave the storage at the options key.
        Reg.Path = OptionsRootKey;
        EXPECT_EQ(Reg.ReadLongString("FormatPalette", "x"), "");
    }
    {
        // A changed palette is stored and read back with every item, format and key.
        TFormatPalette P;
        P.LoadSettings(Reg, false);
        EXPECT_EQ(Names(P), BuiltInNames);
        TCharFormat F;
        ResetCharFormat(F);
        F.Italic = 1;
        F.Size = 40;
        const int32_t i = P.AddFormat(&F);
        P.Item(i).HotKeyCode = CtrlShiftB;
        // The second argument is a step, not a target: item 1 moves down by one, so "Bold" and
        // "Italic" change places. The swap of Want[0] and Want[1] in the next block mirrors this.
        P.MoveItem(1, 1);
        Reg.Path = "elsewhere";
        P.SaveSettings(Reg);
        EXPECT_EQ(Reg.Path, "elsewhere") << "the storage returns to its key";
    }
    {
        TFormatPalette P;
        P.LoadSettings(Reg, false);
        EXPECT_TRUE(P.Custom);
        std::vector<std::string> Want = BuiltInNames;
        std::swap(Want[0], Want[1]);
        Want.push_back("Format 1");
        ASSERT_EQ(Names(P), Want);
        EXPECT_EQ(P.Item(1).CharFormat.Italic, 1);
        EXPECT_EQ(P.Item(2).CharFormat.Bold, 1);
        EXPECT_EQ(P.Item(22).CharFormat.Size, 40);
        EXPECT_EQ(P.Item(22).CharFormat.Italic, 1);
        EXPECT_EQ(P.Item(22).HotKeyCode, CtrlShiftB);
        EXPECT_EQ(P.ItemOfKey(CtrlShiftB), 22);
        EXPECT_TRUE(Env.Messages.Texts.empty());
    }
    {
        // A value that does not read: the built-in palette, told in a message; the stored
        // value is left for the user to see.
        Reg.Path = OptionsRootKey;
        Reg.WriteLongString("FormatPalette", "this is no palette");
        TFormatPalette P;
        P.LoadSettings(Reg, false);
        EXPECT_EQ(Names(P), BuiltInNames);
        EXPECT_FALSE(P.Custom);
        EXPECT_EQ(Env.Messages.Texts.size(), 1u);
        // Saving at shutdown keeps the stored value while the palette is unchanged; a change
        // stores the new palette.
        P.SaveSettings(Reg);
        Reg.Path = OptionsRootKey;
        EXPECT_EQ(Reg.ReadLongString("FormatPalette", ""), "this is no palette");
        TCharFormat F;
        ResetCharFormat(F);
        F.Bold = 1;
        P.AddFormat(&F);
        P.SaveSettings(Reg);
        Reg.Path = OptionsRootKey;
        // A stored palette is RTF text, so finding "rtf" shows that the unreadable value was
        // replaced once the palette had changed.
        EXPECT_NE(Reg.ReadLongString("FormatPalette", "").find("rtf"), std::string::npos);
    }
}

TEST_F(FormatPaletteTest, NewFormatsTakeTheFirstFreeNumber) {
    TFormatPalette P;
    P.LoadBuiltIn();
    P.AddFormat(nullptr);
    P.AddFormat(nullptr);
    P.AddFormat(nullptr);
    ASSERT_EQ(P.Item(22).Name, "Format 1");
    ASSERT_EQ(P.Item(23).Name, "Format 2");
    // Deleting "Format 2" leaves "Format 1" and "Format 3". The next name fills the gap with 2; a
    // name made from the item count or the highest number would not.
    P.DeleteItem(23);
    EXPECT_TRUE(P.Custom);
    EXPECT_EQ(NewFormatName(P), "Format 2");
    // Item 22 was "Format 1", so this rename frees number 1 and takes number 2 in lower case.
    P.Item(22).Name = P.Item(22).DisplayName = "format 2"; // other letter case is taken
    EXPECT_EQ(NewFormatName(P), "Format 1");
    const int32_t i = P.AddFormat(nullptr);
    // An item added without a format sets no character field at all, so every field must read
    // NotSet rather than zero, which would be a real value.
    for (int f = 0; f < CharFormatFieldCount; ++f)
        EXPECT_EQ(P.Item(i).CharFormat[f], NotSet) << f;
}

TEST_F(FormatPaletteTest, NamesMovesAndDeletes) {
    TFormatPalette P;
    P.LoadBuiltIn();
    struct Case {
        std::string Name;
        bool Refused;
    };
    // CheckName returns the refusal text, or an empty string for a good name. It is asked for item
    // 1, "Bold": its own name passes, "ITALIC" clashes with item 2 whatever the letter case, and
    // "Normal" passes because it names no item. The longest name allowed is 255 characters.
    for (const Case& C :
         {Case{"", true}, Case{std::string(256, 'a'), true}, Case{std::string(255, 'a'), false},
          Case{"ITALIC", true}, Case{"Bold", false}, Case{"Normal", false}})
        EXPECT_EQ(!P.CheckName(1, C.Name).empty(), C.Refused) << C.Name.substr(0, 10);
    // MoveItem returns the index where the item ends up, so a move past either end returns the
    // index it was given.
    EXPECT_EQ(P.MoveItem(1, -1), 1) << "the first item does not move up";
    EXPECT_EQ(P.MoveItem(21, 1), 21);
    EXPECT_EQ(P.MoveItem(2, -1), 1);
    EXPECT_EQ(P.Item(1).Name, "Italic");
    // An item's NextStyle is its own index, so it has to be renumbered when the item moves;
    // "Italic" came from index 2 and must now say 1.
    EXPECT_EQ(P.Item(1).NextStyle, 1);
    EXPECT_FALSE(P.DeleteItem(0)) << "Normal is no item";
    EXPECT_TRUE(P.DeleteItem(21));
    EXPECT_EQ(P.ItemCount(), 20);
}

// The sample size is limited to 8 .. 28 half-points: 144 becomes 28, 6 becomes 8 and 12 stays. A
// format without a size is shown at 22, which is 11 points.
TEST_F(FormatPaletteTest, SampleFormatKeepsSizeAndFontDrawable) {
    TCharFormat F;
    ResetCharFormat(F);
    EXPECT_EQ(PaletteSampleFormat(F).Size, 22);
    F.Size = 144;
    EXPECT_EQ(PaletteSampleFormat(F).Size, 28);
    F.Size = 12; // 6 points lie within 4 .. 14 points
    EXPECT_EQ(PaletteSampleFormat(F).Size, 12);
    F.Size = 6;
    EXPECT_EQ(PaletteSampleFormat(F).Size, 8);
    F.Bold = 1;
    EXPECT_EQ(PaletteSampleFormat(F).Bold, 1);
    // Charset 2 is the symbol charset, in which an item's name would come out as pictures, so the
    // sample falls back to the default font. Arial, with charset 0, is kept.
    F.Font = FontManager->RegisterFont("Symbol", 2, false);
    EXPECT_EQ(PaletteSampleFormat(F).Font, DefaultCharFormat.Font);
    F.Font = FontManager->RegisterFont("Arial", 0, false);
    EXPECT_EQ(PaletteSampleFormat(F).Font, F.Font);
}

// The match is on the whole format, not on a part of it: with Italic and Bold both set the answer
// is "Bold Italic", neither "Bold" nor "Italic". Paragraph fields count too, so setting just the
// alignment ends the match.
TEST_F(FormatPaletteTest, MatchingTheCopiedFormatNeverNamesNormal) {
    TFormatPalette P;
    P.LoadBuiltIn();
    FontFormatClipboard.Filled = false;
    EXPECT_EQ(P.GetCurrentFormatName(), "");
    ResetCharFormat(FontFormatClipboard.CharFormat);
    FontFormatClipboard.Filled = true;
    TParFormat Empty;
    ResetParFormat(Empty);
    SetParFormatClipboard(Empty, "");
    EXPECT_EQ(P.GetCurrentFormatName(), "") << "Normal sets nothing either, but is no item";
    FontFormatClipboard.CharFormat.Italic = 1;
    EXPECT_EQ(P.GetCurrentFormatName(), "Italic");
    FontFormatClipboard.CharFormat.Bold = 1;
    EXPECT_EQ(P.GetCurrentFormatName(), "Bold Italic");
    ParFormatClipboard.ParFormat.Alignment = 1;
    EXPECT_EQ(P.GetCurrentFormatName(), "");
}

TEST_F(FormatPaletteTest, ApplyingToASelectionIsUndoneAtOnce) {
    Open();
    const std::string Before = Rtf();
    // The selection covers the start of the first paragraph up to character 5; the checks below
    // take character 1 inside it and character 7 beyond it.
    Doc->SetSelection(0, 0, 0, 5, 0);
    ASSERT_TRUE(Doc->HasSelection());
    TFormatPalette& P = GetFormatPalette();
    P.LoadBuiltIn();
    const int32_t Italic = 2;
    const int32_t UndoBefore = Doc->UndoIndex;
    ApplyFormatPaletteItem(Italic, Manager);
    EXPECT_GT(Doc->UndoIndex, UndoBefore);
    EXPECT_EQ(CharAt(0, 1).Italic, 1);
    EXPECT_NE(CharAt(0, 7).Italic, 1);
    EXPECT_NE(Rtf(), Before);
    EXPECT_TRUE(Manager.Execute(cmUndo));
    EXPECT_EQ(Rtf(), Before) << "one Undo takes the whole item back";
    // GetFormatPalette returns a palette shared by the whole program, unlike the local ones in the
    // tests above, so it is released here to give the next test a fresh one.
    FreeFormatPalette();
}

TEST_F(FormatPaletteTest, ApplyingWithoutSelectionLoadsTheBrush) {
    Open();
    const std::string Before = Rtf();
    TFormatPalette& P = GetFormatPalette();
    P.LoadBuiltIn();
    ApplyFormatPaletteItem(4, Manager); // Bold Red
    EXPECT_EQ(Main.Tool, 2) << "the Format Brush is on";
    EXPECT_TRUE(FontFormatClipboard.Filled);
    EXPECT_EQ(FontFormatClipboard.CharFormat.Bold, 1);
    EXPECT_EQ(FontFormatClipboard.CharFormat.Color, 0x0000FF);
    // The brush takes its format from the clipboards, so item 4 now matches the copied format and
    // is found by name, while the document text stays as it was.
    EXPECT_TRUE(P.MatchesCurrentFormat(4));
    EXPECT_EQ(P.GetCurrentFormatName(), "Bold Red");
    EXPECT_EQ(Rtf(), Before);
    FreeFormatPalette();
}

} // namespace format_palette_test
} // namespace mv
