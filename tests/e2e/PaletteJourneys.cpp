// Journeys through the control board's Format Palette and Styles tabs: a selection's format
// picked into the palette and applied to other words (one Undo takes it back), a new style
// "Quote" based on Normal made italic from the Styles tab and applied to a paragraph; Cancel
// in each of their dialogs leaves the document byte for byte as it was.
#include <string>
#include <vector>

#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/WriterOutput.h"
#include "foundation/CommandIds.h"
#include "foundation/FormatDescr.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/StrEditFrm.h"
#include "panels/ControlBoardForm.h"
#include "panels/EditStyleForm.h"
#include "panels/FontFormatForm.h"
#include "panels/FormatPalForm.h"
#include "panels/FormatPalette.h"
#include "panels/StylePanel.h"
#include "platform/ui/Keys.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MainServices.h"
#include "shell/ToolbarManager.h"
#include "shell/ToolbarRow.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

// Works the board's tools by clicks and keys and reads the outcome from the document, the palette
// and the style table. ShowTab brings up the board on a tab, Tool clicks one of its command
// buttons, and answers queued beforehand deal with the dialogs that follow. The palette and style
// commands act on the highlighted item, so a test first makes sure which one that is. Snapshots
// taken before a step are compared after it, to show that an undo, a Cancel or a No left nothing
// behind.
class Palette : public TJourney {
protected:
    // MakePos turns the paragraph and character numbers into a document position. Paragraphs count
    // from 0, so Par 1 is the second typed line.
    TCharFormat CharAt(int32_t Par, int32_t Char) {
        TDocPos At;
        MakePos(Par, Char, At);
        TCharFormat F;
        Doc().GetCharFormatAt(At, F);
        return F;
    }
    // The whole document as RTF, to compare byte for byte.
    std::string Rtf() {
        TMemory M;
        TDocSavingOptions O;
        O.ToMemory = true;
        // The options hold only the address of M, so M has to live until the save is done and its
        // bytes are copied out.
        O.Target = &M;
        O.Format = 0;
        // The range is set to the whole document, so a selection left by an earlier step does not
        // narrow what is saved.
        Doc().GetWholeRange(O.Range);
        EXPECT_EQ(DocFiles(Doc()).SaveToFile(O), 0);
        // Built from pointer and length, so a zero byte in the output would not cut the string
        // short and the comparison covers it all.
        return std::string(reinterpret_cast<const char*>(M.Data), size_t(M.Size));
    }
    // The board shown from the View menu with one of its tabs chosen by its button.
    TControlBoardHost& ShowTab(int32_t Tab) {
        TControlBoardHost* Board = ControlBoardHost();
        EXPECT_NE(Board, nullptr);
        // The command is sent only when the option says the board is hidden, so a board that is
        // already showing stays as it is.
        if (!Options.View.ControlBoard)
            Step("control board from the View menu", [&] { Menu(cmControlBoard); });
        // Tab also indexes the caption table, so it must be one of the board's tab constants.
        Step(std::string("the \"") + ControlBoardTabCaptions[size_t(Tab)] + "\" tab", [&] {
            platform::TControl* Button = Board->TabButton(Tab);
            // ASSERT is possible here because the lambda returns void. It leaves only the lambda,
            // and ShowTab itself goes on to return the board.
            ASSERT_NE(Button, nullptr);
            ClickOn(Button);
        });
        return *Board;
    }
    void Tool(TControlBoardHost& Board, int32_t Command) {
        platform::TControl* Button = Board.ToolButton(Command);
        // On a missing button this returns from Tool only; the calling test runs on, with the
        // command's number in the message.
        ASSERT_NE(Button, nullptr) << Command;
        ClickOn(Button);
    }
};

