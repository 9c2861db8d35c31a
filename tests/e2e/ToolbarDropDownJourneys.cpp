// Journeys with the toolbars' drop-down menus: the arrow part of a button opens its menu, and
// a choice there formats the document: a column preset, a bullet list from the gallery, a
// Format Palette item from the Format Brush's menu.
#include <algorithm>
#include <set>
#include <string>

#include "document/Doc.h"
#include "docwindow/Clipboard.h"
#include "foundation/Colors.h"
#include "foundation/CommandIds.h"
#include "foundation/Languages.h"
#include "foundation/Options.h"
#include "foundation/SystemRoutines.h"
#include "layout/DocLayout.h"
#include "panels/ColorPalForm.h"
#include "panels/ColorPalRules.h"
#include "panels/ToolbarGalleries.h"
#include "platform/base/Clock.h"
#include "platform/base/Encoding.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "shell/DocDispatcher.h"
#include "shell/HotKeys.h"
#include "shell/KeyCode.h"
#include "shell/MainForm.h"
#include "shell/MainServices.h"
#include "shell/ToolbarCombos.h"
#include "shell/ToolbarDropDowns.h"
#include "shell/ToolbarManager.h"
#include "shell/ToolbarRow.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/e2e/ToolbarDropDownJourney.h"
#include "tests/support/UiInput.h"
#include "tests/support/UiWindows.h"

namespace mv::journey {
namespace {

// The user pauses for Ms milliseconds while the program's main loop runs as it always does:
// it waits for each event and runs the idle handler whenever its queue has run empty. A
// wake-up later than the pause keeps a loop that gets no event from waiting for ever.
void PauseInMainLoop(uint32_t Ms) {
    // With a pause of 120 ms the timer first fires after about 320 ms. The pause is therefore a
    // lower bound: if no other event arrives, the loop can run on for some 200 ms more.
    platform::TTimer WakeUp(nullptr);
    WakeUp.SetInterval(Ms + 200);
    // The handler is empty because the event has no work to do. Its arrival is enough to bring
    // HandleMessage back, so that the loop tests the elapsed time again.
    WakeUp.OnTimer = [](platform::TObject*) {};
    const uint32_t Start = platform::GetTickCount();
    // The difference of the unsigned tick counts stays right when the counter wraps round: a start
    // of 0xFFFFFFF0 and a present count of 0x10 give 0x20, that is 32 ms.
    while (platform::GetTickCount() - Start < Ms)
        platform::Application->HandleMessage();
}

// One document carries the whole journey, so the order of the steps counts. Each choice starts
// from the state the last one left: the columns go back to one and both lists are taken away
// before the palette item is applied to the last word.
TEST_F(ToolbarDropDownJourney, ColumnsListsAndTheFormatBrushMenu) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type a line", [&] { Type("Plain words here"); });
    // The description taken before the first menu choice is the yardstick for the column step,
    // which may change the section but not the paragraph or its characters.
    const std::vector<std::string> Typed = Describe(Doc());

    Step("open the Columns menu with the arrow of its button", [&] { ClickArrow(2, 15600); });
    // An ASSERT inside ClickArrow or a step's lambda ends only that function, not the test. This
    // check stops the test here before the next lines go through a null pointer.
    ASSERT_NE(Menu_(), nullptr);
    ASSERT_TRUE(Menu_()->Visible());
    ASSERT_EQ(Menu_()->Items().size(), 8u);
    EXPECT_EQ(Menu_()->Items()[4].Caption, "2 columns");
    // The eight items fill two columns from the top down: items 0 to 3 on the left, and item 4
    // opens the second column. That is why items 0 and 4 share a top edge but not a left one.
    EXPECT_TRUE(Menu_()->Items()[4].BarBreak) << "the second column starts with 2 columns";
    EXPECT_LT(Menu_()->ItemRect(0).Left, Menu_()->ItemRect(4).Left);
    EXPECT_EQ(Menu_()->ItemRect(0).Top, Menu_()->ItemRect(4).Top);
    {
        // An item is as wide as the page's picture (72 pixels high on a portrait page) unless
        // its caption needs more; the picture stands centred in its item.
        TPageSetup Page{};
        Doc().GetCaretPageSetup(Page);
        // The width formula below holds only for a page at least as high as it is wide, so the
        // default page is checked first.
        ASSERT_GE(Page.PageHeight, Page.PageWidth);
        EXPECT_EQ(Menu_()->Items()[3].Caption, "Left");
        // The product is formed before the division, so the result is cut down only once. A page
        // of 12240 by 15840 gives 881280 / 15840, which is 55 pixels.
        EXPECT_EQ(Menu_()->Items()[3].Width, 72 * Page.PageWidth / Page.PageHeight);
        const platform::TBitmapPixels P = test::GrabImage(Menu_()->View());
        const TRect R = Menu_()->ItemRect(0);
        // One row of pixels, six below the item's top, is enough to measure the picture: the scan
        // notes the first and the last pixel in it that is not white. The mask in the comparison
        // leaves out the alpha byte.
        const int Y = R.Top + 6;
        int First = -1, Last = -1;
        for (int X = R.Left; X < R.Right && X < P.Width && Y < P.Height; ++X)
            if ((P.Pixels[size_t(Y * P.Width + X)] & 0xFFFFFF) != 0xFFFFFF) {
                if (First < 0) First = X;
                Last = X;
            }
        ASSERT_GE(First, 0) << "the page's frame";
        // Right is exclusive, so the last pixel inside is Right - 1. In an item from 2 to 62 with
        // a picture from 4 to 58, the margins are 2 and 61 - 58 = 3. An odd remainder cannot be
        // halved, hence the tolerance of one pixel.
        EXPECT_LE(std::abs((First - R.Left) - (R.Right - 1 - Last)), 1) << First << " " << Last;
    }
    Step("choose 2 columns", [&] { ClickItem(4); });
    // Menu_() is still used after the choice has closed the menu, so closing must hide the window
    // and leave the object alive.
    EXPECT_FALSE(Menu_()->Visible());
    EXPECT_EQ(Columns(), 2);
    EXPECT_EQ(Describe(Doc()), Typed) << "the text stays as it was";
    {
        // A section that had one column gets the widths written out, not equal columns.
        TSectionFormat F{};
        Doc().GetSelSectionFormat(F);
        EXPECT_EQ(F.EqualColumns, 0);
        EXPECT_GT(F.Columns[0].Width, 0);
    }
    // A choice closes the menu, so each further choice needs its own click on the arrow first.
    // ClickItem fails when no menu is visible.
    Step("choose 1 column again", [&] {
        ClickArrow(2, 15600);
        ClickItem(0);
    });
    EXPECT_EQ(Columns(), 1);

