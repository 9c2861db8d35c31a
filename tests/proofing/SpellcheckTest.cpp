// The spellcheck manager and its spellcheckers over small lexicons written in the test: the
// choice of a spellchecker by language, registration, shared lexicons, user dictionaries,
// word lookup with its language rules, the check with neighbouring words, and suggestions
// (with the wildcard join checked against a brute-force search on random lexicons).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <functional>
#include <random>
#include <set>
#include <utility>

#include "foundation/Hooks.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "platform/base/FileSystem.h"
#include "platform/base/SafeSave.h"
#include "proofing/LexiconCompiler.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/SpellcheckServices.h"
#include "tests/proofing/AnsweringPresenter.h"
#include "tests/support/Hooks.h"
#include "tests/support/TestSupport.h"

namespace mv::spell_test {
namespace {

// These are Windows language identifiers, whose low ten bits hold the primary language: 1033 (1024
// + 9) and 2057 (2048 + 9) are both 9, 1036 and 3084 are both 12, 1031 and 2055 are both 7. The
// fallback from one variant to another in the tests below happens within such a group.
constexpr uint32_t UsEnglish = 1033, UkEnglish = 2057, French = 1036, German = 1031,
                   SwissGerman = 2055, CanadianFrench = 3084;

using TScriptedPresenter = proofing_test::TAnsweringPresenter;

// Stands in for the autocorrect data a spellchecker consults. Each answer comes straight from a
// public field and disregards the language asked about, so a test has one set of values for all
// its spellcheckers. The hooks hold a pointer to the object, which lets a test change a field such
// as Unaccented between two checks and see the next answer change without registering again.
class TFakeAutocorrect : public TSpellAutocorrectData {
public:
    bool Unaccented = false;
    std::vector<std::pair<std::string, std::string>> Pairs;
    std::vector<std::pair<std::string, std::string>> Replacements(uint32_t) override {
        return Pairs;
    }
    bool AcceptUnaccentedCapitals() override { return Unaccented; }
    std::vector<std::string> ExceptionEntries;
    std::vector<std::string> Exceptions(uint32_t) override { return ExceptionEntries; }
    int Quotes = -1; // the quote style when straight quotes are replaced; -1: they are not
    // Style 0 is a real quote style, so the answer must compare with zero or more; testing for a
    // nonzero value would turn style 0 into "not replaced".
    bool ReplacesStraightQuotes(uint32_t) override { return Quotes >= 0; }
    int QuoteStyle(uint32_t) override { return Quotes; }
};

// Reads in binary mode so that the expected texts can state their line ends exactly, as in
// "alpha\r\nzeta". A file that cannot be opened gives an empty string and no error of its own.
std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Gives each test a home folder of its own, default spelling options and scripted answers to
// message boxes. A test writes its files with Describe, sets any answers it needs, then calls
// Register, which makes the manager. TearDown runs before the members are destroyed, so the
// presenter, the autocorrect data and the folder are all still there while the manager is freed.
class SpellcheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Taken before the presenter is installed on the next line; otherwise TearDown would put
        // back hooks that point to this fixture's own Presenter, which is gone after the test.
        SavedFoundation = FoundationHooks();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Presenter);
        SavedOptions = Options.Spellcheck;
        Options.Spellcheck = TSpellcheckOptions{};
        // Adds the case rule to the default flags instead of replacing them. Tests that need an
        // exact set of flags assign Flags2 themselves.
        Options.Spellcheck.Flags2 |= spCaseRule;
        TSpellcheckHooks hooks;
        hooks.HomeFolder = Home.path().string();
        hooks.UserDataFolder = Home.path().string(); // the user's copies are written in place
        hooks.Autocorrect = &Autocorrect;
        SetSpellcheckHooks(hooks);
        std::filesystem::create_directories(Home / "Spellcheck" / "Lex");
    }
    void TearDown() override {
        // The manager goes first, with the hooks, the options and the home folder still in place,
        // because freeing it writes changed dictionaries and completion counts to disk. With the
        // hooks cleared beforehand it would have lost the folders it writes to.
        FreeSpellcheckGlobals();
        platform::ClearSafeSaveTestFaults();
        SetSpellcheckHooks(TSpellcheckHooks{});
        Options.Spellcheck = SavedOptions;
        SetFoundationHooks(SavedFoundation);
    }
    std::string LexPath(const std::string& Name) const {
        return (Home / "Spellcheck" / "Lex" / Name).string();
    }
    // A description file with its compiled main lexicon (when Words is given).
    void Describe(const std::string& Name, uint32_t Lang, const std::vector<std::string>& Words,
                  std::string Lexicon = "", std::vector<std::string> Editable = {}) {
        TSpellcheckDescription d;
        d.Language = Lang;
        // Without a lexicon name the description gets one of its own, so Describe("us", ...)
        // refers to "us.zlx". Naming one lets two descriptions share a file.
        if (Lexicon.empty()) Lexicon = Name + ".zlx";
        // Empty Words write no lexicon at all, which tests use for a description whose lexicon is
        // written separately ("common.zlx") or does not exist ("gone.zlx"). A failed assertion
        // here ends Describe but not the test that called it.
        if (!Words.empty()) ASSERT_EQ(WriteCompiledLexicon(LexPath(Lexicon), Words, Lang), 0);
        // The bare file name is stored, without a folder: it is looked for in "Lex" beside the
        // description, where LexPath puts it.
        d.Fixed = {Lexicon};
        d.Editable = std::move(Editable);
        ASSERT_TRUE(SaveSpellcheckDescription((Home / "Spellcheck" / (Name + ".kvq")).string(), d));
    }
    // Asks with true, which loads the lexicons as well as the description. The manager is made on
    // demand, so this also works right after FreeSpellcheckGlobals and then reads everything from
    // disk again. Lang needs a registered spellchecker, its own or a variant's, because the result
    // is handed out as a reference.
    TSpellchecker& Checker(uint32_t Lang) {
        TSpellchecker* s = GetSpellcheckManager().GetSpellchecker(Lang, true);
        EXPECT_NE(s, nullptr);
        return *s;
    }
    // The null list asks for the verdict alone, with no search for suggestions.
    int Check(uint32_t Lang, const std::string& Word) {
        return Checker(Lang).CheckWord(Word, Lang, false, nullptr);
    }
    // Drops the verdict and returns the suggestions in the order the spellchecker ranked them, so
    // that tests can look at the first one.
    std::vector<std::string> Suggest(uint32_t Lang, const std::string& Word) {
        TSuggestionList s;
        Checker(Lang).CheckWord(Word, Lang, false, &s);
        return s.Items;
    }
    // Sets the registered names and then makes the manager, which reads them. Descriptions have to
    // be written and answers to the registration question set before this call. Tests that
    // register a second time free the manager first, so that a new one reads the new names.
    void Register(const std::string& Names) {
        Options.Spellcheck.Systems = Names;
        GetSpellcheckManager();
    }

    TFoundationHooks SavedFoundation;
    TSpellcheckOptions SavedOptions;
    TScriptedPresenter Presenter;
    TFakeAutocorrect Autocorrect;
    test::TempDir Home;
};

