// The overused-words language data: the stored user records and the inflected-forms cache
// (round trips, damaged input refused), the built-in English groups, the cache rebuilt when
// it is damaged, the user groups merged, and what is stored back.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/Hooks.h"
#include "foundation/Options.h"
#include "foundation/Resources.h"
#include "platform/base/SafeSave.h"
#include "proofing/OverusedWords.h"
#include "proofing/SpellcheckManager.h"
#include "tests/proofing/AnsweringPresenter.h"
#include "tests/proofing/SpellFixtures.h"
#include "tests/support/Hooks.h"
#include "tests/support/TestSupport.h"

namespace mv::overused_test {
namespace {

using TStrings = std::vector<std::string>;

class OverusedWordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SavedFoundation = FoundationHooks();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Presenter);
        SavedOptions = Options.OverusedWords;
        Options.OverusedWords = TOverusedWordsOptions{};
        SetOverusedCacheFolder(Cache.path().string());
    }
    void TearDown() override {
        FreeOverusedWordsData();
        SetOverusedCacheFolder("");
        Options.OverusedWords = SavedOptions;
        SetFoundationHooks(SavedFoundation);
    }
    std::string CachePath() const { return (Cache / "infl9.tmp").string(); }
    static bool HasEnglishData() { return !GetResourceData("INFLECTEDFORMS_9", "TXT").empty(); }

    TFoundationHooks SavedFoundation;
    TOverusedWordsOptions SavedOptions;
    proofing_test::TAnsweringPresenter Presenter;
    test::TempDir Cache;
};

TEST_F(OverusedWordsTest, RecordsRoundTripAndDamagedOnesAreRefused) {
    const std::vector<TOverusedRecord> Records = {
        {9, "bad,worse,worst\r\n", "", "a,a\r\n", "very\r\nin order to\r\n"},
        {12, "", "vert,verre,vers\r\n", "", ""}};
    const std::vector<uint8_t> Packed = BuildOverusedRecords(Records);
    std::vector<TOverusedRecord> Read;
    ASSERT_TRUE(ParseOverusedRecords(Packed, Read));
    EXPECT_EQ(Read, Records);
    EXPECT_TRUE(BuildOverusedRecords({}).empty());

    // A record whose length runs past the end, a cut stream and bytes that are no stream.
    std::vector<TOverusedRecord> Long = {{9, std::string(40, 'x'), "", "", ""}};
    std::vector<uint8_t> Cut = BuildOverusedRecords(Long);
    Cut.resize(Cut.size() / 2);
    const std::string Garbage = "not a zlib stream";
    // Content that is no list of records (a cache's): a length runs past the end.
    const std::vector<uint8_t> Lying = BuildInflectedCache(0x3E8, {"abc"}, {});
    for (const std::vector<uint8_t>& Bad :
         {Cut, std::vector<uint8_t>(Garbage.begin(), Garbage.end()), Lying}) {
        Read = Records;
        EXPECT_FALSE(ParseOverusedRecords(Bad, Read));
        EXPECT_TRUE(Read.empty());
    }
}

TEST_F(OverusedWordsTest, CacheRoundTripAndItsChecks) {
    const TStrings Groups = {"house,houses", "go,goes,went"};
    TGroupIndex Index;
    Index.Entries = {{"go", 1}, {"goes", 1}, {"house", 0}, {"houses", 0}, {"went", 1}};
    const std::vector<uint8_t> Bytes = BuildInflectedCache(77, Groups, Index);
    TStrings G;
    TGroupIndex I;
    EXPECT_EQ(ParseInflectedCache(Bytes, 77, G, I), TCacheRead::Valid);
    EXPECT_EQ(G, Groups);
    EXPECT_EQ(I, Index);
    EXPECT_EQ(ParseInflectedCache(Bytes, 78, G, I), TCacheRead::Outdated);
    EXPECT_TRUE(G.empty() && I.Entries.empty());

    // An entry pointing past the groups, and a cut file.
    TGroupIndex BadIndex;
    BadIndex.Entries = {{"house", 2}};
    EXPECT_EQ(ParseInflectedCache(BuildInflectedCache(77, Groups, BadIndex), 77, G, I),
              TCacheRead::Damaged);
    std::vector<uint8_t> Cut(Bytes.begin(), Bytes.begin() + std::ptrdiff_t(Bytes.size() - 3));
    EXPECT_EQ(ParseInflectedCache(Cut, 77, G, I), TCacheRead::Damaged);
    EXPECT_TRUE(G.empty() && I.Entries.empty());
}