    Step("open the Bullets gallery", [&] { ClickArrow(1, cmBullets); });
    ASSERT_GT(Menu_()->Items().size(), 1u);
    EXPECT_EQ(Menu_()->Items()[0].Tag, -1) << "the first item takes the list away";
    EXPECT_TRUE(Menu_()->Items()[0].Checked) << "the paragraph has no list yet";
    Step("choose the first bulleted list", [&] { ClickItem(1); });
    EXPECT_TRUE(Doc().CurParFormat.HasList());
    // This opening serves two steps. The marks are read from it, and the menu then stays open for
    // the step that chooses no list.
    Step("the gallery marks it now", [&] { ClickArrow(1, cmBullets); });
    EXPECT_TRUE(Menu_()->Items()[1].Checked);
    EXPECT_FALSE(Menu_()->Items()[0].Checked);
    Step("choose no list", [&] { ClickItem(0); });
    EXPECT_FALSE(Doc().CurParFormat.HasList());
    // The numbering gallery marks the numbered list at the caret as the bullets gallery does.
    Step("choose the first numbered list from the Numbering gallery", [&] {
        // The Numbering button is addressed as the command after cmBullets, so the two ids have to
        // stay neighbours.
        ClickArrow(1, cmBullets + 1);
        ClickItem(1);
    });
    EXPECT_TRUE(Doc().CurParFormat.HasList());
    Step("the numbering gallery marks it now", [&] { ClickArrow(1, cmBullets + 1); });
    EXPECT_TRUE(Menu_()->Items()[1].Checked);
    EXPECT_FALSE(Menu_()->Items()[0].Checked);
    Step("choose no list there", [&] { ClickItem(0); });
    EXPECT_FALSE(Doc().CurParFormat.HasList());

    // The caret has stayed at the end of the line through the menu choices above, so this selects
    // "here". A step that moved the caret before it would change which word gets formatted.
    Step("select the last word", [&] { Key(platform::VK_LEFT, CtrlShift); });
    Step("open the Format Brush menu", [&] { ClickArrow(1, 702); });
    ASSERT_GE(Menu_()->Items().size(), 2u);
    // The meaning of a tag depends on the menu. In the list galleries -1 is the item that takes
    // the list away; here it is the first palette item, which the next step applies.
    EXPECT_EQ(Menu_()->Items()[0].Tag, -1);
    Step("apply the first palette item to the word", [&] { ClickItem(0); });
    const std::vector<std::string> Formatted = Describe(Doc());
    ASSERT_EQ(Formatted.size(), 1u);
    // The word "Plain" lies outside the selection and keeps its format, so it serves as the
    // measure: a difference shows that the item changed "here" and did not reach the whole
    // paragraph.
    EXPECT_NE(FormatOf(Formatted[0], "here"), FormatOf(Formatted[0], "Plain"))
        << "the palette item formatted the selected word only";