TEST_F(SpellcheckTest, LanguagesFallBackToTheirVariants) {
    Describe("uk", UkEnglish, {"colour"});
    Describe("us", UsEnglish, {"color"});
    Describe("fr", French, {"couleur"});
    Register("uk.kvq;us.kvq;fr.kvq");
    TSpellcheckManager& m = GetSpellcheckManager();
    // Asking with false finds the spellchecker by its description and leaves its lexicons unread.
    // Two English variants are registered here, so the answers also show which of them an English
    // without its own spellchecker gets: the British one for Canada, the American one for the
    // Philippines.
    EXPECT_EQ(m.GetSpellchecker(4105, false)->Language(), UkEnglish);  // Canada
    EXPECT_EQ(m.GetSpellchecker(13321, false)->Language(), UsEnglish); // Philippines
    EXPECT_EQ(m.GetSpellchecker(CanadianFrench, false)->Language(), French);
    EXPECT_EQ(m.GetSpellchecker(German, false), nullptr);
    EXPECT_TRUE(m.HasSpellchecker(CanadianFrench));
    EXPECT_FALSE(m.HasSpellchecker(German));
    // Descriptions are read, lexicons only when a word is to be checked.
    EXPECT_FALSE(m.GetSpellchecker(UkEnglish, false)->LexiconsLoaded());
    // The same choice seen through the words: "colour" is in the British lexicon alone and "color"
    // in the American one alone, so the two verdicts tell which lexicon answered for Canada.
    EXPECT_EQ(Check(4105, "colour"), SpellCorrect);
    EXPECT_EQ(Check(4105, "color"), SpellWrong);
}

// With one spellchecker installed, its language has one (the spelling commands and the
// dictionary buttons depend on this answer).
TEST_F(SpellcheckTest, TheOnlySpellcheckerAnswersForItsLanguage) {
    Describe("fr", French, {"couleur"});
    Register("fr.kvq");
    // Canadian French (3084) has no description of its own and is answered for by the French one
    // (1036); English has no relative here and gets nothing.
    EXPECT_TRUE(GetSpellcheckManager().HasSpellchecker(CanadianFrench));
    EXPECT_FALSE(GetSpellcheckManager().HasSpellchecker(UsEnglish));
}

// The setting ";us.kvq;;US.KVQ;us.kvq" has two empty names and the same name three times, once in
// capitals. The empty ones are dropped and names are compared without regard to case, which leaves
// "us.kvq". The British description lies in the folder but not in the setting, so it is offered,
// and the answer Yes appends it.
TEST_F(SpellcheckTest, RegistrationKeepsEachNameOnceAndOffersNewDescriptions) {
    Describe("us", UsEnglish, {"color"});
    Describe("uk", UkEnglish, {"colour"});
    // A description without a language is never offered.
    ASSERT_EQ(platform::SaveFileSafely((Home / "Spellcheck" / "none.kvq").string(),
                                       "[General]\r\nViduzIrirCollectsWords=1\r\n"),
              0);
    // Set before Register because the question comes up while the manager is being made.
    Presenter.Answers = {mrYes};
    Register(";us.kvq;;US.KVQ;us.kvq");
    TSpellcheckManager& m = GetSpellcheckManager();
    EXPECT_EQ(m.RegisteredNames(), (std::vector<std::string>{"us.kvq", "uk.kvq"}));
    EXPECT_EQ(Options.Spellcheck.Systems, "us.kvq;uk.kvq");
    ASSERT_EQ(Presenter.Shown.size(), 1u);
    EXPECT_NE(Presenter.Shown[0].find("unregistered spellcheckers"), std::string::npos);
    EXPECT_NE(Presenter.Shown[0].find("United Kingdom"), std::string::npos);
    EXPECT_EQ(Presenter.Shown[0].find("none"), std::string::npos);
}

// A first start (nothing registered) takes the installed descriptions without a question.
TEST_F(SpellcheckTest, AFirstStartRegistersTheInstalledSpellcheckers) {
    Describe("us", UsEnglish, {"color"});
    Describe("uk", UkEnglish, {"colour"});
    Register("");
    // The names come out in alphabetical order, although the American description was written
    // first.
    EXPECT_EQ(GetSpellcheckManager().RegisteredNames(),
              (std::vector<std::string>{"uk.kvq", "us.kvq"}));
    EXPECT_TRUE(Presenter.Shown.empty());
}

// The registered list and the option flags go through the settings: a first start registers
// the installed descriptions silently and stores them; later starts read the stored list and
// ask about descriptions that came since, also when the user had removed every one.
TEST_F(SpellcheckTest, TheRegisteredListIsStoredForLaterStarts) {
    Describe("us", UsEnglish, {"color"});
    Describe("uk", UkEnglish, {"colour"});
    const std::string ini = (Home / "settings.ini").string();
    TOptionsHolder holder;
    // TearDown puts back the spelling options alone, so this test keeps a copy of all the options
    // and restores it at its end.
    const TOptions saved = Options;
    // Plays a program start: the old manager is freed, the settings file is read into a copy of
    // the options, and only the spelling part is taken over. Shown is cleared before the new
    // manager is made, so afterwards it holds just the boxes of this start.
    auto Start = [&] {
        FreeSpellcheckGlobals();
        TIniFile in(ini, false);
        in.Path = OptionsRootKey;
        TOptions o = Options;
        holder.ReadOptions(o, in);
        Options.Spellcheck = o.Spellcheck;
        Presenter.Shown.clear();
        return GetSpellcheckManager().RegisteredNames();
    };
    // Plays the saving of the settings at the end of a run. It leaves the manager alive; the next
    // Start frees it.
    auto Stop = [&] {
        TOptions o = Options;
        holder.SaveToIniFile(o, ini);
    };
    const std::vector<std::string> Both{"uk.kvq", "us.kvq"};
    // A run that never needed the spellcheckers stores no list: the next start is still a
    // first start and asks nothing.
    {
        // The same reading as in Start but without asking for the manager, because making it would
        // register the installed descriptions and give Stop a list to store.
        FreeSpellcheckGlobals();
        TIniFile in(ini, false);
        in.Path = OptionsRootKey;
        TOptions o = Options;
        holder.ReadOptions(o, in);
        Options.Spellcheck = o.Spellcheck;
        Stop();
        EXPECT_EQ(ReadFile(ini).find("Systems="), std::string::npos);
    }
    EXPECT_EQ(Start(), Both);
    EXPECT_TRUE(Presenter.Shown.empty());
    // The case rule is left out of these flags on purpose; the expectation after the next start
    // shows that it is on again after reading, together with the three stored flags.
    Options.Spellcheck.Flags2 = spAsYouType | spUnderline | spIgnoreAllCaps;
    Stop();
    EXPECT_NE(ReadFile(ini).find("Systems=uk.kvq;us.kvq"), std::string::npos);

    Describe("fr", French, {"couleur"});
    // The French description came after the list was stored, so it is asked about. With No the
    // registered names stay the two from before.
    Presenter.Answers = {mrNo};
    EXPECT_EQ(Start(), Both);
    EXPECT_TRUE(Options.Spellcheck.SystemsStored);
    EXPECT_EQ(Options.Spellcheck.Flags2, spAsYouType | spUnderline | spIgnoreAllCaps | spCaseRule);
    ASSERT_EQ(Presenter.Shown.size(), 1u);
    EXPECT_NE(Presenter.Shown[0].find("French"), std::string::npos);

    // Every spellchecker removed: the next start asks before registering any again.
    while (GetSpellcheckManager().Count() > 0)
        GetSpellcheckManager().RemoveSpellchecker(0);
    // Stores a list that is empty, which is not the same as no list: without one the next start
    // would register the three descriptions silently, with an empty one it asks first.
    Stop();
    Presenter.Answers = {mrNo};
    EXPECT_EQ(Start(), std::vector<std::string>{});
    EXPECT_EQ(Presenter.Shown.size(), 1u);
    Options = saved;
}

