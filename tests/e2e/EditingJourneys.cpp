// Journeys of writing and editing: typing, formatting, undo and redo; selecting with keys and
// the mouse, cutting, copying and pasting inside a document and between two.
#include <cstdlib>
#include <fstream>
#include <string>

#include "document/Doc.h"
#include "document/Selection.h"
#include "docwindow/Clipboard.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "platform/system/Keyboard.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DragDrop.h"
#include "shell/MainForm.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

class Editing : public TJourney {};

TEST_F(Editing, TypeFormatUndoRedo) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    ASSERT_EQ(DocCount(), 1);
    Step("type three words", [&] { Type("Hello brave world"); });
    EXPECT_EQ(Text(Doc()), "Hello brave world");
    const std::vector<std::string> Typed = Describe(Doc());
    Step("select the last word with Ctrl+Shift+Left", [&] { Key(platform::VK_LEFT, CtrlShift); });
    Step("bold with Ctrl+B", [&] { Key('B', Ctrl); });
    EXPECT_TRUE(GetCommandManager().IsCommandChecked(cmBold));
    Step("italic from the Format menu", [&] { Menu(cmItalic); });
    EXPECT_TRUE(GetCommandManager().IsCommandChecked(cmItalic));
    const std::vector<std::string> Formatted = Describe(Doc());
    ASSERT_EQ(Formatted.size(), 1u);
    EXPECT_NE(FormatOf(Formatted[0], "world"), FormatOf(Formatted[0], "Hello"));
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    Step("undo from the Edit menu", [&] { Menu(cmUndo); });
    EXPECT_EQ(Describe(Doc()), Typed);
    Step("redo with Ctrl+Y", [&] { Key('Y', Ctrl); });
    Step("redo from the Edit menu", [&] { Menu(cmRedo); });
    EXPECT_EQ(Describe(Doc()), Formatted);
    Step("type over the selection", [&] { Type("planet"); });
    EXPECT_EQ(Text(Doc()), "Hello brave planet");
}

// A change of case without a selection takes the word at the caret, wherever the caret is.
TEST_F(Editing, UppercaseWithoutASelectionTakesTheCaretsWord) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type two paragraphs", [&] { Type("alpha beta\ngamma delta"); });
    Step("step back into the last word with Left", [&] { Key(platform::VK_LEFT); });
    ASSERT_FALSE(Doc().HasSelection());
    Step("Uppercase from the Format menu", [&] { Menu(cmUppercase); });
    EXPECT_EQ(Text(Doc()), "alpha beta|gamma DELTA");
}

// Go To Last Modification on a document not changed since it was opened puts the caret where
// it is and drops the selection: the menus and the status bar follow (Cut and Copy greyed, the
// caret's place shown).
TEST_F(Editing, GoToLastModificationBeforeAnyChange) {
    const std::string File = WriteRtf("unchanged.rtf", "Kind regards from us|Second line");
    Step("open a document with Ctrl+O", [&] {
        AnswerDialogs({AnswerFileDialog(File)});
        Key('O', Ctrl);
    });
    Step("select the first word with Ctrl+Shift+Right", [&] { Key(platform::VK_RIGHT, CtrlShift); });
    ASSERT_TRUE(Doc().HasSelection());
    Step("Go To Last Modification with F5", [&] { Key(platform::VK_F5); });
    EXPECT_FALSE(Doc().HasSelection());
    EXPECT_FALSE(GetCommandManager().IsCommandEnabled(cmCut));
}

