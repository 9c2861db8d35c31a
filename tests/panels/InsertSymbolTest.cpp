#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/LoadDocument.h"
#include "foundation/CommandIds.h"
#include "foundation/Fonts.h"
#include "foundation/Hooks.h"
#include "foundation/Kerning.h"
#include "foundation/Options.h"
#include "foundation/SystemRoutines.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/CharMapRules.h"
#include "panels/HotKeysForm.h"
#include "panels/InsertSymbolFrm.h"
#include "panels/PanelCommands.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Keys.h"
#include "platform/ui/SystemMetrics.h"
#include "shell/HotKeys.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"
#include "tests/support/DescribeDoc.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiInput.h"

namespace mv {
namespace {

using platform::Application;

// ---- Rules ----------------------------------------------------------------------------------

// A map of 37 characters (two full rows and five), five rows shown, 30 x 32 cells.
TCharMapGrid SmallGrid(int32_t Top = 0) {
    TCharMapGrid G;
    G.Count = 37;
    G.TopRow = Top;
    G.Width = 16 * 30 + 20;
    G.Height = 5 * 32 + 1;
    return G;
}

TEST(CharMapRulesTest, CellAtAPoint) {
    struct TCase {
        int32_t Top;
        TPoint P;
        bool Nearest;
        uint32_t Expected;
    };
    const TCase Cases[] = {
        {0, {0, 0}, false, 0},
        {0, {-40, -9}, false, 0}, // clamped into the control
        {0, {45, 10}, false, 1},
        {0, {479, 0}, false, 15},
        {0, {495, 0}, false, 15}, // over the scroll bar: the last column
        {0, {10, 40}, false, 16},
        {0, {100, 70}, false, 35},
        {0, {200, 70}, false, NoCharMapCell}, // past the last character
        {0, {200, 70}, true, 22},             // nearest: one row up beats two columns left
        {0, {10, 140}, true, 32},             // below the partly filled last row
        {0, {479, 159}, true, 31},            // far corner: the ties go to the first found
        {1, {0, 0}, false, 16},               // scrolled one row
        {1, {100, 38}, true, 35},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(CharMapCellAt(SmallGrid(C.Top), C.P, C.Nearest), C.Expected)
            << C.Top << " " << C.P.X << "," << C.P.Y << " " << C.Nearest;
    TCharMapGrid Empty = SmallGrid();
    Empty.Count = 0;
    EXPECT_EQ(CharMapCellAt(Empty, {100, 100}, false), 0u);
}

TEST(CharMapRulesTest, ScrollingAndKeys) {
    // 200 characters: 13 rows, 5 shown.
    TCharMapGrid G = SmallGrid();
    G.Count = 200;
    struct TTop {
        int32_t Top, Selected, Hint, Expected;
    };
    const TTop Tops[] = {
        {0, 20, -1, 0},  // visible: stays
        {0, 100, -1, 2}, // below: brought to the last row
        {5, 20, -1, 1},  // above: brought to the top
        {0, 64, 199, 4}, // hint at the end, then the selection's row brought back into view
        {8, 48, 60, 3},  // hint above, selection three rows up
        {0, 199, -1, 8},
    };
    for (const TTop& T : Tops) {
        G.TopRow = T.Top;
        EXPECT_EQ(CharMapTopRow(G, T.Selected, T.Hint), T.Expected) << T.Top << " " << T.Selected;
    }
    using namespace platform;
    struct TKey {
        int32_t Top, Selected;
        uint16_t Key;
        bool Moves;
        int32_t Target, Hint;
    };
    const TKey Keys[] = {
        {0, 5, VK_RIGHT, true, 6, -1},   {0, 0, VK_LEFT, true, 0, -1},
        {0, 5, VK_UP, false, 0, -1},     {0, 20, VK_UP, true, 4, -1},
        {0, 195, VK_DOWN, false, 0, -1}, {0, 180, VK_DOWN, true, 196, -1},
        {0, 5, VK_END, true, 199, -1},   {3, 70, VK_HOME, true, 0, -1},
        {0, 5, VK_NEXT, true, 64, 199},  {6, 100, VK_PRIOR, true, 32, -1},
        {8, 150, VK_NEXT, false, 0, -1}, // every row below shows already
    };
    for (const TKey& K : Keys) {
        G.TopRow = K.Top;
        int32_t Target = 0, Hint = -1;
        EXPECT_EQ(CharMapKeyTarget(G, K.Selected, K.Key, Target, Hint), K.Moves) << K.Key;
        if (!K.Moves) continue;
        EXPECT_EQ(Target, K.Target) << K.Key;
        EXPECT_EQ(Hint, K.Hint) << K.Key;
    }
    // PageDown on a map whose rows all fit does nothing.
    TCharMapGrid Small = SmallGrid();
    int32_t Target = 0, Hint = 0;
    EXPECT_FALSE(CharMapKeyTarget(Small, 3, VK_NEXT, Target, Hint));
}

TEST(CharMapRulesTest, CodeBoxInDecimalAndHexadecimal) {
    EXPECT_EQ(FormatSymbolCode(169, true), "a9");
    EXPECT_EQ(FormatSymbolCode(169, false), "169");
    EXPECT_EQ(SymbolHint("Arial", 169, true), "Arial (a9)");
    struct TParse {
        const char* Text;
        bool Hex, Valid;
        int32_t Code;
    };
    const TParse Parses[] = {
        {"a9", true, true, 169}, {"A9", true, true, 169},        {" 169 ", false, true, 169},
        {"a9", false, false, 0}, {"", false, false, 0},          {"12x", true, false, 0},
        {"-5", false, false, 0}, {"ffffffffff", true, false, 0},
    };
    for (const TParse& P : Parses) {
        int32_t Code = -1;
        EXPECT_EQ(ParseSymbolCode(P.Text, P.Hex, Code), P.Valid) << P.Text;
        if (P.Valid) EXPECT_EQ(Code, P.Code) << P.Text;
    }
    struct TSwitch {
        const char* Text;
        bool OldHex, NewHex;
        const char* Expected;
    };
    const TSwitch Switches[] = {
        {"169", false, true, "a9"},      {"a9", true, false, "169"},
        {"", false, true, ""},           {"20", false, true, "20"}, // below 32: left alone
        {"70000", false, true, "70000"}, {"zz", true, false, "zz"},
    };
    for (const TSwitch& S : Switches)
        EXPECT_EQ(SwitchSymbolCodeBase(S.Text, S.OldHex, S.NewHex), S.Expected) << S.Text;
}

TEST(CharMapRulesTest, FavouritesAreKept) {
    const auto Parsed = ParseFavoriteSymbols(
        "Arial\t169\n\t65\nSymbol\t31\nWingdings\t70000\nA\tB\tC\nWingdings\t74\r\nBad\tx\n");
    ASSERT_EQ(Parsed.size(), 2u);
    EXPECT_EQ(Parsed[0], (TFavoriteSymbol{"Arial", 169}));
    EXPECT_EQ(Parsed[1], (TFavoriteSymbol{"Wingdings", 74}));
    EXPECT_EQ(FavoriteSymbolsText(Parsed), "Arial\t169\nWingdings\t74");
    EXPECT_EQ(ParseFavoriteSymbols(FavoriteSymbolsText(Parsed)), Parsed);

    std::vector<TFavoriteSymbol> F;
    int32_t Index = -1;
    struct TAdd {
        TFavoriteSymbol Symbol;
        bool Added;
        int32_t Index;
        size_t Size;
    };
    const TAdd Adds[] = {
        {{"Arial", 169}, true, 0, 1},  {{"Arial", 169}, false, 0, 1}, // the same face twice: once
        {{"Symbol", 169}, true, 1, 2}, // the same code in another face
        {{"Symbol", 169}, true, 2, 3}, // only the first with the code is compared
        {{"Arial", 65}, true, 3, 4},
    };
    for (const TAdd& A : Adds) {
        EXPECT_EQ(AddFavoriteSymbol(F, A.Symbol, Index), A.Added) << A.Symbol.Face;
        EXPECT_EQ(Index, A.Index);
        EXPECT_EQ(F.size(), A.Size);
    }
    EXPECT_EQ(DeleteFavoriteSymbol(F, 1), 1); // the entry now at that place
    EXPECT_EQ(DeleteFavoriteSymbol(F, 2), 1); // the last: the previous one
    EXPECT_EQ(DeleteFavoriteSymbol(F, 0), 0);
    EXPECT_EQ(DeleteFavoriteSymbol(F, 0), -1); // empty
    EXPECT_EQ(DeleteFavoriteSymbol(F, 0), -1);
}

TEST(CharMapRulesTest, ClipFileNames) {
    EXPECT_EQ(SymbolClipFileName("Arial", 169), "Arial (#00169).rtf");
    EXPECT_EQ(SymbolClipFileName("Arial", 123456), "Arial (#123456).rtf");
    // A face name cannot make the file land in another folder.
    EXPECT_EQ(SymbolClipFileName("A/B\\C:D", 65), "A_B_C_D (#00065).rtf");
    EXPECT_EQ(SymbolClipFileName("..", 65), "__ (#00065).rtf");
    EXPECT_EQ(SpecialCharClipFileName("1/4 Em Space"), "1_4 Em Space.rtf");
}

TEST(CharMapRulesTest, FaceCoverageAndSubsets) {
    std::vector<char16_t> Chars;
    bool HasMap = false;
    GetFaceCharacters("DejaVu Sans", Chars, HasMap);
    if (!HasMap) GTEST_SKIP() << "DejaVu Sans is not installed";
    auto Has = [&](char16_t C) { return std::find(Chars.begin(), Chars.end(), C) != Chars.end(); };
    EXPECT_TRUE(Has(u'A'));
    EXPECT_TRUE(Has(u'\u03A9'));
    EXPECT_FALSE(Has(u'\u00A0'));
    EXPECT_FALSE(Has(u'\u00AD'));
    EXPECT_FALSE(Has(u'\x1F'));
    EXPECT_TRUE(std::is_sorted(Chars.begin(), Chars.end()));
    const auto Subsets = CharSubsets(Chars);
    ASSERT_GT(Subsets.size(), 3u);
    EXPECT_EQ(Subsets[0].Name, "Basic Latin");
    int32_t First = 0, Last = 0;
    ASSERT_TRUE(SubsetRange(Chars, SubsetOfChar(u'\u03A9'), First, Last));
    EXPECT_LE(Chars[size_t(First)], u'\u03A9');
    EXPECT_GE(Chars[size_t(Last)], u'\u03A9');

    // Without a Unicode map: 32-255 less the codes the map never shows; no subsets to offer.
    GetCharactersFromCmap({}, Chars, HasMap);
    EXPECT_FALSE(HasMap);
    EXPECT_EQ(Chars.front(), u' ');
    EXPECT_EQ(Chars.back(), u'\u00FF');
    EXPECT_FALSE(Has(u'\u0080'));
}

// ---- The window, as a user drives it ----------------------------------------------------------

class InsertSymbolWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Options.ClipLib.Folder = (Dir / "clips").string();
        Options.FavSymbols.clear();
        Options.Internal.InsSymbol.InsSymbol_Hex = false;
        Options.Internal.InsSymbol.InsSymbol_Font = "DejaVu Sans";
        Options.Internal.InsSymbol.InsSymbol_Symbol = 65;
        SavedHooks = FoundationHooks();
        TFoundationHooks H = SavedHooks;
        H.MsgDlgPresenter = &Messages;
        SetFoundationHooks(H);
        Doc = Load("Plain text here.\\par");
        ASSERT_TRUE(Doc);
        Doc->SetCaretAt(0, 6, 0, 0);
        Pin = std::make_unique<TTargetDocScope>(GetCommandManager(), Doc.get());
        GetCommandManager().SetCommandWindows(&Windows);
        RegisterCommandHandlers(GetCommandManager());
    }
    void TearDown() override {
        FreeInsertSymbolWindow();
        GetCommandManager().SetCommandWindows(nullptr);
        GetCommandManager().RemoveHandlers();
        Pin.reset();
        SetFoundationHooks(SavedHooks);
        Application->OnModalBegin = nullptr;
    }
    std::unique_ptr<TDoc> Load(const std::string& Body) {
        const std::string Rtf =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0 " + Body + "}";
        auto D = std::make_unique<TDoc>(false);
        TDocOpeningOptions O;
        O.Source = 1;
        O.Format = dfmtRtf;
        O.Buffer = reinterpret_cast<const uint8_t*>(Rtf.data());
        O.Size = int32_t(Rtf.size());
        DocFiles(*D).NoQuestions = true;
        if (!LoadDocument(*D, O)) return nullptr;
        return D;
    }
    std::string Body() {
        TDocRange R;
        Doc->GetMainTextRange(R);
        WideString W;
        Doc->GetRangeTextW(R, true, W);
        return platform::WideToUtf8(W);
    }
    // The face of the character at Char of the first paragraph.
    std::string FontAt(int32_t Char) {
        TCharFormat F;
        TDocPos P;
        P.Char = Char + 1; // the format of the character before the position
        Doc->GetCharFormatAt(P, F);
        return FontManager ? FontManager->GetRegFontName(F.Font) : std::string();
    }
    static bool Installed(const std::string& Face) {
        std::vector<char16_t> Chars;
        bool HasMap = false;
        GetFaceCharacters(Face, Chars, HasMap);
        return HasMap && std::find(Chars.begin(), Chars.end(), u'\u03A9') != Chars.end();
    }

