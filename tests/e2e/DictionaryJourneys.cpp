// Journeys with the dictionary and language dialogs: Default Language and Language from the
// Format menu, the spellcheckers dialog as the options' spellchecker button opens it (a new
// user dictionary edited and kept; a second visit cancelled leaves everything), and the
// capitalisation question of a word going into the user dictionary.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "foundation/Formats.h"
#include "foundation/Options.h"
#include "foundation/ui/StrEditFrm.h"
#include "panels/DictionaryForms.h"
#include "panels/LanguageForms.h"
#include "platform/ui/Dialogs.h"
#include "proofing/LexiconCompiler.h"
#include "proofing/SpellcheckDescription.h"
#include "proofing/SpellcheckEditSession.h"
#include "proofing/SpellcheckManager.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"

namespace mv::journey {
namespace {

// Drives the language and spellchecker dialogs the way a user would, then checks what each visit
// leaves in the document or in the files on disk. A step queues its answers with AnswerDialogs
// before the command that opens the dialog, and the queued lambda then presses the controls while
// the dialog is up. OK and Cancel are tried against the same state, so a cancelled visit must
// leave exactly what the accepted one made. The spellchecker journey works in a private home
// folder, because the spellcheck hooks, manager and options are shared by the whole program.
constexpr uint32_t French = 1036, German = 1031, UsEnglish = 1033;

class Dictionary : public TJourney {};

// Reads in binary so that line ends come through unchanged. A file that cannot be opened gives an
// empty string, which a search for a word then reports as not found.
std::string ReadText(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(In)), {});
}

// Picks an entry of a language list as a click does.
void PickLanguage(platform::TListBox* List, int Row) {
    List->SetItemIndex(Row);
    // Setting the index from code is followed by a call of the handler by hand, in this order, so
    // the handler already sees the new row.
    if (List->OnClick) List->OnClick(List);
}

TEST_F(Dictionary, DefaultLanguageOfNewText) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    const int32_t Before = Doc().DefaultLanguage;
    // The language chosen must differ from the current one, or the change and its undo could not
    // be seen: 1031 gives 1036, and 1033 gives 1031.
    const uint32_t Other = Before == int32_t(German) ? French : German;
    Step("Default Language, tick the box, choose a language, OK", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TDefLangForm*>(D);
            ASSERT_NE(F, nullptr);
            // The box ends ticked from either state: if it starts ticked it is pressed twice, if
            // it starts clear only once. The last press is thus a real change from clear to
            // ticked, which has to enable the language list.
            if (F->DefLangChkBx->Checked()) PressControl(F->DefLangChkBx);
            PressControl(F->DefLangChkBx);
            EXPECT_TRUE(F->LangCmbBx->Enabled());
            F->LangCmbBx->SetItemIndex(LanguageEntryIndex(F->Languages(), Other));
            PressDialogButton(D, dbkOK);
        }});
        Menu(cmDefaultLanguage);
    });
    EXPECT_EQ(Doc().DefaultLanguage, int32_t(Other));
    Step("Default Language, clear the box, Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TDefLangForm*>(D);
            ASSERT_NE(F, nullptr);
            // The box comes up ticked because the first visit set a default language.
            EXPECT_TRUE(F->DefLangChkBx->Checked());
            PressControl(F->DefLangChkBx);
            PressDialogButton(D, dbkCancel);
        }});
        Menu(cmDefaultLanguage);
    });
    EXPECT_EQ(Doc().DefaultLanguage, int32_t(Other));
    // A single Ctrl+Z must get back to the first language, so the cancelled visit may not have
    // added an undo step of its own.
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Doc().DefaultLanguage, Before);
}