// What is copied or cut keeps its words and formats wherever it is pasted.
TEST_F(Editing, CutCopyPasteInsideAndBetweenDocuments) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type two paragraphs", [&] { Type("alpha beta gamma\ndelta epsilon"); });
    Step("go to the top with Ctrl+Home", [&] { Key(platform::VK_HOME, Ctrl); });
    Step("select a word with Ctrl+Shift+Right", [&] { Key(platform::VK_RIGHT, CtrlShift); });
    EXPECT_TRUE(Doc().HasSelection());
    Step("bold with Ctrl+B", [&] { Key('B', Ctrl); });
    const std::string Bold = FormatOf(Describe(Doc())[0], "alpha");
    Step("copy with Ctrl+C", [&] {
        Key('C', Ctrl);
        HoldsClipboard(true);
    });
    Step("go to the end with Ctrl+End", [&] { Key(platform::VK_END, Ctrl); });
    Step("paste from the Edit menu", [&] { Menu(cmPaste); });
    // Smart cut and paste (on by default) puts one space between the words that meet and
    // drops the copied word's trailing one at the paragraph's end.
    EXPECT_EQ(Text(Doc()), "alpha beta gamma|delta epsilon alpha");
    const std::vector<std::string> Pasted = Describe(Doc());
    ASSERT_EQ(Pasted.size(), 2u);
    EXPECT_EQ(FormatOf(Pasted[1], "alpha"), Bold) << Pasted[1];

    Step("select a word with the mouse", [&] { Drag(PointAt(1, 0), PointAt(1, 5)); });
    EXPECT_TRUE(Doc().HasSelection());
    Step("cut with Ctrl+X", [&] { Key('X', Ctrl); });
    EXPECT_EQ(Text(Doc()), "alpha beta gamma| epsilon alpha");
    TDoc* First = &Doc();
    Step("second document with Ctrl+N", [&] { Key('N', Ctrl); });
    ASSERT_EQ(DocCount(), 2);
    Step("paste the cut word with Ctrl+V", [&] { Key('V', Ctrl); });
    EXPECT_EQ(Text(Doc()), "delta");
    // Two inputs, with the idle pass between them as the event loop runs it.
    Step("select all of it with Ctrl+A", [&] { Key('A', Ctrl); });
    Step("copy it from the Edit menu", [&] { Menu(cmCopy); });
    Step("back to the first document with Alt+1", [&] { Key('1', Alt); });
    EXPECT_EQ(&Doc(), First);
    Step("paste at its caret with Shift+Insert", [&] { Key(platform::VK_INSERT, Shift); });
    // All of the second document is its paragraph with its mark: the paste brings the
    // paragraph break along.
    EXPECT_EQ(Text(Doc()), "alpha beta gamma|delta|epsilon alpha");
}

// A selection of several ranges dragged with the mouse moves them to the drop point, each a
// paragraph of its own (before, the drop did nothing and said "not available").
TEST_F(Editing, DraggingSeveralRangesMovesThem) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type two paragraphs", [&] {
        Type("one two three");
        Key(platform::VK_RETURN);
        Type("four five");
    });
    Step("select one and five", [&] {
        Doc().SetSelection(0, 0, 0, 3, 0);
        Doc().SetSelection(1, 5, 1, 9, 4);
    });
    ASSERT_EQ(Doc().Selection->Count(), 2);
    Step("drag them before four", [&] {
        const TPoint From = PointAt(0, 1), To = PointAt(1, 0);
        test::SendMouse(Form().View(), platform::mbLeft, From.X, From.Y, {},
                        test::TMouseKind::Down);
        for (int I = 1; I <= 4; ++I)
            test::SendMouse(Form().View(), platform::mbLeft, From.X + (To.X - From.X) * I / 4,
                            From.Y + (To.Y - From.Y) * I / 4, platform::TShiftState{platform::ssLeft},
                            test::TMouseKind::Move);
        test::SendMouse(Form().View(), platform::mbLeft, To.X, To.Y, {}, test::TMouseKind::Up);
    });
    // With smart cut and paste on (the default) the spaces the two words leave are closed up.
    EXPECT_EQ(Text(Doc()), "two three|one|five|four");
}