    TWindowlessRoot Root;
    test::TempDir Dir;
    test::TMessageRecorder Messages;
    TFoundationHooks SavedHooks;
    std::unique_ptr<TDoc> Doc;
    std::unique_ptr<TTargetDocScope> Pin;
    TPanelCommandWindows Windows;
};

// Insert Symbol inserts a character of another face at the caret as one undoable step; the
// window stays open for the next.
TEST_F(InsertSymbolWindowTest, InsertsACharacterOfAnotherFontAsOneStep) {
    if (!Installed("DejaVu Sans")) GTEST_SKIP() << "DejaVu Sans is not installed";
    ASSERT_TRUE(GetCommandManager().IsCommandEnabled(cmInsertSymbol));
    GetCommandManager().Execute(cmInsertSymbol);
    TInsertSymbolForm* W = InsertSymbolWindow();
    ASSERT_NE(W, nullptr);
    EXPECT_TRUE(W->Visible());
    EXPECT_EQ(W->CharMap->FontName, "DejaVu Sans");
    EXPECT_EQ(W->CodeEdt->Text(), "65");
    EXPECT_TRUE(W->SubsetCmbBx->Visible());

    // The code typed in hexadecimal selects the character and its subset.
    test::SendMouse(W->HexRadBtn, platform::mbLeft, 3, 3);
    test::SendMouse(W->HexRadBtn, platform::mbLeft, 3, 3, {}, test::TMouseKind::Up);
    EXPECT_TRUE(Options.Internal.InsSymbol.InsSymbol_Hex);
    EXPECT_EQ(W->CodeEdt->Text(), "41");
    W->CodeEdt->SetText("03A9");
    EXPECT_EQ(W->CharMap->SelectedChar(), u'\u03A9');
    EXPECT_EQ(W->CodeEdt->Text(), "03A9");                         // kept as typed
    EXPECT_EQ(Options.Internal.InsSymbol.InsSymbol_Symbol, 0x3A9); // saved with the options
    EXPECT_EQ(W->SubsetCmbBx->Items().Strings(W->SubsetCmbBx->ItemIndex()), "Greek and Coptic");
    EXPECT_EQ(W->HotKeyEdt->Text(), "(None)");
    EXPECT_TRUE(W->HotKeyBtn->Visible());
    EXPECT_LE(W->HotKeyBtn->Left() + W->HotKeyBtn->Width(), W->CharPage->ClientWidth());

    const std::string Before = Body();
    const size_t Undo = Doc->UndoList.size();
    test::SendMouse(W->InsertBtn, platform::mbLeft, 5, 5);
    test::SendMouse(W->InsertBtn, platform::mbLeft, 5, 5, {}, test::TMouseKind::Up);
    EXPECT_EQ(Body().substr(0, 9), "Plain \xCE\xA9t");
    EXPECT_EQ(FontAt(6), "DejaVu Sans");
    EXPECT_EQ(FontAt(7), "Liberation Serif");
    EXPECT_EQ(Doc->UndoList.size(), Undo + 1);
    EXPECT_TRUE(W->Visible());
    Doc->Undo();
    EXPECT_EQ(Body(), Before);
    EXPECT_TRUE(Messages.Texts.empty());

    // An invalid code: the message, nothing inserted.
    W->CodeEdt->SetText("xyz");
    EXPECT_EQ(W->HotKeyEdt->Text(), ""); // no current symbol
    W->InsertClick();
    ASSERT_EQ(Messages.Errors.size(), 1u);
    EXPECT_EQ(Messages.Errors[0], "The specified number is invalid.");
    EXPECT_EQ(Body(), Before);
}

