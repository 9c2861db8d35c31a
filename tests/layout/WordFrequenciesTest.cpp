// The word frequencies of a document for the overused-words finder, over the layout's word
// index: which words and phrases are listed with how many occurrences, the phrases dropped
// (single occurrences, English function-word phrases, phrases inside longer ones), unwanted
// entries, the stories counted, cancelling with Esc, and when an earlier result is reused.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/Doc.h"
#include "document/WordEntries.h"
#include "proofing/DocProofing.h"
#include "proofing/OverusedWords.h"
#include "platform/base/Encoding.h"
#include "tests/layout/LayoutTestSupport.h"

namespace mv {
namespace {

using test::AddParMark;
using test::AddPlain;
using test::AddRecord;

constexpr int32_t English = 0x0409, German = 0x0407;

// Counts the progress displays; answers the Esc test from a script.
class TWordFreqShell : public test::TFakeShell {
public:
    int Polls = 0;
    int CancelAtPoll = 0; // 0: never
    int Begun = 0;
    std::vector<bool> Ended;       // the Complete argument of each EndProgress
    std::vector<int32_t> Progress; // each SetProgress value in turn
    // Run once at that poll (0: never), as events the poll lets through.
    int RunAtPoll = 0;
    std::function<void()> Run;

    void BeginProgress(int32_t Total, const std::string& Message) override {
        ++Begun;
        test::TFakeShell::BeginProgress(Total, Message);
    }
    void EndProgress(bool Complete) override { Ended.push_back(Complete); }
    void SetProgress(int32_t Done) override { Progress.push_back(Done); }
    bool PollCancelRequest() override {
        if (++Polls == RunAtPoll && Run) std::exchange(Run, nullptr)();
        return Polls == CancelAtPoll;
    }
};

// The unwanted words and phrases come from the overused-words data of the document's
// language; each test starts with none and leaves the lists as it found them.
class WordFrequencies : public test::LayoutFixture {
protected:
    TWordFreqShell Shell;
    std::vector<std::pair<int32_t, std::vector<std::string>>> SavedUnwanted;

    WordFrequencies() {
        test::SetDocumentShell(&Shell);
        for (int32_t Language : {English, German}) {
            std::vector<std::string>& List = GetOverusedWordsData(uint32_t(Language)).Unwanted;
            SavedUnwanted.emplace_back(Language, std::exchange(List, {}));
        }
    }
    ~WordFrequencies() override {
        Doc.reset();
        for (auto& [Language, List] : SavedUnwanted)
            GetOverusedWordsData(uint32_t(Language)).Unwanted = std::move(List);
    }
    void SetUnwanted(int32_t Language, std::vector<std::string> List) {
        GetOverusedWordsData(uint32_t(Language)).Unwanted = std::move(List);
    }

    // The document's paragraphs: Counts paragraphs of each story in order, each paragraph of
    // plain text in Language.
    void Build(const std::vector<std::string>& Texts, std::array<int32_t, StoryCount> Counts,
               int32_t Language = English) {
        Doc->Paragraphs.clear();
        for (const std::string& T : Texts) {
            auto P = std::make_unique<TPar>(Doc.get());
            P->ParFormat = DefaultParFormat;
            AddRecord(*P, cfLanguage, Language);
            AddPlain(*P, T);
            AddParMark(*P);
            Doc->Paragraphs.push_back(std::move(P));
        }
        Doc->StoryCounts = Counts;
        Doc->ReindexParagraphs(0);
        MakePos(0, 0, Doc->Caret);
        // The text changed without an operation (as only a new document's does).
        DocProofing(*Doc).WordFrequencies.Free();
    }
    void BuildBody(const std::vector<std::string>& Texts, int32_t Language = English) {
        Build(Texts, {int32_t(Texts.size()), 0, 0, 0}, Language);
    }

