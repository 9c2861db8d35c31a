// The Find / Replace window driven as the user drives it: texts typed into its boxes, its
// buttons pressed, its options and layout switched; the document, the selection, the
// histories, the stored settings and the messages it shows are checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Par.h"
#include "docwindow/FindReplaceForm.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/ui/ControlsW.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "tests/docwindow/WindowFixture.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiInput.h"

namespace mv::test {
namespace find_replace_form_test {

using namespace mv::platform;

// A host whose active document is the fixture's.
class TActiveDocHost : public TRecordingHost {
public:
    TDoc* Active = nullptr;
    bool Starting = false;
    TRect Main;
    TDoc* ActiveDocument() override { return Active; }
    bool StartUpPending() override { return Starting; }
    TRect MainWindowBounds() override { return Main; }
};

std::string Narrow(const WideString& W) {
    std::string S;
    for (char16_t C : W)
        S += C < 128 ? char(C) : '?';
    return S;
}

std::string DocText(TDoc& Doc) {
    std::string S;
    for (int32_t p = 0; p < Doc.ParCount(); ++p) {
        TPar& P = Doc.Par(p);
        P.BuildWideText();
        if (p) S += "|";
        for (int32_t c = 0; c < P.CharCount() - 1 && c < int32_t(P.WideText().size()); ++c)
            S += char(P.WideText()[size_t(c)]);
    }
    return S;
}

class FindReplaceFormTest : public WindowFixture {
protected:
    TMessageRecorder Presenter;
    TMsgDlgPresenter* OldPresenter = nullptr;
    TActiveDocHost ActiveHost;
    TFindReplaceForm* F = nullptr;

    FindReplaceFormTest() {
        OldPresenter = MsgDlgPresenter();
        SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Presenter);
        TDocWindowServices H;
        H.Use(ActiveHost);
        SetDocWindowServices(H);
        F = &CreateFindReplaceForm();
    }
    ~FindReplaceFormTest() override {
        FreeFindReplaceForm();
        SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, OldPresenter);
    }

    void OpenDoc(const std::string& Rtf) {
        OpenView(Rtf);
        ActiveHost.Active = Doc.get();
    }
    // Replaces a box's text by typing it, as the user does.
    void TypeInto(TComboBoxW* Box, const std::u16string& Text) {
        Box->SetFocus();
        Box->SelectAll();
        test::SendKey(Box, VK_DELETE);
        for (char16_t C : Text)
            test::SendChar(Box, C);
    }
    std::string Selected() {
        if (!Doc->HasSelection()) return "";
        WideString W;
        Doc->GetRangeTextW(*Doc->Selection->First(), false, W);
        return Narrow(W);
    }
    std::vector<std::string> Items(TComboBoxW* Box) {
        std::vector<std::string> R;
        for (int i = 0; i < Box->Items().Count(); ++i)
            R.push_back(Narrow(Box->Items().GetW(i)));
        return R;
    }
};

TEST_F(FindReplaceFormTest, FindNextFromTheBoxAndTheButton) {
    OpenDoc("The cat sat on the cat mat.");
    ShowFindReplace(0);
    EXPECT_TRUE(F->Visible());
    TypeInto(F->TextToFindCmbBx, u"cat");
    EXPECT_EQ(Narrow(F->TextToFindCmbBx->GetTextW()), "cat");

    F->FindNextBtn->Click();
    EXPECT_EQ(Selected(), "cat");
    EXPECT_EQ(Doc->Selection->First()->From.Char, 4);
    // Enter presses the default button.
    test::SendKey(F->TextToFindCmbBx, VK_RETURN);
    EXPECT_EQ(Doc->Selection->First()->From.Char, 19);
    EXPECT_TRUE(F->FindDone);
    EXPECT_EQ(F->LastAction, 0);

    // At the end: the wrap-around question, answered No, and nothing more is said.
    Presenter.Answer = mbNo;
    F->FindNextBtn->Click();
    ASSERT_EQ(Presenter.Questions.size(), 1u);
    EXPECT_EQ(Presenter.Questions[0], "Mervolin has reached one end of the document.\rWould you "
                                      "like to relaunch searching from the other end of this "
                                      "document?");
    EXPECT_TRUE(Presenter.Infos.empty());
    EXPECT_EQ(Items(F->TextToFindCmbBx), std::vector<std::string>{"cat"});

    // Esc closes the window (it only hides).
    test::SendKey(F->TextToFindCmbBx, VK_ESCAPE);
    EXPECT_FALSE(F->Visible());
    EXPECT_EQ(FindReplaceForm(), F);

    // The repeat command finds again without the window.
    F->Hide();
    Presenter.Answer = mbYes;
    RepeatFindReplace(0);
    EXPECT_FALSE(F->Visible());
    EXPECT_EQ(Doc->Selection->First()->From.Char, 4);
}