// The map as the mouse and the keys drive it: a press selects the nearest cell and magnifies,
// the release ends the drag, the arrows move the selection, a double click inserts.
TEST_F(InsertSymbolWindowTest, MapFollowsMouseAndKeys) {
    if (!Installed("DejaVu Sans")) GTEST_SKIP() << "DejaVu Sans is not installed";
    TInsertSymbolForm& W = ShowInsertSymbolWindow();
    TCharMap* Map = W.CharMap;
    const int32_t CW = Map->CellWidth(), CH = Map->CellHeight();
    test::SendMouse(Map, platform::mbLeft, CW * 2 + 5, CH + 5);
    EXPECT_EQ(Map->SelectedIndex(), 16 * (Map->TopRow() + 1) + 2);
    EXPECT_TRUE(Map->Magnifying());
    EXPECT_TRUE(Map->Dragging());
    test::SendMouse(Map, platform::mbLeft, CW * 2 + 5, CH + 5, {}, test::TMouseKind::Up);
    EXPECT_FALSE(Map->Dragging());
    // Escape while the button is held ends the drag and frees the pointer.
    test::SendMouse(Map, platform::mbLeft, CW * 2 + 5, CH + 5);
    ASSERT_TRUE(Map->Dragging());
    test::SendKey(Map, platform::VK_ESCAPE);
    EXPECT_FALSE(Map->Dragging());
    TRect Clip;
    EXPECT_FALSE(platform::GetClipCursor(Clip)) << "the pointer is no longer held in the map";
    test::SendMouse(Map, platform::mbLeft, CW * 2 + 5, CH + 5, {}, test::TMouseKind::Up);
    const int32_t At = Map->SelectedIndex();
    test::SendKey(Map, platform::VK_RIGHT);
    EXPECT_EQ(Map->SelectedIndex(), At + 1);
    EXPECT_EQ(W.CodeEdt->Text(), std::to_string(Map->SelectedChar()));
    test::SendKey(Map, platform::VK_END);
    EXPECT_EQ(Map->SelectedIndex(), int32_t(Map->Chars().size()) - 1);
    EXPECT_EQ(Map->TopRow(), Map->TotalRows() - Map->VisibleRows());
    test::SendKey(Map, platform::VK_HOME);
    EXPECT_EQ(Map->SelectedIndex(), 0);
    EXPECT_EQ(Map->TopRow(), 0);

    const size_t Undo = Doc->UndoList.size();
    test::SendMouse(Map, platform::mbLeft, CW + 5, 5, {}, test::TMouseKind::Double);
    test::SendMouse(Map, platform::mbLeft, CW + 5, 5, {}, test::TMouseKind::Up);
    EXPECT_FALSE(Map->Magnifying());
    EXPECT_EQ(Doc->UndoList.size(), Undo + 1);
    EXPECT_EQ(Body().substr(6, 1), std::string(1, char(Map->SelectedChar())));
}