TEST_F(Palette, PickedFormatAppliedElsewhereAndUndone) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type two lines", [&] { Type("Loud words\nQuiet words"); });
    Step("select the first word", [&] {
        Key(platform::VK_HOME, Ctrl);
        Key(platform::VK_RIGHT, CtrlShift);
    });
    Step("bold and italic with Ctrl+B, Ctrl+I", [&] {
        Key('B', Ctrl);
        Key('I', Ctrl);
    });
    TControlBoardHost& Board = ShowTab(cbtFormatPalette);
    ASSERT_NE(FormatPalPanel(), nullptr);
    TFormatPalette& P = GetFormatPalette();
    // The count before picking, so that the test does not depend on how many items the palette
    // already holds.
    const int32_t Items = P.ItemCount();
    Step("pick the format of the first word with the board's picker", [&] {
        // The button only arms the picker. The click in the document, inside the bold and italic
        // word, is what picks the format.
        Tool(Board, cmToolPickFormat);
        Click(PointAt(0, 2));
    });
    ASSERT_EQ(P.ItemCount(), Items + 1);
    // Palette items are numbered from 1, so the count is also the number of the last item: with 5
    // items before, the picked one is item 6.
    const int32_t Picked = P.ItemCount();
    EXPECT_EQ(P.Item(Picked).Name, "Format 1");
    EXPECT_EQ(P.Item(Picked).CharFormat.Bold, 1);
    EXPECT_EQ(P.Item(Picked).CharFormat.Italic, 1);
    EXPECT_EQ(PaletteHighlighted(), Picked);

    Step("select the first word of the second line", [&] {
        Key(platform::VK_DOWN);
        // Home makes the start certain, since Down may land anywhere along the second line.
        Key(platform::VK_HOME);
        Key(platform::VK_RIGHT, CtrlShift);
    });
    ASSERT_TRUE(Doc().HasSelection());
    const std::vector<std::string> Before = Describe(Doc());
    Step("apply the highlighted format with the board's apply button",
         [&] { Tool(Board, cmPaletteApply); });
    EXPECT_EQ(CharAt(1, 2).Bold, 1);
    EXPECT_EQ(CharAt(1, 2).Italic, 1);
    // Character 8 lies in "words", as "Quiet " takes up the first six places of the line.
    EXPECT_NE(CharAt(1, 8).Bold, 1) << "only the selection takes it";
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Describe(Doc()), Before) << "one undo takes the whole format back";

    // Two snapshots are needed because the palette is not part of the document's text. They are
    // compared once, after all three refused changes.
    const std::string Rtf0 = Rtf();
    const std::string Palette0 = P.SaveToText();
    Step("Font of the highlighted item, Cancel", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
            auto* F = dynamic_cast<TFontFormatForm*>(D);
            ASSERT_NE(F, nullptr);
            // The box is flipped before Cancel so that the dialog has a change to throw away.
            PressControl(F->BoldChkBx);
            PressDialogButton(D, dbkCancel);
        }});
        GetCommandManager().Execute(cmPaletteEditFont);
    });
    Step("rename the highlighted item, Cancel", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
            auto* F = dynamic_cast<TStrEditForm*>(D);
            ASSERT_NE(F, nullptr);
            RetypeEdit(F->StrEdt, "Shouting");
            PressDialogButton(D, dbkCancel);
        }});
        GetCommandManager().Execute(cmPaletteEditName);
    });
    Step("delete the highlighted item, answer No", [&] {
        AnswerDialogs({AnswerMessage('N')});
        Tool(Board, cmPaletteDeleteFormat);
    });
    EXPECT_EQ(P.SaveToText(), Palette0) << "the palette is as it was";
    EXPECT_EQ(Rtf(), Rtf0) << "the document is byte for byte as it was";
    Step("rename the highlighted item \"Shouting\"", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
            auto* F = dynamic_cast<TStrEditForm*>(D);
            ASSERT_NE(F, nullptr);
            RetypeEdit(F->StrEdt, "Shouting");
            PressDialogButton(D, dbkOK);
        }});
        GetCommandManager().Execute(cmPaletteEditName);
    });
    EXPECT_EQ(P.Item(Picked).Name, "Shouting");
    // The item's row shows its new look at once (the repaint oracle compares the list).
    Step("Font of the highlighted item: Italic off, OK", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
            auto* F = dynamic_cast<TFontFormatForm*>(D);
            ASSERT_NE(F, nullptr);
            // The picked format is italic, so one press of the box turns italic off.
            PressControl(F->ItalicChkBx);
            PressDialogButton(D, dbkOK);
        }});
        GetCommandManager().Execute(cmPaletteEditFont);
    });
    EXPECT_NE(P.Item(Picked).CharFormat.Italic, 1);
}

