#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Resources.h"
#include "proofing/LexiconCompiler.h"
#include "proofing/SpellcheckDescription.h"
#include "proofing/SpellcheckLexicon.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// The spellcheckers the build compiles from the system's word lists: each description names
// its language and lexicon, and the lexicon knows the language's own words (accented and
// non-Latin ones in the language's code page) and not common misspellings.
TEST(SpellDataTest, BuiltSpellcheckersKnowTheirLanguagesWords) {
    struct TCase {
        const char* Name;
        uint32_t Lang;
        std::vector<const char*> Known;
        std::vector<const char*> Unknown;
    };
    const std::vector<TCase> Cases = {
        {"en_US",
         0x0409,
         {"color", "colors", "Washington's", "running", "unhappiness"},
         {"teh", "recieve", "colour"}},
        {"en_GB", 0x0809, {"colour", "organise", "theatre"}, {"teh", "recieve"}},
        {"de_DE", 0x0407, {"Häuser", "Straße", "schönen", "gegangen"}, {"Hauser", "Strase"}},
        {"fr_FR", 0x040C, {"été", "homme", "hommes", "garçons", "mangeraient"}, {"garcons", "ete"}},
        {"es_ES", 0x0C0A, {"niño", "canción", "hablábamos"}, {"nino", "cancion"}},
        {"ru_RU", 0x0419, {"дом", "домами", "читающий"}, {"домм"}},
    };
    const fs::path Dir = MV_SPELL_DIR;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const fs::path Description = Dir / (std::string(C.Name) + ".kvq");
        if (!fs::exists(Description)) {
            ADD_FAILURE() << Description << " was not built (scripts/setup.sh installs the lists)";
            continue;
        }
        const TSpellcheckDescription D = LoadSpellcheckDescription(Description.string());
        EXPECT_EQ(D.Language, C.Lang);
        ASSERT_EQ(D.Fixed.size(), 1u);
        // The program looks for the name in the folder "Lex/" beside the description.
        EXPECT_EQ(D.Fixed[0], std::string(C.Name) + ".zlx");
        std::ifstream In(Dir / "Lex" / D.Fixed[0], std::ios::binary);
        const std::vector<uint8_t> Bytes{std::istreambuf_iterator<char>(In),
                                         std::istreambuf_iterator<char>()};
        TSpellcheckLexicon Lexicon(C.Lang, TLexiconKind::Compiled);
        ASSERT_TRUE(Lexicon.ParseCompiled(Bytes));
        EXPECT_GT(Lexicon.Count(), 100000u);
        auto Look = [&](const char* Utf8) {
            const std::vector<std::string> W = WordsToLexiconCodePage({Utf8}, C.Lang);
            return W.size() == 1 ? Lexicon.Lookup(W[0], true) : TLexiconMatch::NotFound;
        };
        for (const char* W : C.Known)
            EXPECT_EQ(Look(W), TLexiconMatch::Found) << W;
        for (const char* W : C.Unknown)
            EXPECT_EQ(Look(W), TLexiconMatch::NotFound) << W;
    }
}

