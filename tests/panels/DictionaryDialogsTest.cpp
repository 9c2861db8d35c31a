// The dictionary and language dialogs: their rules by tables, the spellcheckers dialog with
// its edit session (Cancel restores files and registrations, a second visit undoes only
// itself), the capitalisation question, the dictionary editor, the language chooser, and the
// Language and Default Language commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/core/WindowlessRoot.h"
#include "document/Operations.h"
#include "docwindow/FindReplaceForm.h"
#include "foundation/CodePages.h"
#include "foundation/CommandIds.h"
#include "foundation/Hooks.h"
#include "foundation/Languages.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/StrEditFrm.h"
#include "panels/DictionaryForms.h"
#include "panels/DictionaryRules.h"
#include "panels/LanguageForms.h"
#include "panels/OptEdFrm.h"
#include "platform/base/SafeSave.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "proofing/LexiconCompiler.h"
#include "proofing/SpellcheckDescription.h"
#include "proofing/SpellcheckEditSession.h"
#include "proofing/SpellcheckManager.h"
#include "tests/panels/DialogTestEnv.h"
#include "tests/proofing/AnsweringPresenter.h"
#include "tests/support/Hooks.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

using platform::Application;
// Windows language identifiers in decimal. UsEnglish (0x0409) and UkEnglish (0x0809) share the
// primary language 9 and differ in the sublanguage, so only a comparison of the whole number keeps
// them apart.
constexpr uint32_t UsEnglish = 1033, UkEnglish = 2057, French = 1036, German = 1031;

// ---- Rules ----------------------------------------------------------------------------------

TEST(DictionaryRules, CapitalisationChoices) {
    // One row for a word in a language. Where Ask is false the four fields after it are fillers
    // that the loop never compares. Preselected counts from 1: 1 is the lower-case form, 2 the
    // capitalized one, 3 the upper-case one, in the order of the dialog's radio buttons.
    struct TCase {
        const char* Word;
        uint32_t Lang;
        bool Ask;
        const char *Lower, *Capitalized, *Upper;
        int Preselected;
    };
    // The words are single-byte strings: \xC9 and \xE9 are the capital and small e acute of
    // Windows-1252. The language decides the capitalized form: O'NEIL becomes O'Neil in US English
    // but O'neil in German, since only the former starts a new part after the apostrophe.
    const TCase Cases[] = {
        {"McDONALD", UsEnglish, false, "", "", "", 0}, // a part in mixed case
        {"apple", UsEnglish, false, "", "", "", 0},
        {"A", UsEnglish, false, "", "", "", 0},
        {"JEAN-LUC", French, true, "jean-luc", "Jean-Luc", "JEAN-LUC", 3},
        {"Paris", UsEnglish, true, "paris", "Paris", "PARIS", 2},
        {"O'NEIL", UsEnglish, true, "o'neil", "O'Neil", "O'NEIL", 3},
        {"O'NEIL", German, true, "o'neil", "O'neil", "O'NEIL", 3}, // no rule after "'"
        {"L'HOMME", French, true, "l'homme", "L'Homme", "L'HOMME", 3},
        {"\xC9T\xC9", French, true, "\xE9t\xE9", "\xC9t\xE9", "\xC9T\xC9", 3},
    };
    for (const TCase& C : Cases) {
        const TWordCaseChoice R = WordCaseChoice(C.Word, C.Lang);
        EXPECT_EQ(R.Ask, C.Ask) << C.Word;
        // With no question to ask, only the Ask flag is checked; the forms have a meaning only as
        // the answers of a question.
        if (!C.Ask) continue;
        EXPECT_EQ(R.Lower, C.Lower) << C.Word;
        EXPECT_EQ(R.Capitalized, C.Capitalized) << C.Word;
        EXPECT_EQ(R.Upper, C.Upper) << C.Word;
        EXPECT_EQ(R.Preselected, C.Preselected) << C.Word;
    }
}

TEST(DictionaryRules, FileNamesEntriesAndButtons) {
    // Folder and letter case are ignored, but the whole name counts, extension included:
    // /a/b/US.kvq equals us.KVQ, while us.kvq and us.kvq.bak differ.
    EXPECT_TRUE(SameFileName("/a/b/US.kvq", "us.KVQ"));
    EXPECT_FALSE(SameFileName("/a/us.kvq", "/a/us.kvq.bak"));
    // Lists are compared position by position, so the same two names in swapped order count as a
    // different list.
    EXPECT_TRUE(SameFileNames({"a.tlx", "/x/B.tlx"}, {"A.TLX", "b.tlx"}));
    EXPECT_FALSE(SameFileNames({"a.tlx", "b.tlx"}, {"b.tlx", "a.tlx"}));
    EXPECT_EQ(IndexOfFileName({"us.kvq", "/elsewhere/fr.kvq"}, "/home/FR.kvq"), 1);
    EXPECT_EQ(IndexOfFileName({"us.kvq"}, "de.kvq"), -1);
    // The first registered description is found too, so it is selected, not registered twice.
    EXPECT_EQ(IndexOfFileName({"US.kvq", "fr.kvq"}, "/x/us.kvq"), 0);
    // The entry is the language's name if the description loaded and that name is not empty;
    // otherwise it falls back to the file name without folder and extension, as for /x/us.kvq,
    // which gives "us".
    EXPECT_EQ(SpellcheckerEntry("/x/us.kvq", true, "English (United States)"),
              "English (United States)");
    EXPECT_EQ(SpellcheckerEntry("/x/us.kvq", false, ""), "us");
    EXPECT_EQ(SpellcheckerEntry("odd", true, ""), "odd");
    // A one-letter name loses its extension too; a name that is all extension keeps it.
    EXPECT_EQ(SpellcheckerEntry("/x/a.kvq", false, ""), "a");
    EXPECT_EQ(SpellcheckerEntry("/x/.kvq", false, ""), ".kvq");

    // Input and expected result for the dictionary buttons: Has tells whether there is a
    // spellchecker to act on, Ready whether its description loaded, Main and User how many
    // dictionaries of each kind are listed.
    struct TCase {
        bool Has, Ready;
        size_t Main, User;
        bool Lists, Add, RemoveMain, RemoveUser;
    };
    // The second row has two dictionaries of each kind and still allows no removal, so Ready
    // outweighs the counts. In the last two rows only one kind has entries, which shows that each
    // Remove button follows its own list.
    const TCase Cases[] = {
        {false, false, 0, 0, false, false, false, false},
        {true, false, 2, 2, true, false, false, false}, // a description that did not load
        {true, true, 0, 0, true, true, false, false},
        {true, true, 1, 0, true, true, true, false},
        {true, true, 0, 3, true, true, false, true},
    };
    for (const TCase& C : Cases) {
        const TDictionaryButtons B = DictionaryButtons(C.Has, C.Ready, C.Main, C.User);
        EXPECT_EQ(B.Lists, C.Lists);
        EXPECT_EQ(B.AddMain, C.Add);
        EXPECT_EQ(B.RemoveMain, C.RemoveMain);
        EXPECT_EQ(B.RemoveUser, C.RemoveUser);
    }
}