// Favourites are added once per face, kept in the settings and shown by a new window.
TEST_F(InsertSymbolWindowTest, FavouritesAreKeptAcrossWindows) {
    if (!Installed("DejaVu Sans")) GTEST_SKIP() << "DejaVu Sans is not installed";
    TInsertSymbolForm* W = &ShowInsertSymbolWindow();
    W->CodeEdt->SetText("937");
    W->AddFavoriteClick();
    W->AddFavoriteClick();
    EXPECT_EQ(Options.FavSymbols, "DejaVu Sans\t937");
    EXPECT_EQ(W->LastUsedMap(), W->FavMap);
    int32_t Code = 0;
    std::string Face;
    ASSERT_TRUE(W->CurrentSymbol(Code, Face));
    EXPECT_EQ(Code, 937);
    EXPECT_EQ(Face, "DejaVu Sans");
    FreeInsertSymbolWindow();

    W = &ShowInsertSymbolWindow();
    ASSERT_EQ(W->FavMap->Chars().size(), 1u);
    EXPECT_EQ(W->FavMap->Chars()[0], u'\u03A9');
    EXPECT_EQ(W->FavMap->CellFonts[0], "DejaVu Sans");
    // The window kept its face and character for the next run.
    EXPECT_EQ(W->CharMap->SelectedChar(), u'\u03A9');
    W->FavMap->SelectIndex(0, -1, false);
    W->DeleteFavoriteClick();
    EXPECT_TRUE(W->FavMap->Chars().empty());
    EXPECT_EQ(Options.FavSymbols, "");
}

