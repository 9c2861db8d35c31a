// Journeys with the document spellcheck: Spellcheck from the menu over a document with two
// misspellings, one changed to a suggestion and one ignored, the change undone in one step.
#include <algorithm>
#include <filesystem>
#include <string>
#include <typeinfo>

#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/Languages.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/MessageDlgForm.h"
#include "foundation/ui/StrEditFrm.h"
#include "layout/DocLayout.h"
#include "panels/SpellcheckForm.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "proofing/Autocorrect.h"
#include "proofing/DocProofing.h"
#include "proofing/SpellcheckManager.h"
#include "shell/MainForm.h"
#include "shell/StatusBar.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/proofing/SpellFixtures.h"
#include "tests/support/UiInput.h"
#include "tests/support/UiWindows.h"

namespace mv::journey {
namespace {

// The journeys check with a small spellchecker of their own, in the journey's folder, for
// the language the new document types in; the program's own come back afterwards.
class Spelling : public TJourney {
protected:
    void SetUp() override {
        TJourney::SetUp();
        SavedHooks = SpellcheckHooks();
        SavedOptions = Options.Spellcheck;
    }
    void TearDown() override {
        TJourney::TearDown();
        FreeSpellcheckGlobals();
        SetSpellcheckHooks(SavedHooks);
        Options.Spellcheck = SavedOptions;
    }
    void UseSpellchecker(uint32_t Language) {
        proofing_test::UseSpellchecker(PathOf("home"), Language,
                                       {"a", "and", "cat", "i", "saw", "the"}, "journey");
    }
    // The dialog's answer for one misspelt word: its action, after checking the word shown.
    TDialogAnswer OnWord(const std::string& Word, const std::string& Suggestion, int Action) {
        return [=, this](platform::TComponent* Dialog) {
            auto* Form = dynamic_cast<TSpellcheckForm*>(Dialog);
            auto* Shown = dynamic_cast<platform::TWinControl*>(Dialog);
            ASSERT_NE(Form, nullptr)
                << "the Spellcheck dialog was expected for " << Word << ", not "
                << typeid(*Dialog).name() << " "
                << (Shown ? test::WindowTitle(Shown) + ": " + test::WindowTexts(Shown)
                          : std::string("?"));
            EXPECT_EQ(Form->MisspeltWordEdt->Text(), Word);
            if (!Suggestion.empty()) {
                const int I = Form->SuggestLstBx->Items().IndexOf(Suggestion);
                ASSERT_GE(I, 0) << Suggestion << " is not suggested for " << Word;
                Form->SuggestLstBx->SetItemIndex(I);
                Form->SuggestLstBx->OnClick(Form->SuggestLstBx);
                EXPECT_EQ(Form->RplcWithEdt->Text(), Suggestion);
            }
            platform::TButton* Buttons[] = {Form->ChangeBtn,   Form->ChangeAllBtn,
                                            Form->IgnoreBtn,   Form->IgnoreAllBtn,
                                            Form->AddToLexBtn, Form->AddReplacementToLexBtn};
            ClickOn(Buttons[Action]);
        };
    }

    TSpellcheckHooks SavedHooks;
    TSpellcheckOptions SavedOptions;
};

TEST_F(Spelling, ChangeOneIgnoreTheOtherThenUndo) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    // The space after the last word ends its typing, so the run meets both words.
    Step("type two misspellings", [&] { Type("I saw teh cat and a dogx "); });
    const std::string Typed = Text(Doc());
    UseSpellchecker(uint32_t(Doc().GetCurrentLanguage()));

    Step("Spellcheck from the menu: Change one, Ignore the other", [&] {
        AnswerDialogs({OnWord("teh", "the", TSpellcheckForm::aChange),
                       OnWord("dogx", "", TSpellcheckForm::aIgnore),
                       AnswerMessage(platform::VK_RETURN)});
        Menu(cmSpellcheck);
    });
    EXPECT_EQ(Text(Doc()), "I saw the cat and a dogx ");

    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Text(Doc()), Typed);
}