TEST(DictionaryRules, LanguageEntriesAndResult) {
    const std::vector<uint32_t> History{German, French}, Known{French, German, UsEnglish};
    // The languages used before come first, then the entry for none, then the whole known list.
    // French and German are in both parts and are listed twice, which gives six entries here.
    TLanguageEntries E = LanguageEntries(History, Known, UsEnglish, true);
    EXPECT_EQ(E.Langs,
              (std::vector<uint32_t>{German, French, NeutralLanguage, French, German, UsEnglish}));
    // The separator belongs to the last entry of the history: two languages used before put it at
    // index 1. Without a history it is -1, as checked below.
    EXPECT_EQ(E.SeparatorAt, 1);
    // French stands at 1 and again at 3; the search returns the first place, so a language used
    // before is selected in the history part.
    EXPECT_EQ(LanguageEntryIndex(E, French), 1);
    // A language the list does not know is added at the end; none is not.
    E = LanguageEntries({}, Known, 0x0C1A, false);
    EXPECT_EQ(E.Langs.back(), 0x0C1Au);
    EXPECT_EQ(E.SeparatorAt, -1);
    EXPECT_EQ(LanguageEntries({}, Known, NoLanguageChosen, false).Langs, Known);
    // The number 1 is not among the entries, so there is no index to select and the result is -1.
    EXPECT_EQ(LanguageEntryIndex(E, 1), -1);

    // The arguments are whether the dialog was confirmed, the language before, the language after,
    // and the options. A confirmed change is reported, a confirmed language that stayed the same
    // only with clAlwaysReport, and a cancelled dialog not even then.
    EXPECT_TRUE(LanguageChoiceReported(true, UsEnglish, German, 0));
    EXPECT_FALSE(LanguageChoiceReported(true, UsEnglish, UsEnglish, 0));
    EXPECT_TRUE(LanguageChoiceReported(true, UsEnglish, UsEnglish, clAlwaysReport));
    EXPECT_FALSE(LanguageChoiceReported(false, UsEnglish, German, clAlwaysReport));
}

// ---- Spellcheckers & Dictionaries ---------------------------------------------------------