TEST_F(Dictionary, LanguageOfTheSelection) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type two words", [&] { Type("bonjour monde"); });
    Step("select all with Ctrl+A", [&] { Key('A', Ctrl); });
    // Taken before the first dialog and compared twice, after the Cancel and after the undo of the
    // accepted choice.
    const std::vector<std::string> Typed = Describe(Doc());
    Step("Language, choose French, Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TChooseLangForm*>(D);
            ASSERT_NE(F, nullptr);
            PickLanguage(F->LangLstBx, LanguageEntryIndex(F->Languages(), French));
            PressDialogButton(D, dbkCancel);
        }});
        Menu(cmLanguage);
    });
    EXPECT_EQ(Describe(Doc()), Typed);
    Step("Language, double-click French", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TChooseLangForm*>(D);
            ASSERT_NE(F, nullptr);
            PickLanguage(F->LangLstBx, LanguageEntryIndex(F->Languages(), French));
            // No button is pressed here: the double click alone has to accept the row and close
            // the dialog.
            F->LangLstBx->DblClick();
        }});
        Menu(cmLanguage);
    });
    TCharFormat Format;
    Doc().GetCharFormatAt(TDocPos{0, 3}, Format);
    EXPECT_EQ(Format.Language, int32_t(French));
    Step("undo with Ctrl+Z", [&] { Key('Z', Ctrl); });
    EXPECT_EQ(Describe(Doc()), Typed);
}

// The spellcheckers of a private home folder for the time of the journey.
class PrivateSpellcheckers {
public:
    // The globals are freed before the hooks change, so that nothing built from the former folders
    // lives on in the private home. The new hooks start as a copy of the saved ones, and only the
    // two folders differ.
    explicit PrivateSpellcheckers(const std::string& Home) : Saved(SpellcheckHooks()) {
        FreeSpellcheckGlobals();
        TSpellcheckHooks Hooks = Saved;
        Hooks.HomeFolder = Home;
        Hooks.UserDataFolder = Home; // the user's copies are written in place
        SetSpellcheckHooks(Hooks);
        SavedNames = Options.Spellcheck.Systems;
        Options.Spellcheck.Systems = "us.kvq";
    }
    // Undoes the constructor, ending the edit session and freeing the globals while the private
    // hooks are still set. As a destructor it also runs when a failed ASSERT leaves the test
    // early.
    ~PrivateSpellcheckers() {
        EndSpellcheckerEditSession();
        FreeSpellcheckGlobals();
        SetSpellcheckHooks(Saved);
        Options.Spellcheck.Systems = SavedNames;
    }

private:
    TSpellcheckHooks Saved;
    std::string SavedNames;
};