// A word dragged forward over spaces arrives whole, with one space on each side: the place it
// left lies among the spaces that are closed up in front of it (before, that place was
// adjusted again at its old index and the moved word was split).
TEST_F(Editing, DraggingAWordOverSpacesKeepsItWhole) {
    const std::string File = WriteRtf("spaces.rtf", "ab  word   X");
    Step("open a document with Ctrl+O", [&] {
        AnswerDialogs({AnswerFileDialog(File)});
        Key('O', Ctrl);
    });
    ASSERT_EQ(Text(Doc()), "ab  word   X");
    Step("select the word", [&] { Doc().SetSelection(0, 4, 0, 8, 0); });
    Step("drag it before the X", [&] {
        const TPoint From = PointAt(0, 5), To = PointAt(0, 11);
        test::SendMouse(Form().View(), platform::mbLeft, From.X, From.Y, {},
                        test::TMouseKind::Down);
        for (int I = 1; I <= 4; ++I)
            test::SendMouse(Form().View(), platform::mbLeft, From.X + (To.X - From.X) * I / 4,
                            From.Y + (To.Y - From.Y) * I / 4, platform::TShiftState{platform::ssLeft},
                            test::TMouseKind::Move);
        test::SendMouse(Form().View(), platform::mbLeft, To.X, To.Y, {}, test::TMouseKind::Up);
    });
    EXPECT_EQ(Text(Doc()), "ab word X");
}

// Join Paragraphs on a selection inside one line makes the line a paragraph of its own; the
// blanks before the line break that ended it go with the break, special spaces too.
TEST_F(Editing, JoiningALineTakesTheBlanksBeforeItsBreak) {
    const std::string File =
        WriteRtf("lines.rtf", "aa\\line bb \\~\\emspace  \\line cc");
    Step("open a document with Ctrl+O", [&] {
        AnswerDialogs({AnswerFileDialog(File)});
        Key('O', Ctrl);
    });
    Step("select a letter of the middle line", [&] { Doc().SetSelection(0, 3, 0, 4, 0); });
    Step("Join Paragraphs from the menu", [&] { Menu(cmJoinParagraphs); });
    EXPECT_EQ(Text(Doc()), "aa|bb|cc");
}

// With ranges selected in two paragraphs, End collapses the selection at the end of the last
// range's line and Home at the start of the first range's line.
TEST_F(Editing, HomeAndEndWithSeveralRanges) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type three paragraphs", [&] {
        Type("one two");
        Key(platform::VK_RETURN);
        Type("three");
        Key(platform::VK_RETURN);
        Type("four five");
    });
    for (const bool Home : {false, true}) {
        Step("select one and four", [&] {
            Doc().SetSelection(0, 0, 0, 3, 0);
            Doc().SetSelection(2, 0, 2, 4, 4);
        });
        ASSERT_EQ(Doc().Selection->Count(), 2);
        Step(Home ? "Home" : "End", [&] { Key(Home ? platform::VK_HOME : platform::VK_END); });
        EXPECT_FALSE(Doc().HasSelection());
        EXPECT_EQ(Doc().Caret.Par, Home ? 0 : 2);
        EXPECT_EQ(Doc().Caret.Char, Home ? 0 : 9);
    }
}

// Text dragged in from another program lands where it is dropped, inside a word too: the
// document's own selection of a whole word is not what is being dragged.
TEST_F(Editing, TextFromAnotherProgramDropsInsideAWord) {
    const std::string File = WriteRtf("words.rtf", "Alpha gamma delta");
    Step("open a document with Ctrl+O", [&] {
        AnswerDialogs({AnswerFileDialog(File)});
        Key('O', Ctrl);
    });
    Step("select the last word with Ctrl+End, Ctrl+Shift+Left", [&] {
        Key(platform::VK_END, Ctrl);
        Key(platform::VK_LEFT, CtrlShift);
    });
    ASSERT_TRUE(Doc().HasSelection());
    uint32_t Effect = platform::deNone;
    Step("drop text from another program into gamma", [&] {
        const std::string Text = "beta";
        const platform::TItemsDataObject Data(
            {{cf::Text, std::vector<uint8_t>(Text.begin(), Text.end())}});
        Effect = platform::DeliverDrag(Form().View(), Data, PointAt(0, 8), platform::dkLButton,
                                       platform::deCopy | platform::deMove, true);
    });
    EXPECT_NE(Effect, uint32_t(platform::deNone));
    // Pasted as text goes with smart spacing (the default) around the dropped word.
    EXPECT_EQ(Text(Doc()), "Alpha ga beta mma delta");
}

