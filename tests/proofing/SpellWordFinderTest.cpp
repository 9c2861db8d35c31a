// Cutting the unit to check at a position (TSpellcheckManager::FindWordAt) over small
// lexicons: hyphenated words kept whole or split by what the lexicon knows, abbreviations
// with their period, elisions, words glued by punctuation, fields and skipped addresses.
#include <gtest/gtest.h>

#include <filesystem>

#include "document/Doc.h"
#include "document/Fields.h"
#include "foundation/Formats.h"
#include "foundation/Options.h"
#include "proofing/LexiconCompiler.h"
#include "proofing/SpellcheckManager.h"
#include "tests/document/Fakes.h"
#include "tests/proofing/SpellFixtures.h"
#include "tests/support/TestSupport.h"

namespace mv::word_finder_test {
namespace {

constexpr int32_t English = 1033, French = 1036;

class SpellWordFinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        SavedOptions = Options.Spellcheck;
        SavedURLs = Options.Edit.TreatURLsAsWords;
        SavedLang = DefaultCharFormat.Language;
        Options.Spellcheck = TSpellcheckOptions{};
        Options.Spellcheck.Flags2 = spCaseRule | spIgnoreAddresses;
        Options.Autocorrect.FileExts = DefaultFileExts();
        TSpellcheckHooks Hooks;
        Hooks.HomeFolder = Home.path().string();
        Hooks.UserDataFolder = (Home / "data").string();
        SetSpellcheckHooks(Hooks);
        Describe("en", English, {"a",     "clock", "end",  "good",  "goodnight", "hello", "is",
                                 "known", "like",  "next", "night", "o",         "page",  "see",
                                 "self",  "start", "the",  "thing", "well",      "word",  "world"});
        Describe("fr", French, {"homme", "le", "la", "voir"});
        Options.Spellcheck.Systems = "en.kvq;fr.kvq";
    }
    void TearDown() override {
        FreeSpellcheckGlobals();
        SetSpellcheckHooks(TSpellcheckHooks{});
        Options.Spellcheck = SavedOptions;
        Options.Edit.TreatURLsAsWords = SavedURLs;
        DefaultCharFormat.Language = SavedLang;
    }
    void Describe(const std::string& Name, uint32_t Lang, const std::vector<std::string>& Words) {
        proofing_test::WriteSpellchecker(Home.path(), Name, Lang, Words);
    }
    // The unit found at the first character of At in Text ("" when none, "<skip>" for an
    // address).
    std::string Find(const std::string& Text, const std::string& At, int32_t Lang,
                     size_t Offset = 0) {
        DefaultCharFormat.Language = Lang;
        Doc.Fields.clear();
        test::SetPlainBody(Doc, std::vector<std::string>{Text});
        TDocPos P;
        MakePos(0, int32_t(Text.find(At) + Offset), P);
        return FindAt(Text, P);
    }
    std::string FindAt(const std::string& Text, const TDocPos& P) {
        TCheckSpan S;
        int32_t L = 0;
        GetSpellcheckManager().FindWordAt(Doc, P, S, L);
        if (S.Skip) return "<skip>";
        if (S.Count == 0) return "";
        return Text.substr(size_t(S.Pos.Char), size_t(S.Count));
    }

    test::TFakeServices Services;
    TDoc Doc{true};
    TSpellcheckOptions SavedOptions;
    bool SavedURLs = true;
    int32_t SavedLang = 0;
    test::TempDir Home;
};