// A word the dictionary writes with a capital is a name, not a form of the common word that
// shares its stem; without a spellchecker the forms alone decide.
TEST_F(OverusedWordsTest, SameWordAsksTheDictionaryCapitalisation) {
    const TSpellcheckOptions SavedSpell = Options.Spellcheck;
    const TSpellcheckHooks SavedHooks = SpellcheckHooks();
    test::TempDir Home;
    TOverusedWords_LangData Plain(0x0409);
    EXPECT_TRUE(Plain.IsSameWord("bills", "billing"));
    proofing_test::UseSpellchecker(Home.path(), 0x0409, {"Bills", "billing", "house", "houses"});
    TOverusedWords_LangData D(0x0409);
    EXPECT_FALSE(D.IsSameWord("bills", "billing"));
    EXPECT_TRUE(D.IsSameWord("houses", "house"));
    FreeSpellcheckGlobals();
    SetSpellcheckHooks(SavedHooks);
    Options.Spellcheck = SavedSpell;
}

TEST_F(OverusedWordsTest, EnglishGroupsComeFromTheBuiltInListsThroughTheCache) {
    if (!HasEnglishData()) GTEST_SKIP() << "the build has no English inflected forms";
    TOverusedWords_LangData& D = GetOverusedWordsData(0x0409);
    EXPECT_TRUE(OverusedWordsDataInUse());
    EXPECT_GT(D.BuiltInInflectedGroups.size(), 10000u);
    EXPECT_TRUE(D.AreInOneGroup("house", "Houses", D.BuiltInInflectedIndex));
    EXPECT_FALSE(D.AreInOneGroup("house", "mouse", D.BuiltInInflectedIndex));
    EXPECT_TRUE(D.AreInOneGroup("accept", "excepts", D.BuiltInHomophoneIndex));
    EXPECT_TRUE(D.IsSameWord("house", "houses"));
    EXPECT_TRUE(D.IsIgnoredPair("The", "the"));
    EXPECT_TRUE(D.IsIgnoredPair("an", "a"));
    ASSERT_TRUE(std::filesystem::exists(CachePath()));
    EXPECT_TRUE(Presenter.Shown.empty());

    // The next run reads the cache; a damaged one is reported and made again.
    const TStrings Groups = D.BuiltInInflectedGroups;
    FreeOverusedWordsData();
    EXPECT_EQ(GetOverusedWordsData(0x0809).BuiltInInflectedGroups, Groups);
    FreeOverusedWordsData();
    platform::SaveFileSafely(CachePath(), "damaged");
    EXPECT_EQ(GetOverusedWordsData(0x0409).BuiltInInflectedGroups, Groups);
    EXPECT_EQ(Presenter.Shown, TStrings{InflectedCacheDamagedText});
    std::vector<uint8_t> Bytes;
    ASSERT_TRUE(platform::ReadWholeFile(CachePath(), Bytes, 1u << 30));
    TStrings G;
    TGroupIndex I;
    EXPECT_EQ(ParseInflectedCache(Bytes, OverusedDataBuildId(), G, I), TCacheRead::Valid);
}