    Step("Escape closes a menu without a choice", [&] {
        ClickArrow(1, 12160);
        ASSERT_TRUE(Menu_()->Visible());
        // The key goes to the menu's form here, while the journey with the built-in menus sends it
        // to the form's View(). Escape has to close the menu by either way.
        test::SendKey(Menu_(), platform::VK_ESCAPE, {});
    });
    EXPECT_FALSE(Menu_()->Visible());
    // The comparison is with the state after the palette item, not with the plain text typed at
    // the start.
    EXPECT_EQ(Describe(Doc()), Formatted);
}

// The arrow part opens its menu on the press, while the mouse button is still down: a release
// on the arrow leaves it open for a click on an item, and a press dragged onto an item and
// released there chooses that item. A press on a drop-down button's face opens nothing; the
// face acts on its release.
TEST_F(ToolbarDropDownJourney, ArrowPressOpensTheMenuAtOnce) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type a line", [&] { Type("Plain words here"); });
    TToolbarRow* Row = M().Row(2, 0);
    ASSERT_NE(Row, nullptr);
    const TRect Button = Row->ItemRect(cmColumns);
    ASSERT_FALSE(Button.IsEmpty());
    // This is the point ClickArrow uses, three pixels inside the right edge. The press and the
    // release are sent one by one here, because the helper would hide the state between them.
    const int X = Button.Right - 3, Y = (Button.Top + Button.Bottom) / 2;
    Step("press on the arrow of the Columns button",
         [&] { test::SendMouse(Row, platform::mbLeft, X, Y, {}, test::TMouseKind::Down); });
    ASSERT_NE(Menu_(), nullptr);
    EXPECT_TRUE(Menu_()->Visible()) << "the menu opens on the press";
    // The menu and the toolbar row have client coordinates of their own, so both points are turned
    // into screen coordinates before their heights are compared.
    const TPoint Below = Menu_()->ClientToScreen(TPoint{0, 0});
    EXPECT_EQ(Below.Y, Row->ClientToScreen(TPoint{0, Button.Bottom}).Y) << "below the button";
    Step("release it there",
         [&] { test::SendMouse(Row, platform::mbLeft, X, Y, {}, test::TMouseKind::Up); });
    EXPECT_TRUE(Menu_()->Visible()) << "the release on the arrow chooses nothing";
    // A highlight of -1 means that no item is marked, which is why the release on the arrow had
    // nothing to choose.
    EXPECT_EQ(Menu_()->Highlighted(), -1);
    // ClickItem sends a move and a release but no press. The release over an item is what chooses
    // it, both here and in the drag below.
    Step("click 2 columns", [&] { ClickItem(4); });
    EXPECT_FALSE(Menu_()->Visible());
    EXPECT_EQ(Columns(), 2);

    // The pointer travels to the item with the button held: the moves and the release reach
    // the toolbar that took the press, as the desktop delivers them.
    Step("press on the arrow, drag onto 1 column and release there", [&] {
        test::SendMouse(Row, platform::mbLeft, X, Y, {}, test::TMouseKind::Down);
        ASSERT_TRUE(Menu_()->Visible());
        const TRect Item = Menu_()->ItemRect(0);
        // The item's centre goes from the view's coordinates to the screen and from there to the
        // row's. The menu hangs below the button, so the resulting Y lies at or beyond the
        // button's bottom edge, and the row must pass such points on to the menu.
        const TPoint At = Row->ScreenToClient(Menu_()->View()->ClientToScreen(
            TPoint{(Item.Left + Item.Right) / 2, (Item.Top + Item.Bottom) / 2}));
        // The state ssLeft marks this move as a drag with the button held. The release after it
        // carries no held button.
        test::SendMouse(Row, platform::mbLeft, At.X, At.Y, {platform::ssLeft},
                        test::TMouseKind::Move);
        EXPECT_EQ(Menu_()->Highlighted(), 0) << "the item under the held pointer is marked";
        test::SendMouse(Row, platform::mbLeft, At.X, At.Y, {}, test::TMouseKind::Up);
    });
    EXPECT_FALSE(Menu_()->Visible());
    EXPECT_EQ(Columns(), 1);

    // The Font Color palette opens on the press too, and the held press picks a colour.
    TToolbarRow* Formatting = M().Row(1, 0);
    ASSERT_NE(Formatting, nullptr);
    const TRect Color = Formatting->ItemRect(cmToolFontColor);
    ASSERT_FALSE(Color.IsEmpty());
    const int CX = Color.Right - 3, CY = (Color.Top + Color.Bottom) / 2;
    // The colour palette is a window of its own and not the one Menu_() returns. It is reached
    // through the source of the drop-downs, which has to be a TToolbarGalleries for that.
    auto* Source = dynamic_cast<TToolbarGalleries*>(M().DropDowns().Source());
    ASSERT_NE(Source, nullptr);
    // Presses on the Font Color arrow, drags onto the palette's button Index and releases.
    auto PickFontColor = [&](size_t Index) {
        test::SendMouse(Formatting, platform::mbLeft, CX, CY, {}, test::TMouseKind::Down);
        TColorPalForm* Palette = Source->Palette();
        // This lambda returns a colour, and a fatal ASSERT works only in functions that return
        // nothing. So the check is an EXPECT, and the next line leaves early with colour 0 when
        // there is no palette or no such button.
        EXPECT_TRUE(Palette && Palette->Visible()) << "the palette opens on the press";
        if (!Palette || Palette->Buttons.size() <= Index) return TColor(0);
        TColorPalButton* B = Palette->Buttons[Index];
        const TPoint At =
            Formatting->ScreenToClient(B->ClientToScreen(TPoint{B->Width() / 2, B->Height() / 2}));
        test::SendMouse(Formatting, platform::mbLeft, At.X, At.Y, {platform::ssLeft},
                        test::TMouseKind::Move);
        test::SendMouse(Formatting, platform::mbLeft, At.X, At.Y, {}, test::TMouseKind::Up);
        // The value is read after the release has closed the palette, so the palette must keep its
        // buttons when it closes.
        return B->Value;
    };
    TColor Picked = 0;
    Step("press on the Font Color arrow, drag onto a colour and release there",
         [&] { Picked = PickFontColor(3); });
    EXPECT_FALSE(Source->Palette()->Visible());
    EXPECT_EQ(TColor(Options.Internal.FontCol), Picked);
    EXPECT_EQ(MainServices().Modes->ToolMode(), 5) << "the font colour tool is on";
    // With the tool on, a colour picked while words are selected colours them at once, and
    // the tool stays on.
    Step("select the last word", [&] { Key(platform::VK_LEFT, CtrlShift); });
    TColor Second = 0;
    Step("pick another colour from the Font Color palette", [&] { Second = PickFontColor(4); });
    // The two picks must differ, or the check of the word's colour could not tell the second pick
    // from the first.
    ASSERT_NE(Second, Picked);
    TCharFormat Word;
    // "Plain words " takes up twelve characters, so position 13 falls within "here", the selected
    // word.
    Doc().GetParCharFormat(0, 13, Word);
    EXPECT_EQ(TColor(Word.Color), Second) << "the selected word takes the colour";
    EXPECT_EQ(MainServices().Modes->ToolMode(), 5) << "the font colour tool stays on";
    Step("the tool off again with its button", [&] { Menu(cmToolFontColor); });

