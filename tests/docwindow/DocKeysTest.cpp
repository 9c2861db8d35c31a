// Keyboard input of the document window: navigation, typing and its sounds, coded
// characters, list items and the hot keys, driven through the window's handlers.
#include <set>

#include "tests/docwindow/WindowFixture.h"
#include "tests/support/Messages.h"

#include "document/Operations.h"
#include "foundation/Fonts.h"
#include "foundation/Options.h"

namespace mv::test {

namespace DocKeys {

using platform::TShiftState;

// A host that answers what the keyboard code asks.
class TKeysHost : public TRecordingHost,
                  public TDocWindowKeys,
                  public TDocWindowCompletion,
                  public TDocWindowClipPopup {
public:
    std::set<int32_t> Enabled;
    bool Sounds = false;
    bool SlowSounds = false;
    bool Handled = false;
    int HotKeyAnswer = 0;
    int HandledClears = 0;
    std::vector<int32_t> Disabled;
    std::vector<WideString> Completions;
    int CompletionQueries = 0;

    bool IsCommandEnabled(int32_t C) override { return Enabled.count(C) > 0; }
    int HandleKey(uint8_t, uint16_t) override { return HotKeyAnswer; }
    bool KeystrokeSoundEnabled() override { return Sounds; }
    bool HasEventSound(int32_t) override { return true; }
    bool IsEventDisabled(int32_t E) override {
        return std::find(Disabled.begin(), Disabled.end(), E) != Disabled.end();
    }
    void DisableEvent(int32_t E) override { Disabled.push_back(E); }
    bool AsyncFailed() override { return SlowSounds; }
    bool KeyStrokeHandled() override { return Handled; }
    void ClearKeyStrokeHandled() override {
        Handled = false;
        ++HandledClears;
    }
    std::vector<WideString> FindCompletions(TDoc&) override {
        ++CompletionQueries;
        return Completions;
    }
};

// Also keeps the buttons of each question in the order they stand.
class TOrderRecorder : public TMessageRecorder {
public:
    std::vector<std::vector<TMessageButton>> QuestionButtons;
    TModalResult ShowModal(TMessageDlgForm& Form) override {
        if (Form.Kind != mtError && Form.Kind != mtInformation)
            QuestionButtons.push_back(Form.ButtonOrder);
        return TMessageRecorder::ShowModal(Form);
    }
};

class KeysFixture : public WindowFixture {
protected:
    KeysFixture() : OldEdit(Options.Edit), OldCovers(DocumentHooks().FontCovers) {
        TDocWindowServices H;
        H.Use(Keys);
        SetDocWindowServices(H);
        SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Messages);
        SetDocumentHook(&TDocumentHooks::FontCovers, [](int32_t Font, char16_t Ch) {
            return FontManager != nullptr && FontManager->FontCovers(Font, Ch);
        });
    }
    ~KeysFixture() override {
        SetDocumentHook(&TDocumentHooks::FontCovers, OldCovers);
        SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, nullptr);
        Options.Edit = OldEdit;
    }

    void Caret(int32_t Par, int32_t Char) { Doc->SetCaretAt(Par, Char, 0, 4); }
    std::string Text(int32_t Par) {
        std::string S(reinterpret_cast<const char*>(Doc->Par(Par).Chars.Data),
                      size_t(Doc->Par(Par).Chars.Size));
        return S;
    }
    WideString WideText(int32_t Par) {
        WideString W;
        Doc->GetParagraphDisplayText(Par, W);
        return W;
    }
    std::string Where() {
        std::string S = std::to_string(Doc->Caret.Par) + ":" + std::to_string(Doc->Caret.Char);
        if (Doc->HasSelection()) {
            const TDocRange& R = *Doc->Selection->First();
            S += " [" + std::to_string(R.From.Par) + ":" + std::to_string(R.From.Char) + "-" +
                 std::to_string(R.To.Par) + ":" + std::to_string(R.To.Char) + "]";
        }
        return S;
    }
    int KeysPlays(int32_t Event) { return Keys.Log.Count("PlayEvent " + std::to_string(Event)); }

    TKeysHost Keys;
    TOrderRecorder Messages;
    TEditOptions OldEdit;
    bool (*OldCovers)(int32_t, char16_t);
};

const TShiftState NoMods{}, WithShift{platform::ssShift}, WithCtrl{platform::ssCtrl},
    WithAlt{platform::ssAlt}, WithCtrlShift{platform::ssCtrl, platform::ssShift};

} // namespace DocKeys

using namespace DocKeys;