TEST_F(SpellWordFinderTest, CutsTheUnitAtAPosition) {
    struct Case {
        const char* Text;
        const char* At; // the unit is looked for at the first character of this
        size_t Offset;  // ... plus this many characters
        int32_t Lang;
        const char* Unit;
    } Cases[] = {
        // Hyphenated: parts all known, the whole unknown: split.
        {"a self-like thing", "self", 0, English, "self"},
        {"a self-like thing", "like", 0, English, "like"},
        // Two unknown parts: reported whole; one unknown part: that part alone.
        {"see xqzt-blorf now", "blorf", 0, English, "xqzt-blorf"},
        {"see well-xqzt now", "well", 0, English, "well"},
        {"see well-xqzt now", "xqzt", 0, English, "xqzt"},
        // Known parts whose joined form is a word too: split, whatever the parts' lengths.
        {"a good-night kiss", "good", 0, English, "good"},
        // A position on a hyphen before a word is in no unit, ellipsis or not.
        {"see -xqzt...blorf now", "-xqzt", 0, English, ""},
        // A known word with a final period is cut without it; dotted initials keep it.
        {"the end. Next", "end", 0, English, "end"},
        {"see U.S.A. now", "U.S.A.", 1, English, "U.S.A."},
        // An ellipsis parts the words on either side.
        {"the end...start is", "end", 0, English, "end"},
        // Glued by punctuation without a blank: one unit; "(s)" stays apart.
        {"the end.Start is", "end", 0, English, "end.Start"},
        {"Hello,world is", "world", 0, English, "Hello,world"},
        {"a word(s) here", "word", 0, English, "word"},
        {"a word(s) here", "s)", 0, English, "s"},
        // "o'" in English; elisions split in French only.
        {"at o' clock", "o'", 0, English, "o'"},
        {"voir l'homme", "homme", 1, French, "homme"},
        {"voir l'homme", "l'", 0, French, "l"},
        {"voir l\x92homme", "homme", 0, French, "homme"}, // typographic apostrophe
        {"see l'homme", "homme", 1, English, "l'homme"},
        // Addresses are skipped; blanks give nothing.
        {"see www.example.com now", "example", 0, English, "<skip>"},
        {"see  now", "  ", 1, English, ""},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Find(C.Text, C.At, C.Lang, C.Offset), C.Unit)
            << C.Text << " at " << C.At << "+" << C.Offset;
}

TEST_F(SpellWordFinderTest, HyphenDecisionsAreCachedUntilTheDictionaryChanges) {
    EXPECT_EQ(Find("a self-like thing", "self", English), "self");
    TSpellchecker* SC = GetSpellcheckManager().FoundChecker;
    ASSERT_NE(SC, nullptr);
    EXPECT_EQ(SC->HyphenatedSplit.count("self-like"), 1u);
    EXPECT_EQ(Find("see xqzt-blorf now", "xqzt", English), "xqzt-blorf");
    EXPECT_EQ(SC->HyphenatedWhole.count("xqzt-blorf"), 1u);
    SC->ClearWordCaches();
    EXPECT_TRUE(SC->HyphenatedWhole.empty());
    EXPECT_TRUE(SC->HyphenatedSplit.empty());
}

TEST_F(SpellWordFinderTest, FieldsCutWordsAndHideNumberResults) {
    DefaultCharFormat.Language = English;
    const std::string Text = "page xiv and wordxqzt end";
    test::SetPlainBody(Doc, std::vector<std::string>{Text});
    auto Field = [&](uint8_t Type, const char* Code, int32_t From, int32_t To) {
        auto F = std::make_unique<TField>();
        F->Kind = fkField;
        F->FieldType = Type;
        F->Code = Code;
        ASSERT_NE(Doc.InsertFieldMarks(std::move(F), 0, From, 0, To), nullptr);
    };
    Field(ftPage, " PAGE \\* roman ", 5, 8); // "xiv"
    Field(ftDate, " DATE ", 17, 21);         // "xqzt"
    TDocPos P;
    MakePos(0, 6, P);
    EXPECT_EQ(FindAt(Text, P), "");
    MakePos(0, 14, P);
    EXPECT_EQ(FindAt(Text, P), "word");
    // A unit that begins in a number field's roman result (the section's page count here) is
    // not checked, also when a typed letter follows the result at once.
    Doc.Fields.clear();
    const std::string Sections = "of xii pages";
    test::SetPlainBody(Doc, std::vector<std::string>{Sections});
    Field(ftSectionPages, " SECTIONPAGES \\* roman ", 3, 5); // "xi", then a typed "i"
    MakePos(0, 4, P);
    EXPECT_EQ(FindAt(Sections, P), "");
    // Outside a number field a roman numeral is an ordinary word.
    EXPECT_EQ(Find("see xiv now", "xiv", English), "xiv");
}

} // namespace
} // namespace mv::word_finder_test