// Spellcheck run straight after typing: the word still being typed is finished first, so it
// is checked and underlined as misspelt; the run itself leaves it alone while the caret stays
// in it (at its end as typed, or moved back to its first letter), and goes through the rest of
// the document as before.
TEST_F(Spelling, SpellcheckRightAfterTypingChecksTheWordJustTyped) {
    const struct {
        const char* Caret;
        int Lefts; // Left presses after typing
    } Cases[] = {{"at the end of the word", 0}, {"back on the word's first letter", 4}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Caret);
        Step("new document from the File menu", [&] { Menu(cmNewDocument); });
        UseSpellchecker(uint32_t(Doc().GetCurrentLanguage()));
        Step("type a misspelling as the last word", [&] { Type("I saw the cat and a dogx"); });
        if (Case.Lefts)
            Step("Left to the word's first letter", [&] {
                for (int I = 0; I < Case.Lefts; ++I)
                    Key(platform::VK_LEFT);
            });
        TDocPos Typed;
        MakePos(0, 20, Typed);
        ASSERT_TRUE(IsTrackedWordAt(Doc(), Typed)) << "the last word is being typed";
        auto Underlined = [&] {
            const std::vector<TSpellMark>& Marks = Doc().Par(0).SpellMarks();
            return std::any_of(Marks.begin(), Marks.end(), [](const TSpellMark& M) {
                return M.From == 20 && M.To == 24 && M.Color == SpellMarkMisspelt;
            });
        };
        ASSERT_FALSE(Underlined()) << "a word being typed is not underlined yet";
        std::vector<std::string> Shown;
        Step("Spellcheck from the menu at once", [&] {
            AnswerDialogs({[&](platform::TComponent* Box) {
                auto* Message = dynamic_cast<TMessageDlgWindow*>(Box);
                ASSERT_NE(Message, nullptr) << "only the final message was expected";
                Shown.push_back(Message->Logic().Text);
                AnswerMessage(platform::VK_RETURN)(Box);
            }});
            Menu(cmSpellcheck);
        });
        ASSERT_EQ(Shown.size(), 1u);
        EXPECT_EQ(Shown[0].rfind("Spellchecking complete.", 0), 0u) << Shown[0];
        EXPECT_FALSE(IsTrackedWordAt(Doc(), Typed)) << "the word is no longer being typed";
        EXPECT_TRUE(Underlined()) << "the word just typed is not underlined";
        EXPECT_EQ(Text(Doc()), "I saw the cat and a dogx");
    }
}

TEST_F(Spelling, AWordAddedToANewUserDictionaryIsKnownAfterARestart) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type an unknown word", [&] { Type("a dogx and a cat"); });
    UseSpellchecker(uint32_t(Doc().GetCurrentLanguage()));
    Step("Spellcheck: add the word to a new user dictionary", [&] {
        AnswerDialogs({OnWord("dogx", "", TSpellcheckForm::aAddWord),
                       AnswerMessage('Y'), // create a user dictionary
                       AnswerMessage(platform::VK_RETURN)});
        Menu(cmSpellcheck);
    });
    EXPECT_EQ(Text(Doc()), "a dogx and a cat");

    // The program's end writes the dictionaries (the spellcheck manager goes with them); its
    // next start registers the spellcheckers from the stored settings.
    FreeSpellcheckGlobals();
    Step("after the restart, a new document with the word", [&] {
        Menu(cmNewDocument);
        Type("the dogx and the cat");
    });
    Step("Spellcheck asks about nothing", [&] {
        AnswerDialogs({AnswerMessage(platform::VK_RETURN)});
        Menu(cmSpellcheck);
    });
    EXPECT_EQ(Text(Doc()), "the dogx and the cat");
}

