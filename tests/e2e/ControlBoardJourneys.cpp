// Journeys through the control board: shown from the View menu, a heading clicked in the
// document map moves the caret there, a heading promoted with the board's toolbar and the
// change undone, the board hidden again.
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Par.h"
#include "docwindow/DocForm.h"
#include "foundation/Colors.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/ColorSchemeEdit.h"
#include "panels/ControlBoardForm.h"
#include "panels/DocMapItems.h"
#include "panels/DocMapView.h"
#include "panels/OptEdFrm.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MainMenu.h"
#include "shell/ToolbarDropDowns.h"
#include "shell/ToolbarManager.h"
#include "shell/ToolbarRow.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

class ControlBoard : public TJourney {
protected:
    // A click on the text of a row of the map, as the user gives it.
    static void ClickRow(TDocMapView& Map, int32_t Row) {
        const TRect R = Map.ItemRect(Row);
        const int X = Map.RowTextLeft(Row) + 4, Y = (R.Top + R.Bottom) / 2;
        test::SendMouse(&Map, platform::mbLeft, X, Y, {}, test::TMouseKind::Down);
        test::SendMouse(&Map, platform::mbLeft, X, Y, {}, test::TMouseKind::Up);
    }
    // The board shown from the View menu, then one of its tabs chosen by its button.
    TControlBoardHost& ShowTab(int32_t Tab) {
        TControlBoardHost* Board = ControlBoardHost();
        EXPECT_NE(Board, nullptr);
        if (!Options.View.ControlBoard)
            Step("control board from the View menu", [&] { Menu(cmControlBoard); });
        Step(std::string("the \"") + ControlBoardTabCaptions[size_t(Tab)] + "\" tab",
             [&] { ClickOn(Board->TabButton(Tab)); });
        return *Board;
    }
    static platform::TSpeedButton* ToolOf(TControlBoardHost& Board, int32_t Command) {
        return dynamic_cast<platform::TSpeedButton*>(Board.ToolButton(Command));
    }
    std::vector<int32_t> Levels() {
        std::vector<int32_t> L;
        for (int32_t p = 0; p <= Doc().StoryLastPar(0); ++p)
            L.push_back(Doc().Par(p).ParFormat.OutlineLevel);
        return L;
    }
};