TEST_F(SpellcheckTest, AnUnreadableDescriptionIsOfferedForRemoval) {
    Describe("us", UsEnglish, {"color"});
    Register("us.kvq;gone.kvq");
    // Keeping it leaves it registered for a later attempt; No removes it.
    Presenter.Answers = {mrYes};
    EXPECT_NE(GetSpellcheckManager().GetSpellchecker(UsEnglish, true), nullptr);
    EXPECT_EQ(GetSpellcheckManager().Count(), 2u);
    // This time two boxes are answered: OK to the one saying that the file cannot be opened, and
    // No to the one asking whether to keep the spellchecker. The description kept by the earlier
    // Yes is tried again at this request, which is why the boxes come back.
    Presenter.Answers = {mrOk, mrNo};
    EXPECT_NE(GetSpellcheckManager().GetSpellchecker(UsEnglish, true), nullptr);
    EXPECT_EQ(GetSpellcheckManager().RegisteredNames(), std::vector<std::string>{"us.kvq"});
    const std::string gone = (Home / "Spellcheck" / "gone.kvq").string();
    EXPECT_NE(std::find(Presenter.Shown.begin(), Presenter.Shown.end(),
                        FillPattern(CannotOpenFileFmt, {gone})),
              Presenter.Shown.end());
    EXPECT_NE(std::find(Presenter.Shown.begin(), Presenter.Shown.end(),
                        FillPattern(SpellcheckerInitErrorFmt, {gone})),
              Presenter.Shown.end());
}

// The box about a lexicon that cannot be read runs a modal loop, in which the timers ask for
// the same spellchecker again (background check, word completion): the nested request finds it
// still loading and gets nothing, instead of loading over the load in progress (which dropped
// the lexicon's entry twice and crashed).
TEST_F(SpellcheckTest, ALexiconBoxDoesNotLetTheSameLoadStartAgain) {
    Describe("us", UsEnglish, {}, "gone.zlx");
    Register("us.kvq");
    // A presenter that runs WhileShown while a box is up, as a timer would in a modal loop, and
    // then answers like its base. The function is swapped for null before it runs, so a further
    // box shown during the nested request would not start it again.
    struct TNestingPresenter : TScriptedPresenter {
        std::function<void()> WhileShown;
        TModalResult ShowModal(TMessageDlgForm& Form) override {
            if (auto Nested = std::exchange(WhileShown, nullptr)) Nested();
            return TScriptedPresenter::ShowModal(Form);
        }
    } Boxes;
    test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Boxes);
    // Starts as a valid pointer, and NestedCheck as -1, so that the null pointer and the verdict
    // expected below can only come from the nested calls having run.
    TSpellchecker* Nested = &GetSpellcheckManager().Spellchecker(0);
    int NestedCheck = -1;
    Boxes.WhileShown = [&] {
        Nested = GetSpellcheckManager().GetSpellchecker(UsEnglish, true);
        NestedCheck = GetSpellcheckManager().Spellchecker(0).CheckWord("color", UsEnglish, false,
                                                                       nullptr);
    };
    // One box is expected, but two answers are supplied, so that a wrongly repeated load would
    // meet an answer and be caught by the count of boxes.
    Boxes.Answers = {mrNo, mrNo};
    TSpellchecker* Outer = GetSpellcheckManager().GetSpellchecker(UsEnglish, true);
    EXPECT_EQ(Nested, nullptr);
    EXPECT_EQ(NestedCheck, SpellWrong);
    ASSERT_EQ(Boxes.Shown.size(), 1u) << "one box for the one load";
    EXPECT_EQ(Boxes.Shown[0], FillPattern(LexiconLoadErrorFmt, {LexPath("gone.zlx")}));
    // No dropped the entry; the spellchecker works on without it.
    ASSERT_NE(Outer, nullptr);
    EXPECT_TRUE(Outer->LexiconsLoaded());
    EXPECT_EQ(Outer->CheckWord("color", UsEnglish, false, nullptr), SpellWrong);
}

TEST_F(SpellcheckTest, SpellcheckersShareALexiconFile) {
    ASSERT_EQ(WriteCompiledLexicon(LexPath("common.zlx"), {"shared"}, UsEnglish), 0);
    Describe("us", UsEnglish, {}, "common.zlx");
    Describe("uk", UkEnglish, {}, "common.zlx");
    Register("us.kvq;uk.kvq");
    TSpellcheckManager& m = GetSpellcheckManager();
    EXPECT_EQ(Check(UsEnglish, "shared"), SpellCorrect);
    EXPECT_EQ(Check(UkEnglish, "shared"), SpellCorrect);
    // Both spellcheckers use the same loaded lexicon, which stays for as long as one of them needs
    // it. Unloading the first leaves the size at 1 and the British check still works; unloading
    // the second brings it to 0.
    EXPECT_EQ(m.Lexicons().Size(), 1u);
    m.Spellchecker(0).UnloadLexicons();
    EXPECT_EQ(m.Lexicons().Size(), 1u);
    EXPECT_EQ(Check(UkEnglish, "shared"), SpellCorrect);
    m.Spellchecker(1).UnloadLexicons();
    EXPECT_EQ(m.Lexicons().Size(), 0u);
}

TEST_F(SpellcheckTest, CaseFormsNumbersAndNumerals) {
    Describe("us", UsEnglish, {"apple", "Paris", "NASA", "iPod", "cat", "we", "John", "McDonald"});
    Register("us.kvq");
    // A lower-case entry may be typed capitalized or in all capitals, but capitals in an entry are
    // needed: "paris" and "Nasa" are wrong. Capital Roman numerals are accepted up to a limit:
    // MCMXCIX is 1999 and MMD is 2500, while MMDI, 2501, is wrong. Text without letters, such as
    // "12.5" or "&", is correct. The byte \x92 is the typographic apostrophe of code page 1252 and
    // counts like the straight one.
    const std::vector<std::pair<std::string, int>> cases = {
        {"apple", SpellCorrect},    {"Apple", SpellCorrect},   {"APPLE", SpellCorrect},
        {"aPPLE", SpellWrong},      {"Paris", SpellCorrect},   {"PARIS", SpellCorrect},
        {"paris", SpellWrong},      {"NASA", SpellCorrect},    {"Nasa", SpellWrong},
        {"iPod", SpellCorrect},     {"IPod", SpellWrong},      {"MCMXCIX", SpellCorrect},
        {"MMDI", SpellWrong},       {"MMD", SpellCorrect},     {"&", SpellCorrect},
        {"12.5", SpellCorrect},
        {"3-4", SpellCorrect},      {"cat's", SpellCorrect},   {"cat\x92s", SpellCorrect},
        {"we'll", SpellCorrect},    {"John'S", SpellWrong},    {"o'", SpellWrong},
        {"McDONALD", SpellCorrect}, {"MACDONALD", SpellWrong}, {"xiv", SpellWrong}};
    for (const auto& [word, result] : cases)
        EXPECT_EQ(Check(UsEnglish, word), result) << word;
    // The ending is put in lower case while the apostrophe stays as typed, straight here and
    // typographic in the next check.
    EXPECT_EQ(Suggest(UsEnglish, "John'S").at(0), "John's");
    EXPECT_EQ(Suggest(UsEnglish, "John\x92S").at(0), "John\x92s");
    EXPECT_EQ(Suggest(UsEnglish, "xiv").at(0), "XIV");
}