    Step("press on the face of the Underline button", [&] {
        const TRect U = Formatting->ItemRect(cmUnderline);
        // Four pixels from the left edge is on the face, well away from the arrow at the right.
        // Press and release go to the same point, so together they make an ordinary click.
        test::SendMouse(Formatting, platform::mbLeft, U.Left + 4, U.Top + 4, {},
                        test::TMouseKind::Down);
        EXPECT_FALSE(Menu_()->Visible()) << "the face opens no menu";
        test::SendMouse(Formatting, platform::mbLeft, U.Left + 4, U.Top + 4, {},
                        test::TMouseKind::Up);
    });
    EXPECT_FALSE(Menu_()->Visible());
    EXPECT_TRUE(Doc().CurCharFormat.Underline != 0) << "the face's release underlines";
}

TEST_F(ToolbarDropDownJourney, ZoomAndSizeBoxes) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type a line", [&] { Type("Sized words"); });
    TToolbarComboBox* Zoom = M().Combos().Find(ZoomBoxCommand);
    TToolbarComboBox* Size = M().Combos().Find(SizeBoxCommand);
    ASSERT_NE(Zoom, nullptr);
    ASSERT_NE(Size, nullptr);
    EXPECT_EQ(Zoom->Items().Count(), 13) << "percentages and the four fit kinds";
    // With no item selected the index is -1, and the check falls back to entry 4. It then proves
    // only that the list holds "100%" at that place.
    EXPECT_EQ(Zoom->Items().Strings(Zoom->ItemIndex() >= 0 ? Zoom->ItemIndex() : 4), "100%");

    Step("open the zoom box with its command and pick 200%", [&] {
        GetCommandManager().Execute(cmOpenZoomListBox);
        EXPECT_TRUE(Zoom->Focused() || Zoom->DroppedDown())
            << Zoom->Focused() << Zoom->DroppedDown();
        // The entry is looked up by its text, so the test does not depend on its place in the
        // list. The index is set before Select(), which must find 200% as the current item.
        for (int i = 0; i < Zoom->Items().Count(); ++i)
            if (Zoom->Items().Strings(i) == "200%") Zoom->SetItemIndex(i);
        Zoom->SetDroppedDown(false);
        Zoom->Select();
    });
    EXPECT_EQ(DocLayout(Doc()).Zoom, 200);
    EXPECT_FALSE(Zoom->Focused()) << "the document has the keyboard again";

    Step("select the last word", [&] { Key(platform::VK_LEFT, CtrlShift); });
    // The word must not have this size yet, or the checks after the typing would hold even if the
    // box did nothing.
    EXPECT_NE(platform::TStrings::ToAnsi(Size->GetTextW()), "10.5");
    const size_t Undo = Doc().UndoList.size();
    Step("type 10.5 into the size box and press Enter", [&] {
        Size->SetFocus();
        Size->SelectAll();
        TypeTo(Size, "10.5");
        KeyTo(Size, platform::VK_RETURN);
    });
    // The format counts the size in half points, so 10.5 points are stored as 21.
    EXPECT_EQ(Doc().CurCharFormat.Size, 21);
    // The number of undo steps was taken before the box got the keyboard. Typing the four
    // characters into it must therefore add no steps of its own to the document's list.
    EXPECT_EQ(Doc().UndoList.size(), Undo + 1) << "one undo step";
    EXPECT_EQ(platform::TStrings::ToAnsi(Size->GetTextW()), "10.5") << "the box follows";
    const std::vector<std::string> Sized = Describe(Doc());

    // The answer is set up before the step that raises the message, since the message appears
    // while that step is still running.
    AnswerDialogs({AnswerMessage(platform::VK_RETURN)});
    Step("a size of 1001 points is refused", [&] {
        Size->SetFocus();
        Size->SelectAll();
        TypeTo(Size, "1001");
        KeyTo(Size, platform::VK_RETURN);
    });
    ASSERT_FALSE(Dialogs.empty());
    // A search with rfind from position 0 can match only at the very start, so this tests that the
    // recorded text begins with "Warning".
    EXPECT_EQ(Dialogs.back().rfind("Warning", 0), 0u) << Dialogs.back();
    EXPECT_EQ(Describe(Doc()), Sized);
    Step("Escape gives the keyboard back", [&] { KeyTo(Size, platform::VK_ESCAPE); });
    EXPECT_FALSE(Size->Focused());

    // The preview is found among the components the box owns. The result is null when it has none,
    // so the check below comes before the first use of the pointer.
    auto PreviewOf = [](TToolbarComboBox* Box) -> TComboBoxHint* {
        for (int i = 0; i < Box->ComponentCount(); ++i)
            if (auto* H = dynamic_cast<TComboBoxHint*>(Box->Components(i))) return H;
        return nullptr;
    };
    ASSERT_NE(PreviewOf(Size), nullptr);
    Step("drop the size list down: its preview stands beside it", [&] {
        Size->SetFocus();
        Size->SetDroppedDown(true);
    });
    EXPECT_TRUE(PreviewOf(Size)->Visible());
    // The font box's preview shows the selected word in the highlighted font.
    TToolbarComboBox* Font = M().Combos().Find(FontBoxCommand);
    ASSERT_NE(Font, nullptr);
    ASSERT_GT(Font->Items().Count(), 0);
    // The last word of "Sized words" is still selected, and the refused size did not change that,
    // so "words" is the sample for the first font in the list.
    EXPECT_TRUE(ComboPreviewText(M(), *Font, 0) == u"words") << "the selected text as the sample";
    Step("close the list", [&] {
        Size->SetDroppedDown(false);
        // Closing the list does not by itself hand the keyboard back, so Escape follows, as it did
        // after the refused size.
        KeyTo(Size, platform::VK_ESCAPE);
    });
    EXPECT_FALSE(PreviewOf(Size)->Visible());
    Step("switch the box previews off in the View menu", [&] { Menu(cmComboBoxHints); });
    Step("drop the size list down again: no preview", [&] { Size->SetDroppedDown(true); });
    EXPECT_FALSE(PreviewOf(Size)->Visible());
    // The menu command is a switch: the second call turns the previews on again and leaves the
    // setting as the test found it.
    Step("close it and switch the previews on again", [&] {
        Size->SetDroppedDown(false);
        KeyTo(Size, platform::VK_ESCAPE);
        Menu(cmComboBoxHints);
    });

    // Home drops the selection and puts the caret in "Sized", which never got the 10.5 points. The
    // box has to show that word's size now.
    Step("the caret moves to the first word", [&] { Key(platform::VK_HOME); });
    EXPECT_NE(platform::TStrings::ToAnsi(Size->GetTextW()), "10.5") << "the box follows the caret";
}