// Export writes the symbol as a clip file of the "Symbols" folder, named after face and code.
TEST_F(InsertSymbolWindowTest, ExportsToTheClipLibrary) {
    if (!Installed("DejaVu Sans")) GTEST_SKIP() << "DejaVu Sans is not installed";
    TInsertSymbolForm& W = ShowInsertSymbolWindow();
    W.CodeEdt->SetText("169");
    const std::string Before = Body();
    W.ExportClick(true);
    const std::filesystem::path File = Dir / "clips" / "Symbols" / "DejaVu Sans (#00169).rtf";
    ASSERT_TRUE(std::filesystem::exists(File));
    auto Clip = std::make_unique<TDoc>(true);
    TDocOpeningOptions O;
    O.FileName = File.string();
    O.Format = dfmtRtf;
    DocFiles(*Clip).NoQuestions = true;
    ASSERT_TRUE(LoadDocument(*Clip, O));
    TDocRange R;
    Clip->GetMainTextRange(R);
    WideString Text;
    Clip->GetRangeTextW(R, true, Text);
    EXPECT_EQ(Text.substr(0, 1), u"\u00A9");
    EXPECT_EQ(Body(), Before); // the document is not touched

    // A special character takes its row's name, "/" made "_".
    W.Pages->SetActivePageIndex(1);
    W.SpecialLst->SetItemIndex(7);
    W.ExportClick(true);
    EXPECT_TRUE(std::filesystem::exists(Dir / "clips" / "Symbols" / "1_4 Em Space.rtf"));

    // To the clipboard: the character alone, through the Copy command.
    W.Pages->SetActivePageIndex(0);
    W.CodeEdt->SetText("169");
    const uint32_t Changes = platform::ClipboardChangeCount();
    W.ExportClick(false);
    EXPECT_NE(platform::ClipboardChangeCount(), Changes);
    std::vector<uint8_t> Data;
    ASSERT_TRUE(platform::GetClipboardData("text/plain", Data));
    EXPECT_EQ(std::string(Data.begin(), Data.end()).substr(0, 2), "\xC2\xA9");
    EXPECT_EQ(Body(), Before);
}