std::string ReadFile(const std::filesystem::path& Path) {
    // Binary mode keeps every byte as it is on disk, so that the tests can compare a file before
    // and after exactly. A file that cannot be opened reads as an empty string.
    std::ifstream in(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Dialogs answered by their type; each answer runs once per dialog shown.
struct TAnswers {
    // An answer left empty means that its dialog is cancelled. The handler looks the functions up
    // when a dialog opens, so a test may replace them after Install and the next dialog gets the
    // new one.
    std::function<void(TSpellcheckEditForm&)> Edit;
    std::function<void(platform::TOpenDialog&)> File; // open and save dialogs
    std::function<void(TStrLstEditForm&)> Words;
    std::function<void(TAdjustWordCaseFrm&)> Case;
    std::function<void(TChooseLangForm&)> Lang;
    // Counts every modal dialog, nested ones included. Tests use it to prove that a question was
    // asked, or that none was.
    int Shown = 0;
    void Install() {
        // The handler keeps a pointer to this object, which must therefore stay in place while it
        // is installed; the destructor takes the handler out. It is entered again when an answer
        // presses a button that opens another dialog, such as a file dialog from within Edit.
        Application->OnModalBegin = [this](platform::TComponent* C) {
            ++Shown;
            if (auto* F = dynamic_cast<TSpellcheckEditForm*>(C); F && Edit) Edit(*F);
            if (auto* F = dynamic_cast<platform::TOpenDialog*>(C); F && File) File(*F);
            if (auto* F = dynamic_cast<TStrLstEditForm*>(C); F && Words) Words(*F);
            if (auto* F = dynamic_cast<TAdjustWordCaseFrm*>(C); F && Case) Case(*F);
            if (auto* F = dynamic_cast<TChooseLangForm*>(C); F && Lang) Lang(*F);
            // A dialog the answer left open is cancelled, so that the test cannot hang.
            if (auto* F = dynamic_cast<platform::TForm*>(C);
                F && F->ModalResult() == platform::mrNone)
                F->SetModalResult(platform::mrCancel);
            // A file dialog is ended by CloseDialog, so it gets its own cancel here when no File
            // answer is set. One that has an answer must be closed by that answer.
            if (auto* F = dynamic_cast<platform::TOpenDialog*>(C); F && !File)
                F->CloseDialog(false);
        };
    }
    ~TAnswers() { Application->OnModalBegin = nullptr; }
};

void Ok(platform::TForm& F) {
    test::PressOk(F);
}

// Gives each test a spellchecking setup of its own in a temporary home folder. The options, the
// foundation hooks and the language history are global, so they are saved before a test and put
// back after it.
class DictionaryDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops whatever spellcheckers an earlier user of the globals left, before the options and
        // folders they were built from are replaced.
        FreeSpellcheckGlobals();
        SavedFoundation = FoundationHooks();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Presenter);
        SavedOptions = Options.Spellcheck;
        Options.Spellcheck = TSpellcheckOptions{};
        // The hooks are copied, changed and set again as a whole, so the ones not named here keep
        // their values. Dialogs connects the spellcheckers to the real dialogs; through it
        // AddToDictionary can ask for the capitalisation.
        TSpellcheckHooks Hooks = SpellcheckHooks();
        Hooks.HomeFolder = Home.path().string();
        Hooks.UserDataFolder = Home.path().string(); // the user's copies are written in place
        Hooks.Dialogs = &SpellcheckDialogs();
        SetSpellcheckHooks(Hooks);
        // Creates the Spellcheck folder along with Lex, so that descriptions and lexicons can both
        // be written without further preparation.
        std::filesystem::create_directories(Lex());
        SavedHistory = GetLangManager().History;
    }
    void TearDown() override {
        // A handler that a test installed itself may refer to the test's local variables, which no
        // longer exist at this point, so it goes first.
        Application->OnModalBegin = nullptr;
        EndSpellcheckerEditSession();
        // Freeing the spellcheckers writes what is still pending. It happens here, before the
        // members are destroyed, so the temporary folder still exists for those writes.
        FreeSpellcheckGlobals();
        Options.Spellcheck = SavedOptions;
        SetFoundationHooks(SavedFoundation);
        GetLangManager().History = SavedHistory;
    }
    std::filesystem::path Lex() const { return Home / "Spellcheck" / "Lex"; }
    std::filesystem::path Desc(const std::string& Name) const {
        return Home / "Spellcheck" / (Name + ".kvq");
    }
    // Writes a lexicon with the single word "apple" and a description that names it. The user
    // dictionaries in Editable are only listed in the description; their files are not created. An
    // ASSERT here ends this helper alone, not the test that called it.
    void Describe(const std::string& Name, uint32_t Lang, std::vector<std::string> Editable = {}) {
        ASSERT_EQ(WriteCompiledLexicon((Lex() / (Name + ".zlx")).string(), {"apple"}, Lang), 0);
        TSpellcheckDescription D;
        D.Language = Lang;
        D.Fixed = {Name + ".zlx"};
        D.Editable = std::move(Editable);
        ASSERT_TRUE(SaveSpellcheckDescription(Desc(Name).string(), D));
    }
    // Takes a semicolon-separated list of descriptions. The old manager is freed before the option
    // changes, and the last call creates the new one at once, so it is built from the new list.
    void Register(const std::string& Names) {
        FreeSpellcheckGlobals();
        Options.Spellcheck.Systems = Names;
        GetSpellcheckManager();
    }
    // Asks the current spellchecker for US English, or a newly created one if the globals were
    // freed just before, in which case the answer comes from the files. The result is -1 if there
    // is none for the language.
    int Check(const std::string& Word) {
        TSpellchecker* S = GetSpellcheckManager().GetSpellchecker(UsEnglish, true);
        return S ? S->CheckWord(Word, UsEnglish, false, nullptr) : -1;
    }

    TWindowlessRoot Root;
    test::TempDir Home;
    proofing_test::TAnsweringPresenter Presenter;
    TFoundationHooks SavedFoundation;
    TSpellcheckOptions SavedOptions;
    std::vector<uint32_t> SavedHistory;
};