// Left and Right: across paragraph ends, with and without Shift, collapsing selections.
TEST_F(KeysFixture, HorizontalMoves) {
    struct Row {
        int32_t Par, Char;      // caret
        int32_t SelFrom, SelTo; // a selection of paragraph 0 (-1: none), caret at its end
        uint16_t Key;
        TShiftState Shift;
        const char* Expected;
    };
    const Row Rows[] = {
        {0, 1, -1, -1, platform::VK_RIGHT, NoMods, "0:2"},
        // From the last character before the mark Right goes to the next paragraph.
        {0, 3, -1, -1, platform::VK_RIGHT, NoMods, "1:0"},
        // Extending, the paragraph mark can be selected.
        {0, 3, -1, -1, platform::VK_RIGHT, WithShift, "0:4 [0:3-0:4]"},
        {1, 0, -1, -1, platform::VK_LEFT, NoMods, "0:3"},
        {0, 0, -1, -1, platform::VK_LEFT, NoMods, "0:0"},
        // A selection collapses to its start (Left) or its end (Right) without moving on.
        {0, 3, 1, 3, platform::VK_LEFT, NoMods, "0:1"},
        {0, 3, 1, 3, platform::VK_RIGHT, NoMods, "0:3"},
        // At the story's end the caret stays before the last mark; extending selects it.
        {2, 2, -1, -1, platform::VK_RIGHT, NoMods, "2:3"},
        {2, 3, -1, -1, platform::VK_RIGHT, NoMods, "2:3"},
        {2, 3, -1, -1, platform::VK_RIGHT, WithShift, "2:4 [2:3-2:4]"},
    };
    OpenView("abc\\par def\\par ghi");
    for (const Row& R : Rows) {
        if (R.SelFrom >= 0) {
            Doc->SetSelection(0, R.SelFrom, 0, R.SelTo, 0);
            Doc->SetCaretAt(0, R.SelTo, 0, 0);
        } else {
            Caret(R.Par, R.Char);
        }
        EXPECT_EQ(Press(R.Key, R.Shift), 1);
        EXPECT_EQ(Where(), R.Expected) << "key " << R.Key << " from " << R.Par << ":" << R.Char;
    }
}

// Shift+Right from after a paragraph's mark extends to character 1 of the next paragraph.
TEST_F(KeysFixture, ShiftRightPastParagraphMark) {
    OpenView("abc\\par def");
    Caret(0, 3);
    Press(platform::VK_RIGHT, WithShift);
    Press(platform::VK_RIGHT, WithShift);
    EXPECT_EQ(Where(), "1:1 [0:3-1:1]");
    // Shift+Left takes the extension back one step at a time.
    Press(platform::VK_LEFT, WithShift);
    EXPECT_EQ(Doc->Selection->First()->From.Char, 3);

    // Extending starts from the selection's free end; a caret elsewhere goes there first. Only
    // the start of the very next paragraph is the same place as a paragraph's end.
    OpenView("abc\\par def\\par ghi");
    for (const int32_t CaretPar : {1, 2}) {
        Doc->SetSelection(0, 1, 0, 4, 0);
        MakePos(0, 1, Doc->SelAnchor);
        Doc->SetCaretAt(CaretPar, 0, 0, 0);
        Press(platform::VK_LEFT, WithShift);
        EXPECT_EQ(Where(), "0:3 [0:1-0:3]") << CaretPar;
    }
}

// Up and Down keep the remembered x across shorter lines; any other key forgets it.
TEST_F(KeysFixture, UpDownKeepTheRememberedX) {
    OpenView("abcdefgh\\par ab\\par abcdefgh");
    Caret(0, 6);
    Press(platform::VK_DOWN);
    EXPECT_EQ(Where(), "1:2");
    Press(platform::VK_DOWN);
    EXPECT_EQ(Where(), "2:6");
    Press(platform::VK_UP);
    Press(platform::VK_UP);
    EXPECT_EQ(Where(), "0:6");
    // A horizontal key forgets the x: from 1:2 Down stays near x of 2.
    Press(platform::VK_DOWN);
    Press(platform::VK_LEFT);
    EXPECT_EQ(Form().FDesiredX, kNone);
    Press(platform::VK_DOWN);
    EXPECT_EQ(Where(), "2:1");
}

// Shift+Up at the first line extends to the story start; Shift+Down at the last to its end.
TEST_F(KeysFixture, ShiftUpDownAtStoryEdges) {
    OpenView("abc\\par def");
    Caret(0, 2);
    Press(platform::VK_UP, WithShift);
    EXPECT_EQ(Where(), "0:0 [0:0-0:2]");
    Caret(1, 1);
    Press(platform::VK_DOWN, WithShift);
    EXPECT_EQ(Where(), "1:4 [1:1-1:4]");
}