TEST_F(Spelling, RightClickAMisspeltWordAndChooseASuggestion) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type a misspelling", [&] { Type("I saw teh cat"); });
    const std::string Typed = Text(Doc());
    UseSpellchecker(uint32_t(Doc().GetCurrentLanguage()));
    std::string Chosen;
    Step("right-click the misspelt word and choose a suggestion", [&] {
        AnswerDialogs({[&](platform::TComponent* Shown) {
            auto* Menu = dynamic_cast<platform::TPopupMenu*>(Shown);
            ASSERT_NE(Menu, nullptr) << "the spelling menu was expected";
            // The suggestions come first, tagged -1, -2, ...
            platform::TMenuItem* First = Menu->FindItemByTag(-1);
            ASSERT_NE(First, nullptr) << "the spelling menu lists no suggestion";
            Chosen = First->Caption();
            Menu->CloseMenu();
            First->Click();
        }});
        const TPoint At = PointAt(0, 7);
        test::SendMouse(Form().View(), platform::mbRight, At.X, At.Y, {}, test::TMouseKind::Down);
        test::SendMouse(Form().View(), platform::mbRight, At.X, At.Y, {}, test::TMouseKind::Up);
    });
    EXPECT_EQ(Chosen, "the");
    EXPECT_EQ(Text(Doc()), "I saw the cat");
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Text(Doc()), Typed);
}

// Add to Dictionary of the spelling menu without any user dictionary asks whether to make
// one: No leaves the word unknown, Yes makes the dictionary that knows it.
TEST_F(Spelling, AddToDictionaryFromTheSpellingMenuAsksForADictionary) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type an unknown word", [&] { Type("a dogx cat"); });
    const uint32_t Language = uint32_t(Doc().GetCurrentLanguage());
    UseSpellchecker(Language);
    auto Known = [&] {
        TSpellchecker* S = GetSpellcheckManager().GetSpellchecker(Language, true);
        return S && S->CheckWord("dogx", Language, false, nullptr) == SpellCorrect;
    };
    std::vector<std::string> Asked;
    auto AddToDictionary = [&](int Answer) {
        AnswerDialogs({[&](platform::TComponent* Shown) {
                           auto* Menu = dynamic_cast<platform::TPopupMenu*>(Shown);
                           ASSERT_NE(Menu, nullptr) << "the spelling menu was expected";
                           platform::TMenuItem* Item = Menu->FindItemByTag(cmSpellAddToDictionary);
                           ASSERT_NE(Item, nullptr) << "the spelling menu has no Add to Dictionary";
                           Menu->CloseMenu();
                           Item->Click();
                       },
                       [&, Answer](platform::TComponent* Box) {
                           auto* Shown = dynamic_cast<TMessageDlgWindow*>(Box);
                           ASSERT_NE(Shown, nullptr) << "a question was expected";
                           Asked.push_back(Shown->Logic().Text);
                           AnswerMessage(Answer)(Box);
                       }});
        const TPoint At = PointAt(0, 3);
        test::SendMouse(Form().View(), platform::mbRight, At.X, At.Y, {}, test::TMouseKind::Down);
        test::SendMouse(Form().View(), platform::mbRight, At.X, At.Y, {}, test::TMouseKind::Up);
    };
    Step("right-click the word: Add to Dictionary, No", [&] { AddToDictionary('N'); });
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_NE(Asked[0].find("No custom dictionary is currently available"), std::string::npos)
        << Asked[0];
    EXPECT_FALSE(Known());
    Step("right-click the word: Add to Dictionary, Yes", [&] { AddToDictionary('Y'); });
    EXPECT_EQ(Asked.size(), 2u);
    EXPECT_TRUE(Known());
    EXPECT_EQ(Text(Doc()), "a dogx cat");
}