// The buttons whose drop-down is a built-in menu show its commands, and a command chosen
// there runs on the document.
TEST_F(ToolbarDropDownJourney, BuiltInMenusOfTheButtons) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type a line and select it", [&] {
        Type("Mixed Case");
        Key(platform::VK_HOME, Shift);
    });
    // Insert File has its menu once a file was inserted.
    TDocDispatcher::InsertedDocs().Items = {PathOf("inserted.rtf")};
    // Each pair names a button and a command its drop-down must offer. Where both numbers are the
    // same, the menu lists the button's own command as well.
    const std::pair<int32_t, int32_t> Menus[] = {
        {100, 1000},  {120, 120},   {200, 200},   {300, 300},   {1260, 1260},   {3485, 3485},
        {3580, 3580}, {3600, 3600}, {3620, 3620}, {4020, 3980}, {15670, 15651}, {15810, 15800},
    };
    // Inside this loop the name Menu stands for the pair and hides the fixture's function, so no
    // menu command can be run by that name here.
    for (const auto& Menu : Menus) {
        const int32_t Button = Menu.first, Command = Menu.second;
        // BuildItems gives the items without opening a window, so all twelve menus can be checked
        // in turn with nothing to close.
        const std::vector<TDropDownItem> Items = M().DropDowns().BuildItems(Button, 1000, 1000);
        EXPECT_TRUE(std::any_of(Items.begin(), Items.end(),
                                [&](const TDropDownItem& I) { return I.Tag == Command; }))
            << "the drop-down of " << Button << " offers " << Command;
        EXPECT_TRUE(std::none_of(Items.begin(), Items.end(), [](const TDropDownItem& I) {
            return I.Caption == "(Empty)";
        })) << Button;
    }
    // The commands of the Open drop-down show their toolbar images beside their captions.
    Step("open the Open Document drop-down", [&] {
        // The menu is opened for a given rectangle instead of by a click, so the test needs no
        // such button on a toolbar row.
        M().DropDowns().Open(cmOpenDocument, TRect{100, 100, 123, 122});
    });
    {
        ASSERT_TRUE(Menu_() && Menu_()->Visible());
        const auto& Items = Menu_()->Items();
        const auto Open = std::find_if(Items.begin(), Items.end(), [](const TDropDownItem& I) {
            return I.Tag == cmOpenDocument;
        });
        ASSERT_NE(Open, Items.end());
        EXPECT_GE(Open->ImageIndex, 0);
        const TRect R = Menu_()->ItemRect(int(Open - Items.begin()));
        const platform::TBitmapPixels P = test::GrabImage(Menu_()->View());
        // The leftmost 20 pixels of the item are searched for distinct colours. An empty strip
        // would give a single one; more than two show that a picture is drawn there.
        std::set<uint32_t> Colours;
        for (int Y = R.Top; Y < R.Bottom && Y < P.Height; ++Y)
            for (int X = R.Left; X < R.Left + 20 && X < P.Width; ++X)
                Colours.insert(P.Pixels[size_t(Y * P.Width + X)]);
        EXPECT_GT(Colours.size(), 2u) << "the command's image left of its caption";
        Step("close it with Escape", [&] { test::SendKey(Menu_()->View(), platform::VK_ESCAPE); });
        EXPECT_FALSE(Menu_()->Visible());
    }
    Step("Uppercase from the Invert Capitals drop-down", [&] {
        std::vector<TDropDownItem> Items = M().DropDowns().BuildItems(4020, 1000, 1000);
        const auto Upper = std::find_if(Items.begin(), Items.end(),
                                        [](const TDropDownItem& I) { return I.Tag == 3980; });
        ASSERT_NE(Upper, Items.end());
        // The item's action is called directly, without a window. It is first checked to be
        // enabled and to hold a function, because calling an empty one would throw.
        ASSERT_TRUE(Upper->Enabled && Upper->OnClick);
        Upper->OnClick();
    });
    EXPECT_EQ(Text(Doc()), "MIXED CASE");
}