// The picker: Cancel gives 0 and leaves the document as it was; OK gives the chosen character
// of the caller's list, and the window is put back.
TEST_F(InsertSymbolWindowTest, PickerCancelAndOk) {
    if (!Installed("DejaVu Sans")) GTEST_SKIP() << "DejaVu Sans is not installed";
    const std::string Before = Body();
    const auto Described = test::DescribeWrittenBody(*Doc);
    const size_t Undo = Doc->UndoList.size();
    std::string Face = "DejaVu Sans";
    const int OldHeight = ShowInsertSymbolWindow().ClientHeight();
    const int OldCodeTop = InsertSymbolWindow()->CodeEdt->Top();
    // The map scrolled by the user, its selection out of view: both come back after picking.
    TCharMap& Main = *InsertSymbolWindow()->CharMap;
    ASSERT_GT(Main.TotalRows(), Main.VisibleRows() + 3);
    Main.ScrollBar()->SetPosition(3);
    ASSERT_EQ(Main.TopRow(), 3);
    const char16_t OldChar = Main.SelectedChar();
    InsertSymbolWindow()->Hide();
    Application->OnModalBegin = [&](platform::TComponent* M) {
        auto* F = dynamic_cast<TInsertSymbolForm*>(M);
        ASSERT_NE(F, nullptr);
        EXPECT_EQ(F->CloseBtn->Caption(), "Cancel");
        EXPECT_FALSE(F->FavMap->Visible());
        EXPECT_FALSE(F->HotKeyBtn->Visible());
        // The code controls moved up over the favourites; the window shrank as much.
        EXPECT_EQ(OldCodeTop - F->CodeEdt->Top(), ScaleByScreenDPI(55));
        EXPECT_EQ(OldHeight - F->ClientHeight(), ScaleByScreenDPI(55));
        F->CloseBtn->Click();
    };
    EXPECT_EQ(PickSymbol(Face, 0x3A9, nullptr, 1), 0);
    EXPECT_EQ(InsertSymbolWindow()->ClientHeight(), OldHeight);
    EXPECT_EQ(Main.SelectedChar(), OldChar);
    EXPECT_EQ(Main.TopRow(), 3);
    EXPECT_EQ(Body(), Before);
    EXPECT_EQ(test::DescribeWrittenBody(*Doc), Described); // every word and format
    EXPECT_EQ(Doc->UndoList.size(), Undo);

    const std::vector<char16_t> List = {u'\u2022', u'\u25CF', u'\u25A0'};
    Application->OnModalBegin = [](platform::TComponent* M) {
        auto* F = dynamic_cast<TInsertSymbolForm*>(M);
        ASSERT_NE(F, nullptr);
        EXPECT_EQ(F->CharMap->Chars().size(), 3u);
        EXPECT_FALSE(F->FontCmbBx->Visible());
        EXPECT_EQ(F->FontCmbBx->Items().Strings(F->FontCmbBx->ItemIndex()), "No Such Face");
        F->CharMap->SelectIndex(1, -1, false);
        F->InsertBtn->Click();
    };
    Face = "No Such Face"; // drawn in a stand-in face
    EXPECT_EQ(PickSymbol(Face, 0x2022, &List, 2), 0x25CF);
    EXPECT_EQ(Face, "No Such Face");
    EXPECT_EQ(Body(), Before);
    TInsertSymbolForm* W = InsertSymbolWindow();
    ASSERT_NE(W, nullptr);
    EXPECT_GT(W->CharMap->Chars().size(), 3u);
    EXPECT_EQ(W->InsertBtn->Caption(), "Insert");
    EXPECT_EQ(W->CodeEdt->Top(), OldCodeTop);
    for (int I = 0; I < W->FontCmbBx->Items().Count(); ++I)
        EXPECT_NE(W->FontCmbBx->Items().Strings(I), "No Such Face");

    // A caller's empty list: OK has nothing to take and nothing to report.
    const std::vector<char16_t> None;
    const size_t Shown = Messages.Texts.size();
    Application->OnModalBegin = [](platform::TComponent* M) {
        auto* F = dynamic_cast<TInsertSymbolForm*>(M);
        ASSERT_NE(F, nullptr);
        EXPECT_TRUE(F->CharMap->Chars().empty());
        F->InsertBtn->Click();
        EXPECT_EQ(F->ModalResult(), mrNone);
        F->CloseBtn->Click();
    };
    EXPECT_EQ(PickSymbol(Face, 0, &None, 2), 0);
    EXPECT_EQ(Messages.Texts.size(), Shown) << "no message for an empty map";
}