// The menu opened by the menu key keeps the caret's line in sight: it opens below the line
// (not over it); the spelling menu opens with its first suggestion highlighted.
TEST_F(Spelling, TheMenuKeyKeepsTheCaretLineInSight) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type a misspelling", [&] { Type("I saw teh cat and more words"); });
    UseSpellchecker(uint32_t(Doc().GetCurrentLanguage()));
    const auto LineOnScreen = [&] {
        TDocLayout& L = DocLayout(Doc());
        const TRect View = L.ClientRect();
        const TPoint TopLeft =
            Form().View()->ClientToScreen(TPoint{0, View.Top + L.CaretY - L.ScrollPos.Y});
        return TRect{TopLeft.X, TopLeft.Y, TopLeft.X + View.Right, TopLeft.Y + L.CaretHeight};
    };
    TRect Shown{}, Line{};
    std::string Highlighted;
    platform::TMenuItem* First = nullptr;
    const auto Look = [&](platform::TComponent* Dialog) {
        auto* M = dynamic_cast<platform::TPopupMenu*>(Dialog);
        ASSERT_NE(M, nullptr) << "a context menu was expected";
        Shown = test::ShownPopupBounds();
        Highlighted = test::HighlightedPopupItem();
        First = M->FindItemByTag(-1);
        M->CloseMenu();
    };
    Step("the menu key at the end of the line", [&] {
        AnswerDialogs({Look});
        Key(platform::VK_END);
        Line = LineOnScreen();
        Key(platform::VK_APPS);
    });
    EXPECT_FALSE(Shown.Top < Line.Bottom && Shown.Bottom > Line.Top)
        << "the menu covers the caret's line";
    Step("the menu key on the misspelt word", [&] {
        AnswerDialogs({Look});
        const TPoint At = PointAt(0, 7);
        test::SendMouse(Form().View(), platform::mbLeft, At.X, At.Y, {}, test::TMouseKind::Down);
        test::SendMouse(Form().View(), platform::mbLeft, At.X, At.Y, {}, test::TMouseKind::Up);
        Line = LineOnScreen();
        Key(platform::VK_APPS);
    });
    ASSERT_NE(First, nullptr) << "the spelling menu was expected";
    EXPECT_EQ(Highlighted, First->Caption()) << "the first suggestion is highlighted";
    EXPECT_FALSE(Shown.Top < Line.Bottom && Shown.Bottom > Line.Top)
        << "the menu covers the caret's line";
}

// The key of the autocorrect pair FindReplacement gives for Key ("" when none): keys the
// collation holds equal give a neighbour.
std::string PairKey(const TAutocorrectLangOptions& Ac, const std::string& Key) {
    const int32_t I = Ac.FindReplacement(Key);
    if (I < 0) return {};
    TReplaceText_Pair Pair;
    Ac.GetPair(size_t(I), Pair);
    return Pair.Key;
}

// With "Spellchecker's Change All adds to the autocorrect list" on, Change All keeps the pair.
TEST_F(Spelling, ChangeAllAddsThePairToAutoCorrectWhenTheOptionSaysSo) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type a misspelling twice", [&] { Type("I saw tje cat and tje cat"); });
    const uint32_t Lang = uint32_t(Doc().GetCurrentLanguage());
    UseSpellchecker(Lang);
    TAutocorrectLangOptions& Ac = GetAutocorrectManager().GetLangOptions(Lang);
    const std::vector<std::string> KeptPairs = Ac.RplcTxt;
    const bool KeptOption = Options.Autocorrect.SplChkrAdds;
    struct TPutBack {
        TAutocorrectLangOptions& Ac;
        const std::vector<std::string>& Pairs;
        bool Option;
        ~TPutBack() {
            Ac.RplcTxt = Pairs;
            Ac.RebuildIndex();
            Options.Autocorrect.SplChkrAdds = Option;
        }
    } PutBack{Ac, KeptPairs, KeptOption};
    // The built-in list may hold the pair already: it goes for the journey.
    if (PairKey(Ac, "tje") == "tje") Ac.DeletePair(size_t(Ac.FindReplacement("tje")));
    ASSERT_NE(PairKey(Ac, "tje"), "tje");
    Options.Autocorrect.SplChkrAdds = true;
    Step("Spellcheck from the menu: Change All", [&] {
        AnswerDialogs({OnWord("tje", "the", TSpellcheckForm::aChangeAll),
                       AnswerMessage(platform::VK_RETURN)});
        Menu(cmSpellcheck);
    });
    EXPECT_EQ(Text(Doc()), "I saw the cat and the cat");
    EXPECT_EQ(PairKey(Ac, "tje"), "tje") << "Change All did not add the pair";
}