// The form is driven directly here, not shown modally: the test sets an item index and then calls
// the click handler itself, as a user's click would.
TEST_F(DictionaryDialogsTest, ListsAndAddingADescriptionRegisteredAlready) {
    Describe("us", UsEnglish, {"mine.tlx"});
    Describe("uk", UkEnglish);
    Describe("fr", French);
    // No file is written for gone.kvq. It still counts as registered and has its row, which gives
    // the test a spellchecker whose description cannot load.
    Register("us.kvq;uk.kvq;gone.kvq");
    ASSERT_EQ(GetSpellcheckManager().Count(), 3u);
    TSpellcheckEditForm Form(nullptr);
    // Opens in the middle of the screen, its three lists laid out inside it side by side,
    // none covering another.
    EXPECT_EQ(Form.Position(), platform::poScreenCenter);
    const platform::TListBox* Lists[] = {Form.SystemLstBx, Form.UsrLexLstBx, Form.MainLexLstBx};
    for (const platform::TListBox* L : Lists) {
        EXPECT_GT(L->Width(), 0);
        EXPECT_GT(L->Height(), 0);
        EXPECT_LE(L->Left() + L->Width(), Form.ClientWidth());
        EXPECT_LE(L->Top() + L->Height(), Form.ClientHeight());
        for (const platform::TListBox* M : Lists) {
            // Two rectangles are apart if one ends at or before the start of the other on either
            // axis. Edges that touch are allowed: a list ending at 100 and one starting at 100 do
            // not overlap.
            const bool Apart =
                L->Left() + L->Width() <= M->Left() || M->Left() + M->Width() <= L->Left() ||
                L->Top() + L->Height() <= M->Top() || M->Top() + M->Height() <= L->Top();
            // Each list also meets itself in the inner loop and would always overlap, so that pair
            // is let through.
            EXPECT_TRUE(L == M || Apart);
        }
    }
    ASSERT_EQ(Form.SystemLstBx->Count(), 3);
    EXPECT_EQ(Form.SystemLstBx->Items().Strings(0), KnownLocaleName(UsEnglish));
    EXPECT_EQ(Form.SystemLstBx->Items().Strings(2), "gone"); // listed by its file name
    EXPECT_EQ(Form.SystemLstBx->ItemIndex(), 0);
    EXPECT_EQ(Form.MainLexLstBx->Items().Strings(0), "us.zlx");
    EXPECT_EQ(Form.UsrLexLstBx->Items().Strings(0), "mine.tlx");
    EXPECT_TRUE(Form.EdtLexBtn->Enabled());
    // A description that does not load leaves the dictionary buttons off.
    Form.SystemLstBx->SetItemIndex(2);
    Form.SystemLstBxClick();
    EXPECT_EQ(Form.MainLexLstBx->Count(), 0);
    EXPECT_FALSE(Form.AddMainLexBtn->Enabled());
    EXPECT_FALSE(Form.NewUsrLexBtn->Enabled());
    // Removing stays possible for a description that does not load; otherwise a dead registration
    // could not be taken out here.
    EXPECT_TRUE(Form.RmvSysBtn->Enabled());
    // Clicking the first one again lists its dictionaries.
    Form.SystemLstBx->SetItemIndex(0);
    Form.SystemLstBxClick();
    EXPECT_EQ(Form.SelectedSpellchecker(), 0);
    ASSERT_EQ(Form.MainLexLstBx->Count(), 1);
    EXPECT_EQ(Form.MainLexLstBx->Items().Strings(0), "us.zlx");
    EXPECT_TRUE(Form.AddMainLexBtn->Enabled());

    // The registered one is selected instead of being registered twice.
    TAnswers A;
    // The answer below captures this by reference, so assigning another path later changes what
    // the next file dialog returns.
    std::string Chosen = Desc("uk").string();
    A.File = [&](platform::TOpenDialog& D) {
        EXPECT_EQ(D.Title, "Add Spellchecker");
        EXPECT_EQ(D.Filter, "Spellcheckers (*.kvq)|*.kvq|All Files (*.*)|*.*");
        D.CloseDialog(true, Chosen);
    };
    A.Install();
    Form.AddSysBtnClick();
    EXPECT_EQ(GetSpellcheckManager().Count(), 3u);
    EXPECT_EQ(Form.SelectedSpellchecker(), 1);
    EXPECT_EQ(Form.SystemLstBx->ItemIndex(), 1);
    Chosen = Desc("fr").string();
    Form.AddSysBtnClick();
    // The French description was not registered, so this time the count rises from 3 to 4 and the
    // new entry is added at the end, at index 3, and selected.
    EXPECT_EQ(GetSpellcheckManager().Count(), 4u);
    EXPECT_EQ(Form.SystemLstBx->ItemIndex(), 3);
    EXPECT_EQ(Form.SystemLstBx->Items().Strings(3), KnownLocaleName(French));
    // Remove takes the selected one out and selects the first.
    Form.RmvSysBtnClick();
    EXPECT_EQ(GetSpellcheckManager().RegisteredNames(),
              (std::vector<std::string>{"us.kvq", "uk.kvq", "gone.kvq"}));
    EXPECT_EQ(Form.SystemLstBx->ItemIndex(), 0);
}

// Cancel brings back descriptions, user dictionaries and registrations as they were; OK keeps
// the changes.
TEST_F(DictionaryDialogsTest, CancelRestoresWhatTheDialogChanged) {
    Describe("us", UsEnglish, {"mine.tlx"});
    // Only the extra.zlx this writes is used, as a second main dictionary to add; the description
    // extra.kvq is not registered.
    Describe("extra", UsEnglish);
    ASSERT_EQ(platform::SaveFileSafely((Lex() / "mine.tlx").string(), "zorg"), 0);
    Register("us.kvq");
    const std::string DescBefore = ReadFile(Desc("us")), MineBefore = ReadFile(Lex() / "mine.tlx");
    // Cancel runs first and has to leave everything as it was, since the OK pass starts from the
    // same files and registrations.
    for (const bool Confirm : {false, true}) {
        SCOPED_TRACE(Confirm ? "OK" : "Cancel");
        TAnswers A;
        A.Edit = [&](TSpellcheckEditForm& F) {
            // Both clicks open a file dialog while this answer is still running, so File is called
            // from inside Edit: first for the save dialog, then for the open dialog.
            F.NewUsrLexBtnClick();
            F.AddMainLexBtnClick();
            EXPECT_EQ(F.MainLexLstBx->ItemIndex(), 1);
            // Changes a user dictionary behind the open dialog. Cancel must undo this too, not
            // only the edits made with the dialog's own buttons.
            GetSpellcheckManager().Spellchecker(0).AddToDictionary("blorp", 0);
            if (Confirm) Ok(F);
        };
        A.File = [&](platform::TOpenDialog& D) {
            // The save dialog is a kind of open dialog and arrives through the same answer, so its
            // type has to be tested first.
            if (dynamic_cast<platform::TSaveDialog*>(&D)) {
                EXPECT_EQ(D.FileName, "My Dictionary 1.tlx");
                D.CloseDialog(true, (Lex() / (Confirm ? "kept.tlx" : "new.tlx")).string());
            } else {
                EXPECT_EQ(D.Filter, "Dictionaries (*.zlx)|*.zlx|All Files (*.*)|*.*");
                D.CloseDialog(true, (Lex() / "extra.zlx").string());
            }
        };
        A.Install();
        EXPECT_EQ(ShowSpellcheckersDialog(), Confirm);
        // Closing the spellcheckers dialog does not end the session, whichever way it closed. The
        // caller must end it, and the test does so in the caller's place.
        ASSERT_TRUE(SpellcheckerEditSessionActive()); // for the opening dialog to end
        EndSpellcheckerEditSession();
        FreeSpellcheckGlobals(); // everything pending is written
        if (!Confirm) {
            EXPECT_EQ(ReadFile(Desc("us")), DescBefore);
            EXPECT_EQ(ReadFile(Lex() / "mine.tlx"), MineBefore);
            EXPECT_EQ(Check("blorp"), SpellWrong);
            EXPECT_EQ(GetSpellcheckManager().RegisteredNames(), std::vector<std::string>{"us.kvq"});
        } else {
            const TSpellcheckDescription D = LoadSpellcheckDescription(Desc("us").string());
            // The two main dictionaries are us.zlx and the added extra.zlx, the two user ones
            // mine.tlx and the new kept.tlx.
            EXPECT_EQ(D.Fixed.size(), 2u);
            EXPECT_EQ(D.Editable.size(), 2u);
            EXPECT_EQ(Check("blorp"), SpellCorrect);
        }
    }
}