// Selecting: a character the map lacks selects the first; among cells of equal code and face
// (favourites) the last is chosen.
TEST_F(InsertSymbolWindowTest, SelectingInAMap) {
    TCharMap Map(nullptr, nullptr);
    Map.FixedChars = std::vector<char16_t>{u'a', u'b', u'c'};
    Map.UpdateFont();
    Map.SelectChar(u'b', {}, -1, false);
    EXPECT_EQ(Map.SelectedIndex(), 1);
    Map.SelectChar(u'z', {}, -1, false);
    EXPECT_EQ(Map.SelectedChar(), u'a');
    EXPECT_EQ(Map.SelectedIndex(), 0);

    // A drag held at the top or bottom edge scrolls a row at a time.
    std::vector<char16_t> Many;
    for (char16_t C = 0x100; C < 0x100 + 200; ++C)
        Many.push_back(C);
    Map.FixedChars = Many;
    Map.UpdateFont();
    Map.SelectIndex(100, -1, false);
    ASSERT_EQ(Map.TopRow(), 2);
    Map.SelectIndex(37, -1, false); // on the top row
    Map.AutoScroll({10, 0});
    EXPECT_EQ(Map.SelectedIndex(), 21);
    EXPECT_EQ(Map.TopRow(), 1);
    Map.AutoScroll({10, Map.Height() / 2}); // inside: nothing
    EXPECT_EQ(Map.SelectedIndex(), 21);
    Map.SelectIndex(16 * 5 + 3, -1, false); // on the last visible row
    Map.AutoScroll({10, Map.Height() - 1});
    EXPECT_EQ(Map.SelectedIndex(), 16 * 6 + 3);
    EXPECT_EQ(Map.TopRow(), 2);

    // The wheel: a page (the large change) per notch with Shift, else the system's lines.
    Map.SelectIndex(0, -1, false);
    const platform::TShiftState Shift{platform::ssShift};
    Map.DoMouseWheel(Shift, -120, {});
    EXPECT_EQ(Map.TopRow(), 4);
    Map.DoMouseWheel(Shift, 120, {});
    EXPECT_EQ(Map.TopRow(), 0);
    const int32_t Lines = platform::WheelScrollLines();
    Map.DoMouseWheel({}, -240, {});
    EXPECT_EQ(Map.TopRow(), 2 * (Lines < 0 || Lines >= 5 ? 4 : Lines));

    TCharMap Fav(nullptr, nullptr);
    Fav.SetVisibleRows(1);
    Fav.SetCells({u'x', u'x', u'x', u'y'}, {"A", "B", "A", "A"});
    Fav.SelectChar(u'x', "A", -1, false);
    EXPECT_EQ(Fav.SelectedIndex(), 2);
    Fav.SelectChar(u'x', "B", -1, false);
    EXPECT_EQ(Fav.SelectedIndex(), 1);
    EXPECT_EQ(Fav.SelectedFace(), "B");
    // Not held: the first cell's code and face, whose last cell is chosen.
    Fav.SelectChar(u'y', "B", -1, false);
    EXPECT_EQ(Fav.SelectedChar(), u'x');
    EXPECT_EQ(Fav.SelectedFace(), "A");
    EXPECT_EQ(Fav.SelectedIndex(), 2);
}