TEST_F(SpellcheckTest, IgnoreOptions) {
    Describe("us", UsEnglish, {"apple"});
    Register("us.kvq");
    // Each word is unknown to the lexicon and fits the flag beside it. It must be wrong with the
    // case rule alone and correct once that flag is added, so each flag shows its own effect.
    const std::vector<std::tuple<uint16_t, std::string>> cases = {{spIgnoreCapitalized, "Zorg"},
                                                                  {spIgnoreAllCaps, "ZORG"},
                                                                  {spIgnoreWithNumbers, "zorg9"},
                                                                  {spIgnoreMixedCase, "zOrG"}};
    for (const auto& [flag, word] : cases) {
        // Assigned afresh for each pair, so that the flag of the pair before cannot excuse this
        // word. The flags are read when a word is checked, and no new registration is needed.
        Options.Spellcheck.Flags2 = spCaseRule;
        EXPECT_EQ(Check(UsEnglish, word), SpellWrong) << word;
        Options.Spellcheck.Flags2 = spCaseRule | flag;
        EXPECT_EQ(Check(UsEnglish, word), SpellCorrect) << word;
    }
}

TEST_F(SpellcheckTest, LanguageRules) {
    Describe("de", German, {"Haust\xFCr", "Schl\xFCssel", "Haus", "ab", "aaa", "aaaa", "aaaaa"});
    // The literal is cut after the escape because a hexadecimal escape takes in every hex digit
    // that follows: "\xDFe" would be read as one number. The "\xE9" "cole" literals are cut for
    // the same reason, since c is a hex digit too.
    Describe("ch", SwissGerman,
             {"Stra\xDF"
              "e"});
    Describe("fr", French,
             {"\xE9"
              "cole",
              "aaaa\xE9"});
    Register("de.kvq;ch.kvq;fr.kvq");
    // A compound of two entries, with the second, "Schlüssel", in lower case inside the word.
    // "Hausab" is refused although both its parts are entries, while twelve times "a" can be
    // split, for example, into three times "aaaa".
    EXPECT_EQ(Check(German, "Haust\xFCrschl\xFCssel"), SpellCorrect);
    EXPECT_EQ(Check(German, "Hausab"), SpellWrong);
    EXPECT_EQ(Check(German, "aaaaaaaaaaaa"), SpellCorrect);
    // Many ways to split and none that ends well: answered without trying them all again.
    EXPECT_EQ(Check(German, std::string(200, 'a') + "b"), SpellWrong);
    // Swiss German writes ss for ß, so the entry "Straße" makes "Strasse" correct there.
    EXPECT_EQ(Check(SwissGerman, "Strasse"), SpellCorrect);
    EXPECT_EQ(Check(German, "Strasse"), SpellWrong);
    EXPECT_EQ(Check(French, "ECOLE"), SpellWrong);
    Autocorrect.Unaccented = true;
    EXPECT_EQ(Check(French, "ECOLE"), SpellCorrect);
    // Capitals stand for accented ones among a word's first four capital vowels only; a word
    // that no accents make a dictionary word stays wrong.
    EXPECT_EQ(Check(French, "ECOLO"), SpellWrong);
    // The accented letter of the entry "aaaaé" is the fifth vowel, one past the four that are
    // tried, so the capitals without an accent do not match it.
    EXPECT_EQ(Check(French, "AAAAE"), SpellWrong);
    EXPECT_EQ(Check(French, "\xC9"
                            "COLE"),
              SpellCorrect);
    EXPECT_EQ(Check(French, "Ecole"), SpellCorrect);
}

TEST_F(SpellcheckTest, WordsWithTheirNeighbours) {
    Describe("us", UsEnglish,
             {"ad hoc", "an", "plan", "the", "books", "box", "boxes", "well-known"});
    Register("us.kvq");
    TSpellchecker& s = Checker(UsEnglish);
    // Checks the first occurrence of Word in Par with the text around it. Word may be a single
    // letter, so paragraphs must not hold it earlier: in "a book(s) list" the first s is the one
    // in parentheses.
    auto context = [&](std::string_view Par, std::string_view Word, TSuggestionList* Sugg) {
        const size_t at = Par.find(Word);
        return s.ContextCheck(Par, at, Word.size(), UsEnglish, Sugg);
    };
    EXPECT_EQ(Check(UsEnglish, "hoc"), SpellWrong);
    // "hoc" alone is wrong, but beside "ad" it completes the entry "ad hoc". The next check shows
    // that this works from the first word too and across two blanks.
    EXPECT_EQ(context("an ad hoc plan", "hoc", nullptr), SpellCorrect);
    EXPECT_EQ(context("an ad  hoc plan", "ad", nullptr), SpellCorrect);
    EXPECT_EQ(context("a hoc plan", "hoc", nullptr), SpellWrong);
    EXPECT_EQ(context("a book(s) list", "s", nullptr), SpellCorrect);
    TSuggestionList sugg;
    // The suffix is judged by the word it makes. "books" is an entry, so "book(s)" passed above;
    // "boxs" is not, but "boxes" is, so here the s is wrong and "es" is offered in its place.
    EXPECT_EQ(context("a box(s) list", "s", &sugg), SpellWrong);
    EXPECT_EQ(sugg.Items, std::vector<std::string>{"es"});
    // Each row gives a paragraph, the start and length of the suffix in it, the language and the
    // answer. Round parentheses on both sides are needed, capitals are allowed, and "(e)" counts
    // in French but not in English. The suffix need not follow a word, as "(s)" shows.
    const std::vector<std::tuple<std::string_view, size_t, size_t, uint32_t, bool>> plurals = {
        {"word(s)", 5, 1, UsEnglish, true},  {"box(ES)", 4, 2, UsEnglish, true},
        {"ami(e)", 4, 1, French, true},      {"ami(e)", 4, 1, UsEnglish, false},
        {"(s)", 1, 1, UsEnglish, true},      {"word(s", 5, 1, UsEnglish, false},
        {"word[s]", 5, 1, UsEnglish, false}, {"word(x)", 5, 1, UsEnglish, false},
        {"ami(x)", 4, 1, French, false}};
    for (const auto& [par, at, len, lang, yes] : plurals)
        EXPECT_EQ(IsParenthesisedPluralSuffix(par, at, len, lang), yes) << par;
    // Doubled words: the joined text, which the lexicons do not hold.
    const std::vector<std::tuple<std::string, std::string, std::string>> doubled = {
        {"see the the plan", "the", "the the"},
        {"the the plan", "the", "the the"},
        {"see the  The plan", "The", "the  The"},
        {"see 1 1 plan", "1", ""},
        {"see them the plan", "the", ""},
        {"see the, the plan", "the", ""},
        {"see bathe the plan", "the", ""}};
    for (const auto& [par, word, joined] : doubled) {
        // Searches backwards from " plan" to get the second of the two words: in "see the the
        // plan" that is position 8, not 4. DoubledWord is given the later word and looks back at
        // the one before it.
        const size_t at = par.rfind(word, par.find(" plan"));
        EXPECT_EQ(s.DoubledWord(par, at, word.size()), joined) << par;
    }
    EXPECT_EQ(Check(UsEnglish, "the the"), SpellWrong);
    // Beyond the paragraph: refused, no read outside it.
    EXPECT_EQ(s.ContextCheck("ad hoc", 5, 9, UsEnglish, nullptr), SpellWrong);
}

