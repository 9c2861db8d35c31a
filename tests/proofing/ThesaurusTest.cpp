#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "proofing/Thesaurus.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// Writes a data pair under Dir/Name and gives its path without extension. The index's
// offsets are worked out from the data.
std::string WritePair(const fs::path& Dir, const std::string& Encoding,
                      const std::vector<std::pair<std::string, std::string>>& Entries,
                      const std::string& IndexOverride = {}) {
    std::string Dat = Encoding + "\n";
    std::string Idx = Encoding + "\n" + std::to_string(Entries.size()) + "\n";
    for (const auto& [Word, Body] : Entries) {
        Idx += Word + "|" + std::to_string(Dat.size()) + "\n";
        Dat += Body;
    }
    const fs::path Base = Dir / "th";
    std::ofstream(Base.string() + ".dat", std::ios::binary) << Dat;
    std::ofstream(Base.string() + ".idx", std::ios::binary)
        << (IndexOverride.empty() ? Idx : IndexOverride);
    return Base.string();
}

TEST(ThesaurusTest, LooksUpMeaningsCaseIgnoredInEitherEncoding) {
    test::TempDir Dir;
    const std::string Path =
        WritePair(Dir.path(), "UTF-8",
                  {{"glad", "glad|2\n(adj)|happy|pleased\n(verb)|gladden (similar term)\n"},
                   {"naïve", "naïve|1\n(adj)|innocent|unworldly\n"}});
    TThesaurus T(Path);
    EXPECT_TRUE(T.Present());
    const std::vector<TThesaurusMeaning> Glad = T.LookUp("Glad");
    ASSERT_EQ(Glad.size(), 2u);
    EXPECT_EQ(Glad[0], (TThesaurusMeaning{"(adj)", {"happy", "pleased"}}));
    EXPECT_EQ(Glad[1].Terms, std::vector<std::string>{"gladden (similar term)"});
    EXPECT_EQ(T.LookUp("naïve").size(), 1u);
    EXPECT_TRUE(T.LookUp("sad").empty());
    EXPECT_TRUE(T.Error().empty());

    // Latin-1 data comes out as UTF-8.
    test::TempDir Latin;
    const std::string L = WritePair(Latin.path(), "ISO8859-1",
                                    {{"caf\xE9", "caf\xE9|1\n(noun)|coffee shop|bistro\n"}});
    TThesaurus TL(L);
    const auto Cafe = TL.LookUp("caf\xC3\xA9");
    ASSERT_EQ(Cafe.size(), 1u);
    EXPECT_EQ(Cafe[0].Terms[0], "coffee shop");
    // Every byte from 0x80 up is a character of its own.
    std::string Word;
    std::vector<TThesaurusMeaning> M;
    ASSERT_TRUE(ParseThesaurusEntry("a\x80\xFF|1\n(noun)|b\n", false, Word, M));
    EXPECT_EQ(Word, "a\xC2\x80\xC3\xBF");
}

// Damaged files give no meanings and a reason, never a read past the data.
TEST(ThesaurusTest, DamagedFilesGiveNoMeanings) {
    struct TCase {
        const char* Name;
        std::string Body;  // the entry of "word"
        std::string Index; // a whole index in place of the right one, when set
    };
    const std::vector<TCase> Cases = {
        {"count past the end", "word|3\n(noun)|one\n", {}},
        {"count too large", "word|99999\n(noun)|one\n", {}},
        {"no count", "word\n(noun)|one\n", {}},
        {"offset past the data", "word|1\n(noun)|one\n", "UTF-8\n1\nword|99999\n"},
        {"index without offsets", "word|1\n(noun)|one\n", "UTF-8\n1\nword\n"},
        {"index without count", "word|1\n(noun)|one\n", "UTF-8\n"},
        {"entry of another word", "other|1\n(noun)|one\n", {}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        test::TempDir Dir;
        TThesaurus T(WritePair(Dir.path(), "UTF-8", {{"word", C.Body}}, C.Index));
        EXPECT_TRUE(T.LookUp("word").empty());
        EXPECT_FALSE(T.Error().empty());
    }
    test::TempDir Empty;
    TThesaurus Missing((Empty.path() / "none").string());
    EXPECT_FALSE(Missing.Present());
    EXPECT_TRUE(Missing.LookUp("word").empty());
}

// The thesaurus the system installs (the program's default data).
TEST(ThesaurusTest, SystemDataKnowsCommonWords) {
    TThesaurus T;
    if (!T.Present()) GTEST_SKIP() << DefaultThesaurusData << " is not installed";
    const auto Happy = T.LookUp("happy");
    ASSERT_FALSE(Happy.empty()) << T.Error();
    bool Glad = false;
    for (const auto& M : Happy)
        for (const auto& Term : M.Terms)
            Glad |= Term == "glad";
    EXPECT_TRUE(Glad);
}

} // namespace
} // namespace mv