// "Change...": the symbol's key from the Hot Key dialog, shown in the box; no key removes it.
TEST_F(InsertSymbolWindowTest, ChangeGivesTheSymbolAHotKey) {
    const std::vector<std::string> SavedRows = GetHotKeyManager().SymbolKeys;
    GetCommandManager().Execute(cmInsertSymbol);
    TInsertSymbolForm* W = InsertSymbolWindow();
    ASSERT_NE(W, nullptr);
    int32_t Code = 0;
    std::string Face;
    ASSERT_TRUE(W->CurrentSymbol(Code, Face));
    ASSERT_TRUE(W->HotKeyBtn->Enabled());
    const KeyCode CtrlAltK = MakeKeyCode(kcCtrl | kcAlt, 'K');
    std::string Caption;
    for (KeyCode Given : {CtrlAltK, NoKey}) {
        Application->OnModalBegin = [&](platform::TComponent* C) {
            auto* F = dynamic_cast<TStdDlgForm*>(C);
            ASSERT_NE(F, nullptr);
            auto* Edit = dynamic_cast<THotKey*>(F->ActiveControl());
            ASSERT_NE(Edit, nullptr);
            Edit->SetHotKey(Given);
            F->DlgButtons()->ButtonsByKind(dbkOK)->Click();
        };
        W->HotKeyBtn->Click();
        Application->OnModalBegin = nullptr;
        int32_t Row = -1;
        EXPECT_EQ(GetHotKeyManager().FindSymbolKey(Code, Face, Row), Given);
        EXPECT_EQ(W->HotKeyEdt->Text(),
                  Given ? GetHotKeyManager().KeyCodeToText(Given) : std::string("(None)"));
    }
    EXPECT_EQ(GetHotKeyManager().SymbolKeys, SavedRows);
}

} // namespace
} // namespace mv