TEST_F(SpellcheckTest, UserDictionariesExclusionsAndTheSession) {
    Describe("us", UsEnglish, {"colour", "color", "apple"}, "", {"mine.tlx"});
    // The user dictionary's text format: a line starting with # is a comment, a word after a
    // hyphen is excluded, and a plain line is an added word. The last line needs no line end.
    ASSERT_EQ(platform::SaveFileSafely(LexPath("mine.tlx"), "# my words\r\n-colour\r\nzorg"), 0);
    Register("us.kvq");
    EXPECT_EQ(Check(UsEnglish, "zorg"), SpellCorrect);
    // The exclusion in the user dictionary outweighs the main lexicon, which does hold "colour".
    // The loop after it makes sure that the excluded word is not offered as a suggestion either.
    EXPECT_EQ(Check(UsEnglish, "colour"), SpellWrong);
    for (const std::string& s : Suggest(UsEnglish, "colour"))
        EXPECT_NE(s, "colour");
    TSpellchecker& s = Checker(UsEnglish);
    // The possessive ending is taken off, so ignoring "blorp's" makes "blorp" itself correct.
    s.IgnoreWord("blorp's");
    EXPECT_EQ(Check(UsEnglish, "blorp"), SpellCorrect);
    s.AddReplaceAll("aple", "apple");
    TSuggestionList sugg;
    // A replace-all pair has a verdict of its own, and its replacement is the one suggestion
    // given.
    EXPECT_EQ(s.CheckWord("aple", UsEnglish, false, &sugg), SpellReplaceAll);
    EXPECT_EQ(sugg.Items, std::vector<std::string>{"apple"});
    // The session list survives a reload of the lexicons; the document's marks are redrawn.
    struct TRedrawHost : TSpellcheckHost {
        int Redraws = 0;
        void RefreshSpellingMarks() override { ++Redraws; }
    } Redraw;
    TSpellcheckHooks Hooks = SpellcheckHooks();
    TSpellcheckHost* const OldHost = Hooks.Host;
    Hooks.Host = &Redraw;
    SetSpellcheckHooks(Hooks);
    GetSpellcheckManager().ReloadLexicons();
    EXPECT_EQ(Redraw.Redraws, 1);
    // Redraw is a local object, so the hook has to stop pointing to it before the test ends and
    // TearDown frees what is left.
    Hooks.Host = OldHost;
    SetSpellcheckHooks(Hooks);
    EXPECT_EQ(Check(UsEnglish, "blorp"), SpellCorrect);
    EXPECT_TRUE(SpellcheckManagerExists());
    FreeSpellcheckGlobals();
    EXPECT_FALSE(SpellcheckManagerExists());
    // The dictionary as written back: the comment line is gone, the exclusion is kept, and the
    // ignored "blorp" is not there because it belonged to the session.
    EXPECT_EQ(ReadFile(LexPath("mine.tlx")), "-colour\r\nzorg");
}

TEST_F(SpellcheckTest, AddedWordsGoToANewUserDictionaryAndAreKnownAfterARestart) {
    Describe("us", UsEnglish, {"apple"});
    Register("us.kvq");
    const uint32_t before = GetSpellcheckManager().ChangeCount();
    EXPECT_EQ(Check(UsEnglish, "Zorgon"), SpellWrong);
    // The index -1 names no existing dictionary, so a new one is made, and the word goes into it
    // without its possessive ending.
    ASSERT_TRUE(Checker(UsEnglish).AddToDictionary("Zorgon's", -1));
    EXPECT_GT(GetSpellcheckManager().ChangeCount(), before);
    EXPECT_EQ(Check(UsEnglish, "Zorgon"), SpellCorrect);
    // Freeing the manager writes the new dictionary and the changed description, so the files are
    // compared after this call.
    FreeSpellcheckGlobals();
    EXPECT_EQ(ReadFile(LexPath("My Dictionary 1.tlx")), "Zorgon");
    EXPECT_EQ(LoadSpellcheckDescription((Home / "Spellcheck" / "us.kvq").string()).Editable,
              std::vector<std::string>{LexPath("My Dictionary 1.tlx")});
    // The next run knows the word.
    EXPECT_EQ(Check(UsEnglish, "Zorgon"), SpellCorrect);
}

// The installed spellcheckers are only read: what the user adds goes into copies in the user's
// data folder, which the next run reads in preference (fixed lexicons still from the
// installation; a user dictionary installed with the program is copied before it is written).
TEST_F(SpellcheckTest, InstalledFilesAreOnlyReadAndTheUsersCopiesWin) {
    Describe("us", UsEnglish, {"apple"}, "", {"shipped.tlx"});
    ASSERT_EQ(platform::SaveFileSafely(LexPath("shipped.tlx"), "zorg"), 0);
    const std::filesystem::path User = Home / "user";
    TSpellcheckHooks Hooks = SpellcheckHooks();
    // Moves the user's folder away from the home folder. In SetUp both are the same, and the
    // user's files would be written among the installed ones.
    Hooks.UserDataFolder = User.string();
    SetSpellcheckHooks(Hooks);
    // Maps the path of each installed file to its contents. Comparing two such maps shows a
    // changed file as well as one that was added or removed.
    const auto installed = [&] {
        std::map<std::string, std::string> Files;
        for (const auto& E : std::filesystem::recursive_directory_iterator(Home / "Spellcheck"))
            if (E.is_regular_file()) Files[E.path().string()] = ReadFile(E.path().string());
        return Files;
    };
    const auto Before = installed();
    Register("us.kvq");
    EXPECT_EQ(Check(UsEnglish, "apple"), SpellCorrect);
    EXPECT_EQ(Check(UsEnglish, "zorg"), SpellCorrect);
    ASSERT_TRUE(Checker(UsEnglish).AddToDictionary("Zorgon", -1));
    // Index 0 is the installed dictionary "shipped.tlx". The word ends up in a copy in the user's
    // folder, next to the "zorg" it came with, while the installed file stays as it was.
    ASSERT_TRUE(Checker(UsEnglish).AddToDictionary("blorp", 0));
    FreeSpellcheckGlobals();
    EXPECT_EQ(installed(), Before);
    const std::string Mine = (User / "Spellcheck" / "Lex" / "My Dictionary 1.tlx").string();
    EXPECT_EQ(ReadFile(Mine), "Zorgon");
    EXPECT_EQ(ReadFile((User / "Spellcheck" / "Lex" / "shipped.tlx").string()), "blorp\r\nzorg");
    // The user's copy of the description keeps the installed dictionary by its bare name and lists
    // the new one by its full path.
    EXPECT_EQ(LoadSpellcheckDescription((User / "Spellcheck" / "us.kvq").string()).Editable,
              (std::vector<std::string>{"shipped.tlx", Mine}));
    // The next run reads the user's copies, registers the spellchecker once and asks nothing.
    Presenter.Shown.clear();
    Register("us.kvq");
    EXPECT_EQ(GetSpellcheckManager().RegisteredNames(), std::vector<std::string>{"us.kvq"});
    EXPECT_EQ(Check(UsEnglish, "Zorgon"), SpellCorrect);
    EXPECT_EQ(Check(UsEnglish, "blorp"), SpellCorrect);
    EXPECT_EQ(Check(UsEnglish, "apple"), SpellCorrect);
    FreeSpellcheckGlobals();
    EXPECT_EQ(installed(), Before);
    EXPECT_TRUE(Presenter.Shown.empty());
}

// Stands in for the word list dialog. It records the caption and the words it was given, replaces
// the words in place and returns true for an accepted edit. The new words are out of order on
// purpose, since the saved file is expected to be sorted.
class TEditingHost : public TSpellcheckDialogs {
public:
    std::string Caption;
    std::vector<std::string> Seen;
    bool EditWordList(std::vector<std::string>& Words, const std::string& C, uint32_t,
                      const std::string&) override {
        Caption = C;
        Seen = Words;
        Words = {"zeta", "alpha"};
        return true;
    }
};