// The language drop-downs list the recent languages first, each drawn as the language boxes
// draw it; Default Language sets the document's default, Language formats the selection.
TEST_F(ToolbarDropDownJourney, LanguageDropDownsSetTheDefaultOrFormatTheSelection) {
    TLangManager& Langs = GetLangManager();
    // The language manager is shared by the whole program, so its history is kept here and put
    // back at the end. The fixed list of two makes the order of the first items known.
    const std::vector<uint32_t> Saved = Langs.History;
    Langs.History = {1031, 1036};
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type a word and select it", [&] {
        Type("Wort");
        Key(platform::VK_HOME, Shift);
    });
    Step("open the Default Language drop-down", [&] {
        M().DropDowns().Open(cmDefaultLanguage, TRect{100, 100, 123, 122});
    });
    ASSERT_TRUE(Menu_() && Menu_()->Visible());
    ASSERT_GE(Menu_()->Items().size(), 2u);
    // A recent language is tagged with its negated id, so German, 1031, has the tag -1031.
    EXPECT_EQ(Menu_()->Items()[0].Tag, -1031);
    EXPECT_TRUE(Menu_()->Items()[0].Draw) << "drawn as a language entry";
    EXPECT_GE(Menu_()->ItemRect(0).Height(), 20);
    Step("choose German", [&] { ClickItem(0); });
    EXPECT_EQ(Doc().DefaultLanguage, 1031);
    EXPECT_EQ(Langs.History.front(), 1031u);
    Step("open the Language drop-down and choose French", [&] {
        M().DropDowns().Open(cmLanguage, TRect{100, 100, 123, 122});
        // German was chosen first and was already at the front, so the order is unchanged and
        // French is still item 1. Choosing it then moves 1036 to the front.
        ClickItem(1);
    });
    EXPECT_EQ(Doc().CurCharFormat.Language, 1036);
    EXPECT_EQ(Langs.History.front(), 1036u);
    Langs.History = Saved;
}

// The Underline drop-down: the kind in force stands in a frame, the item under the mouse is
// highlighted, and a click underlines the selection in that kind.
TEST_F(ToolbarDropDownJourney, UnderlineDropDownShowsTheKindInForceAndTheHighlight) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type a word and select it", [&] {
        Type("Lined");
        Key(platform::VK_HOME, Shift);
    });
    Step("open the Underline drop-down", [&] {
        M().DropDowns().Open(cmUnderline, TRect{100, 100, 123, 122});
    });
    ASSERT_TRUE(Menu_() && Menu_()->Visible());
    ASSERT_EQ(Menu_()->Items().size(), 18u);
    EXPECT_TRUE(Menu_()->Items()[0].Checked) << "no underline yet";
    // Item 3 is the double line, and the kind stored in the format after the click is 3 too. Item
    // 0 stands for no underline.
    const TRect Double = Menu_()->ItemRect(3);
    Step("point at the double line", [&] {
        test::SendMouse(Menu_()->View(), platform::mbLeft, (Double.Left + Double.Right) / 2,
                        (Double.Top + Double.Bottom) / 2, {}, test::TMouseKind::Move);
    });
    const platform::TBitmapPixels P = test::GrabImage(Menu_()->View());
    // The highlight colour as the grabbed pixels hold it (0xAARRGGBB).
    const uint32_t Rgb = uint32_t(ColorToRGB(platform::clHighlight));
    // ColorToRGB holds red in the lowest byte, while the pixels hold blue there, so the two outer
    // bytes change places. For example, 0xD77800 becomes 0x0078D7.
    const uint32_t Highlight = ((Rgb & 0xFF) << 16) | (Rgb & 0xFF00) | ((Rgb >> 16) & 0xFF);
    size_t Lit = 0;
    for (int Y = Double.Top; Y < Double.Bottom && Y < P.Height; ++Y)
        for (int X = Double.Left; X < Double.Right && X < P.Width; ++X)
            Lit += (P.Pixels[size_t(Y * P.Width + X)] & 0xFFFFFF) == Highlight;
    // The sample line covers part of the item, so not every pixel has the highlight colour; more
    // than half of the area is enough.
    EXPECT_GT(Lit, size_t(Double.Width() * Double.Height() / 2)) << "the item under the mouse";
    Step("choose the double line", [&] { ClickItem(3); });
    EXPECT_EQ(Doc().CurCharFormat.Underline, 3);
}