// An installed description the user never changed has no copy of the user's yet: the copy
// the dialog's change writes is taken away again by Cancel, so the installed one is read.
TEST_F(DictionaryDialogsTest, CancelRemovesTheUsersFirstCopyOfAnInstalledDescription) {
    test::TempDir Installed;
    const std::filesystem::path InstalledLex = Installed / "Spellcheck" / "Lex";
    std::filesystem::create_directories(InstalledLex);
    ASSERT_EQ(WriteCompiledLexicon((InstalledLex / "us.zlx").string(), {"apple"}, UsEnglish), 0);
    // This lexicon holds "blorp" and not "apple", so checking "blorp" later tells whether the
    // changed description is still being read.
    ASSERT_EQ(WriteCompiledLexicon((InstalledLex / "extra.zlx").string(), {"blorp"}, UsEnglish), 0);
    TSpellcheckDescription D;
    D.Language = UsEnglish;
    D.Fixed = {"us.zlx"};
    ASSERT_TRUE(SaveSpellcheckDescription((Installed / "Spellcheck" / "us.kvq").string(), D));
    TSpellcheckHooks Hooks = SpellcheckHooks();
    // Only the home folder moves to the installed files; the user's folder stays at Home.
    // Desc("us") therefore names the user's copy, which does not exist yet. The hooks are set
    // before Register, so that the manager it creates uses them.
    Hooks.HomeFolder = Installed.path().string();
    SetSpellcheckHooks(Hooks);
    Register("us.kvq");
    TAnswers A;
    A.File = [&](platform::TOpenDialog& F) {
        F.CloseDialog(true, (InstalledLex / "extra.zlx").string());
    };
    // The answer does not press OK, so the handler cancels the dialog after the dictionary was
    // added.
    A.Edit = [&](TSpellcheckEditForm& F) {
        F.AddMainLexBtnClick();
        EXPECT_EQ(F.MainLexLstBx->Count(), 2);
    };
    A.Install();
    EXPECT_FALSE(ShowSpellcheckersDialog());
    EndSpellcheckerEditSession();
    FreeSpellcheckGlobals();
    EXPECT_FALSE(std::filesystem::exists(Desc("us")));
    Register("us.kvq");
    EXPECT_EQ(Check("blorp"), SpellWrong);
    EXPECT_EQ(Check("apple"), SpellCorrect);
}

// Within one session of the opening dialog, a second visit cancelled undoes only itself; the
// opening dialog's Cancel then undoes both.
TEST_F(DictionaryDialogsTest, ASecondVisitCancelledUndoesOnlyItself) {
    Describe("us", UsEnglish, {"mine.tlx"});
    Describe("extra", UsEnglish);
    Register("us.kvq");
    // Stands for the opening dialog: with a session already active, each visit to the
    // spellcheckers dialog takes place within it.
    BeginSpellcheckerEditSession();
    const std::string DescBefore = ReadFile(Desc("us"));
    TAnswers A;
    A.File = [&](platform::TOpenDialog& D) { D.CloseDialog(true, (Lex() / "extra.zlx").string()); };
    A.Edit = [&](TSpellcheckEditForm& F) {
        F.AddMainLexBtnClick();
        Ok(F);
    };
    A.Install();
    EXPECT_TRUE(ShowSpellcheckersDialog());
    // Kept only to compare addresses: the second visit must run under a session of its own and
    // hand back this one when it closes.
    const TSpellcheckerEditSession* Outer = ActiveSpellcheckerEditSession();
    A.File = nullptr;
    A.Edit = [&](TSpellcheckEditForm& F) {
        EXPECT_NE(ActiveSpellcheckerEditSession(), Outer);
        // Removes the user dictionary and one main dictionary; with no OK pressed, the dialog is
        // then cancelled and both must come back.
        F.RmvUsrLexBtnClick();
        F.RmvMainLexBtnClick();
        EXPECT_EQ(F.UsrLexLstBx->Count(), 0);
    };
    EXPECT_FALSE(ShowSpellcheckersDialog());
    EXPECT_EQ(ActiveSpellcheckerEditSession(), Outer);
    TSpellchecker& S = GetSpellcheckManager().Spellchecker(0);
    S.LoadDescription(false);
    // What the first visit confirmed is still there: us.zlx and extra.zlx as main dictionaries,
    // mine.tlx as the user's.
    EXPECT_EQ(S.FixedLexicons().size(), 2u);
    EXPECT_EQ(S.EditableLexicons().size(), 1u);
    // The opening dialog's Cancel. It has to come before the session ends, because ending a
    // session by itself keeps the changes.
    RestoreSpellcheckers();
    EndSpellcheckerEditSession();
    FreeSpellcheckGlobals();
    EXPECT_EQ(ReadFile(Desc("us")), DescBefore);
}