// The spelling menu's item under Placeholder (the autocorrect entries 818, the languages 820)
// tagged Tag.
platform::TMenuItem* SpellingMenuItem(platform::TPopupMenu* Menu, intptr_t Placeholder,
                                      intptr_t Tag) {
    platform::TMenuItem* Mark = Menu->FindItemByTag(Placeholder);
    if (!Mark || !Mark->Parent()) return nullptr;
    platform::TMenuItem* Parent = Mark->Parent();
    for (int I = 0; I < Parent->Count(); ++I)
        if (Parent->Items(I)->Tag() == Tag) return Parent->Items(I);
    return nullptr;
}

// A double-click on the status bar's spellcheck panel goes to the next misspelling after the
// caret, as the background check found it, and opens the spelling menu there.
TEST_F(Spelling, TheSpellcheckPanelGoesToTheNextMisspelling) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    UseSpellchecker(uint32_t(Doc().GetCurrentLanguage()));
    Step("type a misspelling and go to the top", [&] {
        Type("I saw tje cat");
        Key(platform::VK_HOME, Ctrl);
    });
    // The background check runs while the user pauses.
    for (int Round = 0; Round < 20 && DocProofing(Doc()).SpellState < 4; ++Round)
        IdlePass();
    TMainStatusBar* Bar = Main().StatusBar;
    ASSERT_NE(Bar, nullptr);
    const int32_t Index = Bar->FindStatusPanel(spkSpellcheck);
    ASSERT_GE(Index, 0);
    const TRect R = Bar->GetStatusPanelRect(Index);
    std::string Shown;
    Step("double-click the spellcheck panel", [&] {
        AnswerDialogs({[&](platform::TComponent* Dialog) {
            auto* Menu = dynamic_cast<platform::TPopupMenu*>(Dialog);
            ASSERT_NE(Menu, nullptr) << "the spelling menu was expected";
            if (platform::TMenuItem* First =
                    Menu->Items()->Count() ? Menu->Items()->Items(0) : nullptr)
                Shown = First->Caption();
            Menu->CloseMenu();
        }});
        const int X = (R.Left + R.Right) / 2, Y = (R.Top + R.Bottom) / 2;
        test::SendMouse(Bar, platform::mbLeft, X, Y, {}, test::TMouseKind::Down);
        test::SendMouse(Bar, platform::mbLeft, X, Y, {}, test::TMouseKind::Up);
        test::SendMouse(Bar, platform::mbLeft, X, Y, {}, test::TMouseKind::Double);
        test::SendMouse(Bar, platform::mbLeft, X, Y, {}, test::TMouseKind::Up);
    });
    EXPECT_EQ(Shown, "the") << "the menu's first suggestion";
    // The caret went to the misspelling ("tje", characters 6 to 9).
    EXPECT_EQ(Doc().Caret.Par, 0);
    EXPECT_GE(Doc().Caret.Char, 6);
    EXPECT_LE(Doc().Caret.Char, 9);
}