TEST_F(ToolbarDropDownJourney, DateDropDownInsertsTheChosenForm) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("open the date menu of Insert Current Date", [&] { ClickArrow(2, cmInsertCurrentDate); });
    const std::vector<TDropDownItem>& Items = Menu_()->Items();
    ASSERT_GT(Items.size(), 1u);
    EXPECT_EQ(std::count_if(Items.begin(), Items.end(), [](const auto& I) { return I.Default; }),
              1);
    // The break falls at half the count, rounded down: with nine forms, item 4 would start the
    // second column.
    EXPECT_TRUE(Items[Items.size() / 2].BarBreak) << "the second column starts at the middle";
    // A form without the time of day, which could tick on meanwhile.
    const auto Dated = std::find_if(Items.begin(), Items.end(), [](const TDropDownItem& I) {
        return I.Caption.find(':') == std::string::npos;
    });
    ASSERT_NE(Dated, Items.end());
    // The caption is copied before the click, so the comparison does not depend on what the menu's
    // list holds after it closes.
    const std::string Shown = Dated->Caption;
    const int Chosen = int(Dated - Items.begin());
    Step("choose a form of the date", [&] { ClickItem(Chosen); });
    EXPECT_EQ(Text(Doc()), Shown) << "the date is inserted as the menu showed it";
}

TEST_F(ToolbarDropDownJourney, HighlightPaletteSwitchesTheToolOnWithItsColour) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type a word", [&] { Type("Marked"); });
    const std::vector<std::string> Typed = Describe(Doc());
    // A hot key bound to the palette's second colour shows in that colour's hint.
    THotKeyManager& Keys = GetHotKeyManager();
    const std::vector<std::string> SavedKeys = Keys.ComplexCommandKeys[cckHighlightColor];
    const TColor Second = PaletteColors().at(1);
    // This constant hides the fixture's Key() for the rest of the test, which therefore works with
    // Type, Menu and ClickOn only.
    const KeyCode Key = MakeKeyCode(kcCtrl | kcAlt, 'J');
    Keys.AddComplexCommandKey(cckHighlightColor, {std::string(), int32_t(Second)}, Key);
    Step("open the Highlight palette with the arrow", [&] { ClickArrow(1, 704); });
    // The binding is taken back as soon as the palette is open. The hints checked below still name
    // the key, so they must have been made at the opening.
    Keys.ComplexCommandKeys[cckHighlightColor] = SavedKeys;
    auto* Source = dynamic_cast<TToolbarGalleries*>(M().DropDowns().Source());
    ASSERT_NE(Source, nullptr);
    TColorPalForm* Palette = Source->Palette();
    ASSERT_TRUE(Palette && Palette->Visible());
    EXPECT_TRUE(M().PopupOpen) << "overflow windows stay while the palette is open";
    ASSERT_GT(Palette->Buttons.size(), 2u);
    TColorPalButton* Pick = Palette->Buttons[2];
    // The buttons run one ahead of PaletteColors(): button 2 carries the name of colour 1. The
    // bound key follows in brackets, while button 3, without a key, shows its bare name.
    EXPECT_EQ(Pick->Hint(),
              TColorManager::GetColorName(Second) + " (" + Keys.KeyCodeToText(Key) + ")");
    EXPECT_EQ(Palette->Buttons[3]->Hint(), TColorManager::GetColorName(Palette->Buttons[3]->Value));
    const TColor Colour = Pick->Value;
    Step("pick a colour", [&] { ClickOn(Pick); });
    EXPECT_FALSE(Palette->Visible());
    EXPECT_FALSE(M().PopupOpen);
    EXPECT_EQ(TColor(Options.Internal.HiliteCol), Colour);
    EXPECT_EQ(MainServices().Modes->ToolMode(), 4) << "the highlight tool is on";
    EXPECT_EQ(Describe(Doc()), Typed) << "without a selection nothing is highlighted";
    Step("type with the tool on", [&] { Type(" here"); });
    // The position read below is CharCount() - 1, near the end of the paragraph and past the six
    // characters of "Marked", so it belongs to the text typed with the tool on.
    const int32_t Last = Doc().Par(0).CharCount() - 2;
    TCharFormat Typed2;
    Doc().GetParCharFormat(0, Last + 1, Typed2);
    EXPECT_EQ(TColor(Typed2.Highlight), Colour) << "typed text takes the picked colour";
    Step("the tool off again with its button", [&] { Menu(704); });
    EXPECT_NE(MainServices().Modes->ToolMode(), 4);

    // A palette that just fits between its button and the bottom of the work area opens
    // below the button, not above it.
    TRect Work;
    GetWorkArea(Work);
    const int Tall = Palette->Height();
    // The button's bottom is set exactly one palette height above the bottom of the work area.
    // With a work area ending at 1040 and a palette 200 high, the button spans 818 to 840 and the
    // palette fills 840 to 1040.
    const TRect Fits{100, Work.Bottom - Tall - 22, 123, Work.Bottom - Tall};
    Step("open the Highlight palette from a button it just fits below",
         [&] { Source->ShowColorPalette(cmToolHighlight, Fits); });
    ASSERT_TRUE(Palette->Visible());
    // The rectangle was worked out from the height of the first opening, so the test of the limit
    // holds only if the palette has kept that height.
    EXPECT_EQ(Palette->Height(), Tall);
    EXPECT_EQ(Palette->Top(), Fits.Bottom) << "below the button";
    Step("close it", [&] { Palette->ClosePopup(); });
    EXPECT_FALSE(M().PopupOpen);
}