TEST_F(FindReplaceFormTest, ReplaceAndReplaceAllThroughTheControls) {
    OpenDoc("one cat\\par two cat\\par three cat");
    ShowFindReplace(1);
    EXPECT_TRUE(F->RplcBtn->Visible());
    EXPECT_TRUE(F->TextToRplcByCmbBx->Visible());
    TypeInto(F->TextToFindCmbBx, u"cat");
    TypeInto(F->TextToRplcByCmbBx, u"dog");

    // No selection: Replace finds first, then replaces the found item and finds the next.
    F->RplcBtn->Click();
    EXPECT_EQ(Selected(), "cat");
    EXPECT_EQ(DocText(*Doc), "one cat|two cat|three cat");
    F->RplcBtn->Click();
    EXPECT_EQ(DocText(*Doc), "one dog|two cat|three cat");
    EXPECT_EQ(Doc->Selection->First()->From.Par, 1);
    EXPECT_EQ(F->LastAction, 1);

    Presenter.Answer = mbYes;
    F->RplcAllBtn->Click();
    EXPECT_EQ(DocText(*Doc), "one dog|two dog|three dog");
    ASSERT_FALSE(Presenter.Infos.empty());
    EXPECT_EQ(Presenter.Infos.back(), "Search complete. Replaced 2 occurrence(s).");
    EXPECT_TRUE(F->Visible()); // shown again after the command
    EXPECT_TRUE(F->ReplaceDone);
    EXPECT_EQ(F->LastAction, 3);
    EXPECT_EQ(Items(F->TextToRplcByCmbBx), std::vector<std::string>{"dog"});

    Doc->Undo();
    EXPECT_EQ(DocText(*Doc), "one dog|two cat|three cat");
}

TEST_F(FindReplaceFormTest, FindAndSelectAllHidesTheWindow) {
    OpenDoc("a cat, a cat and a cat");
    ShowFindReplace(0);
    TypeInto(F->TextToFindCmbBx, u"cat");
    F->FindAllBtn->Click();
    EXPECT_FALSE(F->Visible());
    EXPECT_EQ(Doc->Selection->Count(), 3);
    EXPECT_EQ(Presenter.Infos.back(), "Search complete. Mervolin found and selected 3 "
                                      "occurrence(s).");
}

TEST_F(FindReplaceFormTest, MissingInputIsToldByLayout) {
    OpenDoc("text");
    ShowFindReplace(0);
    TypeInto(F->TextToFindCmbBx, u"");
    const std::string Short = "Please specify text to find.";
    const std::string Unchecked =
        "Please either specify text to find, or check \"Format\" below the \"Find\" box and "
        "specify a format pattern to search for.";
    const std::string Checked =
        "Please either specify text to find, or use the buttons below the \"Find\" box to "
        "specify a format pattern to search for.";
    F->FindNextBtn->Click();
    F->MoreLessSpdBtn->Click();
    EXPECT_TRUE(F->MoreMode);
    F->FindNextBtn->Click();
    F->FindFmtChkBx->SetChecked(true);
    F->FindNextBtn->Click();
    EXPECT_EQ(Presenter.Infos, (std::vector<std::string>{Short, Unchecked, Checked}));
    EXPECT_FALSE(F->FindDone);

    // A format alone is valid input.
    F->SearchFormat.Char.Bold = 1;
    Presenter.Clear();
    F->FindNextBtn->Click();
    EXPECT_TRUE(F->FindDone);
    EXPECT_EQ(Presenter.Infos,
              std::vector<std::string>{"No (other) instance of the search item could be found."});
}

