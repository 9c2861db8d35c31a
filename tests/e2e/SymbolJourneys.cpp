// Journeys with the Symbols & Characters window: opened from the Insert menu, a face chosen,
// a code typed, a character inserted and kept as a favourite, the window closed and the
// insertion taken back with one undo.
#include <string>

#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "panels/CharMap.h"
#include "panels/InsertSymbolFrm.h"
#include "platform/ui/StdCtrls.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

// Works the symbol window beside an open document and checks after each insertion that the text
// grew by exactly the expected character. The fixture finds the window anew on each use and
// changes its controls through keys, clicks or their change handler. One long journey shares the
// window and document throughout, so its steps depend on their order: each text check builds on
// the insertions before it, and the undos at the end take these back in reverse.
class Symbols : public TJourney {
protected:
    // Throws instead of returning null, so a step that needs the window fails at once. Closing the
    // window merely hides it: the last visibility check still gets it from here.
    TInsertSymbolForm& Window() {
        TInsertSymbolForm* W = InsertSymbolWindow();
        if (!W) throw std::runtime_error("the symbol window is not open");
        return *W;
    }
    // A list's row chosen as the user does: the list tells of the change.
    static bool Pick(platform::TComboBox* List, const std::string& Row) {
        // Compares whole row texts and returns false if none matches, which the test uses to skip
        // itself where the font is missing.
        for (int I = 0; I < List->Items().Count(); ++I)
            if (List->Items().Strings(I) == Row) {
                List->SetItemIndex(I);
                // Called by hand so that the window learns of the choice made from code.
                if (List->OnChange) List->OnChange(List);
                return true;
            }
        return false;
    }
    // Selects and deletes the old content first, as typing alone could add to it.
    void Fill(platform::TWinControl* Box, const std::string& Text) {
        KeyTo(Box, 'A', Ctrl);
        KeyTo(Box, platform::VK_DELETE);
        TypeTo(Box, Text);
    }
};

// The symbol window's magnifier: the one form among the window's own components.
platform::TForm* MagnifierOf(TInsertSymbolForm& W) {
    // Returns null as long as the window owns no form, so callers check the result before using
    // it.
    for (int I = 0; I < W.ComponentCount(); ++I)
        if (auto* F = dynamic_cast<platform::TForm*>(W.Components(I))) return F;
    return nullptr;
}

TEST_F(Symbols, InsertACharacterOfAnotherFaceAndUndo) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type a word", [&] { Type("Omega "); });
    const std::string Typed = Text(Doc());
    Step("Insert Symbol from the menu", [&] { Menu(cmInsertSymbol); });
    ASSERT_TRUE(Window().Visible());
    bool Listed = false;
    Step("choose a face with Greek letters",
         [&] { Listed = Pick(Window().FontCmbBx, "DejaVu Sans"); });
    // Stands outside the step because a skip inside the lambda would leave the lambda and not the
    // test.
    if (!Listed) GTEST_SKIP() << "DejaVu Sans is not installed";
    // The code is decimal: 937 = 3 * 256 + 10 * 16 + 9, which is hexadecimal 3A9. In UTF-8 it is
    // the two bytes CE A9 expected in the text.
    Step("type the code of capital omega", [&] { Fill(Window().CodeEdt, "937"); });
    EXPECT_EQ(Window().CharMap->SelectedChar(), u'\u03A9');
    Step("Insert", [&] { ClickOn(Window().InsertBtn); });
    EXPECT_EQ(Text(Doc()), Typed + "\xCE\xA9");
    EXPECT_NE(FormatOf(Describe(Doc()).front(), "\xCE\xA9"),
              FormatOf(Describe(Doc()).front(), "Omega"));
    Step("keep it as a favourite", [&] { ClickOn(Window().AddFavBtn); });
    EXPECT_EQ(Window().Favorites().size(), 1u);
    Step("the Special Characters page", [&] { Window().Pages->SetActivePageIndex(1); });
    Step("Copyright inserted from its row", [&] {
        Window().SpecialLst->SetItemIndex(8);
        ClickOn(Window().InsertBtn);
    });
    EXPECT_EQ(Text(Doc()), Typed + "\xCE\xA9\xC2\xA9");
    Step("back to the character map", [&] { Window().Pages->SetActivePageIndex(0); });
    TCharMap* Map = Window().CharMap;
    // One cell width plus 5 pixels across and half a cell down, which points into the second cell
    // of the first row.
    const int X = Map->CellWidth() + 5, Y = Map->CellHeight() / 2;
    Step("hold the mouse on the map, then Escape", [&] {
        test::SendMouse(Map, platform::mbLeft, X, Y);
        Key(platform::VK_ESCAPE);
    });
    EXPECT_FALSE(Map->Dragging()) << "Escape ends the drag";
    EXPECT_TRUE(Window().Visible());
    Step("let go of the button",
         [&] { test::SendMouse(Map, platform::mbLeft, X, Y, {}, test::TMouseKind::Up); });
    Step("Right arrow in the map: the magnifier follows", [&] { KeyTo(Map, platform::VK_RIGHT); });
    ASSERT_NE(MagnifierOf(Window()), nullptr);
    EXPECT_TRUE(Map->Magnifying());
    EXPECT_TRUE(MagnifierOf(Window())->Visible());
    Step("move the window", [&] {
        TInsertSymbolForm& W = Window();
        W.SetBounds(W.Left() + 30, W.Top() - 20, W.Width(), W.Height());
        // Lets pending events run, so the magnifier's state is read after the window has handled
        // its move.
        test::ProcessEvents();
    });
    EXPECT_FALSE(MagnifierOf(Window())->Visible()) << "no magnifier left behind";
    Step("close the window", [&] { ClickOn(Window().CloseBtn); });
    EXPECT_FALSE(Window().Visible());
    // Two insertions need two undos; choosing a face and keeping a favourite add no undo step of
    // their own.
    Step("undo the copyright sign with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Text(Doc()), Typed + "\xCE\xA9");
    Step("undo the symbol with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Text(Doc()), Typed) << "one undo takes the symbol back";
}

} // namespace
} // namespace mv::journey