// What the user copies joins the clipboard history once they pause, newest first, and the
// Paste button's drop-down pastes an older copy again.
TEST_F(ToolbarDropDownJourney, PasteDropDownOffersEarlierCopies) {
    // The history outlives a single document, so it is emptied first; otherwise the count of one
    // after the first pause could not be relied on.
    ClipboardManager().ClearHistory();
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type two words", [&] { Type("alpha beta"); });
    Step("select the first word", [&] {
        Key(platform::VK_HOME, Ctrl);
        Key(platform::VK_RIGHT, CtrlShift);
    });
    Step("copy it with Ctrl+C", [&] {
        Key('C', Ctrl);
        HoldsClipboard(true);
    });
    // The main loop alone collects the copy once the user paused.
    Step("pause a moment", [&] {
        PauseInMainLoop(120);
        EXPECT_EQ(ClipboardManager().History().size(), 1u) << "collected during the pause";
    });
    Step("select the second word", [&] {
        Key(platform::VK_END, Ctrl);
        Key(platform::VK_LEFT, CtrlShift);
    });
    Step("copy it from the Edit menu", [&] { Menu(cmCopy); });
    Step("pause again", [&] { PauseInMainLoop(120); });
    // Moving to the end also drops the selection of "beta". Without this step the paste would
    // replace that word.
    Step("go to the end", [&] { Key(platform::VK_END, Ctrl); });
    Step("open the drop-down of the Paste button", [&] { ClickArrow(0, cmPaste); });
    ASSERT_NE(Menu_(), nullptr);
    const std::vector<TDropDownItem>& Items = Menu_()->Items();
    std::vector<std::string> Copies;
    int Alpha = -1;
    // Other items of the menu are passed over. The copies are gathered in the order of the menu,
    // with the quotation marks that belong to their captions, and the index of the older one is
    // kept for the click.
    for (size_t I = 0; I < Items.size(); ++I) {
        const std::string& C = Items[I].Caption;
        if (C == "\"alpha\"" || C == "\"beta\"") Copies.push_back(C);
        if (C == "\"alpha\"") Alpha = int(I);
    }
    ASSERT_EQ(Copies.size(), 2u) << "both copies are in the history";
    EXPECT_EQ(Copies[0], "\"beta\"") << "the newest first";
    ASSERT_GE(Alpha, 0);
    Step("choose the earlier copy", [&] { ClickItem(Alpha); });
    // The text ended directly with "beta", so the paste has to put a space between it and the
    // added word.
    EXPECT_EQ(Text(Doc()), "alpha beta alpha");
}

// Copies made one right after the other each join the history, with no pause between them.
TEST_F(ToolbarDropDownJourney, CopiesInQuickSuccessionAllJoinTheHistory) {
    ClipboardManager().ClearHistory();
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type three words", [&] { Type("one two three"); });
    Step("copy the first word, then the second, without a pause", [&] {
        Key(platform::VK_HOME, Ctrl);
        Key(platform::VK_RIGHT, CtrlShift);
        Key('C', Ctrl);
        // Right without Shift drops the selection first. Otherwise the next key would extend it,
        // and the second copy would hold both words.
        Key(platform::VK_RIGHT);
        Key(platform::VK_RIGHT, CtrlShift);
        Key('C', Ctrl);
        HoldsClipboard(true);
        // The captions are read within the same step, before any pause, so the history must have
        // taken each copy without the help of the main loop.
        std::vector<std::string> Captions;
        for (const auto& Item : ClipboardManager().History())
            Captions.push_back(platform::WideToUtf8(Item->Caption));
        EXPECT_EQ(Captions, (std::vector<std::string>{"\"two\"", "\"one\""}))
            << "each copy is in the history at once, the newest first";
    });
    Step("go to the end", [&] { Key(platform::VK_END, Ctrl); });
    Step("open the drop-down of the Paste button", [&] { ClickArrow(0, cmPaste); });
    ASSERT_NE(Menu_(), nullptr);
    int One = -1;
    for (size_t I = 0; I < Menu_()->Items().size(); ++I)
        if (Menu_()->Items()[I].Caption == "\"one\"") One = int(I);
    ASSERT_GE(One, 0) << "the first copy is offered";
    Step("choose the first copy", [&] { ClickItem(One); });
    const std::string Pasted = Text(Doc());
    ASSERT_GE(Pasted.size(), 13u);
    EXPECT_EQ(Pasted.substr(0, 13), "one two three");
    // "one two three" is 13 characters long, so a search from position 13 skips the word typed at
    // the start and finds only the pasted one. The size check above makes sure the text is long
    // enough.
    EXPECT_NE(Pasted.find("one", 13), std::string::npos) << Pasted;
}

} // namespace
} // namespace mv::journey