// Applied without a selection, a palette item goes into the Format Brush, and the brush's
// button names the item it carries.
TEST_F(Palette, TheFormatBrushNamesThePaletteItemItCarries) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type a line", [&] { Type("Slanted words"); });
    TControlBoardHost& Board = ShowTab(cbtFormatPalette);
    TFormatPalManager* Panel = FormatPalPanel();
    ASSERT_NE(Panel, nullptr);
    // The "Popup descriptions" box is as wide as its caption and box, not cut short.
    EXPECT_EQ(Panel->DescBox->Width(), Panel->List->Canvas().TextWidth(u"Popup descriptions") +
                                           Panel->DescBox->Height() + 5);
    TFormatPalette& P = GetFormatPalette();
    // Items count from 1, so 0 can stand for "not found" and also keeps the loop going until the
    // first match.
    int32_t Italic = 0;
    for (int32_t I = 1; I <= P.ItemCount() && !Italic; ++I)
        if (P.Item(I).Name == "Italic") Italic = I;
    ASSERT_GT(Italic, 0) << "the palette has no \"Italic\" item";
    TToolbarManager& Bars = GetToolbarManager();
    TToolbarRow* Row = nullptr;
    // Both loops stop at the first row that has the button, so the test does not rely on which
    // toolbar it sits on.
    for (int T = 0; T < ToolbarCount && !Row; ++T)
        for (int R = 0; R < Bars.RowCount(T) && !Row; ++R)
            if (Bars.Row(T, R)->Find(cmToolFormatBrush)) Row = Bars.Row(T, R);
    ASSERT_NE(Row, nullptr) << "no Format Brush button on the toolbars";
    Step("click the \"Italic\" item", [&] {
        // The list's rows count from 0 and the palette's items from 1, so item 3 is drawn in row
        // 2.
        const TRect R = Panel->List->ItemRect(Italic - 1);
        const int X = (R.Left + R.Right) / 2, Y = (R.Top + R.Bottom) / 2;
        test::SendMouse(Panel->List, platform::mbLeft, X, Y, {}, test::TMouseKind::Down);
        test::SendMouse(Panel->List, platform::mbLeft, X, Y, {}, test::TMouseKind::Up);
    });
    ASSERT_EQ(PaletteHighlighted(), Italic);
    Step("apply it with the board's apply button", [&] { Tool(Board, cmPaletteApply); });
    // Typing left no selection, which is why the format goes to the brush. With words selected, as
    // in the test above, the same button formats them.
    EXPECT_EQ(MainServices().Modes->ToolMode(), 2) << "the Format Brush is on";
    const std::string Hint = Row->Find(cmToolFormatBrush)->Hint;
    EXPECT_NE(Hint.find("(Italic)"), std::string::npos) << "the brush's hint: \"" << Hint << "\"";
    Step("put the brush down with its button", [&] {
        // The rectangle is asked for again at the time of the click and not kept from before, so
        // it fits the row as it is now laid out.
        const TRect B = Row->ItemRect(cmToolFormatBrush);
        const int X = (B.Left + B.Right) / 2, Y = (B.Top + B.Bottom) / 2;
        test::SendMouse(Row, platform::mbLeft, X, Y, {}, test::TMouseKind::Down);
        test::SendMouse(Row, platform::mbLeft, X, Y, {}, test::TMouseKind::Up);
    });
    EXPECT_EQ(MainServices().Modes->ToolMode(), 0);
}