// The dictionary lists act on the entry the user clicked: Remove takes out that one and then
// selects its neighbour, the new last when the last went; Add and New list and select what they
// added, each Add asking afresh for a file.
TEST_F(DictionaryDialogsTest, DictionaryListsActOnTheClickedEntry) {
    TSpellcheckDescription D;
    D.Language = UsEnglish;
    // Three dictionaries of each kind, so that removing the first, the last and the only remaining
    // one are different cases.
    for (const char* Name : {"a", "b", "c"}) {
        ASSERT_EQ(WriteCompiledLexicon((Lex() / (std::string(Name) + ".zlx")).string(), {"apple"},
                                       UsEnglish),
                  0);
        D.Fixed.push_back(std::string(Name) + ".zlx");
        D.Editable.push_back(std::string(Name) + ".tlx");
    }
    ASSERT_TRUE(SaveSpellcheckDescription(Desc("us").string(), D));
    Register("us.kvq");
    TSpellcheckEditForm Form(nullptr);
    const auto Entries = [](platform::TListBox* L) {
        std::vector<std::string> Out;
        for (int i = 0; i < L->Count(); ++i)
            Out.push_back(L->Items().Strings(i));
        return Out;
    };
    const auto Click = [](platform::TListBox* L, int Index, auto Handler) {
        L->SetItemIndex(Index);
        Handler();
    };
    // The same steps run on both lists. Both end up empty, which the part after the loop relies on
    // when it counts what New and Add put in.
    for (const bool User : {true, false}) {
        SCOPED_TRACE(User ? "user" : "main");
        platform::TListBox* List = User ? Form.UsrLexLstBx : Form.MainLexLstBx;
        const auto ClickAt = [&](int Index) {
            Click(List, Index, [&] {
                if (User)
                    Form.UsrLexLstBxClick();
                else
                    Form.MainLexLstBxClick();
            });
        };
        const auto Remove = [&] {
            if (User)
                Form.RmvUsrLexBtnClick();
            else
                Form.RmvMainLexBtnClick();
        };
        const std::string Ext = User ? ".tlx" : ".zlx";
        // Selecting the last entry first makes sure that index 0 comes from the click and not from
        // the state in which the form opened. From a, b, c the steps then leave b, c, then b, then
        // nothing.
        ClickAt(2);
        ClickAt(0); // the first entry, clicked after another
        Remove();
        EXPECT_EQ(Entries(List), (std::vector<std::string>{"b" + Ext, "c" + Ext}));
        ClickAt(1);
        Remove(); // the last went: the new last is selected and removed next
        EXPECT_EQ(Entries(List), std::vector<std::string>{"b" + Ext});
        EXPECT_EQ(List->ItemIndex(), 0);
        Remove();
        EXPECT_TRUE(Entries(List).empty());
    }

    TAnswers A;
    // Numbers the open dialogs, so that the first Add receives a.zlx and the second c.zlx.
    int Opened = 0;
    A.File = [&](platform::TOpenDialog& F) {
        if (dynamic_cast<platform::TSaveDialog*>(&F)) {
            // Proposed in the dictionaries' folder.
            EXPECT_EQ(F.InitialDir, Lex().string());
            EXPECT_EQ(F.FileName, "My Dictionary 1.tlx");
            F.CloseDialog(true, (Lex() / "new.tlx").string());
            return;
        }
        EXPECT_EQ(F.FileName, "") << "a second Add offers the file chosen before";
        F.CloseDialog(true, (Lex() / (++Opened == 1 ? "a.zlx" : "c.zlx")).string());
    };
    A.Install();
    Form.NewUsrLexBtnClick();
    EXPECT_EQ(Entries(Form.UsrLexLstBx), std::vector<std::string>{"new.tlx"});
    EXPECT_EQ(Form.UsrLexLstBx->ItemIndex(), 0);
    Form.AddMainLexBtnClick();
    Form.AddMainLexBtnClick();
    EXPECT_EQ(Entries(Form.MainLexLstBx), (std::vector<std::string>{"a.zlx", "c.zlx"}));
    EXPECT_EQ(Form.MainLexLstBx->ItemIndex(), 1);
}

// The word list form works on its own entries, and the dictionary takes them over only when that
// form is confirmed. The checks ask the live spellchecker, so an accepted word has to count at
// once.
TEST_F(DictionaryDialogsTest, EditingAUserDictionary) {
    Describe("us", UsEnglish, {"mine.tlx"});
    ASSERT_EQ(platform::SaveFileSafely((Lex() / "mine.tlx").string(), "zorg"), 0);
    Register("us.kvq");
    TSpellcheckEditForm Form(nullptr);
    TAnswers A;
    A.Words = [](TStrLstEditForm& F) {
        EXPECT_EQ(F.Caption(), "Dictionary \"mine.tlx\"");
        // The one entry is "zorg", read from the file written above. It must survive the edit,
        // which the check after OK confirms.
        EXPECT_EQ(F.StrLstBx->Count(), 1);
        F.StrEdt->SetText("flibber");
        F.AddClick();
        Ok(F);
    };
    A.Install();
    Form.EdtLexBtnClick();
    EXPECT_EQ(Check("flibber"), SpellCorrect);
    EXPECT_EQ(Check("zorg"), SpellCorrect);
    // Cancel changes nothing.
    A.Words = [](TStrLstEditForm& F) {
        F.StrEdt->SetText("quux");
        F.AddClick();
    };
    Form.EdtLexBtnClick();
    EXPECT_EQ(Check("quux"), SpellWrong);
    // One word list form for each click on Edit, and no further dialog or question in between.
    EXPECT_EQ(A.Shown, 2);
}

