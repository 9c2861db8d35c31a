// Collecting the word and phrase frequencies of a document for the overused-words finder.
//
// The paragraphs' word indexes (built by the layout) give every word and phrase with its
// position and sentence. They become one list, sorted without regard to case; each run of
// equal texts becomes a group whose occurrence records, sorted by position, lie together in
// the occurrence buffer. Then the phrases that are not worth showing are dropped: those that
// occur once, English phrases that begin or end with a function word, and phrases that only
// occur inside a longer phrase that is listed.
#include "document/WordFrequencies.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/Services.h"
#include "document/WordEntries.h"
#include "document/Words.h"
#include "foundation/SystemRoutines.h"
#include "foundation/TextUtils.h"

namespace mv {

namespace {

constexpr int32_t WordFreqProgressTotal = 410;
constexpr const char* WordFreqProgressText = "Retrieiving word frequencies... Press Esc to cancel.";
// Messages run and Esc is tested every this many paragraphs or entries.
constexpr int32_t WordFreqPollInterval = 50;
constexpr int32_t WordFreqLangEnglish = 9;

void WordFreqPut32(uint8_t* B, int32_t V) {
    for (int i = 0; i < 4; ++i)
        B[i] = uint8_t(uint32_t(V) >> (8 * i));
}
int32_t WordFreqGet32(const uint8_t* B) {
    return int32_t(uint32_t(B[0]) | uint32_t(B[1]) << 8 | uint32_t(B[2]) << 16 |
                   uint32_t(B[3]) << 24);
}

// The text compared without regard to case.
std::string WordFreqFold(std::string_view Text) {
    return UpperCaseForLocale(Text, 0);
}

// One item of the list while it is built: a word or phrase of one paragraph's index, with the
// number of its text compared without regard to case (its fold) and the rank of that text
// among all folds.
struct TWordFreqItem {
    int32_t Fold = 0;
    int32_t Rank = 0;
    int32_t Size = 0; // of the text as written
    int32_t Par = 0;
    int32_t Entry = 0; // index in the paragraph's word index
};

// The distinct folded texts of a collection, numbered: each index entry is folded once and
// knows the number of its fold, so that sorting, grouping and the longer-phrase rule compare
// numbers instead of folding a text again.
class TWordFreqFolds {
public:
    explicit TWordFreqFolds(size_t Expected) {
        Texts.reserve(Expected);
        Hashes.reserve(Expected);
        size_t Size = 64;
        while (Size < Expected * 2)
            Size *= 2;
        Slots.assign(Size, -1);
    }
    // The number of a text's fold, a new number for a fold not met before.
    int32_t FoldOf(std::string_view Text) {
        std::string Folded = WordFreqFold(Text);
        const size_t Hash = std::hash<std::string_view>{}(Folded);
        size_t Slot = FindSlot(Folded, Hash);
        if (Slots[Slot] >= 0) return Slots[Slot];
        const int32_t Fold = int32_t(Texts.size());
        Slots[Slot] = Fold;
        Texts.push_back(std::move(Folded));
        Hashes.push_back(Hash);
        if (Texts.size() * 2 > Slots.size()) Grow();
        return Fold;
    }
    // The number of a folded text, -1 when no text has that fold.
    int32_t Find(const std::string& Folded) const {
        return Slots[FindSlot(Folded, std::hash<std::string_view>{}(Folded))];
    }
    int32_t Count() const { return int32_t(Texts.size()); }
    // The rank of every fold when the folded texts are sorted.
    std::vector<int32_t> Ranks() const {
        std::vector<int32_t> Order(Texts.size());
        for (size_t i = 0; i < Order.size(); ++i)
            Order[i] = int32_t(i);
        std::sort(Order.begin(), Order.end(),
                  [&](int32_t A, int32_t B) { return Texts[size_t(A)] < Texts[size_t(B)]; });
        std::vector<int32_t> Rank(Texts.size());
        for (size_t i = 0; i < Order.size(); ++i)
            Rank[size_t(Order[i])] = int32_t(i);
        return Rank;
    }

private:
    // Open addressing: the slot that holds the text's number, or the empty slot where it
    // goes. The table is never more than half full.
    size_t FindSlot(std::string_view Folded, size_t Hash) const {
        const size_t Mask = Slots.size() - 1;
        for (size_t Slot = Hash & Mask;; Slot = (Slot + 1) & Mask) {
            const int32_t Fold = Slots[Slot];
            if (Fold < 0 || (Hashes[size_t(Fold)] == Hash && Texts[size_t(Fold)] == Folded))
                return Slot;
        }
    }
    void Grow() {
        Slots.assign(Slots.size() * 2, -1);
        const size_t Mask = Slots.size() - 1;
        for (size_t Fold = 0; Fold < Texts.size(); ++Fold) {
            size_t Slot = Hashes[Fold] & Mask;
            while (Slots[Slot] >= 0)
                Slot = (Slot + 1) & Mask;
            Slots[Slot] = int32_t(Fold);
        }
    }