TEST_F(FindReplaceFormTest, HistoryOrderAndCap) {
    Options.General.DocsToKeep = 30;
    for (int i = 1; i <= 31; ++i)
        F->AddToHistory(F->TextToFindCmbBx, u"text " + std::u16string(1, char16_t(u'@' + i)));
    std::vector<std::string> H = Items(F->TextToFindCmbBx);
    ASSERT_EQ(H.size(), 30u);
    EXPECT_EQ(H.front(), "text _"); // '@' + 31
    EXPECT_EQ(H.back(), "text B");  // "text A" was pushed out

    // An older item moves to the top instead of being added twice; without case
    // sensitivity another case counts as the same text.
    F->AddToHistory(F->TextToFindCmbBx, u"TEXT c");
    H = Items(F->TextToFindCmbBx);
    EXPECT_EQ(H.size(), 30u);
    EXPECT_EQ(H.front(), "text C");
    EXPECT_EQ(Narrow(F->TextToFindCmbBx->GetTextW()), "text C");
    F->OptionFlags = soCaseSensitive;
    F->AddToHistory(F->TextToFindCmbBx, u"TEXT D");
    EXPECT_EQ(Items(F->TextToFindCmbBx).front(), "TEXT D");
    EXPECT_EQ(Items(F->TextToFindCmbBx).size(), 30u);
    F->AddToHistory(F->TextToFindCmbBx, u"");
    EXPECT_EQ(Items(F->TextToFindCmbBx).size(), 30u);

    // DocsToKeep 0 keeps one; during start-up nothing is cut.
    Options.General.DocsToKeep = 0;
    F->AddToHistory(F->TextToFindCmbBx, u"only");
    EXPECT_EQ(Items(F->TextToFindCmbBx), std::vector<std::string>{"only"});
    ActiveHost.Starting = true;
    F->AddToHistory(F->TextToFindCmbBx, u"more");
    EXPECT_EQ(Items(F->TextToFindCmbBx), (std::vector<std::string>{"more", "only"}));
}

TEST_F(FindReplaceFormTest, SettingsRoundTrip) {
    F->OptionFlags = soWholeWords | soBackward;
    F->MoreMode = true;
    F->AddToHistory(F->TextToFindCmbBx, u"older");
    F->AddToHistory(F->TextToFindCmbBx, u"caf\u00e9 \u4e2d");
    F->AddToHistory(F->TextToRplcByCmbBx, u"rep");
    F->SavedLeft = 120;
    F->SavedTop = 80;

    TempDir Dir;
    TOptionsHolder Holder;
    TOptions O;
    O.DateTime = &Holder.DateTime;
    StoreFindReplaceSettings(O.Internal.FindReplace);
    EXPECT_EQ(O.Internal.FindReplace.x, 120); // never shown: the stored position
    const std::string Ini = (Dir / "Mervolin.ini").string();
    Holder.SaveToIniFile(O, Ini);
    const std::string Text = ReadFileBytes(Ini);
    EXPECT_NE(Text.find("StringsToFindW=2"), std::string::npos);
    EXPECT_NE(Text.find("Find_A=6300610066"), std::string::npos);
    EXPECT_NE(Text.find("Replace_A=720065007000"), std::string::npos);
    EXPECT_NE(Text.find("FindTextFlags=6"), std::string::npos);

    TIniFile In(Ini, false);
    In.Path = OptionsRootKey;
    TOptions Back;
    Back.DateTime = &Holder.DateTime;
    Holder.ReadOptions(Back, In);

    FreeFindReplaceForm();
    F = &CreateFindReplaceForm();
    F->LoadSettings(Back.Internal.FindReplace);
    EXPECT_EQ(F->OptionFlags, soWholeWords | soBackward);
    EXPECT_TRUE(F->MoreMode);
    EXPECT_TRUE(F->OptPanel->Visible());
    EXPECT_TRUE(F->WholeWordsChkBx->Checked());
    EXPECT_EQ(F->DirectionCmbBx->ItemIndex(), 0);
    EXPECT_EQ(F->SavedLeft, 120);
    EXPECT_EQ(F->SavedTop, 80);
    ASSERT_EQ(F->TextToFindCmbBx->Items().Count(), 2);
    EXPECT_EQ(F->TextToFindCmbBx->Items().GetW(0), u"caf\u00e9 \u4e2d");
    EXPECT_EQ(F->TextToFindCmbBx->Items().GetW(1), u"older");
    EXPECT_EQ(Items(F->TextToRplcByCmbBx), std::vector<std::string>{"rep"});
    // The items stay, the boxes start empty.
    EXPECT_TRUE(F->TextToFindCmbBx->GetTextW().empty());
    EXPECT_TRUE(F->TextToRplcByCmbBx->GetTextW().empty());
}

