// The overused-words finder over small documents: repeated words grown to phrases (weak
// words at the ends taken back), the distance boundary, inflected forms and ignored pairs,
// overlong sentences, and the frequency list: inflected forms grouped, the order where counts and
// texts tie, and a rebuild into the store of the last build.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/Options.h"
#include "proofing/DocProofing.h"
#include "proofing/OverusedFinder.h"
#include "proofing/OverusedWords.h"
#include "tests/layout/LayoutTestSupport.h"
#include "tests/support/LoopGuard.h"
#include "tests/support/TestSupport.h"

namespace mv::finder_test {
namespace {

constexpr int32_t English = 0x0409;

class OverusedFinderTest : public test::LayoutFixture {
protected:
    OverusedFinderTest() { SetOverusedCacheFolder(Cache.path().string()); }
    ~OverusedFinderTest() override {
        Doc.reset();
        FreeOverusedWordsData();
        SetOverusedCacheFolder("");
    }
    void Body(const std::vector<std::string>& Texts, int32_t Language = English) {
        Doc->Paragraphs.clear();
        for (const std::string& T : Texts) {
            auto P = std::make_unique<TPar>(Doc.get());
            P->ParFormat = DefaultParFormat;
            test::AddRecord(*P, cfLanguage, Language);
            test::AddPlain(*P, T);
            test::AddParMark(*P);
            Doc->Paragraphs.push_back(std::move(P));
        }
        Doc->StoryCounts = {int32_t(Texts.size()), 0, 0, 0};
        Doc->ReindexParagraphs(0);
        MakePos(0, 0, Doc->Caret);
        DocProofing(*Doc).WordFrequencies.Free();
    }
    // The pair found from the caret as "par:from-to par:from-to", or "none".
    std::string Find(bool Backward = false) {
        TRepetition R;
        if (!FindRepetition(*Doc, Backward, Opts, false, R)) return "none";
        auto S = [](const TDocRange& X) {
            return std::to_string(X.From.Par) + ":" + std::to_string(X.From.Char) + "-" +
                   std::to_string(X.To.Char);
        };
        return S(R.First) + " " + S(R.Second);
    }