    std::vector<std::string> Texts; // by number
    std::vector<size_t> Hashes;     // by number
    std::vector<int32_t> Slots;     // numbers; -1 for an empty slot
};

// An occurrence record together with the index entry it came from (the longer-phrase rule
// looks at the entries around an occurrence).
struct TWordFreqOccurrence {
    TWordOccurrence Record;
    int32_t Entry = 0;
};

bool WordFreqIsFunctionWord(std::string_view W) {
    static constexpr std::string_view Words[] = {"a", "and", "or", "that", "the", "to"};
    for (std::string_view F : Words) {
        if (F.size() != W.size()) continue;
        bool Same = true;
        for (size_t i = 0; i < W.size() && Same; ++i)
            Same = (W[i] >= 'A' && W[i] <= 'Z' ? char(W[i] - 'A' + 'a') : W[i]) == F[i];
        if (Same) return true;
    }
    return false;
}

// The words of a phrase: the runs of characters between word delimiters (apostrophes stay
// inside words).
std::vector<std::string_view> WordFreqSplitWords(std::string_view Phrase) {
    std::vector<std::string_view> Words;
    size_t Start = std::string_view::npos;
    for (size_t i = 0; i <= Phrase.size(); ++i) {
        const bool Delim = i == Phrase.size() || (CharClassOf(uint8_t(Phrase[i])) & ccDelimiter);
        if (!Delim) {
            if (Start == std::string_view::npos) Start = i;
        } else if (Start != std::string_view::npos) {
            Words.push_back(Phrase.substr(Start, i - Start));
            Start = std::string_view::npos;
        }
    }
    return Words;
}

} // namespace

TWordOccurrence ReadWordOccurrence(const TMemory& Buffer, int32_t Offset) {
    const uint8_t* B = Buffer.Data + Offset;
    TWordOccurrence R;
    R.Par = WordFreqGet32(B);
    R.StartChar = WordFreqGet32(B + 4);
    R.EndChar = WordFreqGet32(B + 8);
    R.IsNumeral = B[12];
    R.IsPhrase = B[13];
    R.IsUnwanted = B[14];
    R.Reserved = B[15];
    R.Count = WordFreqGet32(B + 16);
    return R;
}

void WriteWordOccurrence(TMemory& Buffer, int32_t Offset, const TWordOccurrence& R) {
    uint8_t* B = Buffer.Data + Offset;
    WordFreqPut32(B, R.Par);
    WordFreqPut32(B + 4, R.StartChar);
    WordFreqPut32(B + 8, R.EndChar);
    B[12] = R.IsNumeral;
    B[13] = R.IsPhrase;
    B[14] = R.IsUnwanted;
    B[15] = R.Reserved;
    WordFreqPut32(B + 16, R.Count);
}

TWordOccurrence TWordFrequencyData::FirstOccurrence(int32_t Entry) const {
    return ReadWordOccurrence(Occurrences, (*WordList)[size_t(Entry)].Object);
}

void TWordFrequencyData::Free() {
    WordList.reset();
    Occurrences.Clear();
    Serial = RedoSerial = WordFrequenciesStale;
}

bool IsFunctionWordPhrase(std::string_view Phrase) {
    const std::vector<std::string_view> Words = WordFreqSplitWords(Phrase);
    if (Words.size() < 2) return false;
    if (WordFreqIsFunctionWord(Words.back())) return true;
    // "to" opens an infinitive ("to go") but not a longer phrase ("to go home").
    const bool StartsWithTo = Words.front().size() == 2 && WordFreqIsFunctionWord(Words.front()) &&
                              (Words.front()[0] | 0x20) == 't';
    if (StartsWithTo) return Words.size() == 2;
    return WordFreqIsFunctionWord(Words.front());
}

int32_t TDoc::GetMainLanguage() {
    std::vector<std::pair<int32_t, int32_t>> Counts; // language, paragraphs; in order first met
    const int32_t Last = std::min(StoryLastPar(stEndnotes), ParCount() - 1);
    for (int32_t p = Last; p >= 0; --p) {
        const int32_t Lang = GetLanguageAt(p, 0);
        auto It = std::find_if(Counts.begin(), Counts.end(),
                               [&](const auto& C) { return C.first == Lang; });
        if (It == Counts.end())
            Counts.emplace_back(Lang, 1);
        else
            ++It->second;
    }
    int32_t Best = Counts.empty() ? DefaultCharFormat.Language : Counts[0].first;
    int32_t BestCount = 0;
    // A later-listed language wins a tie.
    for (const auto& [Lang, Count] : Counts)
        if (Count >= BestCount) {
            Best = Lang;
            BestCount = Count;
        }
    return Best;
}

void TDoc::CollectWordFrequencies() {
    TWordFrequencyData& Data = WordFrequencies;
    if (Data.Exists() && Data.Serial == GetLastOperationSerial() &&
        Data.RedoSerial == GetRedoOperationSerial())
        return;
    Data.Serial = Data.RedoSerial = WordFrequenciesStale;

    TProgressReport& Shell = ProgressReport();
    Shell.BeginProgress(WordFreqProgressTotal, WordFreqProgressText);
    auto Cancelled = [&] {
        if (!Shell.PollCancelRequest()) return false;
        Shell.EndProgress(false);
        Data.Free();
        return true;
    };

    // Phase 1: the word index of every paragraph of the main text and the notes (headers and
    // footers are left out).
    const int32_t LastPar = std::min(StoryLastPar(stEndnotes), ParCount() - 1);
    const int32_t Pars = LastPar + 1;
    int64_t Total = 0;
    int32_t Examined = 0;
    for (int32_t p = LastPar; p >= 0; --p) {
        WordIndexing().BuildWordIndex(*this, p);
        TPar& P = Par(p);
        Total += std::min<int64_t>(WordEntryCount(P), int64_t(P.Words.size()));
        if (++Examined % WordFreqPollInterval == 0) {
            if (Cancelled()) return;
            Shell.SetProgress(MulDiv(Examined, 100, std::max(1, Pars)));
        }
    }
    // The occurrence buffer addresses records by 32-bit byte offsets.
    Total = std::min<int64_t>(Total, INT32_MAX / (WordOccurrenceSize * 2));
    const int32_t Count = int32_t(Total);

    // The list: one item per index entry, sorted without regard to case; equal texts keep
    // their document order, so a group's text is that of its first occurrence.
    TWordFreqFolds Folds{size_t(Count)};
    std::vector<TWordFreqItem> Items;
    Items.reserve(size_t(Count));
    std::vector<int32_t> ParItems(size_t(Pars) + 1, 0); // first item of each paragraph
    std::vector<int32_t> EntryFold;                     // the fold of each item, in order
    EntryFold.reserve(size_t(Count));
    for (int32_t p = 0; p < Pars; ++p) {
        ParItems[size_t(p)] = int32_t(Items.size());
        TPar& P = Par(p);
        const int32_t N = std::min<int32_t>(WordEntryCount(P), int32_t(P.Words.size()));
        for (int32_t e = 0; e < N && int32_t(Items.size()) < Count; ++e) {
            const std::string& Text = P.Words[size_t(e)];
            EntryFold.push_back(Folds.FoldOf(Text));
            Items.push_back(TWordFreqItem{EntryFold.back(), 0, int32_t(Text.size()), p, e});
        }
    }
    ParItems[size_t(Pars)] = int32_t(Items.size());
    if (Cancelled()) return;
    {
        const std::vector<int32_t> Rank = Folds.Ranks();
        for (TWordFreqItem& I : Items)
            I.Rank = Rank[size_t(I.Fold)];
    }
    auto TextOf = [&](const TWordFreqItem& I) -> const std::string& {
        return Par(I.Par).Words[size_t(I.Entry)];
    };
    // Items are in document order: the position decides between equal keys.
    std::sort(Items.begin(), Items.end(), [](const TWordFreqItem& A, const TWordFreqItem& B) {
        if (A.Rank != B.Rank) return A.Rank < B.Rank;
        if (A.Size != B.Size) return A.Size < B.Size;
        if (A.Par != B.Par) return A.Par < B.Par;
        return A.Entry < B.Entry;
    });
    // The fold of an index entry: known for those in the list, folded again past its end.
    auto FoldOfEntry = [&](int32_t p, int32_t e) {
        const int32_t Item = ParItems[size_t(p)] + e;
        if (Item < ParItems[size_t(p) + 1]) return EntryFold[size_t(Item)];
        return Folds.Find(WordFreqFold(Par(p).Words[size_t(e)]));
    };
    const int32_t Needed = int32_t(Items.size()) * WordOccurrenceSize;
    if (Data.Occurrences.Capacity < Needed) Data.Occurrences.SetSize(Needed / 2 * 3);
    Data.Occurrences.SetSize(Needed);
    Shell.SetProgress(300);
    if (Cancelled()) return;

    // Grouping: each run of equal texts (same length, case ignored) becomes one group of
    // records, sorted by position. The list's texts are filled in at the end.
    // The old list goes now, as the occurrence buffer changes; the new one is made of the
    // group heads that stay, at the end. Until then each item has only its group's offset.
    Data.WordList.reset();
    std::vector<int32_t> List(Items.size(), -1);            // group head -> its records' offset
    std::vector<int32_t> RecordEntry(Items.size());         // the index entry of each record
    std::vector<int32_t> HeadOf(size_t(Folds.Count()), -1); // fold -> its first group head
    std::vector<TWordFreqOccurrence> Group;
    int32_t Record = 0;
    for (size_t i = 0; i < Items.size();) {
        size_t j = i + 1;
        const std::string& Text = TextOf(Items[i]);
        while (j < Items.size() && Items[j].Fold == Items[i].Fold && Items[j].Size == Items[i].Size)
            ++j;
        if (Text.empty()) {
            for (size_t k = i; k < j; ++k)
                List[k] = -1;
            i = j;
            continue;
        }
        Group.clear();
        for (size_t k = i; k < j; ++k) {
            const TWordEntry E = WordEntryAt(Par(Items[k].Par), Items[k].Entry);
            TWordOccurrence R;
            R.Par = Items[k].Par;
            R.StartChar = E.First;
            R.EndChar = E.End;
            R.IsNumeral = E.Numeric;
            R.IsPhrase = E.Phrase;
            Group.push_back(TWordFreqOccurrence{R, Items[k].Entry});
        }
        std::sort(Group.begin(), Group.end(),
                  [](const TWordFreqOccurrence& A, const TWordFreqOccurrence& B) {
                      if (A.Record.Par != B.Record.Par) return A.Record.Par < B.Record.Par;
                      if (A.Record.StartChar != B.Record.StartChar)
                          return A.Record.StartChar < B.Record.StartChar;
                      return A.Record.EndChar < B.Record.EndChar;
                  });
        Group[0].Record.Count = int32_t(Group.size());
        List[i] = Record * WordOccurrenceSize;
        for (const TWordFreqOccurrence& O : Group) {
            WriteWordOccurrence(Data.Occurrences, Record * WordOccurrenceSize, O.Record);
            RecordEntry[size_t(Record)] = O.Entry;
            ++Record;
        }
        if (HeadOf[size_t(Items[i].Fold)] < 0) HeadOf[size_t(Items[i].Fold)] = int32_t(i);
        i = j;
    }
    if (Cancelled()) return;

    // The language and its unwanted words and phrases.
    Data.Language = GetMainLanguage();
    const bool English = (Data.Language & 0x3FF) == WordFreqLangEnglish;
    std::vector<uint8_t> Unwanted(size_t(Folds.Count()), 0); // by fold
    for (const std::string& W : ProofingServices().UnwantedWordsAndPhrases(uint32_t(Data.Language)))
        if (const int32_t Fold = Folds.Find(WordFreqFold(W)); Fold >= 0) Unwanted[size_t(Fold)] = 1;

    auto At = [&](int32_t Offset) { return ReadWordOccurrence(Data.Occurrences, Offset); };

    // Whether every occurrence of a phrase lies within a longer phrase's occurrence of the same
    // rank (both groups are sorted by position and paired by their order). A pair counts only
    // in the same paragraph, the phrase's characters within the longer phrase's. The phrase
    // survives when one of its occurrences does not lie within its partner.
    auto AlwaysInside = [&](int32_t Phrase, int32_t Longer, int32_t Occurrences) {
        for (int32_t k = 0; k < Occurrences; ++k) {
            const TWordOccurrence P = At(Phrase + k * WordOccurrenceSize);
            const TWordOccurrence L = At(Longer + k * WordOccurrenceSize);
            if (P.Par != L.Par || P.StartChar < L.StartChar || P.EndChar > L.EndChar) return false;
        }
        return true;
    };

    // Whether a longer listed phrase that occurs at least as often holds the phrase of this
    // group head; the entries around its first occurrence in its sentence are the candidates.
    auto InLongerPhrase = [&](int32_t Head) {
        const int32_t Offset = List[size_t(Head)];
        const TWordOccurrence First = At(Offset);
        TPar& P = Par(First.Par);
        const int32_t Entry = RecordEntry[size_t(Offset / WordOccurrenceSize)];
        const int32_t N = std::min<int32_t>(WordEntryCount(P), int32_t(P.Words.size()));
        const int32_t Sentence =
            Entry < int32_t(P.WordSentences.size()) ? P.WordSentences[size_t(Entry)] : 0;
        const size_t Length = size_t(Items[size_t(Head)].Size);
        auto SameSentence = [&](int32_t e) {
            return e < int32_t(P.WordSentences.size()) && P.WordSentences[size_t(e)] == Sentence;
        };
        auto Drops = [&](int32_t e) {
            const TWordEntry E = WordEntryAt(P, e);
            if (E.First > First.StartChar || E.End < First.EndChar) return false;
            const std::string& Text = P.Words[size_t(e)];
            if (Text.size() <= Length) return false;
            const int32_t Fold = FoldOfEntry(First.Par, e);
            if (Fold < 0 || HeadOf[size_t(Fold)] < 0) return false;
            const int32_t LongerOffset = List[size_t(HeadOf[size_t(Fold)])];
            if (LongerOffset < 0) return false;
            const int32_t LongerCount = At(LongerOffset).Count;
            return LongerCount >= First.Count && AlwaysInside(Offset, LongerOffset, First.Count);
        };
        for (int32_t e = Entry - 1; e >= 0 && SameSentence(e); --e) {
            if (WordEntryAt(P, e).First > First.StartChar) break;
            if (Drops(e)) return true;
        }
        for (int32_t e = Entry + 1; e < N && SameSentence(e); ++e) {
            if (WordEntryAt(P, e).First > First.StartChar) break;
            if (Drops(e)) return true;
        }
        return false;
    };

    const int32_t ListCount = int32_t(List.size());
    for (int32_t i = ListCount - 1; i >= 0; --i) {
        int32_t& Object = List[size_t(i)];
        if (Object >= 0) {
            TWordOccurrence First = At(Object);
            if (Unwanted[size_t(Items[size_t(i)].Fold)]) {
                First.IsUnwanted = 1;
                WriteWordOccurrence(Data.Occurrences, Object, First);
            } else if (First.IsPhrase) {
                if (First.Count <= 1 ||
                    (English && IsFunctionWordPhrase(TextOf(Items[size_t(i)]))) ||
                    InLongerPhrase(i))
                    Object = -1;
            }
        }
        if (i % WordFreqPollInterval == 0) {
            if (Cancelled()) return;
            Shell.SetProgress(300 + MulDiv(i, 100, std::max(1, ListCount)));
        }
    }

    // The entries that are no group heads go, the others take their texts (copied only now:
    // most groups are phrases that go); the data now belongs to the current state.
    size_t Stay = 0;
    for (const int32_t Object : List)
        Stay += Object >= 0;
    Data.WordList = std::make_unique<std::vector<TWordListEntry>>();
    Data.WordList->reserve(Stay);
    for (size_t i = 0; i < List.size(); ++i)
        if (List[i] >= 0) Data.WordList->push_back(TWordListEntry{TextOf(Items[i]), List[i]});
    Data.Serial = GetLastOperationSerial();
    Data.RedoSerial = GetRedoOperationSerial();
    Shell.EndProgress(true);
}

} // namespace mv