TEST_F(FindReplaceFormTest, OpeningTakesTheWordAtTheCaret) {
    OpenDoc("alpha beta gamma\\par " + std::string(70, 'x'));
    Doc->SetCaretAt(0, 8, 0, 4);
    ShowFindReplace(0);
    EXPECT_EQ(Narrow(F->TextToFindCmbBx->GetTextW()), "beta");

    // A selection longer than 64 characters leaves the box alone.
    Doc->SetSelection(1, 0, 1, 65, 0);
    ShowFindReplace(0);
    EXPECT_EQ(Narrow(F->TextToFindCmbBx->GetTextW()), "beta");
    Doc->SetSelection(0, 0, 0, 10, 0);
    ShowFindReplace(0);
    EXPECT_EQ(Narrow(F->TextToFindCmbBx->GetTextW()), "alpha beta");

    Options.Edit.FindWordAtCursor = false;
    Doc->ClearSelection(0);
    Doc->SetCaretAt(0, 13, 0, 4);
    ShowFindReplace(0);
    EXPECT_EQ(Narrow(F->TextToFindCmbBx->GetTextW()), "alpha beta");
}

TEST_F(FindReplaceFormTest, ScopeChoiceFollowsTheSelection) {
    OpenDoc("first paragraph here\\par second paragraph here\\par one two three four five six");
    ShowFindReplace(0);
    // Radio: 0 no choice shown, 1 "selection" checked, 2 "whole document" checked.
    struct TCase {
        int32_t FromPar, FromChar, ToPar, ToChar;
        int Radio;
    } Cases[] = {
        {0, 0, 1, 5, 1},  // two paragraphs: a scope
        {2, 0, 2, 27, 1}, // six words in one paragraph: a scope
        {0, 6, 0, 10, 0}, // half a word
        {0, 8, 0, 15, 0}, // the end of a word
        {0, 6, 0, 7, 0},  // one character
        {0, 6, 0, 15, 2}, // one whole word: no scope, but the choice is offered
        {2, 0, 2, 13, 2}, // three words
    };
    for (const TCase& C : Cases) {
        Doc->SetSelection(C.FromPar, C.FromChar, C.ToPar, C.ToChar, 0);
        F->UpdateScopeDisplay();
        SCOPED_TRACE(std::to_string(C.FromPar) + ":" + std::to_string(C.FromChar) + "-" +
                     std::to_string(C.ToChar));
        EXPECT_EQ(F->SelRadBtn->Visible(), C.Radio != 0);
        EXPECT_EQ(F->SearchScopeLbl2->Visible(), C.Radio != 0);
        if (C.Radio == 1) {
            EXPECT_TRUE(F->SelRadBtn->Checked());
        }
        if (C.Radio == 2) {
            EXPECT_TRUE(F->WholeDocRadBtn->Checked());
        }
        EXPECT_EQ(F->SearchScopeLbl->Caption(), "");
    }

    // Find Next inside a two-paragraph selection stays in it; at its end it asks, and a Yes
    // goes on in the rest of the document (which begins after the selection here).
    Doc->SetSelection(0, 0, 1, 6, 0);
    F->UpdateScopeDisplay();
    TypeInto(F->TextToFindCmbBx, u"here");
    F->FindNextBtn->Click();
    EXPECT_EQ(Selected(), "here");
    EXPECT_EQ(Doc->Selection->First()->From.Par, 0);
    EXPECT_FALSE(F->SelRadBtn->Visible()); // the selection is a found item now
    EXPECT_EQ(F->SearchScopeLbl->Caption(), "Searching selection");
    Presenter.Answer = mbYes;
    F->FindNextBtn->Click();
    ASSERT_EQ(Presenter.Questions.size(), 1u);
    EXPECT_EQ(Presenter.Questions[0], "Mervolin has finished searching the selection.\rWould you "
                                      "like to search the remainder of this document?");
    EXPECT_EQ(Doc->Selection->First()->From.Par, 1);
    EXPECT_EQ(Doc->Selection->First()->From.Char, 17);
    EXPECT_EQ(F->SearchScopeLbl->Caption(), "Searching document remainder");

    // No active document: the display is empty and the buttons do nothing.
    ActiveHost.Active = nullptr;
    F->ActiveDocChanged();
    EXPECT_FALSE(F->SelRadBtn->Visible());
    EXPECT_EQ(F->SearchScopeLbl->Caption(), "");
    Presenter.Clear();
    F->FindNextBtn->Click();
    F->RplcAllBtn->Click();
    EXPECT_TRUE(Presenter.Texts.empty());
}