// Ctrl+Home and Ctrl+End go to the story's ends; with Shift they extend; Ctrl+Up/Down go by
// paragraphs.
TEST_F(KeysFixture, CtrlHomeEndAndParagraphMoves) {
    OpenView("abc\\par def\\par ghij");
    Caret(1, 2);
    Press(platform::VK_END, WithCtrl);
    EXPECT_EQ(Where(), "2:4");
    Press(platform::VK_HOME, WithCtrl);
    EXPECT_EQ(Where(), "0:0");
    Caret(1, 2);
    Press(platform::VK_HOME, WithCtrlShift);
    EXPECT_EQ(Where(), "0:0 [0:0-1:2]");
    Caret(1, 2);
    Press(platform::VK_END, WithCtrlShift);
    EXPECT_EQ(Where(), "2:5 [1:2-2:5]");
    Caret(1, 2);
    Press(platform::VK_UP, WithCtrl);
    EXPECT_EQ(Where(), "1:0");
    Press(platform::VK_UP, WithCtrl);
    EXPECT_EQ(Where(), "0:0");
    Press(platform::VK_DOWN, WithCtrl);
    Press(platform::VK_DOWN, WithCtrl);
    Press(platform::VK_DOWN, WithCtrl);
    EXPECT_EQ(Where(), "2:4");
    // Home and End go to the line's ends.
    Caret(2, 2);
    Press(platform::VK_HOME);
    EXPECT_EQ(Where(), "2:0");
    Press(platform::VK_END);
    EXPECT_EQ(Where(), "2:4");
    // With ranges in two paragraphs, Home goes from the first range and End from the last.
    for (const bool Home : {true, false}) {
        Doc->SetSelection(0, 1, 0, 2, 0);
        Doc->SetSelection(2, 1, 2, 2, 4);
        ASSERT_EQ(Doc->Selection->Count(), 2);
        Press(Home ? platform::VK_HOME : platform::VK_END);
        EXPECT_EQ(Where(), Home ? "0:0" : "2:4");
    }
}

// A run of Page Down presses keeps the caret's place on the screen until the view reaches
// the bottom; Page Down there goes to the end of the story, Page Up at the top to its start.
TEST_F(KeysFixture, PageDownRuns) {
    std::string Rtf;
    for (int i = 0; i < 120; ++i)
        Rtf += "line " + std::to_string(i) + "\\par ";
    Rtf += "last";
    OpenView(Rtf, 500, 300);
    DL().PaginateAll();
    DL().ArrangePages();
    Caret(3, 2);
    // The run remembers the caret's screen rectangle of its first press and hit-tests that
    // same place after every scroll, so the caret lands where the text shows there (in a page
    // gap or margin, on the nearest line of the page; below the last page it stays).
    int32_t LastScroll = -1, Presses = 0;
    TRect Remembered;
    for (int i = 0; i < 400 && DL().ScrollPos.Y != LastScroll; ++i) {
        LastScroll = DL().ScrollPos.Y;
        Press(platform::VK_NEXT);
        if (i == 0) {
            Remembered = Form().FPageKeyRect;
            EXPECT_EQ(Doc->Caret.Char, 2) << "the caret keeps its place across the line";
            EXPECT_GT(Doc->Caret.Par, 3);
        }
        EXPECT_EQ(Form().FPageKeyRect, Remembered) << i;
        if (DL().ScrollPos.Y != LastScroll) ++Presses;
    }
    ASSERT_GE(Presses, 4);
    EXPECT_FALSE(Remembered.IsEmpty());
    Press(platform::VK_NEXT);
    EXPECT_EQ(Where(), std::to_string(Doc->ParCount() - 1) + ":4");
    // Back at the top, Page Up goes to the start.
    DL().SetScrollPos(TPoint{0, 0});
    Caret(2, 1);
    Press(platform::VK_PRIOR);
    EXPECT_EQ(Where(), "0:0");
}

// In the whole-page and two-page zoom modes Page Down runs the next-page command.
TEST_F(KeysFixture, PageDownInWholePageZoomRunsNextPage) {
    std::string Rtf;
    for (int i = 0; i < 120; ++i)
        Rtf += "line\\par ";
    OpenView(Rtf, 500, 300);
    DL().SetZoomMode(3);
    DL().SetScrollPos(TPoint{0, 0});
    if (DL().ViewSize.cy <= DL().ClientRect().Height()) GTEST_SKIP() << "the view does not scroll";
    Press(platform::VK_NEXT);
    EXPECT_EQ(Keys.Log.Count("Execute 4226"), 1);
}