TEST_F(Dictionary, SpellcheckersDialogKeepsOkAndUndoesCancel) {
    const std::filesystem::path Home = PathOf("home");
    const std::filesystem::path Lex = Home / "Spellcheck" / "Lex";
    std::filesystem::create_directories(Lex);
    ASSERT_EQ(WriteCompiledLexicon((Lex / "us.zlx").string(), {"apple"}, UsEnglish), 0);
    TSpellcheckDescription Desc;
    Desc.Language = UsEnglish;
    Desc.Fixed = {"us.zlx"};
    const std::string DescPath = (Home / "Spellcheck" / "us.kvq").string();
    ASSERT_TRUE(SaveSpellcheckDescription(DescPath, Desc));
    // Created only once the lexicon and the description are on disk, since the option set here
    // names that description, us.kvq.
    PrivateSpellcheckers Private(Home.string());
    // Asks the manager anew on each call instead of keeping a pointer, because the dialogs and the
    // freeing of the globals may replace the spellchecker. With no spellchecker the word counts as
    // unknown.
    const auto Known = [](const std::string& Word) {
        TSpellchecker* S = GetSpellcheckManager().GetSpellchecker(UsEnglish, false);
        if (S && !S->LexiconsLoaded()) S->LoadLexicons(false);
        return S && S->CheckWord(Word, UsEnglish, false, nullptr) == SpellCorrect;
    };

    Step("spellcheckers dialog: New..., Edit... a word in, OK", [&] {
        // The answers are queued in the order the dialogs open, not the order they close. The
        // first one is still running when its New button brings up the save dialog and its Edit
        // button the word list, so the second and third answers run nested inside it.
        AnswerDialogs({
            [&](platform::TComponent* D) {
                auto* F = dynamic_cast<TSpellcheckEditForm*>(D);
                ASSERT_NE(F, nullptr);
                EXPECT_EQ(F->MainLexLstBx->Items().Strings(0), "us.zlx");
                // With no user dictionary in the list there is nothing to edit; the button is
                // pressed only after New has added one.
                EXPECT_FALSE(F->EdtLexBtn->Enabled());
                PressControl(F->NewUsrLexBtn);
                EXPECT_EQ(F->UsrLexLstBx->Count(), 1);
                PressControl(F->EdtLexBtn);
                PressDialogButton(D, dbkOK);
            },
            [&](platform::TComponent* D) {
                auto* Save = dynamic_cast<platform::TSaveDialog*>(D);
                ASSERT_NE(Save, nullptr);
                EXPECT_EQ(Save->FileName, "My Dictionary 1.tlx");
                Save->CloseDialog(true); // the name proposed
            },
            [&](platform::TComponent* D) {
                auto* F = dynamic_cast<TStrLstEditForm*>(D);
                ASSERT_NE(F, nullptr);
                RetypeEdit(F->StrEdt, "zorgon");
                PressControl(F->AddBtn);
                PressDialogButton(D, dbkOK);
            },
        });
        EXPECT_TRUE(ShowSpellcheckersDialog());
        EndSpellcheckerEditSession();
    });
    EXPECT_TRUE(Known("zorgon"));

    // The capitalisation question of a word added to the user dictionary (as the spelling
    // menu's "Add to Dictionary" asks it).
    Step("add JEAN-LUC to the dictionary, choose the capitalised form, OK", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TAdjustWordCaseFrm*>(D);
            ASSERT_NE(F, nullptr);
            EXPECT_TRUE(F->RadBtn3->Checked());
            // The third choice is preset, so the second has to be pressed to store Jean-Luc
            // instead of the word as given.
            PressControl(F->RadBtn2);
            PressDialogButton(D, dbkOK);
        }});
        TSpellchecker* S = GetSpellcheckManager().GetSpellchecker(UsEnglish, true);
        ASSERT_NE(S, nullptr);
        EXPECT_TRUE(S->AddToDictionary("JEAN-LUC", 0));
    });
    EXPECT_TRUE(Known("Jean-Luc"));
    Step("add MARIE-ANNE to the dictionary, Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* D) { PressDialogButton(D, dbkCancel); }});
        EXPECT_FALSE(GetSpellcheckManager()
                         .GetSpellchecker(UsEnglish, true)
                         ->AddToDictionary("MARIE-ANNE", 0));
    });
    EXPECT_FALSE(Known("Marie-Anne"));

    Step("spellcheckers dialog again: remove the dictionaries, Cancel", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TSpellcheckEditForm*>(D);
            ASSERT_NE(F, nullptr);
            // Both lists are emptied in the dialog, yet after Cancel zorgon from the user
            // dictionary and apple from the fixed one must still be known.
            PressControl(F->RmvUsrLexBtn);
            PressControl(F->RmvMainLexBtn);
            EXPECT_EQ(F->UsrLexLstBx->Count(), 0);
            PressDialogButton(D, dbkCancel);
        }});
        EXPECT_FALSE(ShowSpellcheckersDialog());
        EndSpellcheckerEditSession();
    });
    EXPECT_TRUE(Known("zorgon"));
    EXPECT_TRUE(Known("apple"));
    // The description names the dictionaries of the first visit.
    FreeSpellcheckGlobals();
    // Read from disk after the globals are gone, so the check cannot be met by what was still in
    // memory. The fixed dictionary is kept by its bare name, the user's by its full path.
    const TSpellcheckDescription After = LoadSpellcheckDescription(DescPath);
    EXPECT_EQ(After.Fixed, std::vector<std::string>{"us.zlx"});
    const std::string Mine = (Lex / "My Dictionary 1.tlx").string();
    EXPECT_EQ(After.Editable, std::vector<std::string>{Mine});
    EXPECT_NE(ReadText(Mine).find("zorgon"), std::string::npos);
}

} // namespace
} // namespace mv::journey