// The choice still shows "selection" when the selection is cleared in the document (a click
// there) and F3 repeats the search: with nothing selected it searches the document.
TEST_F(FindReplaceFormTest, RepeatAfterTheSelectionWentSearchesTheDocument) {
    OpenDoc("first paragraph here\\par second paragraph here\\par one two three four five six");
    ShowFindReplace(0);
    TypeInto(F->TextToFindCmbBx, u"first");
    F->FindNextBtn->Click();
    ASSERT_EQ(Selected(), "first");
    Doc->SetSelection(0, 0, 1, 6, 0);
    F->UpdateScopeDisplay();
    ASSERT_TRUE(F->SelRadBtn->Visible());
    ASSERT_TRUE(F->SelRadBtn->Checked());
    Doc->ClearSelection(0);
    Doc->SetCaretAt(1, 0, 0, 4);
    TypeInto(F->TextToFindCmbBx, u"three");
    Presenter.Clear();
    F->RepeatFindReplace(0);
    EXPECT_EQ(Selected(), "three");
    EXPECT_TRUE(Presenter.Texts.empty());
}

TEST_F(FindReplaceFormTest, ShortLayoutClearsFormatsAndHintsDescribeThem) {
    OpenDoc("text");
    ShowFindReplace(1);
    F->MoreLessSpdBtn->Click();
    EXPECT_EQ(F->MoreLessSpdBtn->Caption(), "Less");
    EXPECT_TRUE(F->FindFmtChkBx->Visible());
    EXPECT_TRUE(F->RplcFmtChkBx->Visible());
    const int Tall = F->ClientHeight();

    F->FindFmtChkBx->SetChecked(true);
    ASSERT_NE(F->FormatButtons[0][0], nullptr);
    EXPECT_TRUE(F->FindFmtPanel->Visible());
    EXPECT_EQ(F->FormatButtons[0][0]->Hint(), "No font format specified to search for");
    EXPECT_EQ(F->FormatButtons[0][3]->Hint(), "No style specified to search for");
    F->SearchFormat.StyleName = "Heading 1";
    F->FormatButtons[0][3]->Click();
    EXPECT_TRUE(ActiveHost.Log.Has("Execute 9301"));
    EXPECT_EQ(F->FormatButtons[0][3]->Hint(), "Search for \"Heading 1\" style.");
    EXPECT_EQ(F->FormatOfCommand(12441), &F->SearchFormat);
    EXPECT_EQ(F->FormatOfCommand(9302), &F->ReplaceFormat);
    EXPECT_EQ(F->FormatOfCommand(1), nullptr);

    F->RplcFmtChkBx->SetChecked(true);
    F->ReplaceFormat.StyleName = "Heading 2";
    F->UpdateFormatHints(1);
    EXPECT_EQ(F->FormatButtons[1][3]->Hint(), "Apply \"Heading 2\" style to found text.");
    EXPECT_EQ(F->FormatButtons[1][1]->Hint(), "No language specified to mark found text with");

    // Back to the short layout: both formats go, the window shrinks.
    F->MoreLessSpdBtn->Click();
    EXPECT_FALSE(F->MoreMode);
    EXPECT_EQ(F->MoreLessSpdBtn->Caption(), "More");
    EXPECT_TRUE(F->SearchFormat.IsEmpty());
    EXPECT_TRUE(F->ReplaceFormat.IsEmpty());
    EXPECT_FALSE(F->FindFmtChkBx->Checked());
    EXPECT_FALSE(F->OptPanel->Visible());
    EXPECT_LT(F->ClientHeight(), Tall);

    // Unchecking a Format box alone resets its format too.
    F->MoreLessSpdBtn->Click();
    F->FindFmtChkBx->SetChecked(true);
    F->SearchFormat.Char.Bold = 1;
    F->FindFmtChkBx->SetChecked(false);
    EXPECT_TRUE(F->SearchFormat.IsEmpty());
}