// Tab and Backspace at the start of a list item: with "TabLstLvl" the level commands
// (whatever the modifiers), without it Backspace takes the paragraph out of the list.
TEST_F(KeysFixture, TabAndBackspaceAtListItems) {
    const std::string Rtf =
        "{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}{\\*\\listtable{\\list\\listsimple{\\listlevel"
        "\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li360}\\listid300}}"
        "{\\*\\listoverridetable{\\listoverride\\listid300\\listoverridecount0\\ls1}}"
        "\\pard\\ls1 item one\\par item two\\par\\pard plain}";
    OpenView(Rtf);
    ASSERT_TRUE(Doc->Par(1).ParFormat.HasList());
    Options.Edit.TabLstLvl = true;
    Keys.Enabled = {9340, 9341};
    Caret(1, 0);
    EXPECT_EQ(Press(platform::VK_TAB, WithShift), 1);
    EXPECT_EQ(Keys.Log.Count("Execute 9341"), 1);
    EXPECT_EQ(Press(platform::VK_BACK), 1);
    EXPECT_EQ(Keys.Log.Count("Execute 9340"), 1);
    // Demoting needs one of the two commands enabled.
    Keys.Enabled = {};
    EXPECT_EQ(Press(platform::VK_TAB), 1);
    EXPECT_EQ(Keys.Log.Count("Execute 9341"), 1);
    // Outside a list item's start the keys go to the hot keys.
    Caret(2, 0);
    EXPECT_EQ(Press(platform::VK_TAB), 0);
    Caret(1, 2);
    EXPECT_EQ(Press(platform::VK_BACK), 0);

    Options.Edit.TabLstLvl = false;
    Caret(1, 0);
    EXPECT_EQ(Press(platform::VK_BACK), 1);
    EXPECT_FALSE(Doc->Par(1).ParFormat.HasList());
    EXPECT_TRUE(Doc->Par(0).ParFormat.HasList());
    EXPECT_EQ(Keys.Log.Count("Execute 9340"), 1);
}

// InsertCharByCode: the prefixes choose OEM, ANSI or Unicode; 256 and more is Unicode
// whatever the prefix; codes below 32 only as OEM pictograms.
TEST_F(KeysFixture, InsertCharByCode) {
    struct Row {
        const char* Code;
        char16_t Expected; // 0: nothing inserted
    };
    const Row Rows[] = {
        {"0169", u'\u00A9'}, {"X20AC", u'\u20AC'}, {"1", u'\u263A'}, {"31", u'\u25BC'},
        {"0300", u'\u012C'}, {"0031", 0},          {"00", 0},        {"65534", 0},
        {"12x", 0},          {"130", u'\u00E9'},   {"065", u'A'},
    };
    OpenView("ab");
    for (const Row& R : Rows) {
        Caret(0, 1);
        const WideString Before = WideText(0);
        Form().InsertCharByCode(R.Code);
        const WideString After = WideText(0);
        if (R.Expected == 0) {
            EXPECT_EQ(After, Before) << R.Code;
            continue;
        }
        ASSERT_EQ(After.size(), Before.size() + 1) << R.Code;
        EXPECT_EQ(After[1], R.Expected) << R.Code;
        Doc->Undo();
        EXPECT_EQ(WideText(0), Before) << R.Code;
    }
    // The OEM no-break space becomes the document's no-break space.
    Caret(0, 1);
    Form().InsertCharByCode("255");
    EXPECT_EQ(Text(0), "a\x0C"
                       "b\x02");
    EXPECT_TRUE(Messages.Infos.empty());
}

// A code no installed font can show gives the information box.
TEST_F(KeysFixture, InsertCharByCodeWithoutFont) {
    OpenView("ab");
    // An unassigned code point.
    Form().InsertCharByCode("X378");
    ASSERT_EQ(Messages.Infos.size(), 1u);
    EXPECT_EQ(Messages.Infos[0], "Sorry but no font on your system has a character with code 378.");
    EXPECT_EQ(Text(0), "ab\x02");
}

// Typing a word and undoing it restores the text exactly; the operations are typed text.
TEST_F(KeysFixture, TypingAndUndo) {
    OpenView("one two");
    Caret(0, 4);
    const std::string Before = ParagraphSnapshot(*Doc);
    Type("new ");
    EXPECT_EQ(Text(0), "one new two\x02");
    EXPECT_EQ(Where(), "0:8");
    ASSERT_NE(Doc->LastOperation(), nullptr);
    EXPECT_TRUE(Doc->LastOperation()->TypedSeparator);
    // The typed word and its space are one undo step.
    Doc->Undo();
    EXPECT_EQ(ParagraphSnapshot(*Doc), Before);
    EXPECT_FALSE(Doc->CanUndo());
    Doc->Redo();
    EXPECT_EQ(Text(0), "one new two\x02");
}

// The fifth keystroke sound that does not play asynchronously asks once; "No" changes
// nothing and the question does not come again in that window.
TEST_F(KeysFixture, FifthSlowSoundAsksOnce) {
    OpenView("x");
    Keys.Sounds = true;
    Keys.SlowSounds = true;
    Messages.Answer = mbNo;
    Type("abcd");
    EXPECT_TRUE(Messages.Questions.empty());
    Type("e");
    ASSERT_EQ(Messages.Questions.size(), 1u);
    EXPECT_NE(Messages.Questions[0].find("asynchronous mode"), std::string::npos);
    // "No" stands right-most.
    EXPECT_EQ(Messages.QuestionButtons[0], (std::vector<TMessageButton>{mbYes, mbYesToAll, mbNo}));
    Type("fghij");
    EXPECT_EQ(Messages.Questions.size(), 1u);
    EXPECT_EQ(Form().FSoundFailures, 10);
    EXPECT_TRUE(Keys.Disabled.empty());
    // The letter keys have their own events.
    EXPECT_EQ(KeysPlays(12100), 1);
}