// The capitalisation question: an option chosen gives its form; Cancel adds nothing; a word
// in mixed case goes in without a question.
TEST_F(DictionaryDialogsTest, AddingAWordAsksForItsCapitalisation) {
    Describe("us", UsEnglish, {"mine.tlx"});
    Register("us.kvq");
    TSpellchecker& S = *GetSpellcheckManager().GetSpellchecker(UsEnglish, true);
    TAnswers A;
    A.Case = [](TAdjustWordCaseFrm& F) {
        // The word is all in capitals, so the upper-case form is proposed, as in the row for
        // JEAN-LUC in the rules table.
        EXPECT_TRUE(F.RadBtn3->Checked());
        F.L1->OnClick(F.L1); // a click on the patterns chooses their option
        EXPECT_TRUE(F.RadBtn1->Checked());
        Ok(F);
    };
    A.Install();
    EXPECT_TRUE(S.AddToDictionary("JEAN-LUC", 0));
    // The dictionary receives the chosen form, not the word as passed in.
    EXPECT_EQ(S.EditableLexicons()[0].Lexicon->TextEntries(), std::vector<std::string>{"jean-luc"});
    A.Case = nullptr; // cancelled
    EXPECT_FALSE(S.AddToDictionary("MARIE-ANNE", 0));
    EXPECT_EQ(A.Shown, 2);
    // The word is passed by reference and replaced by the chosen form. For a word in mixed case
    // the call succeeds and leaves it alone; the count of 3 dialogs further down shows that no
    // question was asked.
    std::string W = "McDONALD";
    EXPECT_TRUE(AdjustWordCase(W, UsEnglish));
    EXPECT_EQ(W, "McDONALD");
    A.Case = [](TAdjustWordCaseFrm& F) {
        F.RadBtn2->SetChecked(true);
        Ok(F);
    };
    W = "JEAN-LUC";
    EXPECT_TRUE(AdjustWordCase(W, French));
    EXPECT_EQ(W, "Jean-Luc");
    EXPECT_EQ(A.Shown, 3);
    // The patterns show in the character set of the word's language.
    constexpr uint32_t Russian = 0x0419;
    A.Case = [&](TAdjustWordCaseFrm& F) {
        // Character set 0 is the plain Western one. Requiring another value first makes sure that
        // the comparison of the label fonts proves something.
        ASSERT_NE(GetLocaleCharset(Russian, false), 0);
        for (platform::TLabel* L : {F.L1, F.L2, F.L3})
            EXPECT_EQ(L->Font().Charset(), GetLocaleCharset(Russian, false));
        Ok(F);
    };
    W = "ABC";
    // The result does not matter here, only the fonts seen by the answer; the count after it
    // proves that the dialog was really shown.
    AdjustWordCase(W, Russian);
    EXPECT_EQ(A.Shown, 4);
}

TEST_F(DictionaryDialogsTest, ChoosingALanguage) {
    // Starts without used languages, so that the first entry seen later can only come from the
    // choices made in this test.
    GetLangManager().History.clear();
    TAnswers A;
    uint32_t Lang = UsEnglish;
    A.Lang = [](TChooseLangForm& F) {
        EXPECT_EQ(F.Caption(), "Language");
        EXPECT_EQ(F.ChosenLanguage(), UsEnglish);
        Ok(F);
    };
    A.Install();
    // The language passed in, confirmed: reported only with option 2.
    EXPECT_FALSE(ChooseLanguage(Lang, 0, "Language", 16000));
    EXPECT_TRUE(ChooseLanguage(Lang, clAlwaysReport, "Language", 16000));
    EXPECT_EQ(Lang, UsEnglish);
    A.Lang = [](TChooseLangForm& F) {
        EXPECT_EQ(F.Languages().Langs.front(), UsEnglish); // used last
        // With one language used so far, the entry for none follows directly at index 1. It is
        // offered because clOfferNone is passed.
        EXPECT_EQ(F.Languages().Langs[1], NeutralLanguage);
        F.LangLstBx->SetItemIndex(LanguageEntryIndex(F.Languages(), German));
        F.LangLstBx->DblClick(); // confirms
    };
    EXPECT_TRUE(ChooseLanguage(Lang, clOfferNone, "Language", 16000));
    EXPECT_EQ(Lang, German);
    EXPECT_EQ(GetLangManager().History.front(), German);
    // Nothing confirms the dialog here, so it is cancelled. Not even clAlwaysReport reports that,
    // and the language passed in keeps its value.
    A.Lang = [](TChooseLangForm& F) { F.LangLstBx->SetItemIndex(0); };
    EXPECT_FALSE(ChooseLanguage(Lang, clAlwaysReport, "Language", 16000));
    EXPECT_EQ(Lang, German);
}

// ---- Commands -----------------------------------------------------------------------------

class LanguageCommandsTest : public test::TDialogTest {
protected:
    void TearDown() override {
        GetLangManager().History = SavedHistory;
        test::TDialogTest::TearDown();
    }
    // Copied when the fixture is constructed, thus before SetUp and the test can change the
    // history.
    std::vector<uint32_t> SavedHistory = GetLangManager().History;
};

TEST_F(LanguageCommandsTest, DefaultLanguageSetsTheDocumentsLanguageForNewText) {
    Open();
    Doc->DefaultLanguage = 0;
    ASSERT_TRUE(Manager.IsCommandEnabled(cmDefaultLanguage));
    // The cast is to a reference, so a dialog of another type throws instead of being answered
    // wrongly. A document language of 0 shows as an empty check box with the list of languages
    // disabled.
    const auto Choose = [](platform::TForm& F, bool Confirm) {
        auto& D = dynamic_cast<TDefLangForm&>(F);
        EXPECT_FALSE(D.DefLangChkBx->Checked());
        EXPECT_FALSE(D.LangCmbBx->Enabled());
        D.DefLangChkBx->SetChecked(true);
        // The handler is called by hand after the box is set; it enables the list, which the next
        // check needs.
        D.DefLangChkBxClick();
        EXPECT_TRUE(D.LangCmbBx->Enabled());
        D.LangCmbBx->SetItemIndex(LanguageEntryIndex(D.Languages(), German));
        if (Confirm) test::PressOk(F);
    };
    // The command returns true for a cancelled dialog as well, so the document's language is what
    // tells the two runs apart.
    EXPECT_TRUE(Run(cmDefaultLanguage, [&](platform::TForm& F) { Choose(F, false); }));
    EXPECT_EQ(Doc->DefaultLanguage, 0);
    EXPECT_TRUE(Run(cmDefaultLanguage, [&](platform::TForm& F) { Choose(F, true); }));
    EXPECT_EQ(Doc->DefaultLanguage, int32_t(German));
    EXPECT_EQ(GetLangManager().History.front(), German);
    Doc->Undo();
    EXPECT_EQ(Doc->DefaultLanguage, 0);
}