TEST_F(FindReplaceFormTest, OptionsControlsSetTheFlags) {
    OpenDoc("Cat cat");
    ShowFindReplace(0);
    F->MoreLessSpdBtn->Click();
    F->CaseSensChkBx->SetChecked(true);
    F->WholeWordsChkBx->SetChecked(true);
    EXPECT_EQ(F->OptionFlags, soCaseSensitive | soWholeWords);
    F->DirectionCmbBx->SetItemIndex(0);
    F->DirectionCmbBx->Change();
    EXPECT_EQ(F->OptionFlags, soCaseSensitive | soWholeWords | soBackward);
    F->DirectionCmbBx->SetItemIndex(1);
    F->DirectionCmbBx->Change();

    TypeInto(F->TextToFindCmbBx, u"cat");
    F->FindNextBtn->Click();
    EXPECT_EQ(Doc->Selection->First()->From.Char, 4); // case-sensitive: not "Cat"
}

TEST_F(FindReplaceFormTest, TabsAndSymbolsInTheBoxes) {
    OpenDoc("a\\tab b");
    ShowFindReplace(1);
    // A tab arriving in the box's text shows as "^t".
    F->TextToFindCmbBx->SetTextW(u"a\tb");
    F->TextToFindCmbBx->Change();
    EXPECT_EQ(Narrow(F->TextToFindCmbBx->GetTextW()), "a^tb");
    F->FindNextBtn->Click();
    EXPECT_EQ(Doc->Selection->First()->To.Char, 3);

    // The search box offers every symbol, the replacement box those of both.
    F->BuildSymbolMenu(F->AddSymbToFindSpdBtn);
    EXPECT_EQ(F->SymbolMenu->Items()->Count(), 19);
    F->BuildSymbolMenu(F->AddSymbToRplcSpdBtn);
    ASSERT_EQ(F->SymbolMenu->Items()->Count(), 11);
    EXPECT_EQ(F->SymbolMenu->Items()->Items(0)->Caption(), "&Paragraph End Mark");
    F->TextToRplcByCmbBx->SetTextW(u"xy");
    F->TextToRplcByCmbBx->SetSelStart(1);
    F->TextToRplcByCmbBx->SetSelLength(0);
    F->SymbolMenu->Items()->Items(0)->Click();
    EXPECT_EQ(Narrow(F->TextToRplcByCmbBx->GetTextW()), "x^py");
}

TEST_F(FindReplaceFormTest, RepeatCommandsAndPlacement) {
    OpenDoc("cat and cat");
    // Nothing ran yet: the repeat commands open the window on their page.
    RepeatFindReplace(1);
    EXPECT_TRUE(F->Visible());
    EXPECT_EQ(F->PageIndex, 1);
    EXPECT_TRUE(F->RplcAllBtn->Visible());
    RepeatFindReplace(2);
    EXPECT_EQ(F->PageIndex, 0);
    EXPECT_FALSE(F->RplcAllBtn->Visible());
    EXPECT_TRUE(Presenter.Texts.empty());

    ShowFindReplace(1);
    TypeInto(F->TextToFindCmbBx, u"cat");
    TypeInto(F->TextToRplcByCmbBx, u"dog");
    F->RplcAllBtn->Click();
    EXPECT_EQ(DocText(*Doc), "dog and dog");
    // The last action again: Replace All, which finds nothing more now (also from the
    // other end).
    Presenter.Clear();
    Presenter.Answer = mbYes;
    RepeatFindReplace(2);
    EXPECT_EQ(Presenter.Infos,
              std::vector<std::string>{"No (other) instance of the search item could be found."});

    // Growing keeps the bottom within the main window; shrinking back from the main window's
    // bottom keeps it there.
    const int Bottom = F->Top() + F->Height();
    ActiveHost.Main = TRect{0, 0, 1000, Bottom};
    F->MoreLessSpdBtn->Click();
    EXPECT_EQ(F->Top() + F->Height(), Bottom);
    F->MoreLessSpdBtn->Click();
    EXPECT_EQ(F->Top() + F->Height(), Bottom);
}

} // namespace find_replace_form_test
} // namespace mv::test
