#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

} // namespace
} // namespace mv