// The spelling menu's "Add to AutoCorrect" entry replaces the word and keeps the pair for
// typing; a language of the menu goes to the word under check.
TEST_F(Spelling, TheSpellingMenuAddsToAutoCorrectAndSetsTheWordsLanguage) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type a misspelling", [&] { Type("I saw tje cat"); });
    const uint32_t Lang = uint32_t(Doc().GetCurrentLanguage());
    UseSpellchecker(Lang);
    auto RightClick = [&](int32_t Char) {
        const TPoint At = PointAt(0, Char);
        test::SendMouse(Form().View(), platform::mbRight, At.X, At.Y, {}, test::TMouseKind::Down);
        test::SendMouse(Form().View(), platform::mbRight, At.X, At.Y, {}, test::TMouseKind::Up);
    };
    TAutocorrectLangOptions& Ac = GetAutocorrectManager().GetLangOptions(Lang);
    const std::vector<std::string> KeptPairs = Ac.RplcTxt;
    struct TPutBack {
        TAutocorrectLangOptions& Ac;
        const std::vector<std::string>& Pairs;
        ~TPutBack() {
            Ac.RplcTxt = Pairs;
            Ac.RebuildIndex();
        }
    } PutBack{Ac, KeptPairs};
    // The built-in list may hold the pair already: it goes for the journey.
    if (PairKey(Ac, "tje") == "tje") Ac.DeletePair(size_t(Ac.FindReplacement("tje")));
    ASSERT_NE(PairKey(Ac, "tje"), "tje");
    Step("right-click the misspelt word: Add to AutoCorrect, \"the\"", [&] {
        AnswerDialogs({[&](platform::TComponent* Shown) {
            auto* Menu = dynamic_cast<platform::TPopupMenu*>(Shown);
            ASSERT_NE(Menu, nullptr) << "the spelling menu was expected";
            platform::TMenuItem* Item = SpellingMenuItem(Menu, 818, -1);
            Menu->CloseMenu();
            ASSERT_NE(Item, nullptr) << "no autocorrect entry in the spelling menu";
            Item->Click();
        }});
        RightClick(7);
    });
    EXPECT_EQ(Text(Doc()), "I saw the cat");
    EXPECT_EQ(PairKey(Ac, "tje"), "tje") << "the pair did not join the autocorrect list";

    // A language the history does not hold yet: the word's own stands in the menu too.
    const int32_t Other = Lang == 0x0407 ? 0x040C : 0x0407;
    Step("type another misspelling at the end", [&] {
        Key(platform::VK_END);
        Type(" dogx");
    });
    ASSERT_EQ(Text(Doc()), "I saw the cat dogx");
    const std::vector<std::string> Before = Describe(Doc());
    Step("right-click it: a language of the menu", [&] {
        GetLangManager().AddToHistory(uint32_t(Other));
        AnswerDialogs({[&](platform::TComponent* Shown) {
            auto* Menu = dynamic_cast<platform::TPopupMenu*>(Shown);
            ASSERT_NE(Menu, nullptr) << "the spelling menu was expected";
            platform::TMenuItem* Item = SpellingMenuItem(Menu, 820, -intptr_t(Other));
            Menu->CloseMenu();
            ASSERT_NE(Item, nullptr) << "the language is not in the spelling menu";
            Item->Click();
        }});
        RightClick(15);
    });
    EXPECT_EQ(Doc().GetLanguageAt(0, 15), Other) << "the word under check keeps its language";
    EXPECT_NE(Doc().GetLanguageAt(0, 7), Other) << "only the word under check changes";
    EXPECT_FALSE(Doc().HasSelection());
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Describe(Doc()), Before);
}