// "Yes" disables the plain keystroke sound and the background sound.
TEST_F(KeysFixture, SlowSoundQuestionYes) {
    OpenView("x");
    Keys.Sounds = true;
    Keys.SlowSounds = true;
    Messages.Answer = mbYes;
    Type("abcde");
    EXPECT_EQ(Keys.Disabled, (std::vector<int32_t>{12000, 2300}));
}

// A digit typed after Num Lock plays the lock warning once; the next digit its own sound.
TEST_F(KeysFixture, NumLockThenDigits) {
    OpenView("x");
    Keys.Sounds = true;
    Press(platform::VK_NUMLOCK);
    EXPECT_EQ(KeysPlays(12430), 1);
    Type("1");
    EXPECT_EQ(KeysPlays(12470), 1);
    EXPECT_EQ(KeysPlays(12201), 1);
    Type("2");
    EXPECT_EQ(KeysPlays(12470), 1);
    EXPECT_EQ(KeysPlays(12202), 1);
    // After Caps Lock any character warns.
    Press(platform::VK_CAPITAL);
    Type("a");
    EXPECT_EQ(KeysPlays(12470), 2);
}

// A character of a key stroke the hot-key manager handled is ignored, and the mark is
// cleared for the next one.
TEST_F(KeysFixture, HotKeyHandledCharacterIgnored) {
    OpenView("x");
    Keys.HotKeyAnswer = 1;
    EXPECT_EQ(Form().CNKeyDown('Q', WithCtrl), 1);
    Keys.Handled = true;
    EXPECT_EQ(Form().CNChar('q'), 0);
    EXPECT_EQ(Text(0).substr(0, 1), "x");
    EXPECT_FALSE(Keys.Handled);
    // Control characters never type.
    Keys.HotKeyAnswer = 0;
    EXPECT_EQ(Form().CNChar(9), 0);
    EXPECT_EQ(Doc->Par(0).CharCount(), 2);
    // Typed characters ask for completions.
    Type("y");
    EXPECT_EQ(Keys.CompletionQueries, 1);
}

// Input-method text goes in unit by unit as coded characters.
TEST_F(KeysFixture, InputMethodText) {
    OpenView("x");
    Caret(0, 1);
    Form().WMImeText(u"\u00E9\u20AC");
    const WideString W = WideText(0);
    ASSERT_GE(W.size(), 3u);
    EXPECT_EQ(W.substr(1, 2), u"\u00E9\u20AC");
}

// The drag feedback: the start sound once, the status text by the drag's kind.
TEST_F(KeysFixture, DragFeedback) {
    TDocForm& F = OpenView("x");
    F.FFlags |= dwDragPending;
    F.ShowDragFeedback();
    EXPECT_EQ(KeysPlays(10000), 1);
    EXPECT_EQ(Keys.Status, 2);
    Keys.Status = 0;
    F.FFlags |= dwInsertMarkShown;
    EXPECT_EQ(F.CNKeyDown(platform::VK_CONTROL, WithCtrl), 0);
    F.WMKeyDown(platform::VK_CONTROL, WithCtrl);
    EXPECT_TRUE(F.FFlags & dwDragCopies) << "copying while Ctrl is down";
    // Only the Ctrl key's own key-up takes the copy back.
    F.WMKeyUp(platform::VK_SHIFT, WithCtrl);
    EXPECT_TRUE(F.FFlags & dwDragCopies);
    F.WMKeyUp(platform::VK_CONTROL, {});
    EXPECT_FALSE(F.FFlags & dwDragCopies) << "the key-up takes the copy back";
    EXPECT_EQ(KeysPlays(10000), 1);
}

// Shift, Ctrl and Alt do not count as repeated key-downs; other keys do until their key-up.
TEST_F(KeysFixture, ModifierKeysDoNotCountAsRepeats) {
    TDocForm& F = OpenView("abc");
    for (const uint16_t Key : {platform::VK_SHIFT, platform::VK_CONTROL, platform::VK_MENU}) {
        F.CNKeyDown(Key, {});
        F.CNKeyDown(Key, {});
        EXPECT_EQ(F.FKeyRepeatCount, 0) << Key;
    }
    F.CNKeyDown(platform::VK_RIGHT, {});
    F.CNKeyDown(platform::VK_RIGHT, {});
    EXPECT_EQ(F.FKeyRepeatCount, 2);
    F.WMKeyUp(platform::VK_RIGHT, {});
    EXPECT_EQ(F.FKeyRepeatCount, 0);
}