// The lexicon compiler the build runs on the word lists: whole words of the language's code
// page go into the lexicon, each once; fragments, words the code page lacks and blank lines
// stay out and are counted; the description names the lexicon by its file name, beside the
// folder "Lex/" the program looks in; both files are readable by everyone.
TEST(SpellDataTest, CompilerKeepsTheWholeWordsOfTheCodePage) {
    test::TempDir Dir;
    fs::create_directories(Dir / "Lex");
    test::WriteFileBytes(Dir / "a.words", "colour\r\n"
                                          "co-op\n"
                                          "na\xC3\xAFve\n"
                                          "\xD0\xB4\xD0\xBE\xD0\xBC\n"
                                          "-ish\n"
                                          "anti-\n"
                                          "New York\n"
                                          "and/or\n"
                                          "tab\tstop\n"
                                          "rub\x7F\n"
                                          "\n");
    test::WriteFileBytes(Dir / "b.words", "colour\nzebra");
    const fs::path Lexicon = Dir / "Lex" / "en.zlx";
    const fs::path Description = Dir / "en.kvq";
    const mode_t Umask = ::umask(077);
    const std::string Out = test::RunCommand(
        std::string(MV_LEXCOMPILE) + " --lang=0x0409 --lexicon=" + Lexicon.string() +
        " --description=" + Description.string() + " " + (Dir / "a.words").string() + " " +
        (Dir / "b.words").string());
    ::umask(Umask);
    EXPECT_EQ(Out, "en.zlx: 4 words, 1 duplicates, 1 outside the code page, 6 fragments\n");

    const TSpellcheckDescription D = LoadSpellcheckDescription(Description.string());
    EXPECT_EQ(D.Language, 0x0409u);
    EXPECT_EQ(D.Fixed, std::vector<std::string>{"en.zlx"});
    EXPECT_EQ(LexiconFolderOf(Description.string()) + "en.zlx", Lexicon.string());
    const fs::perms Readable = fs::perms::owner_read | fs::perms::owner_write |
                               fs::perms::group_read | fs::perms::others_read;
    EXPECT_EQ(fs::status(Lexicon).permissions(), Readable);
    EXPECT_EQ(fs::status(Description).permissions(), Readable);

    const std::string Bytes = test::ReadFileBytes(Lexicon);
    TSpellcheckLexicon Lex(0x0409, TLexiconKind::Compiled);
    ASSERT_TRUE(
        Lex.ParseCompiled(std::span(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size())));
    EXPECT_EQ(Lex.Count(), 4u);
    for (const char* W : {"colour", "co-op", "na\xEFve", "zebra"})
        EXPECT_EQ(Lex.Lookup(W, true), TLexiconMatch::Found) << W;
    for (const char* W : {"ish", "anti", "New", "and", "stop", "rub", "colou"})
        EXPECT_EQ(Lex.Lookup(W, true), TLexiconMatch::NotFound) << W;
}

// A command line the compiler does not understand exits with 2 and its usage; a list it
// cannot read or a lexicon it cannot write exits with 1: either way the build stops.
TEST(SpellDataTest, CompilerStopsTheBuildOnAWrongCommandLineOrFile) {
    test::TempDir Dir;
    test::WriteFileBytes(Dir / "a.words", "word\n");
    const std::string Lexicon = " --lexicon=" + (Dir / "x.zlx").string();
    const std::string Description = " --description=" + (Dir / "x.kvq").string();
    const std::string List = " " + (Dir / "a.words").string();
    const struct {
        std::string Args;
        int Status;
    } Cases[] = {
        {Lexicon + Description + List, 2},                            // no language
        {" --lang=0" + Lexicon + Description + List, 2},              // language 0
        {" --lang=1033" + Description + List, 2},                     // no lexicon
        {" --lang=1033" + Lexicon + List, 2},                         // no description
        {" --lang=1033" + Lexicon + Description, 2},                  // no list
        {" --lang=1033 --level=9" + Lexicon + Description + List, 2}, // an unknown option
        {" --lang=1033" + Lexicon + Description + " " + (Dir / "absent.words").string(), 1},
        {" --lang=1033 --lexicon=" + (Dir / "no" / "x.zlx").string() + Description + List, 1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Args);
        const int Status =
            std::system((std::string(MV_LEXCOMPILE) + C.Args + " 2> /dev/null").c_str());
        ASSERT_TRUE(WIFEXITED(Status));
        EXPECT_EQ(WEXITSTATUS(Status), C.Status);
        EXPECT_FALSE(fs::exists(Dir / "x.kvq"));
    }
    // Decimal and hexadecimal languages are the same one.
    ASSERT_EQ(std::system((MV_LEXCOMPILE + std::string(" --lang=1033") + Lexicon + Description +
                           List + " > /dev/null")
                              .c_str()),
              0);
    EXPECT_EQ(LoadSpellcheckDescription((Dir / "x.kvq").string()).Language, 0x0409u);
}

// Lines of a built-in list with each part (key and value, split at a TAB) front-coded: a
// part starting with a byte 14 to 31 takes that byte minus 13 characters of the same part of
// the line before.
std::vector<std::pair<std::string, std::string>> ExpandedPairs(std::span<const uint8_t> Data) {
    std::vector<std::pair<std::string, std::string>> Out;
    std::string Line;
    auto Expand = [](std::string Part, const std::string& Prev) {
        if (!Part.empty() && uint8_t(Part[0]) >= 14 && uint8_t(Part[0]) <= 31) {
            const size_t Shared = std::min<size_t>(uint8_t(Part[0]) - 13, Prev.size());
            Part = Prev.substr(0, Shared) + Part.substr(1);
        }
        return Part;
    };
    for (size_t i = 0; i <= Data.size(); ++i) {
        if (i < Data.size() && Data[i] != '\r' && Data[i] != 0) {
            Line += char(Data[i]);
            continue;
        }
        const size_t Tab = Line.find('\t');
        std::string Key = Line.substr(0, Tab);
        std::string Value = Tab == std::string::npos ? std::string() : Line.substr(Tab + 1);
        if (!Out.empty()) {
            Key = Expand(Key, Out.back().first);
            Value = Expand(Value, Out.back().second);
        }
        Out.emplace_back(Key, Value);
        Line.clear();
        if (i < Data.size() && Data[i] == 0) break;
    }
    return Out;
}