// The completion word list from the Tools menu: a phrase typed into the editor and added is
// in the spellchecker's list after OK.
TEST_F(Spelling, AddAPhraseToTheCompletionList) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    UseSpellchecker(uint32_t(Doc().GetCurrentLanguage()));
    Step("Viduz Irir from the Tools menu: add a phrase, OK", [&] {
        AnswerDialogs({[&](platform::TComponent* Shown) {
            auto* Form = dynamic_cast<TStrLstEditForm*>(Shown);
            ASSERT_NE(Form, nullptr) << "the word-list editor was expected";
            EXPECT_EQ(Form->Caption().rfind("Viduz Irir - ", 0), 0u);
            TypeTo(Form->StrEdt, "black cat");
            ClickOn(Form->AddBtn);
            ClickOn(Form->DlgButtons()->ButtonsByKind(dbkOK));
        }});
        Menu(cmViduzIrir);
    });
    TSpellchecker* Checker =
        GetSpellcheckManager().GetSpellchecker(uint32_t(Doc().GetCurrentLanguage()), true);
    ASSERT_NE(Checker, nullptr);
    const std::vector<std::string>& Items = Checker->CompletionWords.Items;
    EXPECT_NE(std::find(Items.begin(), Items.end(), "black cat"), Items.end());
}

// Spellcheck Dialog... from the spelling menu checks the right-clicked word alone: Ignore is
// off, a change asks nothing more and reports nothing; Change All there offers the whole
// document instead, which then goes on from the word.
TEST_F(Spelling, SpellcheckDialogFromTheSpellingMenu) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type two misspellings", [&] { Type("I saw teh cat and a dogx"); });
    UseSpellchecker(uint32_t(Doc().GetCurrentLanguage()));
    // The spelling menu's Spellcheck Dialog... item on the word at Char; Then answers the
    // dialogs it opens.
    auto RightClickAndChoose = [&](int32_t Char, std::vector<TDialogAnswer> Then) {
        std::vector<TDialogAnswer> Answers{[&](platform::TComponent* Shown) {
            auto* Menu = dynamic_cast<platform::TPopupMenu*>(Shown);
            ASSERT_NE(Menu, nullptr) << "the spelling menu was expected";
            platform::TMenuItem* Item = Menu->FindItemByTag(cmSpellcheckFromWord);
            ASSERT_NE(Item, nullptr) << "the spelling menu has no Spellcheck Dialog item";
            Menu->CloseMenu();
            Item->Click();
        }};
        Answers.insert(Answers.end(), Then.begin(), Then.end());
        AnswerDialogs(Answers);
        const TPoint At = PointAt(0, Char);
        test::SendMouse(Form().View(), platform::mbRight, At.X, At.Y, {}, test::TMouseKind::Down);
        test::SendMouse(Form().View(), platform::mbRight, At.X, At.Y, {}, test::TMouseKind::Up);
    };
    Step("right-click \"teh\", Spellcheck Dialog..., Change to \"the\"", [&] {
        RightClickAndChoose(7, {[&](platform::TComponent* Dialog) {
                                auto* F = dynamic_cast<TSpellcheckForm*>(Dialog);
                                ASSERT_NE(F, nullptr);
                                EXPECT_EQ(F->MisspeltWordEdt->Text(), "teh");
                                EXPECT_FALSE(F->IgnoreBtn->Enabled());
                                F->RplcWithEdt->SetText("the");
                                ClickOn(F->ChangeBtn);
                            }});
    });
    EXPECT_EQ(Text(Doc()), "I saw the cat and a dogx") << "the other word was not checked";
    Step("right-click \"dogx\", Spellcheck Dialog..., Change All, Yes: the whole document", [&] {
        RightClickAndChoose(22, {[&](platform::TComponent* Dialog) {
                                     auto* F = dynamic_cast<TSpellcheckForm*>(Dialog);
                                     ASSERT_NE(F, nullptr);
                                     ClickOn(F->ChangeAllBtn);
                                 },
                                 AnswerMessage('Y'), OnWord("dogx", "", TSpellcheckForm::aIgnore),
                                 AnswerMessage(platform::VK_RETURN)});
    });
    EXPECT_EQ(Text(Doc()), "I saw the cat and a dogx");
}

} // namespace
} // namespace mv::journey