TEST_F(ControlBoard, MapGoesToAHeadingAndPromotesIt) {
    Step("open a document with headings", [&] {
        AnswerDialogs({AnswerFileDialog(WriteRtf(
            "headings.rtf", "\\outlinelevel0 Chapter one|\\pard Body one|\\outlinelevel1 Section "
                            "two|\\pard Body two|\\outlinelevel0 Chapter three"))});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    Step("control board from the View menu", [&] { Menu(cmControlBoard); });
    TControlBoardHost* Board = ControlBoardHost();
    ASSERT_NE(Board, nullptr);
    ASSERT_NE(Board->Map(), nullptr) << "the Headings tab shows first";
    TDocMapView& Map = *Board->Map();
    ASSERT_EQ(Map.Rows().size(), 3u);

    Step("click the second heading in the map", [&] { ClickRow(Map, 1); });
    EXPECT_EQ(Doc().Caret.Par, 2);
    const std::vector<int32_t> Before = Levels();
    Step("promote it with the board's toolbar", [&] {
        platform::TControl* Promote = Board->ToolButton(cmDocMapPromoteHeadings);
        ASSERT_NE(Promote, nullptr);
        ClickOn(Promote);
    });
    EXPECT_EQ(Doc().Par(2).ParFormat.OutlineLevel, 0);
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Levels(), Before);
    const std::string Body = Text(Doc());
    Step("drag the first heading below the second in the map", [&] {
        const TRect R0 = Map.ItemRect(0), R1 = Map.ItemRect(1);
        const int X = Map.RowTextLeft(0) + 4;
        test::SendMouse(&Map, platform::mbLeft, X, R0.Top + 2, {}, test::TMouseKind::Down);
        test::SendMouse(&Map, platform::mbLeft, X, R1.Top + 4, {platform::ssLeft},
                        test::TMouseKind::Move);
        test::SendMouse(&Map, platform::mbLeft, X, R1.Bottom, {platform::ssLeft},
                        test::TMouseKind::Move);
        test::SendMouse(&Map, platform::mbLeft, X, R1.Bottom, {}, test::TMouseKind::Up);
    });
    std::vector<std::string> Order;
    for (int32_t p = 0; p <= Doc().StoryLastPar(0); ++p) {
        WideString W;
        Doc().GetParagraphDisplayText(p, W);
        Order.push_back(platform::WideToUtf8(W));
    }
    EXPECT_EQ(Order, (std::vector<std::string>{"Section two", "Body two", "Chapter one", "Body one",
                                               "Chapter three"}));
    Step("undo the move with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Text(Doc()), Body);
    Step("drag the second heading one level to the left", [&] {
        const TRect R = Map.ItemRect(1);
        const int X = Map.RowTextLeft(1) + 4, Y = R.Top + 2;
        test::SendMouse(&Map, platform::mbLeft, X, Y, {}, test::TMouseKind::Down);
        test::SendMouse(&Map, platform::mbLeft, X - 8, Y, {platform::ssLeft},
                        test::TMouseKind::Move);
        test::SendMouse(&Map, platform::mbLeft, X - 26, Y, {platform::ssLeft},
                        test::TMouseKind::Move);
        EXPECT_EQ(Map.LevelHint(), "Level 1");
        test::SendMouse(&Map, platform::mbLeft, X - 26, Y, {}, test::TMouseKind::Up);
    });
    EXPECT_EQ(Doc().Par(2).ParFormat.OutlineLevel, 0);
    Step("undo the level change with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Levels(), Before);

    // A right-click on the map opens the program's own "DOCMAP" menu, its level items checked
    // as they stand; "1 only" leaves the chapters, "All" brings every heading back.
    const auto ChooseLevels = [&](int32_t Command, bool& FromProgramMenu, bool& AllChecked) {
        AnswerDialogs({[&, Command](platform::TComponent* D) {
            auto* Popup = dynamic_cast<platform::TPopupMenu*>(D);
            ASSERT_NE(Popup, nullptr) << "the map's menu was expected";
            Popup->CloseMenu();
            FromProgramMenu = IsResourcePopupMenu(Popup, "DOCMAP");
            const platform::TMenuItem* All = Popup->FindItemByTag(cmDocMapLevelsAll);
            AllChecked = All && All->Checked();
            platform::TMenuItem* Item = Popup->FindItemByTag(Command);
            ASSERT_NE(Item, nullptr);
            Item->Click();
        }});
        const TRect R = Map.ItemRect(0);
        const int X = Map.RowTextLeft(0) + 4, Y = R.Top + 2;
        test::SendMouse(&Map, platform::mbRight, X, Y, {}, test::TMouseKind::Down);
        test::SendMouse(&Map, platform::mbRight, X, Y, {}, test::TMouseKind::Up);
        test::SendContextMenu(&Map, X, Y); // the context-menu request that right-click makes
    };
    bool FromProgramMenu = false, AllChecked = false;
    Step("the map's menu: Show Levels, 1 only",
         [&] { ChooseLevels(cmDocMapLevels1, FromProgramMenu, AllChecked); });
    EXPECT_TRUE(FromProgramMenu) << "the menu is the program's DOCMAP menu";
    EXPECT_TRUE(AllChecked) << "every level shows";
    EXPECT_EQ(Map.Rows().size(), 2u) << "the two chapters";
    Step("the map's menu: Show Levels, All",
         [&] { ChooseLevels(cmDocMapLevelsAll, FromProgramMenu, AllChecked); });
    EXPECT_FALSE(AllChecked) << "one level showed";
    EXPECT_EQ(Map.Rows().size(), 3u);
    Step("hide the board from the View menu", [&] { Menu(cmControlBoard); });
    EXPECT_EQ(Map.MapItems(), nullptr) << "a hidden map forgets its list";
}

// A tab button clicked gives the keys back to the document; keys the panels leave over reach
// the program's hot keys.
TEST_F(ControlBoard, TabClickFocusesTheDocumentAndPanelsPassHotKeys) {
    Step("new document, type a word, select it", [&] {
        Menu(cmNewDocument);
        Type("loud");
        Key('A', Ctrl);
    });
    TControlBoardHost& Board = ShowTab(cbtStyles);
    platform::TWinControl* Panel = Board.Panel(cbtStyles);
    ASSERT_NE(Panel, nullptr);
    Step("Ctrl+B while the styles panel has the keys", [&] {
        Panel->SetFocus();
        KeyTo(Panel, 'B', Ctrl);
    });
    TCharFormat F;
    TDocPos At;
    MakePos(0, 1, At);
    Doc().GetCharFormatAt(At, F);
    EXPECT_EQ(F.Bold, 1) << "Ctrl+B from the panel did not reach the document";
    ASSERT_FALSE(Form().View()->Focused());
    Step("the Sections tab's button", [&] { ClickOn(Board.TabButton(cbtSections)); });
    EXPECT_TRUE(Form().View()->Focused()) << "the tab click leaves the keys with the board";
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
}

// Escape pressed in the document while the board's edge is dragged ends the drag with the
// board as wide as before; Escape is the document's own key again afterwards.
TEST_F(ControlBoard, EscapeEndsAnEdgeDragWhereverTheKeysAre) {
    Step("new document", [&] { Menu(cmNewDocument); });
    TControlBoardHost& Board = ShowTab(cbtStyles);
    platform::TControl* Edge = Board.SizingEdge();
    ASSERT_NE(Edge, nullptr);
    const int32_t Was = Options.View.ControlBoardWidth;
    Step("the board's edge dragged 40 pixels to the right, then Escape in the document", [&] {
        test::SendMouse(Edge, platform::mbLeft, 1, 10, {}, test::TMouseKind::Down);
        test::SendMouse(Edge, platform::mbLeft, 41, 10, {platform::ssLeft}, test::TMouseKind::Move);
        EXPECT_EQ(Options.View.ControlBoardWidth, Was + 40);
        Key(platform::VK_ESCAPE);
        test::SendMouse(Edge, platform::mbLeft, 81, 10, {platform::ssLeft}, test::TMouseKind::Move);
        test::SendMouse(Edge, platform::mbLeft, 81, 10, {}, test::TMouseKind::Up);
    });
    EXPECT_EQ(Options.View.ControlBoardWidth, Was);
    EXPECT_EQ(Edge->Parent()->Parent()->Width(), Was);
    EXPECT_EQ(platform::CaptureControl(), nullptr);
    EXPECT_EQ(platform::FindRegisteredHotKey(0, platform::VK_ESCAPE), -1);
}

// The Lists tab of a document without lists shows its one grey row in a box that can't be
// chosen; the first list made shows as "List 1" and the box takes clicks again.
TEST_F(ControlBoard, ListsTabOfADocumentWithoutLists) {
    Step("new document, type a word", [&] {
        Menu(cmNewDocument);
        Type("plain");
    });
    TControlBoardHost& Board = ShowTab(cbtLists);
    platform::TListBox* Box = ListBoxIn(Board.Panel(cbtLists));
    ASSERT_NE(Box, nullptr);
    ASSERT_EQ(Box->Count(), 1);
    EXPECT_EQ(Box->Items().Strings(0), "<No list in document>");
    EXPECT_FALSE(Box->Enabled()) << "the empty list panel can still be chosen";
    Step("Bullets on the Formatting toolbar", [&] {
        TToolbarManager& M = GetToolbarManager();
        TToolbarRow* Row = nullptr;
        for (int R = 0; R < M.RowCount(1) && !Row; ++R)
            if (M.Row(1, R)->Find(cmBullets)) Row = M.Row(1, R);
        ASSERT_NE(Row, nullptr);
        const TRect B = Row->ItemRect(cmBullets);
        test::SendMouse(Row, platform::mbLeft, B.Left + 4, B.Top + 4);
        test::SendMouse(Row, platform::mbLeft, B.Left + 4, B.Top + 4, {}, test::TMouseKind::Up);
    });
    ASSERT_EQ(Box->Count(), 1);
    EXPECT_EQ(Box->Items().Strings(0), "List 1");
    EXPECT_TRUE(Box->Enabled());
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_FALSE(Box->Enabled());
}

// The toolbar buttons show their command's state: the Format Brush down while it is on, the
// bookmark sort order as chosen; the section-break button opens its menu.
TEST_F(ControlBoard, ToolButtonsShowTheirStateAndDropDowns) {
    Step("new document, type a word", [&] {
        Menu(cmNewDocument);
        Type("brushed");
    });
    TControlBoardHost& Board = ShowTab(cbtFormatPalette);
    platform::TSpeedButton* Brush = ToolOf(Board, cmPaletteApply);
    ASSERT_NE(Brush, nullptr);
    EXPECT_FALSE(Brush->Down());
    Step("the Format Brush on with its button", [&] { ClickOn(Brush); });
    EXPECT_TRUE(Brush->Down()) << "the Format Brush is on but its button shows up";
    Step("the Format Brush off again", [&] { ClickOn(Brush); });
    EXPECT_FALSE(Brush->Down());

    ShowTab(cbtBookmarks);
    platform::TSpeedButton* ByName = ToolOf(Board, cmSortBookmarksByName);
    platform::TSpeedButton* ByPlace = ToolOf(Board, cmSortBookmarksByLocation);
    ASSERT_NE(ByName, nullptr);
    ASSERT_NE(ByPlace, nullptr);
    EXPECT_EQ(ByName->Down(), Options.Internal.BkmkSort == 0);
    EXPECT_EQ(ByPlace->Down(), Options.Internal.BkmkSort == 1);

    ShowTab(cbtSections);
    platform::TSpeedButton* Break = ToolOf(Board, cmInsertSectionBreak);
    ASSERT_NE(Break, nullptr);
    Step("the section-break button opens its menu", [&] { ClickOn(Break); });
    EXPECT_TRUE(GetToolbarManager().DropDowns().IsOpen());
    Step("Escape closes the menu", [&] { GetToolbarManager().DropDowns().Close(); });
    EXPECT_EQ(Text(Doc()), "brushed");
}

// A colour scheme applied in the Options dialog shows at once in the format palette, whose
// items are drawn on the scheme's page colour (the step checks the board against a repaint).
TEST_F(ControlBoard, PanelsRepaintAfterANewColourScheme) {
    Step("new document", [&] { Menu(cmNewDocument); });
    ShowTab(cbtFormatPalette);
    const auto Colors = Options.Colors.Colors;
    Step("Options, Colors page: another scheme, OK", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
            auto* F = dynamic_cast<TOptionsEditorForm*>(D);
            ASSERT_NE(F, nullptr);
            F->Pages->SetActivePageIndex(opColors);
            F->Colors->ColorSchemeCmbBx->SetItemIndex(2);
            F->Colors->SchemeChosen();
            PressDialogButton(D, dbkOK);
        }});
        Menu(cmOptions);
    });
    Step("Options, Colors page: the first scheme again, OK", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
            auto* F = dynamic_cast<TOptionsEditorForm*>(D);
            ASSERT_NE(F, nullptr);
            F->Pages->SetActivePageIndex(opColors);
            F->Colors->ColorSchemeCmbBx->SetItemIndex(0);
            F->Colors->SchemeChosen();
            PressDialogButton(D, dbkOK);
        }});
        Menu(cmOptions);
    });
    Options.Colors.Colors = Colors;
}

// The desktop's theme changes while the palette shows: its formats are drawn again in the
// colours of the scheme reloaded.
TEST_F(ControlBoard, PanelsRepaintAfterADesktopThemeChange) {
    Step("new document", [&] { Menu(cmNewDocument); });
    ShowTab(cbtFormatPalette);
    const std::string Kept = Options.Colors.Colors;
    TColorScheme Scheme;
    Scheme.LoadFromText(Kept);
    Scheme.Colors[0] = 0x123456;
    Options.Colors.Colors = Scheme.SaveToText();
    Step("the desktop changes its theme",
         [&] { platform::Application->NotifySystemColorsChange(); });
    Options.Colors.Colors = Kept;
    Step("and back", [&] { platform::Application->NotifySystemColorsChange(); });
}

} // namespace
} // namespace mv::journey