// The built-in autocorrect lists: the default pairs, the English pairs (symbols first, then
// misspellings of unknown words with known corrections) and the English exception lists.
TEST(SpellDataTest, AutocorrectListsHoldTheirPairsAndExceptions) {
    const auto Def = ExpandedPairs(GetResourceData("RPLCTXT_DEF", "TXT"));
    ASSERT_EQ(Def.size(), 8u);
    EXPECT_EQ(Def[0], (std::pair<std::string, std::string>{"(c)", "\xA9"}));
    EXPECT_EQ(Def[3], (std::pair<std::string, std::string>{"- ", "\x96 "}));
    EXPECT_EQ(Def[4], (std::pair<std::string, std::string>{"--", "\x96"}));

    const auto En = ExpandedPairs(GetResourceData("RPLCTXT_9", "TXT"));
    ASSERT_GT(En.size(), 1000u) << "the build made no English replace pairs";
    for (size_t i = 0; i < Def.size(); ++i)
        EXPECT_EQ(En[i], Def[i]) << i;
    EXPECT_EQ(En[8], (std::pair<std::string, std::string>{"%%", "\x89"}));
    std::map<std::string, std::string> Pairs(En.begin(), En.end());
    EXPECT_EQ(Pairs["teh"], "the");
    EXPECT_EQ(Pairs["recieve"], "receive");
    EXPECT_EQ(Pairs["alchohol"], "alcohol");
    EXPECT_EQ(Pairs.count("the"), 0u);

    const auto Ordinals = ExpandedPairs(GetResourceData("ORDINALS_9", "TXT"));
    ASSERT_EQ(Ordinals.size(), 13u);
    EXPECT_EQ(Ordinals.front().first, "0th");
    EXPECT_EQ(Ordinals.back().first, "9th");
    const auto Other = ExpandedPairs(GetResourceData("OTHEREX_9", "TXT"));
    ASSERT_EQ(Other.size(), 15u);
    EXPECT_EQ(Other[13].first, "m\xB2");
    EXPECT_FALSE(ExpandedPairs(GetResourceData("CAPSENTEX_9", "TXT")).empty());
    const auto French = ExpandedPairs(GetResourceData("ORDINALS_12", "TXT"));
    EXPECT_NE(
        std::find(French.begin(), French.end(), std::pair<std::string, std::string>{"1\xE8re", ""}),
        French.end());
}

// The built-in list of the commonest English words: front-coded lines (a first byte 14 to 31
// takes that byte minus 13 characters of the line before) in order, without possessives.
TEST(SpellDataTest, PriorityWordsAreTheCommonestEnglishWords) {
    const auto Data = GetResourceData("PRIORITYWORDS_9", "TXT");
    ASSERT_FALSE(Data.empty()) << "the build made no priority words (scripts/setup.sh installs "
                                  "the word lists)";
    std::vector<std::string> Words;
    std::string Line;
    for (size_t i = 0; i <= Data.size(); ++i) {
        if (i < Data.size() && Data[i] != '\r') {
            Line += char(Data[i]);
            continue;
        }
        if (!Line.empty() && uint8_t(Line[0]) >= 14 && uint8_t(Line[0]) <= 31) {
            ASSERT_FALSE(Words.empty());
            const size_t Shared = uint8_t(Line[0]) - 13;
            ASSERT_LE(Shared, Words.back().size());
            Line = Words.back().substr(0, Shared) + Line.substr(1);
        }
        Words.push_back(Line);
        Line.clear();
    }
    EXPECT_GT(Words.size(), 3000u);
    EXPECT_TRUE(std::is_sorted(Words.begin(), Words.end()));
    for (const char* W : {"the", "people", "American", "about", "zero"})
        EXPECT_TRUE(std::binary_search(Words.begin(), Words.end(), W)) << W;
    for (const std::string& W : Words)
        EXPECT_EQ(W.find('\''), std::string::npos) << W;
}

} // namespace
} // namespace mv