TEST_F(SpellcheckTest, EditingADictionaryReplacesItsWords) {
    Describe("us", UsEnglish, {"apple"}, "", {"mine.tlx"});
    ASSERT_EQ(platform::SaveFileSafely(LexPath("mine.tlx"), "zorg"), 0);
    Register("us.kvq");
    TEditingHost editing;
    TSpellcheckHooks hooks = SpellcheckHooks();
    hooks.Dialogs = &editing;
    SetSpellcheckHooks(hooks);
    EXPECT_EQ(Check(UsEnglish, "zorg"), SpellCorrect);
    // The edited list replaces the old one entirely: "zorg" becomes wrong at once, and the file
    // holds just the two new words after the manager is freed.
    ASSERT_TRUE(Checker(UsEnglish).EditDictionary(0));
    EXPECT_EQ(editing.Caption, "Dictionary \"mine.tlx\"");
    EXPECT_EQ(editing.Seen, std::vector<std::string>{"zorg"});
    EXPECT_EQ(Check(UsEnglish, "zorg"), SpellWrong);
    EXPECT_EQ(Check(UsEnglish, "zeta"), SpellCorrect);
    FreeSpellcheckGlobals();
    EXPECT_EQ(ReadFile(LexPath("mine.tlx")), "alpha\r\nzeta");
}

TEST_F(SpellcheckTest, WordsOfAnUnwritableDictionaryAreKeptElsewhere) {
    Describe("us", UsEnglish, {"apple"}, "", {"mine.tlx"});
    ASSERT_EQ(platform::SaveFileSafely(LexPath("mine.tlx"), "zorg"), 0);
    Register("us.kvq");
    // The word is held in memory until the manager is freed, which leaves time to put a folder in
    // the file's place before the write is tried.
    ASSERT_TRUE(Checker(UsEnglish).AddToDictionary("blorp", 0));
    // A folder has taken the dictionary's place: it cannot be written.
    ASSERT_TRUE(platform::RemoveFile(LexPath("mine.tlx")));
    ASSERT_EQ(platform::MakeFolder(LexPath("mine.tlx")), 0);
    FreeSpellcheckGlobals();
    // The rescued words go to the top of the user's data folder, not to "Lex". The file holds the
    // added "blorp" and not "zorg", which was in the dictionary before, and the last box shown
    // tells the user its path.
    const std::string kept = (Home / "My Dictionary 1.tlx").string();
    EXPECT_EQ(ReadFile(kept), "blorp");
    ASSERT_FALSE(Presenter.Shown.empty());
    EXPECT_NE(Presenter.Shown.back().find(kept), std::string::npos);
}

TEST_F(SpellcheckTest, ProperCase) {
    Describe("us", UsEnglish, {"Paris", "apple"});
    Describe("uk", UkEnglish, {"paris"});
    Register("us.kvq;uk.kvq");
    // The spelling comes from the lexicon of the language asked: "paris" becomes "Paris" in the
    // American one, while the British one, which holds "paris", turns "Paris" into that. An
    // unknown "ZoRg" comes back as typed.
    EXPECT_EQ(Checker(UsEnglish).GetProperCase("paris"), "Paris");
    EXPECT_EQ(Checker(UsEnglish).GetProperCase("APPLE"), "apple");
    EXPECT_EQ(Checker(UkEnglish).GetProperCase("Paris"), "paris");
    EXPECT_EQ(Checker(UsEnglish).GetProperCase("ZoRg"), "ZoRg");
    EXPECT_EQ(Checker(UsEnglish).GetProperCase("zorg"), "zorg"); // the fewer capitals
    // The document asks in UTF-16.
    WideString proper;
    EXPECT_TRUE(SpellcheckDocServices().GetProperCase(UsEnglish, u"PARIS", proper));
    EXPECT_EQ(proper, u"Paris");
    // No German spellchecker is registered, so there is no one to ask and the answer is false.
    EXPECT_FALSE(SpellcheckDocServices().GetProperCase(German, u"Paris", proper));
}

TEST_F(SpellcheckTest, Suggestions) {
    Describe("us", UsEnglish,
             {"the", "then", "they", "receive", "accommodate", "London", "hippie", "basically",
              "parties", "impossible", "email", "end", "telephone", "self", "portrait",
              "inflammatory", "every", "body", "recieve\treceive"},
             "");
    Register("us.kvq");
    auto first = [&](const std::string& W) {
        const auto s = Suggest(UsEnglish, W);
        return s.empty() ? std::string("<none>") : s[0];
    };
    // The suggestion follows the capitals typed, so "Teh" gives "The" and "TEH" gives "THE", but
    // the entry "London" keeps its own capital for "londn". The rest cover doubled letters,
    // endings, prefixes and missing blanks or hyphens; in "end.the" the word after the period also
    // gets a capital.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"teh", "the"},
        {"Teh", "The"},
        {"TEH", "THE"},
        {"recieve", "receive"},
        {"accomodate", "accommodate"},
        {"londn", "London"},
        {"hippy.", "hippie"},
        {"basicly", "basically"},
        {"partys", "parties"},
        {"unpossible", "impossible"},
        {"e-Mail", "email"},
        {"telefone", "telephone"},
        {"everybody", "every body"},
        {"end.the", "end. The"},
        {"selfportrait", "self-portrait"},
        {"antiinflammatory", "anti-inflammatory"},
        {"Recieve", "Receive"}};
    for (const auto& [word, expected] : cases)
        EXPECT_EQ(first(word), expected) << word;
    const auto self = Suggest(UsEnglish, "selfportrait");
    EXPECT_NE(std::find(self.begin(), self.end(), "self portrait"), self.end());
    // Never more than six; a scratch list is neither ranked nor cut.
    Describe("big", UkEnglish, {"bat", "cat", "eat", "fat", "hat", "mat", "oat", "pat", "rat"});
    // The manager was made before the "big" description existed, so it is freed to let the next
    // registration read both.
    FreeSpellcheckGlobals();
    Register("us.kvq;big.kvq");
    // All nine entries differ from "xat" in one letter, so the search finds nine candidates and
    // the list is cut to six. The scratch list below receives all nine.
    EXPECT_EQ(Suggest(UkEnglish, "xat").size(), 6u);
    TSuggestionList scratch;
    scratch.Scratch = true;
    Checker(UkEnglish).CheckWord("xat", UkEnglish, false, &scratch);
    EXPECT_EQ(scratch.Items.size(), 9u);
}