TEST_F(Palette, QuoteStyleFromTheStylesTab) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type two paragraphs", [&] { Type("A plain line\nA quoted line"); });
    TControlBoardHost& Board = ShowTab(cbtStyles);
    ASSERT_NE(StylePanelOfBoard(), nullptr);
    const std::string Rtf0 = Rtf();
    Step("New style, Cancel", [&] {
        AnswerDialogs({[](platform::TComponent* D) {
            auto* E = dynamic_cast<TEditStyleForm*>(D);
            ASSERT_NE(E, nullptr);
            RetypeEdit(E->StyleNameEdt, "Quote");
            PressDialogButton(D, dbkCancel);
        }});
        Tool(Board, cmNewStyle);
    });
    EXPECT_EQ(Rtf(), Rtf0) << "Cancel leaves the document byte for byte as it was";
    Step("New style \"Quote\" based on Normal, italic from the Font dialog", [&] {
        // Answers are listed in the order the dialogs open. The Font dialog opens from inside the
        // first answer, whose OK is pressed only after the second has closed it.
        AnswerDialogs({[](platform::TComponent* D) {
                           auto* E = dynamic_cast<TEditStyleForm*>(D);
                           ASSERT_NE(E, nullptr);
                           RetypeEdit(E->StyleNameEdt, "Quote");
                           PressControl(E->FontBtn);
                           PressDialogButton(D, dbkOK);
                       },
                       [](platform::TComponent* D) {
                           auto* F = dynamic_cast<TFontFormatForm*>(D);
                           ASSERT_NE(F, nullptr);
                           PressControl(F->ItalicChkBx);
                           PressDialogButton(D, dbkOK);
                       }});
        Tool(Board, cmNewStyle);
    });
    const int32_t Quote = Doc().Styles->IndexOfDisplayName("Quote");
    // Stops here on a missing style, because the index is used on the style table right below.
    ASSERT_GE(Quote, 0);
    // The dialog's answer sets no base, so this checks the default: index 0, which is Normal.
    EXPECT_EQ((*Doc().Styles)[Quote].BasedOn, 0);
    EXPECT_EQ(HighlightedStyle(Doc()), Quote) << "the new style is highlighted";
    // After typing, the caret is in the last paragraph. The number is kept to check, at the end,
    // that selecting by style comes back to it.
    const int32_t Par = Doc().Caret.Par;
    Step("apply it to the caret's paragraph with the board's apply button",
         [&] { Tool(Board, cmApplyHighlightedStyle); });
    EXPECT_EQ(Doc().Par(Par).ParFormat.Style, Quote);
    EXPECT_EQ(CharAt(Par, 3).Italic, 1);
    // The first paragraph was not given the style, so it must stay upright.
    EXPECT_NE(CharAt(0, 3).Italic, 1);

    const std::string Rtf1 = Rtf();
    Step("Modify style, Cancel", [&] {
        AnswerDialogs({[](platform::TComponent* D) { PressDialogButton(D, dbkCancel); }});
        Tool(Board, cmModifyStyle);
    });
    Step("Delete style, answer No", [&] {
        AnswerDialogs({AnswerMessage('N')});
        Tool(Board, cmDeleteStyle);
    });
    EXPECT_EQ(Rtf(), Rtf1) << "Cancel and No leave the document byte for byte as it was";
    Step("select the paragraphs of \"Quote\"", [&] { Tool(Board, cmSelectStyleParagraphs); });
    EXPECT_TRUE(Doc().HasSelection());
    EXPECT_EQ(Doc().Caret.Par, Par);
}

} // namespace
} // namespace mv::journey