    // The listed entries with their occurrence counts; "!" marks an unwanted one.
    std::map<std::string, int32_t> Listed(TDoc* Of = nullptr) {
        std::map<std::string, int32_t> R;
        const TWordFrequencyData& D = DocProofing(*(Of ? Of : Doc.get())).WordFrequencies;
        if (!D.Exists()) return R;
        for (int32_t i = 0; i < int32_t(D.WordList->size()); ++i) {
            const TWordOccurrence O = D.FirstOccurrence(i);
            R[(*D.WordList)[size_t(i)].Text + (O.IsUnwanted ? "!" : "")] = O.Count;
        }
        return R;
    }
    // The positions of an entry's occurrences as "par:first-end".
    std::vector<std::string> Positions(const std::string& Text) {
        std::vector<std::string> R;
        const TWordFrequencyData& D = DocProofing(*Doc).WordFrequencies;
        for (const TWordListEntry& E : *D.WordList) {
            if (E.Text != Text) continue;
            const int32_t Count = ReadWordOccurrence(D.Occurrences, E.Object).Count;
            for (int32_t k = 0; k < Count; ++k) {
                const TWordOccurrence O =
                    ReadWordOccurrence(D.Occurrences, E.Object + k * WordOccurrenceSize);
                R.push_back(std::to_string(O.Par) + ":" + std::to_string(O.StartChar) + "-" +
                            std::to_string(O.EndChar));
            }
        }
        return R;
    }
};

TEST_F(WordFrequencies, SingleWordsListedPhrasesOnlyWhenRepeated) {
    BuildBody({"red apple pie.", "green apple tart."});
    DocProofing(*Doc).CollectWordFrequencies();
    EXPECT_EQ(Listed(), (std::map<std::string, int32_t>{
                            {"apple", 2}, {"green", 1}, {"pie", 1}, {"red", 1}, {"tart", 1}}));
    // Occurrences in document order, the character range of each (after the language record).
    EXPECT_EQ(Positions("apple"), (std::vector<std::string>{"0:4-9", "1:6-11"}));
    EXPECT_EQ(Shell.Begun, 1);
    EXPECT_EQ(Shell.Ended, std::vector<bool>{true});
    EXPECT_EQ(DocProofing(*Doc).WordFrequencies.Language, English);
}

TEST_F(WordFrequencies, CaseIgnoredAndRepeatedPhrasesListed) {
    BuildBody({"Old house. old House."});
    DocProofing(*Doc).CollectWordFrequencies();
    // One group per text without regard to case; the group shows its first occurrence.
    EXPECT_EQ(Listed(),
              (std::map<std::string, int32_t>{{"Old", 2}, {"house", 2}, {"Old house", 2}}));
}

// The list is in the order of the main language's collation, case ignored: in German an
// umlaut or ring sorts beside its base letter, in Swedish after Z (Å before Ä); phrases sort
// among the words by their letters, not by the bytes of their separators.
TEST_F(WordFrequencies, ListSortedByTheMainLanguagesCollation) {
    constexpr int32_t Swedish = 0x041D;
    const std::vector<std::string> Texts = {
        "Zebra \xC4pfel \xC5l. apfel \xD6l \xC4hre ober. \xC4pfel ober, pfeil.",
        "\xC4pfel ober. \xC5l-Ober und."};
    const struct {
        int32_t Language;
        std::vector<std::string> Order;
    } Cases[] = {
        {German,
         {"\xC4hre", "\xC5l", "apfel", "\xC4pfel", "\xC4pfel ober", "ober", "\xD6l", "pfeil",
          "und", "Zebra"}},
        {Swedish,
         {"apfel", "ober", "pfeil", "und", "Zebra", "\xC5l", "\xC4hre", "\xC4pfel",
          "\xC4pfel ober", "\xD6l"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Language);
        BuildBody(Texts, C.Language);
        DocProofing(*Doc).CollectWordFrequencies();
        std::vector<std::string> Order;
        for (const TWordListEntry& E : *DocProofing(*Doc).WordFrequencies.WordList)
            Order.push_back(E.Text);
        EXPECT_EQ(Order, C.Order);
    }
}

// A phrase's text may equal that of a word or phrase split otherwise ("1,#000": the words "1"
// and "000" with the separator ","; "1,000": one word): the entries count together, whichever
// comes first and however often each split occurs.
TEST_F(WordFrequencies, EqualTextsOfOtherSplitsCountTogether) {
    const struct {
        std::vector<std::string> Texts;
        std::map<std::string, int32_t> Expected;
    } Cases[] = {
        {{"1,000 apples.", "1,#000 pears."},
         {{"1", 1}, {"000", 1}, {"1,000", 2}, {"apples", 1}, {"pears", 1}}},
        {{"1,#000 pears.", "the 1,000."},
         {{"1", 1}, {"000", 1}, {"1,000", 2}, {"pears", 1}, {"the", 1}}},
        // "1,000" always lies inside "1,000 red cars"; "000 red cars" pairs its second
        // occurrence with one in another paragraph.
        {{"1,#000 red cars.", "1,000 red cars.", "1,#000 red cars."},
         {{"1", 2},
          {"000", 2},
          {"000 red cars", 2},
          {"1,000 red cars", 3},
          {"red", 3},
          {"cars", 3}}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Texts.front());
        BuildBody(C.Texts);
        DocProofing(*Doc).CollectWordFrequencies();
        EXPECT_EQ(Listed(), C.Expected);
    }
}

// Under a multi-byte code page each key is upper-cased on its own rather than a paragraph's
// keys at once: the list is the same.
TEST_F(WordFrequencies, SameListUnderAMultiByteCodePage) {
    const std::vector<std::string> Texts = {"Old house and big red dog. old House.",
                                            "my big red dog. OLD HOUSE and more."};
    BuildBody(Texts);
    DocProofing(*Doc).CollectWordFrequencies();
    const auto SingleByte = Listed();
    ASSERT_EQ(SingleByte.at("Old house"), 3);
    const uint32_t Saved = platform::AnsiCodePage();
    platform::SetAnsiCodePage(932);
    BuildBody(Texts);
    DocProofing(*Doc).CollectWordFrequencies();
    const auto MultiByte = Listed();
    platform::SetAnsiCodePage(Saved);
    EXPECT_EQ(MultiByte, SingleByte);
}

TEST_F(WordFrequencies, FunctionWordPhrasesDroppedOnlyInEnglish) {
    const std::vector<std::string> Texts = {"the cat sleeps.", "the cat eats."};
    BuildBody(Texts, English);
    DocProofing(*Doc).CollectWordFrequencies();
    EXPECT_EQ(Listed().count("the cat"), 0u);
    EXPECT_EQ(Listed().at("cat"), 2);

    // The unwanted words are those of the document's main language.
    SetUnwanted(German, {"cat"});
    BuildBody(Texts, German);
    DocProofing(*Doc).CollectWordFrequencies();
    EXPECT_EQ(Listed().at("the cat"), 2);
    EXPECT_EQ(Listed().at("cat!"), 2);
    EXPECT_EQ(DocProofing(*Doc).WordFrequencies.Language, German);
}

TEST_F(WordFrequencies, PhraseInsideLongerPhraseDropped) {
    BuildBody({"my big red dog.", "your big red dog.", "a big red car."});
    DocProofing(*Doc).CollectWordFrequencies();
    const auto L = Listed();
    // "red dog" always lies inside "big red dog", which occurs as often: dropped.
    EXPECT_EQ(L.count("red dog"), 0u);
    EXPECT_EQ(L.at("big red dog"), 2);
    // "big red" occurs more often than any longer phrase holding it: kept.
    EXPECT_EQ(L.at("big red"), 3);
    EXPECT_EQ(L.at("dog"), 2);
}

// The longer-phrase rule pairs the occurrences of both by their order: a phrase whose first
// occurrence lies inside a longer phrase that occurs as often survives when another of its
// occurrences lies outside its partner. Real text hardly gives such counts, so the indexes
// are made by hand (kept as valid, the layout leaves them as they are).
TEST_F(WordFrequencies, LongerPhraseDropsOnlyWhenEveryPairIsInside) {
    struct TCraftedEntry {
        const char* Text;
        int32_t First, End;
        uint8_t Phrase;
    };
    auto Craft = [&](const std::vector<std::vector<TCraftedEntry>>& Pars) {
        BuildBody(std::vector<std::string>(Pars.size(), "w x y z w x y z"));
        for (size_t p = 0; p < Pars.size(); ++p) {
            TPar& P = Doc->Par(int32_t(p));
            P.Normalize();
            for (const TCraftedEntry& E : Pars[p]) {
                AppendWordEntry(P, E.Text, 0,
                                TWordEntry{int32_t(p), E.First, E.End, 0, E.Phrase, 0});
            }
            P.Flags |= pfWordIndexValid;
        }
    };
    // Both occurrences of "x y" lie inside those of "w x y": dropped.
    Craft({{{"w", 0, 1, 0}, {"w x y", 0, 5, 1}, {"x y", 2, 5, 1}},
           {{"w", 0, 1, 0}, {"w x y", 0, 5, 1}, {"x y", 2, 5, 1}}});
    DocProofing(*Doc).CollectWordFrequencies();
    EXPECT_EQ(Listed(), (std::map<std::string, int32_t>{{"w", 2}, {"w x y", 2}}));
    // The same with each index's entries out of the order of their characters.
    Craft({{{"x y", 2, 5, 1}, {"w x y", 0, 5, 1}, {"w", 0, 1, 0}},
           {{"x y", 2, 5, 1}, {"w x y", 0, 5, 1}, {"w", 0, 1, 0}}});
    DocProofing(*Doc).CollectWordFrequencies();
    EXPECT_EQ(Listed(), (std::map<std::string, int32_t>{{"w", 2}, {"w x y", 2}}));
    // The second "x y" lies in another paragraph than its partner: kept.
    Craft({{{"w", 0, 1, 0}, {"w x y", 0, 5, 1}, {"x y", 2, 5, 1}},
           {{"w", 0, 1, 0}, {"w x y", 0, 5, 1}},
           {{"x y", 10, 13, 1}}});
    DocProofing(*Doc).CollectWordFrequencies();
    EXPECT_EQ(Listed(), (std::map<std::string, int32_t>{{"w", 2}, {"w x y", 2}, {"x y", 2}}));
    // In the same paragraph but outside its partner's characters: kept.
    Craft({{{"w", 0, 1, 0}, {"w x y", 0, 5, 1}, {"x y", 2, 5, 1}},
           {{"w", 0, 1, 0}, {"w x y", 0, 5, 1}, {"x y", 10, 13, 1}}});
    DocProofing(*Doc).CollectWordFrequencies();
    EXPECT_EQ(Listed().at("x y"), 2);
}

TEST_F(WordFrequencies, UnwantedEntriesFlaggedAndKept) {
    SetUnwanted(English, {"AN APPLE", "dog", "very"});
    BuildBody({"my red dog. an apple.", "your red dog."});
    DocProofing(*Doc).CollectWordFrequencies();
    const auto L = Listed();
    // An unwanted phrase stays listed although it occurs once.
    EXPECT_EQ(L.at("an apple!"), 1);
    EXPECT_EQ(L.at("dog!"), 2);
    EXPECT_EQ(L.at("red dog"), 2);
    EXPECT_EQ(L.count("very"), 0u);
    EXPECT_EQ(L.count("my red"), 0u);
}

TEST_F(WordFrequencies, OnlyMainTextAndNotesCounted) {
    Build({"apple.", "banana.", "cherry.", "zebra."}, {1, 1, 1, 1});
    DocProofing(*Doc).CollectWordFrequencies();
    EXPECT_EQ(Listed(),
              (std::map<std::string, int32_t>{{"apple", 1}, {"banana", 1}, {"cherry", 1}}));
}

// The display of 410 moves through its stages: the paragraphs indexed (up to 100, rounded), the
// list sorted (300), then the closing pass over the entries keeps within 300 to 400.
TEST_F(WordFrequencies, ProgressKeepsWithinEachStage) {
    std::vector<std::string> Texts;
    for (int i = 0; i < 150; ++i)
        Texts.push_back("item" + std::to_string(i) + ".");
    BuildBody(Texts);
    DocProofing(*Doc).CollectWordFrequencies();
    ASSERT_EQ(Listed().size(), 150u);
    const std::vector<int32_t>& P = Shell.Progress;
    const auto Sorted = std::find(P.begin(), P.end(), 300);
    ASSERT_NE(Sorted, P.end());
    EXPECT_EQ(std::vector<int32_t>(P.begin(), Sorted), (std::vector<int32_t>{33, 67, 100}));
    const std::vector<int32_t> Closing(Sorted + 1, P.end());
    EXPECT_GE(Closing.size(), 2u);
    for (const int32_t Done : Closing) {
        EXPECT_GE(Done, 300);
        EXPECT_LE(Done, 400);
    }
}

TEST_F(WordFrequencies, EscLeavesNoDataAndNextCallStartsOver) {
    std::vector<std::string> Texts;
    for (int i = 0; i < 120; ++i)
        Texts.push_back("word" + std::to_string(i % 7) + " common text here.");
    BuildBody(Texts);
    DocProofing(*Doc).CollectWordFrequencies();
    ASSERT_TRUE(DocProofing(*Doc).WordFrequencies.Exists());
    const auto Full = Listed();
    const int Polls = Shell.Polls;
    ASSERT_GT(Polls, 5);
    // Esc at any check, with and without data of an earlier collection.
    for (int At = 1; At <= Polls; ++At) {
        SCOPED_TRACE(At);
        DocProofing(*Doc).WordFrequencies.Serial = WordFrequenciesStale; // stale
        Shell.Polls = 0;
        Shell.CancelAtPoll = At;
        Shell.Ended.clear();
        DocProofing(*Doc).CollectWordFrequencies();
        EXPECT_FALSE(DocProofing(*Doc).WordFrequencies.Exists());
        EXPECT_EQ(DocProofing(*Doc).WordFrequencies.Occurrences.Size, 0);
        EXPECT_EQ(Shell.Ended, std::vector<bool>{false});
    }
    Shell.CancelAtPoll = 0;
    const int Begun = Shell.Begun;
    DocProofing(*Doc).CollectWordFrequencies();
    EXPECT_EQ(Shell.Begun, Begun + 1);
    EXPECT_EQ(Listed(), Full);
}

// A count started from the events another count's poll lets through (another document's)
// leaves both results as they are when each runs alone, at whichever poll it starts.
TEST_F(WordFrequencies, CountStartedDuringAnotherCountsPoll) {
    BuildBody({"red apple pie. red apple tart.", "green apple and more red apple."});
    DocProofing(*Doc).CollectWordFrequencies();
    const auto InnerAlone = Listed();
    const std::unique_ptr<TDoc> Inner = std::move(Doc);
    Doc = std::make_unique<TDoc>(true);
    BuildBody(
        {"Old house. old House.", "the old house to go to. my big red dog. your big red dog."});
    const int Before = Shell.Polls;
    DocProofing(*Doc).CollectWordFrequencies();
    const auto OuterAlone = Listed();
    const int Polls = Shell.Polls - Before;
    ASSERT_GT(Polls, 3);
    for (int At = 1; At <= Polls; ++At) {
        SCOPED_TRACE(At);
        DocProofing(*Doc).WordFrequencies.Serial = WordFrequenciesStale;
        DocProofing(*Inner).WordFrequencies.Serial = WordFrequenciesStale;
        Shell.Polls = 0;
        Shell.RunAtPoll = At;
        Shell.Run = [&] { DocProofing(*Inner).CollectWordFrequencies(); };
        DocProofing(*Doc).CollectWordFrequencies();
        EXPECT_FALSE(Shell.Run); // it ran
        EXPECT_EQ(Listed(), OuterAlone);
        EXPECT_EQ(Listed(Inner.get()), InnerAlone);
    }
}

TEST_F(WordFrequencies, CollectsAgainWhenTheUndoStateChanged) {
    BuildBody({"apple pie."});
    DocProofing(*Doc).CollectWordFrequencies();
    DocProofing(*Doc).CollectWordFrequencies();
    EXPECT_EQ(Shell.Begun, 1); // unchanged: reused

    test::TypeChar(*Doc, 'x');
    DocProofing(*Doc).CollectWordFrequencies();
    EXPECT_EQ(Shell.Begun, 2);
    EXPECT_EQ(Listed().count("xapple"), 1u);

    // Undoing back to the same text: the redo state differs from the collection's.
    Doc->Undo();
    DocProofing(*Doc).CollectWordFrequencies();
    EXPECT_EQ(Shell.Begun, 3);
    EXPECT_EQ(Listed().count("apple"), 1u);
    DocProofing(*Doc).CollectWordFrequencies();
    EXPECT_EQ(Shell.Begun, 3);
    // Away and back again without a collection in between: the same undo and redo state.
    Doc->Redo();
    Doc->Undo();
    DocProofing(*Doc).CollectWordFrequencies();
    EXPECT_EQ(Shell.Begun, 3);

    Doc->Redo();
    DocProofing(*Doc).CollectWordFrequencies();
    EXPECT_EQ(Shell.Begun, 4);
    EXPECT_EQ(Listed().count("xapple"), 1u);
    // Back to the state of the third collection, whose data was replaced meanwhile.
    Doc->Undo();
    DocProofing(*Doc).CollectWordFrequencies();
    EXPECT_EQ(Shell.Begun, 5);
    EXPECT_EQ(test::PlainText(*Doc), "apple pie.");
}

// The last rows put separators at either end and one or two words after "to".
TEST(WordFrequencyRules, FunctionWordPhrases) {
    const struct {
        const char* Phrase;
        bool Expected;
    } Cases[] = {
        {"the cat", true},    {"The Cat", true},     {"cat and", true},     {"a-b c", true},
        {"go to", true},      {"to go", true},       {"to go home", false}, {"go home to", true},
        {"other cat", false}, {"theory cat", false}, {"cat", false},        {"the", false},
        {"big THAT", true},   {"or else", true},     {"cat's tail", false}, {" (the) ", false},
        {"\"to go\"", true},  {"to, go.", true},     {"to go-on", false},   {"to-go home", false},
        {", cat, the", true}, {"", false},           {"--", false},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(IsFunctionWordPhrase(C.Phrase), C.Expected) << C.Phrase;
}

TEST_F(WordFrequencies, MainLanguageByFirstCharacters) {
    // Counted backwards from the last paragraph; a tie goes to the language met later.
    const struct {
        std::vector<int32_t> Languages;
        int32_t Expected;
    } Cases[] = {
        {{English, German, German, English}, German},
        {{German, English, English, German}, English},
        {{German, German, English}, German},
        {{English}, English},
    };
    for (const auto& C : Cases) {
        Doc->Paragraphs.clear();
        for (int32_t Lang : C.Languages) {
            auto P = std::make_unique<TPar>(Doc.get());
            AddRecord(*P, cfLanguage, Lang);
            AddPlain(*P, "x");
            AddParMark(*P);
            Doc->Paragraphs.push_back(std::move(P));
        }
        Doc->StoryCounts = {int32_t(C.Languages.size()), 0, 0, 0};
        Doc->ReindexParagraphs(0);
        EXPECT_EQ(Doc->GetMainLanguage(), C.Expected);
    }
}

} // namespace
} // namespace mv