// Text typed after the desktop switched its keyboard to another layout takes that layout's
// language (in a document without a default language of its own, which would win), and
// switching back brings the first layout's language back.
// Select Current Word selects the word and leaves the caret, and the anchor, at its start.
TEST_F(Editing, SelectCurrentWordLeavesTheCaretAtTheWordsStart) {
    Step("new document with Ctrl+N and three words", [&] {
        Key('N', Ctrl);
        Type("alpha beta gamma");
    });
    Step("into the middle word", [&] {
        Key(platform::VK_HOME);
        Key(platform::VK_RIGHT, Ctrl);
        Key(platform::VK_RIGHT);
        Key(platform::VK_RIGHT);
    });
    Step("Select Current Word", [&] { Main().ExecuteCommand(cmSelectCurrentWord); });
    ASSERT_TRUE(Doc().HasSelection());
    EXPECT_EQ(Doc().Selection->First()->From.Char, 6);
    EXPECT_GE(Doc().Selection->First()->To.Char, 10);
    EXPECT_EQ(Doc().Caret.Char, 6) << "the caret stands at the word's start";
    EXPECT_EQ(Doc().SelAnchor.Char, 6);
}

TEST_F(Editing, TypedTextTakesTheLanguageOfTheDesktopsKeyboard) {
    if (!platform::KeyboardLayoutByName("us") || !platform::KeyboardLayoutByName("ru"))
        GTEST_SKIP() << "keymap data (xkb-data) not installed";
    // The desktop offers two layouts, its groups 0 and 1.
    struct TLayoutsScope {
        std::string Saved;
        bool Had = false;
        TLayoutsScope() {
            if (const char* V = std::getenv("XKB_DEFAULT_LAYOUT")) Saved = V, Had = true;
            ::setenv("XKB_DEFAULT_LAYOUT", "us,ru", 1);
        }
        ~TLayoutsScope() {
            platform::NoteKeyboardGroup(0);
            Had ? void(::setenv("XKB_DEFAULT_LAYOUT", Saved.c_str(), 1))
                : void(::unsetenv("XKB_DEFAULT_LAYOUT"));
        }
    } Layouts;
    const std::string File = PathOf("plain.txt");
    {
        std::ofstream Out(File, std::ios::binary);
        Out << "plain words";
    }
    Step("open a text file with Ctrl+O", [&] {
        AnswerDialogs({AnswerFileDialog(File)});
        Key('O', Ctrl);
    });
    ASSERT_EQ(Doc().DefaultLanguage, 0) << "a text file has no language of its own";
    Step("go to the end with Ctrl+End", [&] { Key(platform::VK_END, Ctrl); });
    const int32_t End = int32_t(std::string("plain words").size());
    Step("type a letter with the desktop's second layout", [&] {
        test::SendCharInGroup(Form().View(), u'\x0434', 1, 40);
    });
    EXPECT_EQ(Doc().GetLanguageAt(0, End + 1), 0x419) << "the first letter after the switch";
    Step("type another letter with it", [&] {
        test::SendCharInGroup(Form().View(), u'\x0430', 1, 38);
    });
    EXPECT_EQ(Doc().GetLanguageAt(0, End + 2), 0x419);
    Step("type one letter with the first layout again", [&] {
        test::SendCharInGroup(Form().View(), u'x', 0, 53);
    });
    EXPECT_EQ(Text(Doc()), "plain words\u0434\u0430x");
    EXPECT_EQ(Doc().GetLanguageAt(0, End + 3), 0x409);
}

} // namespace
} // namespace mv::journey