TEST_F(LanguageCommandsTest, LanguageFormatsTheSelection) {
    Open();
    Doc->SetSelection(0, 0, 0, 5, 0);
    const std::string Before = Rtf();
    // Only selects the entry and confirms nothing. Used alone it leaves the dialog to be
    // cancelled, and the document must stay the same; the second run adds the OK.
    const auto Pick = [](platform::TForm& F) {
        auto& L = dynamic_cast<TChooseLangForm&>(F);
        L.LangLstBx->SetItemIndex(LanguageEntryIndex(L.Languages(), French));
    };
    EXPECT_TRUE(Run(cmLanguage, Pick));
    EXPECT_EQ(Rtf(), Before);
    EXPECT_TRUE(Run(cmLanguage, [&](platform::TForm& F) {
        Pick(F);
        test::PressOk(F);
    }));
    const auto LanguageAt = [&](int32_t Char) {
        TCharFormat F;
        Doc->GetCharFormatAt(TDocPos{0, Char}, F);
        return F.Language;
    };
    // Character 1 lies inside the selected stretch and character 8 beyond it, so the format must
    // reach the one and not the other.
    EXPECT_EQ(LanguageAt(1), int32_t(French));
    EXPECT_NE(LanguageAt(8), int32_t(French));
    // Calling back() on an empty list is undefined, so the test stops here if the command left
    // nothing to undo.
    ASSERT_FALSE(Doc->UndoList.empty());
    EXPECT_EQ(Doc->UndoList.back()->Kind, 40);
    Doc->Undo();
    EXPECT_EQ(Rtf(), Before);
}

// The Find / Replace window's languages: the chooser sets the format searched for or replaced
// with; Cancel leaves it.
TEST_F(LanguageCommandsTest, FindAndReplaceLanguages) {
    Open();
    TFindReplaceForm& Find = CreateFindReplaceForm();
    const auto Pick = [](uint32_t Lang, bool Confirm) {
        // Lang and Confirm are captured by value, because the returned function runs after the
        // call to Pick has ended and its parameters are gone.
        return [Lang, Confirm](platform::TForm& F) {
            auto& L = dynamic_cast<TChooseLangForm&>(F);
            L.LangLstBx->SetItemIndex(LanguageEntryIndex(L.Languages(), Lang));
            if (Confirm) test::PressOk(F);
        };
    };
    EXPECT_TRUE(Run(cmFindLanguage, Pick(German, true)));
    EXPECT_TRUE(Run(cmReplaceLanguage, Pick(French, true)));
    // Picks German but cancels. The replace format checked below must therefore still be French,
    // from the run before.
    EXPECT_TRUE(Run(cmReplaceLanguage, Pick(German, false)));
    EXPECT_EQ(Find.SearchFormat.Char.Language, int32_t(German));
    EXPECT_EQ(Find.ReplaceFormat.Char.Language, int32_t(French));
    // Comes last, since Find refers to the form that this frees.
    FreeFindReplaceForm();
}

// The Options dialog opens the spellcheckers dialog in its own edit session: the Options
// dialog's Cancel undoes what the spellcheckers dialog confirmed, its OK keeps it, and either
// way the session ends with the Options dialog.
TEST_F(DictionaryDialogsTest, OptionsCancelRestoresTheSpellcheckers) {
    Describe("us", UsEnglish);
    Describe("extra", UsEnglish);
    Register("us.kvq");
    const std::string DescBefore = ReadFile(Desc("us"));
    for (const bool Confirm : {false, true}) {
        SCOPED_TRACE(Confirm ? "OK" : "Cancel");
        // Three kinds of dialog nest here: the Options dialog's answer opens the spellcheckers
        // dialog, whose answer opens the file dialog. Each enters this handler again.
        Application->OnModalBegin = [&](platform::TComponent* C) {
            if (auto* F = dynamic_cast<TSpellcheckEditForm*>(C)) {
                F->AddMainLexBtnClick();
                Ok(*F);
            } else if (auto* D = dynamic_cast<platform::TOpenDialog*>(C)) {
                D->CloseDialog(true, (Lex() / "extra.zlx").string());
            } else if (auto* O = dynamic_cast<TOptionsEditorForm*>(C)) {
                O->SpellcheckersClick();
                // The spellcheckers dialog has been confirmed and closed by now, but the session
                // stays open until the Options dialog itself ends.
                EXPECT_TRUE(SpellcheckerEditSessionActive());
                if (Confirm)
                    Ok(*O);
                else
                    test::PressCancel(*O);
            }
        };
        EXPECT_EQ(ShowOptionsDialog(opSpellcheck), Confirm);
        Application->OnModalBegin = nullptr;
        EXPECT_FALSE(SpellcheckerEditSessionActive());
        // Writes pending changes before the description is read back from disk: one main
        // dictionary after Cancel, two after OK.
        FreeSpellcheckGlobals();
        const TSpellcheckDescription D = LoadSpellcheckDescription(Desc("us").string());
        EXPECT_EQ(D.Fixed.size(), Confirm ? 2u : 1u);
        if (!Confirm) EXPECT_EQ(ReadFile(Desc("us")), DescBefore);
        // The spellcheckers were freed for the check, so they are registered anew for the next
        // pass.
        Register("us.kvq");
    }
}

} // namespace
} // namespace mv