TEST_F(OverusedWordsTest, UserGroupsSharingAWordAreMerged) {
    TOverusedWords_LangData D(0x040C);
    D.UserInflectedGroups = {"bad,worse", "x,y", "worse,worst", "p,q"};
    D.RebuildUserIndexes();
    EXPECT_EQ(D.UserInflectedGroups, (TStrings{"bad,worse,worse,worst", "x,y", "p,q"}));
    EXPECT_TRUE(D.AreInOneGroup("bad", "worst", D.UserInflectedIndex));
    EXPECT_TRUE(D.AreInOneGroup("p", "q", D.UserInflectedIndex));
    EXPECT_FALSE(D.AreInOneGroup("x", "p", D.UserInflectedIndex));
    EXPECT_TRUE(D.BuiltInInflectedGroups.empty());
}

// The pairs to ignore and the unwanted words are kept in order, each entry once whatever its
// case: an entry met twice (typed again, or ignored again as "The,the") is shown and stored
// once.
TEST_F(OverusedWordsTest, IgnoredPairsAndUnwantedWordsAreSortedAndHeldOnce) {
    TOverusedWords_LangData D(0x0409);
    D.FromRecord({9, "", "", "the,the\r\nof,of\r\nThe,The\r\n", "very\r\nbasically\r\nVery\r\n"});
    EXPECT_EQ(D.WordsToIgnore, (TStrings{"of,of", "the,the"}));
    EXPECT_EQ(D.Unwanted, (TStrings{"basically", "very"}));
    EXPECT_EQ(D.ToRecord().Unwanted, "basically\r\nvery\r\n");
    D.WordsToIgnore.push_back("Of,of");
    D.SortLists();
    EXPECT_EQ(D.WordsToIgnore, (TStrings{"of,of", "the,the"}));
    EXPECT_TRUE(D.IsIgnoredPair("OF", "of"));
}

TEST_F(OverusedWordsTest, OnlyChangedListsAreStoredAndADamagedStoreIsKept) {
    // The English defaults and an empty French object store nothing.
    GetOverusedWordsData(0x0409);
    GetOverusedWordsData(0x040C);
    StoreOverusedWordsData();
    EXPECT_TRUE(Options.OverusedWords.LangCustomData.empty());

    GetOverusedWordsData(0x040C).Unwanted = {"vraiment"};
    FreeOverusedWordsData();
    std::vector<TOverusedRecord> Records;
    ASSERT_TRUE(ParseOverusedRecords(Options.OverusedWords.LangCustomData, Records));
    ASSERT_EQ(Records.size(), 1u);
    EXPECT_EQ(Records[0].Language, 12u);
    EXPECT_EQ(Records[0].Unwanted, "vraiment\r\n");
    // The next run finds them; once unpacked the finder holds them, and a settings write in
    // the run takes the block rebuilt from its data, this run's changes included.
    EXPECT_EQ(GetOverusedWordsData(0x080C).Unwanted, TStrings{"vraiment"});
    EXPECT_TRUE(Options.OverusedWords.LangCustomData.empty());
    GetOverusedWordsData(0x040C).Unwanted = {"vraiment", "assez"};
    Records.clear();
    ASSERT_TRUE(ParseOverusedRecords(OverusedWordsBlock(), Records));
    ASSERT_EQ(Records.size(), 1u);
    EXPECT_EQ(Records[0].Unwanted, "vraiment\r\nassez\r\n");
    FreeOverusedWordsData();

    const std::vector<uint8_t> Damaged = {0x78, 0x9C, 1, 2, 3};
    Options.OverusedWords.LangCustomData = Damaged;
    EXPECT_TRUE(GetOverusedWordsData(0x040C).Unwanted.empty());
    EXPECT_EQ(Presenter.Shown, TStrings{OverusedRecordsDamagedText});
    GetOverusedWordsData(0x040C).Unwanted = {"changed"};
    EXPECT_TRUE(OverusedWordsBlock().empty());
    FreeOverusedWordsData();
    EXPECT_EQ(Options.OverusedWords.LangCustomData, Damaged);
}

} // namespace
} // namespace mv::overused_test