// Steps of the search that only some words reach, each shown by a word that needs it.
TEST_F(SpellcheckTest, SuggestionStepsShownByTheirWords) {
    Describe("us", UsEnglish, {"phone", "anti", "inflammatory", "end", "the", "all", "round"});
    Describe("fr", French, {"\xE9" "cole", "\xC9" "ric", "\xE9l\xE8ve"});
    Register("us.kvq;fr.kvq");
    // Looks for the suggestion at any place in the list, because these checks are about a search
    // step being reached and not about rank.
    auto has = [&](uint32_t Lang, const std::string& Word, const std::string& Sugg) {
        const auto S = Suggest(Lang, Word);
        return std::find(S.begin(), S.end(), Sugg) != S.end();
    };
    // "f" spelt "ph", a capital F too; no other letter is taken for "ph".
    EXPECT_TRUE(has(UsEnglish, "Fone", "Phone"));
    EXPECT_TRUE(has(UsEnglish, "fone", "phone"));
    EXPECT_FALSE(has(UsEnglish, "xone", "phone"));
    // A prefix that takes no blank: its hyphenated form, and no two-word split at it.
    EXPECT_TRUE(has(UsEnglish, "antiinflammatory", "anti-inflammatory"));
    EXPECT_FALSE(has(UsEnglish, "antiinflammatory", "anti inflammatory"));
    // A prefix that is always hyphenated and also takes a blank.
    EXPECT_EQ(Suggest(UsEnglish, "allround"),
              (std::vector<std::string>{"all-round", "all round"}));
    // French vowels take their accents.
    EXPECT_EQ(Suggest(French, "ecole"), std::vector<std::string>{"\xE9" "cole"});
    EXPECT_EQ(Suggest(French, "eleve"), std::vector<std::string>{"\xE9l\xE8ve"});
    // Where capitals may go without their accents, suggestions offer them so as well.
    EXPECT_EQ(Suggest(French, "\xC9" "rix"), std::vector<std::string>{"\xC9" "ric"});
    Autocorrect.Unaccented = true;
    // The form without the accent is added after the accented one instead of taking its place.
    EXPECT_EQ(Suggest(French, "\xC9" "rix"), (std::vector<std::string>{"\xC9" "ric", "Eric"}));
    Autocorrect.Unaccented = false;
    // A missing blank at a straight quote: the quotes of the autocorrect style, or straight.
    const std::vector<std::pair<int, std::string>> Quotes = {
        {-1, "\"\""}, {0, "\x93\x94"}, {1, "\xAB\xBB"}, {2, "\x84\x93"}, {3, "\xBB\xAB"}};
    for (const auto& [Style, Pair] : Quotes) {
        // The blank may be missing on either side of the quote. If it belongs before, the quote
        // opens the second word and takes the first character of Pair; if it belongs after, the
        // quote closes the first word and takes the second character.
        Autocorrect.Quotes = Style;
        const auto S = Suggest(UsEnglish, "end\"the");
        EXPECT_EQ(S, (std::vector<std::string>{std::string("end ") + Pair[0] + "the",
                                               std::string("end") + Pair[1] + " the"}))
            << "style " << Style;
    }
    // Inside straight quotes (the first double quote met around the word in its paragraph is
    // straight) the quote stays straight; a typographic one met first lets it be replaced.
    Autocorrect.Quotes = 0;
    const struct {
        const char* Paragraph;
        bool Straight;
    } Places[] = {
        {"He said \"end\"the", true},        {"He said \x93" "end\"the", false},
        {"end\"the and \"so", true},          {"end\"the and \x94so", false},
        {"end\"the\"x", false},               {"end\"the plain", false},
        {"\"x\x93 end\"the", false},          {"\x93x\" end\"the", true},
    };
    for (const auto& P : Places) {
        const std::string_view Paragraph(P.Paragraph);
        // The word under check is end"the, seven characters with its quote, at its first
        // occurrence in the paragraph. Of the quotes before a word the nearest decides, as the
        // last row of the table shows: a typographic quote stands further back, a straight one
        // nearer, and the answer is straight.
        const TWordPlace Place{Paragraph, Paragraph.find("end"), 7};
        ASSERT_NE(Place.Start, std::string_view::npos) << P.Paragraph;
        EXPECT_EQ(IsInsideStraightQuotes(&Place), P.Straight) << P.Paragraph;
        // Suggest passes no paragraph, so the place has to reach the search through the manager.
        // It is set before the call and stays for the rest of this round of the loop.
        TWordUnderCheck Published(GetSpellcheckManager(), Place);
        const auto S = Suggest(UsEnglish, "end\"the");
        EXPECT_EQ(S, P.Straight ? (std::vector<std::string>{"end \"the", "end\" the"})
                                : (std::vector<std::string>{"end \x93the", "end\x94 the"}))
            << P.Paragraph;
    }
    EXPECT_FALSE(IsInsideStraightQuotes(nullptr));
}

// Words the user typed rank candidates by their counts; the commonest words of the language
// add a fixed bonus, so a count of five ties with it and four loses to it.
TEST_F(SpellcheckTest, PriorityWordsWeighFiveTypedWords) {
    Describe("uk", UkEnglish, {"aat", "hat"});
    for (const auto& [Count, First] : {std::pair<uint32_t, const char*>{5, "aat"}, {4, "hat"}}) {
        // Freed before the cache is written, because the manager of the round before writes its
        // own counts to the same file when it goes.
        FreeSpellcheckGlobals();
        TCompletionList words{{"aat"}, {Count}}, phrases{{"a hat"}, {1}};
        ASSERT_EQ(WriteCompletionCache(LexPath("uk.cache"), words, phrases), 0);
        Register("uk.kvq");
        const auto& Priority = Checker(UkEnglish).PriorityWords();
        // The comparison means something only if "hat" is among the common words and "aat" is not,
        // so both are made sure of first. With a count of 5 "aat" draws level with the bonus of
        // "hat" and comes first; with 4 it falls behind.
        ASSERT_TRUE(std::find(Priority.begin(), Priority.end(), "hat") != Priority.end());
        ASSERT_TRUE(std::find(Priority.begin(), Priority.end(), "aat") == Priority.end());
        EXPECT_EQ(Suggest(UkEnglish, "xat").at(0), First) << "count " << Count;
    }
}

// Says that the word being checked is the one just typed, which lets correct words add to the
// user's counts.
class TTypingHost : public TSpellcheckHost {
public:
    bool CheckingTypedWord() override { return true; }
};

TEST_F(SpellcheckTest, TypedWordCountsRankSuggestionsAndReachTheCache) {
    Describe("uk", UkEnglish, {"bat", "cat", "eat", "fat", "hat", "mat"});
    TCompletionList words{{"mat"}, {9}}, phrases{{"the mat"}, {1}};
    ASSERT_EQ(WriteCompletionCache(LexPath("uk.cache"), words, phrases), 0);
    Register("uk.kvq");
    // Without counts the candidates keep the order they were found in; the user's counts
    // put "mat" first.
    EXPECT_EQ(Suggest(UkEnglish, "xat").at(0), "mat");
    EXPECT_TRUE(Checker(UkEnglish).CompletionListsReady());
    TTypingHost typing;
    TSpellcheckHooks hooks = SpellcheckHooks();
    hooks.Host = &typing;
    SetSpellcheckHooks(hooks);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Check(UkEnglish, "hat"), SpellCorrect);
    // The typed checks bring "hat" to a count of 11, above the 9 of "mat", so it now leads.
    EXPECT_EQ(Suggest(UkEnglish, "xat").at(0), "hat");
    FreeSpellcheckGlobals();
    TCompletionList readWords, readPhrases;
    ASSERT_TRUE(ReadCompletionCache(LexPath("uk.cache"), readWords, readPhrases));
    // Words are kept in alphabetical order with their counts in a parallel list, so the 11 belongs
    // to "hat" and the 9 to "mat". The cache file was written when the manager was freed.
    EXPECT_EQ(readWords.Items, (std::vector<std::string>{"hat", "mat"}));
    EXPECT_EQ(readWords.Counts, (std::vector<uint32_t>{11, 9}));
    EXPECT_EQ(readPhrases, phrases);
}

TEST_F(SpellcheckTest, TypedRangesAddTheirPhrases) {
    Describe("uk", UkEnglish, {"cat"});
    Register("uk.kvq");
    TSpellchecker& s = Checker(UkEnglish);
    // The arguments are the text before the word and the word itself. This call adds "the cat" and
    // the longer "saw \"the cat", with the typographic quote made straight and nothing from
    // further back. The next call adds "the cat" again and raises its count to 2.
    s.CollectCompletionPhrases("We saw \x93the ", "cat");
    s.CollectCompletionPhrases("the ", "cat");
    s.CollectCompletionPhrases("a ", "cat"); // one character before: nothing further back
    s.CollectCompletionPhrases("we saw ", "at");
    EXPECT_EQ(s.CompletionPhrases.Items,
              (std::vector<std::string>{"a cat", "saw \"the cat", "the cat"}));
    EXPECT_EQ(s.CompletionPhrases.Counts, (std::vector<uint32_t>{1, 1, 2}));
}

