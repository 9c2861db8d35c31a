#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/Resources.h"
#include "proofing/LexiconCompiler.h"
#include "proofing/SpellcheckDescription.h"
#include "proofing/SpellcheckLexicon.h"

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