// End on a paragraph's last line: moving stops before the mark, extending takes the mark.
// Shift+End on a wrapped line ends at the line's end, and the next Shift+Down keeps that x.
TEST_F(KeysFixture, EndAndTheLineEnds) {
    OpenView("abc\\par " + std::string(WindowFixture::LongBody(1)) + " " +
             WindowFixture::LongBody(1) + " " + WindowFixture::LongBody(1));
    Caret(0, 1);
    Press(platform::VK_END);
    EXPECT_EQ(Where(), "0:3");
    Caret(0, 1);
    Press(platform::VK_END, WithShift);
    EXPECT_EQ(Where(), "0:4 [0:1-0:4]");

    TPar& P = Doc->Par(1);
    ASSERT_GE(P.LineCount(), 3);
    const int32_t Line1 = P.Lines[1]->FirstChar, Line2 = P.Lines[2]->FirstChar;
    Caret(1, 0);
    Press(platform::VK_END, WithShift);
    EXPECT_EQ(Where(), "1:" + std::to_string(Line1) + " [1:0-1:" + std::to_string(Line1) + "]");
    Press(platform::VK_DOWN, WithShift);
    EXPECT_GT(Doc->Caret.Char, Line2 - 3) << "the x of the first line's end is kept";
    EXPECT_LE(Doc->Caret.Char, Line2);

    // Moving up onto a wrapped line far right of its text ends at the line's end (after its
    // last space), not before its last character.
    Press(platform::VK_LEFT);
    Caret(1, Line2 + 1);
    Form().FDesiredX = 1000000;
    Form().FDesiredColumnX = 0;
    Press(platform::VK_UP);
    EXPECT_EQ(Where(), "1:" + std::to_string(Line2));
    EXPECT_EQ(Doc->Caret.Line, 1);
}