TEST_F(SpellcheckTest, ADescriptionWithoutLanguageIsRefused) {
    ASSERT_EQ(platform::SaveFileSafely((Home / "Spellcheck" / "bad.kvq").string(),
                                       "[General]\r\nLanguage=0\r\n"),
              0);
    Register("bad.kvq");
    // Set after Register, because a description is read when a spellchecker is asked for and not
    // when its name is registered. The file can be opened, so there is one box here, and No takes
    // the name off the list.
    Presenter.Answers = {mrNo};
    EXPECT_EQ(GetSpellcheckManager().GetSpellchecker(UsEnglish, true), nullptr);
    ASSERT_EQ(Presenter.Shown.size(), 1u);
    EXPECT_EQ(Presenter.Shown[0],
              FillPattern(SpellcheckerInitErrorFmt, {(Home / "Spellcheck" / "bad.kvq").string()}));
    EXPECT_EQ(GetSpellcheckManager().Count(), 0u);
}

TEST_F(SpellcheckTest, AutocorrectKeysAreNotWordsButSuggestTheirReplacement) {
    Describe("us", UsEnglish, {"then"});
    // Neither "the" nor "their" is in the lexicon, so these suggestions can come from the
    // autocorrect pairs alone. The keys are in lower case, and a capital in the typed word is
    // carried over to the replacement.
    Autocorrect.Pairs = {{"teh", "the"}, {"thier", "their"}};
    Register("us.kvq");
    EXPECT_EQ(Check(UsEnglish, "teh"), SpellWrong);
    EXPECT_EQ(Suggest(UsEnglish, "teh").at(0), "the");
    EXPECT_EQ(Suggest(UsEnglish, "Teh").at(0), "The");
    EXPECT_EQ(Suggest(UsEnglish, "Thier").at(0), "Their");
}

// Autocorrect exceptions that are words (periods and hyphens inside) are correct words; an
// entry of two words is none.
TEST_F(SpellcheckTest, AutocorrectExceptionsThatAreWordsAreCorrect) {
    Describe("us", UsEnglish, {"then"});
    Autocorrect.ExceptionEntries = {"e.g.", "co-op", "et al.", "Dr"};
    Register("us.kvq");
    EXPECT_EQ(Check(UsEnglish, "e.g."), SpellCorrect);
    EXPECT_EQ(Check(UsEnglish, "co-op"), SpellCorrect);
    EXPECT_EQ(Check(UsEnglish, "Dr"), SpellCorrect);
    EXPECT_EQ(Check(UsEnglish, "et al."), SpellWrong);
}

// A replacement with a superscript mark ("^^") or an empty one is no spelling suggestion: the
// user would be offered the mark itself, or nothing at all, as the word to put in.
TEST_F(SpellcheckTest, FormattedOrEmptyAutocorrectReplacementsAreNotSuggested) {
    Describe("us", UsEnglish, {"then"});
    // The third pair is an ordinary one: its suggestion at the end shows that the pairs are in
    // use, so the absence of the other two is not for want of any pairs.
    Autocorrect.Pairs = {{"mme", "M^^me"}, {"hte", ""}, {"teh", "the"}};
    Register("us.kvq");
    for (const char* Key : {"mme", "hte"}) {
        SCOPED_TRACE(Key);
        for (const std::string& S : Suggest(UsEnglish, Key)) {
            EXPECT_EQ(S.find("^^"), std::string::npos) << S;
            EXPECT_FALSE(S.empty());
        }
    }
    EXPECT_EQ(Suggest(UsEnglish, "teh").at(0), "the");
}

TEST_F(SpellcheckTest, EveryCompiledWordIsFoundByLookup) {
    std::vector<std::string> words;
    if (std::ifstream in("/usr/share/dict/american-english"); in)
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) words.push_back(line);
    if (words.empty()) GTEST_SKIP() << "no system word list";
    // The words go into the lexicon and through the check in the same code page form, without
    // those the code page cannot hold.
    words = WordsToLexiconCodePage(words, UsEnglish);
    Describe("us", UsEnglish, words);
    Register("us.kvq");
    TSpellchecker& s = Checker(UsEnglish);
    // Counts every miss, but only the first nine are reported by name, so that a broken lookup
    // does not flood the output.
    size_t missed = 0;
    for (const std::string& w : words)
        if (s.CheckWord(w, UsEnglish, false, nullptr) != SpellCorrect && ++missed < 10)
            ADD_FAILURE() << w;
    EXPECT_EQ(missed, 0u);
}

// The wildcard join finds exactly what trying every character one by one finds.
TEST(WildcardJoinTest, AgreesWithBruteForceOnRandomLexicons) {
    // The fixed seed makes each run produce the same lexicons, so a failure can be repeated from
    // its round and candidate.
    std::mt19937 rng(7);
    // Few letters, in both cases and with an accent, an apostrophe and a hyphen, so that short
    // random words often repeat or differ in case or accent alone, where the ordering of a lexicon
    // is most delicate.
    const std::string letters = "abcdeABCDE'-\xE9\xC9";
    for (int round = 0; round < 60; ++round) {
        std::vector<std::string> words;
        const int n = 1 + int(rng() % 80);
        for (int i = 0; i < n; ++i) {
            std::string w;
            const int len = 1 + int(rng() % 4);
            for (int k = 0; k < len; ++k)
                w.push_back(letters[rng() % letters.size()]);
            words.push_back(w);
        }
        TSpellcheckLexicon lex(UsEnglish);
        // Even rounds use the compiled form and odd ones the text form, so the join is tried on
        // both.
        const bool compiled = round % 2 == 0;
        if (compiled) {
            const auto bytes = CompileLexicon(words, UsEnglish);
            ASSERT_TRUE(lex.ParseCompiled(bytes));
        } else {
            std::string text;
            for (const std::string& w : words)
                text += w + "\r\n";
            lex.ParseText(text);
        }
        // A compiled lexicon brings its own alphabet. For a text one it is made from the letters
        // used above and sorted by the code page's comparison, the order the words themselves are
        // compared in.
        std::vector<uint8_t> alphabet = compiled ? lex.Alphabet() : std::vector<uint8_t>{};
        if (!compiled) {
            for (char c : letters)
                alphabet.push_back(uint8_t(c));
            std::stable_sort(alphabet.begin(), alphabet.end(), [&](uint8_t A, uint8_t B) {
                return lex.CodePage().Compare(std::string(1, char(A)), std::string(1, char(B))) < 0;
            });
        }
        for (int probe = 0; probe < 20; ++probe) {
            std::string cand = words[rng() % words.size()];
            // The position may be one past the end. The wildcard \x01 then has no character to
            // replace and is inserted there; elsewhere a coin toss decides between replacing and
            // inserting.
            const size_t at = rng() % (cand.size() + 1);
            if (rng() % 2 && at < cand.size())
                cand[at] = '\x01';
            else
                cand.insert(cand.begin() + ptrdiff_t(at), '\x01');
            std::vector<std::string_view> joined;
            WildcardJoin(lex, alphabet, cand, joined);
            // Multisets leave the order of the results open but still notice a word that was
            // reported twice or too few times.
            std::multiset<std::string> got(joined.begin(), joined.end()), want;
            for (uint32_t i = 0; i < lex.Count(); ++i) {
                const std::string_view e = lex.Word(i);
                // The wildcard stands for exactly one character, so an entry of another length
                // cannot match.
                if (e.size() != cand.size()) continue;
                for (uint8_t a : alphabet) {
                    std::string c = cand;
                    c[c.find('\x01')] = char(a);
                    if (lex.CodePage().Compare(e, c) == 0) {
                        want.insert(std::string(e));
                        // One matching letter is enough. Going on could count the same entry again
                        // for another letter that compares as equal.
                        break;
                    }
                }
            }
            EXPECT_EQ(got, want) << "round " << round << " candidate " << cand;
        }
    }
}

} // namespace
} // namespace mv::spell_test