    test::TempDir Cache;
    TRepetitionOptions Opts;
};

TEST_F(OverusedFinderTest, RepeatedWordsGrowToPhrasesWithoutWeakEnds) {
    struct TCase {
        const char* Text;
        const char* Pair;
    } Cases[] = {
        // "the" and "The" alone are ignored; as a weak start of the phrase they are taken back.
        {"the black cat sat. The black cat ran.", "0:4-13 0:23-32"},
        {"page 12 is here and page 12 too.", "0:0-4 0:20-24"},
        {"page 12 times here and page 12 times too.", "0:0-13 0:23-36"},
        {"nothing repeats here at all.", "none"},
        // Quotes around a word are not part of it.
        {"'quoted' words and 'quoted' again.", "0:1-7 0:20-26"},
    };
    for (const TCase& C : Cases) {
        Body({C.Text});
        EXPECT_EQ(Find(), C.Pair) << C.Text;
    }
}

TEST_F(OverusedFinderTest, WordsWithoutLanguageStartNoPair) {
    constexpr int32_t NoLanguage = 1024;
    Body({"cat and cat"}, NoLanguage);
    EXPECT_EQ(Find(), "none");
    Body({"cat and cat"});
    EXPECT_EQ(Find(), "0:0-3 0:8-11");
}

// A phrase grows over words with a language only, before and after the pair.
TEST_F(OverusedFinderTest, PhrasesDoNotGrowOverWordsWithoutLanguage) {
    constexpr int32_t NoLanguage = 1024;
    for (const bool Before : {false, true}) {
        Body({""});
        TPar& P = Doc->Par(0);
        P.Text.Clear();
        P.Chars.Clear();
        // "dog cat, dog cat" or "cat dog, cat dog" with the dogs in no language.
        const char* Parts[2] = {Before ? "dog" : "cat", Before ? "cat" : "dog"};
        for (int i = 0; i < 2; ++i) {
            if (i) test::AddPlain(P, ", ");
            for (int k = 0; k < 2; ++k) {
                const bool Dog = std::string(Parts[k]) == "dog";
                test::AddRecord(P, cfLanguage, Dog ? NoLanguage : English);
                test::AddPlain(P, std::string(k ? " " : "") + Parts[k]);
            }
        }
        test::AddParMark(P);
        Doc->ReindexParagraphs(0);
        EXPECT_EQ(Find(), Before ? "0:4-7 0:13-16" : "0:0-3 0:9-12") << Before;
    }
}

TEST_F(OverusedFinderTest, TheDistanceBoundary) {
    Body({"cat one two three cat"});
    Opts.MinDistance = 4;
    EXPECT_EQ(Find(), "0:0-3 0:18-21");
    Opts.MinDistance = 3;
    EXPECT_EQ(Find(), "none");
}

TEST_F(OverusedFinderTest, InflectedFormsHomophonesAndIgnoredPairs) {
    TOverusedWords_LangData& D = GetOverusedWordsData(English);
    if (D.BuiltInInflectedGroups.empty()) GTEST_SKIP() << "the build has no English forms";
    Body({"my house and your houses"});
    EXPECT_EQ(Find(), "0:3-8 0:18-24");
    Opts.ReportInflected = false;
    EXPECT_EQ(Find(), "none");
    Body({"we accept every one except him"});
    EXPECT_EQ(Find(), "0:3-9 0:20-26");
    Opts.ReportHomophones = false;
    EXPECT_EQ(Find(), "none");
    Opts = {};
    D.WordsToIgnore.push_back("houses,house");
    D.SortLists();
    Body({"my house and your houses"});
    EXPECT_EQ(Find(), "none");
}

// A forward search from the caret inside a word starts after that word; from the word's
// first letter it takes the word in.
TEST_F(OverusedFinderTest, ForwardSearchFromInsideAWordStartsAfterIt) {
    Body({"dog cat dog bird cat"});
    MakePos(0, 1, Doc->Caret);
    EXPECT_EQ(Find(), "0:4-7 0:17-20");
    MakePos(0, 0, Doc->Caret);
    EXPECT_EQ(Find(), "0:0-3 0:8-11");
}

// The unwanted mark of a frequency list's entries, the first and the last record of the
// occurrence buffer included; an entry whose record lies outside the buffer takes none.
TEST(FrequencyEntryMarks, EveryRecordOfTheBufferTakesTheMark) {
    TMemory Occurrences;
    Occurrences.SetSize(2 * WordOccurrenceSize);
    for (int32_t I = 0; I < 2; ++I)
        WriteWordOccurrence(Occurrences, I * WordOccurrenceSize,
                            TWordOccurrence{I, 0, 3, 0, 0, 0, 0, 2});
    std::vector<TFrequencyEntry> Entries = {
        {"first", 0}, {"last", WordOccurrenceSize}, {"outside", 2 * WordOccurrenceSize}};
    for (size_t I = 0; I < 2; ++I) {
        EXPECT_FALSE(EntryIsUnwanted(Entries[I], Occurrences)) << I;
        EXPECT_TRUE(SetEntryUnwanted(Entries, Occurrences, I, true)) << I;
        EXPECT_TRUE(EntryIsUnwanted(Entries[I], Occurrences)) << I;
    }
    EXPECT_FALSE(SetEntryUnwanted(Entries, Occurrences, 2, true));
    EXPECT_FALSE(EntryIsUnwanted(Entries[2], Occurrences));
}

// Marking a word unwanted in the frequency data passes over a list entry whose record lies
// outside the occurrence buffer (damaged data) and marks the word's own record.
TEST_F(OverusedFinderTest, MarkingAWordPassesOverAnEntryOutsideTheBuffer) {
    TWordFrequencyData Data;
    Data.Occurrences.SetSize(WordOccurrenceSize);
    WriteWordOccurrence(Data.Occurrences, 0, TWordOccurrence{0, 0, 3, 0, 0, 0, 0, 2});
    Data.WordList = std::make_unique<TWordList>(TWordList{{"cat", WordOccurrenceSize}, {"cat", 0}});
    EXPECT_TRUE(SetUnwantedInFrequencies(Data, GetOverusedWordsData(English), "cat", true));
    EXPECT_EQ(ReadWordOccurrence(Data.Occurrences, 0).IsUnwanted, 1);
}

// The list's order where counts and texts tie (case ignored, "Cat" and "cat" compare equal):
// by count, then text, or by text alone, unwanted entries brought up or not, the tied entries
// in the order they came; the same order as sorting the entries themselves by EntryCount and
// the code page's comparison of their texts, and in the list's own block.
TEST_F(OverusedFinderTest, FrequencyListOrderWithTies) {
    struct TRow {
        const char* Text;
        int32_t Count;
        bool Unwanted;
    };
    const TRow Rows[] = {{"cat", 2, false},   {"the", 5, false},   {"Cat", 2, false},
                         {"dog", 2, true},    {"apple", 1, false}, {"zebra", 3, true},
                         {"co-op", 2, false}, {"Apple", 1, false}, {"coop", 2, false},
                         {"Dog", 2, true},    {"bee", 1, true},    {"CAT", 2, false}};
    TMemory Occ;
    std::vector<TFrequencyEntry> Given;
    for (const TRow& R : Rows) {
        const int32_t At = Occ.Size;
        Occ.SetSize(At + WordOccurrenceSize);
        WriteWordOccurrence(Occ, At,
                            TWordOccurrence{0, 0, 3, 0, 0, uint8_t(R.Unwanted), 0, R.Count});
        Given.push_back({R.Text, At});
    }
    TOverusedWords_LangData& D = GetOverusedWordsData(English);
    const TLexiconCodePage& Cp = D.CodePage();
    auto Texts = [](const std::vector<TFrequencyEntry>& L) {
        std::string T;
        for (const TFrequencyEntry& E : L)
            T += E.Text + " ";
        return T;
    };
    std::vector<TFrequencyEntry> Reversed(Given.rbegin(), Given.rend());
    for (const bool Alpha : {false, true})
        for (const bool Bring : {false, true})
            for (const std::vector<TFrequencyEntry>* From : {&Given, &Reversed}) {
                TFrequencyOptions O;
                O.AlphaSort = Alpha;
                O.BringUnwantedToTop = Bring;
                std::vector<TFrequencyEntry> Expected = *From;
                std::stable_sort(Expected.begin(), Expected.end(),
                                 [&](const TFrequencyEntry& A, const TFrequencyEntry& B) {
                                     if (!Alpha && EntryCount(A, Occ) != EntryCount(B, Occ))
                                         return EntryCount(A, Occ) > EntryCount(B, Occ);
                                     return Cp.Compare(A.Text, B.Text) < 0;
                                 });
                if (Bring)
                    std::stable_partition(
                        Expected.begin(), Expected.end(),
                        [&](const TFrequencyEntry& E) { return EntryIsUnwanted(E, Occ); });
                std::vector<TFrequencyEntry> Entries = *From;
                const TFrequencyEntry* Block = Entries.data();
                SortFrequencyList(Entries, Occ, D, O);
                const std::string Case = std::string(Alpha ? "alpha" : "count") +
                                         (Bring ? ", unwanted up" : "") +
                                         (From == &Given ? "" : ", reversed");
                EXPECT_EQ(Texts(Entries), Texts(Expected)) << Case;
                EXPECT_EQ(Entries.data(), Block) << Case << ": sorted in the list's block";
            }
    // One order written out: the ties keep the order they came in.
    std::vector<TFrequencyEntry> Entries = Given;
    SortFrequencyList(Entries, Occ, D, TFrequencyOptions{});
    EXPECT_EQ(Texts(Entries), "zebra dog Dog bee the cat Cat CAT co-op coop apple Apple ")
        << "unwanted first (by count), then by count and text";
}

// Rebuilding the list into the store of the last build (grouped, ungrouped, grouped again,
// and into a store left larger by a longer document) gives the list and occurrences of a
// build into an empty store.
TEST_F(OverusedFinderTest, FrequencyListRebuiltInItsOldStore) {
    TOverusedWords_LangData& D = GetOverusedWordsData(English);
    if (D.BuiltInInflectedGroups.empty()) GTEST_SKIP() << "the build has no English forms";
    auto Listed = [](const std::vector<TFrequencyEntry>& L, const TMemory& Occ) {
        std::string T;
        for (const TFrequencyEntry& E : L) {
            T += E.Text + "=" + std::to_string(EntryCount(E, Occ)) +
                 (EntryIsUnwanted(E, Occ) ? "!" : "") + ":";
            for (const TDocRange& R : EntryOccurrences(E, Occ))
                T += " " + std::to_string(R.From.Par) + "." + std::to_string(R.From.Char) + "-" +
                     std::to_string(R.To.Char);
            T += "\n";
        }
        return T;
    };
    TMemory Kept;
    std::vector<TFrequencyEntry> Entries;
    TFrequencyOptions O;
    std::string Long;
    for (int i = 0; i < 40; ++i)
        Long += "word" + std::string(1, char('a' + i % 26)) + " houses house ";
    Body({Long, Long});
    DocProofing(*Doc).CollectWordFrequencies();
    BuildFrequencyList(DocProofing(*Doc).WordFrequencies, D, O, Entries, Kept);
    ASSERT_GT(Kept.Size, 0);

    Body({"A house here, the black cat.", "Two houses there; the black cat ran.",
          "The house again, and the cat."});
    DocProofing(*Doc).CollectWordFrequencies();
    ASSERT_TRUE(DocProofing(*Doc).WordFrequencies.Exists());
    const TWordFrequencyData& Data = DocProofing(*Doc).WordFrequencies;
    ASSERT_TRUE(SetUnwantedInFrequencies(DocProofing(*Doc).WordFrequencies, D, "houses", true));
    TMemory Fresh;
    std::vector<TFrequencyEntry> Wanted;
    BuildFrequencyList(Data, D, O, Wanted, Fresh);
    const std::string Expected = Listed(Wanted, Fresh);
    ASSERT_NE(Expected.find("house / houses=3!: 0.2-7 1.4-10 2.4-9"), std::string::npos)
        << Expected;
    for (const bool Grouped : {true, false, true}) {
        O.GroupInflected = Grouped;
        BuildFrequencyList(Data, D, O, Entries, Kept);
    }
    EXPECT_EQ(Listed(Entries, Kept), Expected);
}

TEST_F(OverusedFinderTest, BackwardSearchChoosesFromTheRight) {
    Body({"dog and dog then cat and cat"});
    MakePos(0, 28, Doc->Caret);
    EXPECT_EQ(Find(/*Backward=*/true), "0:17-20 0:25-28");
    EXPECT_EQ(Find(/*Backward=*/false), "0:0-3 0:8-11"); // wraps to the start
}

TEST_F(OverusedFinderTest, OverlongSentences) {
    Body({"Short one. This sentence has quite a few words in it. End."});
    TDocRange R;
    int32_t Words = 0;
    ASSERT_TRUE(FindOverlongSentence(*Doc, false, 5, R, Words));
    EXPECT_EQ(Words, 9);
    EXPECT_EQ(R.From.Char, 11);
    EXPECT_FALSE(FindOverlongSentence(*Doc, false, 10, R, Words));
}

// The count shown for an overlong sentence takes in words of capitals, digits and letters of
// the code page's upper half, and an apostrophe inside a word keeps it whole.
TEST_F(OverusedFinderTest, OverlongSentenceWordCounts) {
    const struct {
        const char* Text;
        int32_t Words;
    } Cases[] = {
        {"ZIGZAG AZTEC zebra.", 3},
        {"Don\x92t stop the band\x92s tour.", 5},
        {"In 1999 \xC9mile left.", 4},
        {"\x8Cuvre \x8A\xE1rka ko\x9E"
         "a c\x9C"
         "ur \x9F.",
         5},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        Body({C.Text});
        TDocRange R;
        int32_t Words = 0;
        ASSERT_TRUE(FindOverlongSentence(*Doc, false, 1, R, Words));
        EXPECT_EQ(Words, C.Words);
    }
}

// Sentences that end at a mark (a note reference, a line break, a tab) in mid-paragraph and
// at a paragraph's end, and a paragraph that begins with one: every press of Next moves on to
// the next long sentence and the search comes round to the first again (it once stood still,
// for good, at a sentence ending where it stood). A note mark between a full stop and the
// next word joins the two sentences.
TEST_F(OverusedFinderTest, NextOverlongSentenceMovesOnPastMarksAtSentenceEnds) {
    using TFound = std::vector<std::string>;
    const struct {
        int Mark;
        TFound Found;
    } Cases[] = {
        {scNoteRefMark, {"one", "four", "A", "one", "four", "A"}},
        {scLineBreak, {"one", "four", "seven", "A", "one", "four"}},
        {scTab, {"one", "four", "seven", "A", "one", "four"}},
    };
    for (const auto& C : Cases) {
        Body({});
        for (const char* Text :
             {"one two three.|", "four five six.| seven eight nine.|", "| A short note."}) {
            auto P = std::make_unique<TPar>(Doc.get());
            P->ParFormat = DefaultParFormat;
            test::AddRecord(*P, cfLanguage, English);
            for (const char* T = Text; *T; ++T) {
                if (*T == '|')
                    test::AddRecord(*P, rcSpecialChar, C.Mark);
                else
                    test::AddPlain(*P, std::string(1, *T));
            }
            test::AddParMark(*P);
            Doc->Paragraphs.push_back(std::move(P));
        }
        Doc->StoryCounts = {3, 0, 0, 0};
        Doc->ReindexParagraphs(0);
        Doc->ClearSelection(0);
        MakePos(0, 0, Doc->Caret);
        TFound Found;
        test::TLoopGuard Guard("the overlong-sentence search", std::chrono::seconds(30));
        for (size_t Press = 0; Press < C.Found.size(); ++Press) {
            TDocRange R;
            int32_t Words = 0;
            if (!FindOverlongSentence(*Doc, false, 3, R, Words)) break;
            std::string Text;
            Doc->GetRangeText(R, Text);
            Found.push_back(Text.substr(0, Text.find(' ')));
            Doc->SetSelection(R.From.Par, R.From.Char, R.To.Par, R.To.Char, 0);
        }
        EXPECT_EQ(Found, C.Found) << "mark " << C.Mark;
    }
}

TEST_F(OverusedFinderTest, FrequencyListGroupsInflectedForms) {
    TOverusedWords_LangData& D = GetOverusedWordsData(English);
    if (D.BuiltInInflectedGroups.empty()) GTEST_SKIP() << "the build has no English forms";
    Body({"A house here.", "Two houses there.", "The house again."});
    DocProofing(*Doc).CollectWordFrequencies();
    ASSERT_TRUE(DocProofing(*Doc).WordFrequencies.Exists());
    std::vector<TFrequencyEntry> Entries;
    TMemory Occ;
    TFrequencyOptions O;
    BuildFrequencyList(DocProofing(*Doc).WordFrequencies, D, O, Entries, Occ);
    ASSERT_FALSE(Entries.empty());
    EXPECT_EQ(Entries[0].Text, "house / houses");
    EXPECT_EQ(EntryCount(Entries[0], Occ), 3);
    std::vector<int32_t> Pars;
    for (const TDocRange& R : EntryOccurrences(Entries[0], Occ))
        Pars.push_back(R.From.Par);
    EXPECT_EQ(Pars, (std::vector<int32_t>{0, 1, 2}));
    // The text copied to the clipboard: one line for each entry, the list's rows and no more.
    EXPECT_EQ(FrequencyListText(Entries, Occ),
              "house / houses\t3\r\nA\t1\r\nagain\t1\r\nhere\t1\r\nThe\t1\r\nthere\t1\r\nTwo\t1");

    O.GroupInflected = false;
    BuildFrequencyList(DocProofing(*Doc).WordFrequencies, D, O, Entries, Occ);
    ASSERT_GE(Entries.size(), 2u);
    EXPECT_EQ(Entries[0].Text, "house");
    EXPECT_EQ(EntryCount(Entries[0], Occ), 2);
    O.AlphaSort = true;
    SortFrequencyList(Entries, Occ, D, O);
    EXPECT_EQ(Entries[0].Text, "A");
}

} // namespace
} // namespace mv::finder_test