// A separator typed right after a misspelt word plays the misspelling sound. The opening
// marks ¡ and ¿ are separators only where the user's language is Spanish.
TEST_F(KeysFixture, MisspeltWordSoundAndSpanishSeparators) {
    const char* OldLang = std::getenv("LC_ALL");
    const std::string Kept = OldLang ? OldLang : "";
    auto TypeAfterMisspelling = [&](const char* Lang, char Ch) {
        setenv("LC_ALL", Lang, 1);
        OpenView("wrnog");
        TPar& P = Doc->Par(0);
        P.Extra().SpellMarks = {TSpellMark{0, 5, SpellMarkMisspelt}};
        P.Extra().ProofedFrom = 0;
        P.Extra().ProofedTo = 100;
        Caret(0, 5);
        const int Before = KeysPlays(2180);
        Type(std::string(1, Ch));
        return KeysPlays(2180) - Before;
    };
    EXPECT_EQ(TypeAfterMisspelling("en_US", ','), 1);
    EXPECT_EQ(TypeAfterMisspelling("en_US", 'x'), 0);
    EXPECT_EQ(TypeAfterMisspelling("en_US", char(191)), 0);
    EXPECT_EQ(TypeAfterMisspelling("en_US", char(161)), 0);
    EXPECT_EQ(TypeAfterMisspelling("es_ES", char(191)), 1);
    EXPECT_EQ(TypeAfterMisspelling("es_ES", char(161)), 1);
    if (OldLang)
        setenv("LC_ALL", Kept.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

// The system keys go to the hot-key manager; its answer, or its Alt-code state for a system
// character, is the window's.
TEST_F(KeysFixture, SystemKeysFollowTheHotKeyManager) {
    struct TSysHost : TKeysHost {
        bool Answer = false, AltCode = false;
        bool SysKeyDown(TDocForm&, uint16_t) override { return Answer; }
        bool SysKeyUp(TDocForm&, uint16_t) override { return Answer; }
        bool SysChar(TDocForm&, uint16_t) override { return Answer; }
        bool InAltCodeState() override { return AltCode; }
    } Sys;
    TDocWindowServices H;
    H.Use(Sys);
    SetDocWindowServices(H);
    TDocForm& F = OpenView("abc");
    EXPECT_EQ(F.WMSysKeyDown(platform::VK_MENU, WithAlt), 0);
    EXPECT_EQ(F.WMSysKeyUp(platform::VK_MENU, {}), 0);
    EXPECT_EQ(F.WMSysChar('a'), 0);
    Sys.AltCode = true;
    EXPECT_EQ(F.WMSysChar('a'), 1);
    Sys.AltCode = false;
    Sys.Answer = true;
    EXPECT_EQ(F.WMSysKeyDown(platform::VK_MENU, WithAlt), 1);
    EXPECT_EQ(F.WMSysKeyUp(platform::VK_MENU, {}), 1);
    EXPECT_EQ(F.WMSysChar('a'), 1);
    Doc.reset();
    H.Use(Keys);
    SetDocWindowServices(H);
}

// SetCaretTo resolves the line and page of the position it is given.
TEST_F(KeysFixture, SetCaretToLocatesThePosition) {
    OpenView(WindowFixture::LongBody(1) + " " + WindowFixture::LongBody(1));
    TPar& P = Doc->Par(0);
    ASSERT_GE(P.LineCount(), 2);
    const int32_t Char = P.Lines[1]->FirstChar + 2;
    TDocPos At;
    MakePos(0, Char, At);
    At.Line = 0;
    At.Page = 5;
    Form().SetCaretTo(At);
    EXPECT_EQ(Doc->Caret.Char, Char);
    EXPECT_EQ(Doc->Caret.Line, 1);
    EXPECT_EQ(Doc->Caret.Page, 0);
}

// Extending, a caret right after a line break belongs to the end of the line before it, so
// Shift+Down from there keeps that line's end x rather than the next line's start.
TEST_F(KeysFixture, ShiftDownFromAfterALineBreak) {
    OpenView("abc\\line def ghi\\line jkl mno");
    ASSERT_EQ(Doc->Par(0).LineCount(), 3);
    ASSERT_EQ(Doc->Par(0).Lines[1]->FirstChar, 4);
    Caret(0, 3);
    Press(platform::VK_RIGHT, WithShift);
    EXPECT_EQ(Where(), "0:4 [0:3-0:4]");
    Press(platform::VK_DOWN, WithShift);
    EXPECT_GT(Doc->Caret.Char, 5);
    EXPECT_LT(Doc->Caret.Char, 12);
}

} // namespace mv::test

namespace mv::test {

// Up from the first line of a page's second column goes to the line above on the screen:
// the bottom line of the previous page's second column, not the paragraph before.
TEST_F(KeysFixture, UpFromSecondColumnFollowsTheScreen) {
    std::string Rtf = "{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}\\cols2\\colsx720 ";
    for (int i = 0; i < 260; ++i)
        Rtf += "line " + std::to_string(i) + "\\par ";
    Rtf += "end}";
    OpenView(Rtf, 900, 600);
    DL().PaginateAll();
    DL().ArrangePages();
    ASSERT_GE(DL().PageCount(), 2);
    auto FirstInColumn = [&](int32_t Page, int32_t Column) -> TLine* {
        for (TLine* L : DL().Pages[size_t(Page)]->BodyLines)
            if (L && L->Column == Column) return L;
        return nullptr;
    };
    auto LastInColumn = [&](int32_t Page, int32_t Column) -> TLine* {
        TLine* Found = nullptr;
        for (TLine* L : DL().Pages[size_t(Page)]->BodyLines)
            if (L && L->Column == Column) Found = L;
        return Found;
    };
    TLine* Top = FirstInColumn(1, 1);
    TLine* Above = LastInColumn(0, 1);
    ASSERT_TRUE(Top && Above) << "two columns on two pages";
    Caret(Top->Par->Index, 1);
    Press(platform::VK_UP);
    EXPECT_EQ(Doc->Caret.Par, Above->Par->Index);
    EXPECT_EQ(Doc->Caret.Char, 1);
    // Down comes back.
    Press(platform::VK_DOWN);
    EXPECT_EQ(Doc->Caret.Par, Top->Par->Index);
    // With Shift the move is by lines of the text: to the paragraph before.
    Caret(Top->Par->Index, 1);
    Press(platform::VK_UP, WithShift);
    EXPECT_EQ(Doc->Caret.Par, Top->Par->Index - 1);
}

// Ctrl+Page Down goes to the next page's start, and does nothing at the last page's start;
// Ctrl+Page Up goes back a page.
TEST_F(KeysFixture, CtrlPageKeys) {
    std::string Rtf;
    for (int i = 0; i < 150; ++i)
        Rtf += "line " + std::to_string(i) + "\\par ";
    Rtf += "end";
    OpenView(Rtf, 600, 400);
    DL().PaginateAll();
    DL().ArrangePages();
    const int32_t Pages = DL().PageCount();
    ASSERT_GE(Pages, 3);
    auto StartOf = [&](int32_t Page) {
        const TLine* L = DL().Pages[size_t(Page)]->FirstBodyLine();
        return std::to_string(L->Par->Index) + ":" + std::to_string(L->FirstChar);
    };
    Caret(2, 1);
    Press(platform::VK_NEXT, WithCtrl);
    EXPECT_EQ(Where(), StartOf(1));
    Press(platform::VK_NEXT, WithCtrl);
    EXPECT_EQ(Where(), StartOf(2));
    Press(platform::VK_PRIOR, WithCtrl);
    EXPECT_EQ(Where(), StartOf(1));
    Caret(Doc->ParCount() - 1, 1);
    Press(platform::VK_NEXT, WithCtrl);
    EXPECT_EQ(Where(), StartOf(Pages - 1));
    Press(platform::VK_NEXT, WithCtrl);
    EXPECT_EQ(Where(), StartOf(Pages - 1));
    Caret(1, 0);
    Press(platform::VK_PRIOR, WithCtrl);
    EXPECT_EQ(Where(), "0:0");
}

// Enter while the clip-name popup shows is the popup's: a folder list opens the folder,
// a clip replaces the typed name; the paragraph is not split.
TEST_F(KeysFixture, EnterWithClipNamePopup) {
    struct TPopupHost : TKeysHost {
        bool Folders = true;
        int Opened = 0;
        std::vector<std::string> Inserted;
        TDocRange Typed{};
        bool ClipNamePopupShown() override { return true; }
        bool ClipNamePopupShowsFolders() override { return Folders; }
        void ClipNamePopupOpenFolder() override { ++Opened; }
        std::string ClipNamePopupSelection() override { return "Greeting"; }
        bool ClipNamePopupRange(TDocRange& R) override {
            R = Typed;
            return true;
        }
        bool InsertClipNamed(const std::string& Name) override {
            Inserted.push_back(Name);
            return true;
        }
    } Popup;
    TDocWindowServices H;
    H.Use(Popup);
    SetDocWindowServices(H);
    OpenView("abc gre\\par x");
    Caret(0, 7);
    EXPECT_EQ(Press(platform::VK_RETURN), 1);
    EXPECT_EQ(Popup.Opened, 1);
    EXPECT_EQ(Doc->ParCount(), 2);
    Popup.Folders = false;
    MakeRange(0, 4, 0, 7, Popup.Typed);
    EXPECT_EQ(Press(platform::VK_RETURN), 1);
    EXPECT_EQ(Popup.Inserted, std::vector<std::string>{"Greeting"});
    EXPECT_EQ(Text(0), "abc \x02");
    EXPECT_TRUE(Options.Edit.WiseCutPaste) << "restored";
    // Esc takes the typed name out too.
    Doc->Undo();
    EXPECT_EQ(Text(0), "abc gre\x02");
    Press(platform::VK_ESCAPE);
    EXPECT_EQ(Text(0), "abc \x02");
    EXPECT_TRUE(Doc->LastOperation()->UndoWithPrevious);
}

// Esc ends the mouse tool, then full screen, then print preview.
TEST_F(KeysFixture, EscapeEndsModes) {
    OpenView("x");
    Keys.Tool = 1;
    EXPECT_EQ(Press(platform::VK_ESCAPE), 0);
    EXPECT_EQ(Keys.Log.Count("Execute 700"), 1);
}

} // namespace mv::test

namespace mv::test {

// In header/footer editing Up and Down cross from one area to the next on the pages:
// header, footer, next page's header; and back.
TEST_F(KeysFixture, UpDownAcrossHeaderFooterAreas) {
    std::string Rtf = "{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}{\\header\\pard head\\par}"
                      "{\\footer\\pard foot\\par}";
    for (int i = 0; i < 120; ++i)
        Rtf += "line " + std::to_string(i) + "\\par ";
    Rtf += "end}";
    OpenView(Rtf, 600, 400);
    DL().PaginateAll();
    DL().ArrangePages();
    ASSERT_GE(DL().PageCount(), 2);
    Doc->ToggleHeaderFooter(nullptr, 0, nullptr);
    ASSERT_NE(Doc->EditedHeaderFooter, nullptr);
    auto Area = [&] {
        for (int32_t p = 0; p < DL().PageCount(); ++p) {
            const TPage& P = *DL().Pages[size_t(p)];
            if (p != Doc->EditedHeaderFooterPage) continue;
            if (Doc->EditedHeaderFooter == P.Header) return std::to_string(p) + " header";
            if (Doc->EditedHeaderFooter == P.Footer) return std::to_string(p) + " footer";
        }
        return std::string("none");
    };
    auto CaretInArea = [&] {
        TDocRange R;
        Doc->GetCurrentStoryRange(R);
        return Doc->Caret.Par >= R.From.Par && Doc->Caret.Par <= R.To.Par;
    };
    EXPECT_EQ(Area(), "0 header");
    Press(platform::VK_DOWN);
    EXPECT_EQ(Area(), "0 footer");
    EXPECT_TRUE(CaretInArea());
    Press(platform::VK_DOWN);
    EXPECT_EQ(Area(), "1 header");
    EXPECT_TRUE(CaretInArea());
    Press(platform::VK_UP);
    EXPECT_EQ(Area(), "0 footer");
    Press(platform::VK_UP);
    Press(platform::VK_UP);
    EXPECT_EQ(Area(), "0 header") << "nothing above the first header";
    EXPECT_TRUE(CaretInArea());
}

} // namespace mv::test

namespace mv::test {

// A character outside the program's code page goes in by its code.
TEST_F(KeysFixture, CharacterBeyondTheCodePage) {
    OpenView("ab");
    Caret(0, 1);
    EXPECT_EQ(Form().CNChar(0x20AC), 1) << "the euro sign is in the code page";
    EXPECT_EQ(Form().CNChar(0x0410), 1) << "Cyrillic A is not";
    const WideString W = WideText(0);
    ASSERT_GE(W.size(), 4u);
    EXPECT_EQ(W.substr(0, 4), u"a\u20AC\u0410b");
    EXPECT_EQ(Form().FLastKeyCode, 0);
}

} // namespace mv::test
