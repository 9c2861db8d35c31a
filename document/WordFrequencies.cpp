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
// among the listed folds.
struct TWordFreqItem {
    int32_t Fold = 0;
    int32_t Rank = 0;
    int32_t Size = 0; // of the text as written
    int32_t Par = 0;
    int32_t Entry = 0; // index in the paragraph's word index
    // The entry's record, read while the items are dealt out in document order.
    int32_t StartChar = 0;
    int32_t EndChar = 0;
    uint8_t IsNumeral = 0;
    uint8_t IsPhrase = 0;
};

// The keys of one paragraph's index compared without regard to case: its word text upper-cased
// at once when that is the same as upper-casing each key, else each key on its own.
struct TWordFreqFolded {
    std::string Text;
    int32_t Entries = 0;                              // the index entries counted
    const std::vector<TWordSpan>* ParSpans = nullptr; // the keys' ranges when the same as in
    std::vector<TWordSpan> Own;                       // the paragraph, else these

    const std::vector<TWordSpan>& Spans() const { return ParSpans ? *ParSpans : Own; }
    std::string_view Key(int32_t Entry) const {
        const TWordSpan S = Spans()[size_t(Entry)];
        return std::string_view(Text).substr(size_t(S.Start), size_t(S.Size));
    }
};

TWordFreqFolded WordFreqFoldKeys(const TPar& P, int32_t Entries, bool PerByte) {
    TWordFreqFolded F;
    F.Entries = Entries;
    if (PerByte) {
        F.Text = WordFreqFold(WordIndexOf(P).Text);
        F.ParSpans = &WordIndexOf(P).Spans;
        return F;
    }
    F.Own.reserve(size_t(Entries));
    for (int32_t e = 0; e < Entries; ++e) {
        const std::string Key = WordFreqFold(WordKey(P, e));
        F.Own.push_back(TWordSpan{int32_t(F.Text.size()), int32_t(Key.size())});
        F.Text += Key;
    }
    return F;
}

// Which phrases may share their text with another index entry. The entries of one index that
// start at the same place of its folded text, each longer than the one before, form a chain
// (the layout's index has one for each word: the word, then the phrases that begin with it), so
// every entry's text is a prefix of its chain's longest. Two entries have the same text only
// when their chains' longest texts both begin with it: with the chains sorted by text, an entry
// longer than the longest prefix its chain shares with a neighbour occurs once, and a phrase
// that occurs once is never listed unless it is unwanted. Without per-byte case folding the
// keys are folded one by one (a key's fold need not begin its longer key's): every entry may
// repeat.
class TWordFreqChains {
public:
    static bool Continues(TWordSpan Before, TWordSpan Span) {
        return Span.Start == Before.Start && Span.Size > Before.Size;
    }

    TWordFreqChains(const std::vector<TWordFreqFolded>& Folded, bool PerByte,
                    const std::vector<std::string>& Unwanted)
        : Enabled(PerByte) {
        if (!Enabled) return;
        struct TChain {
            uint64_t Lead; // the first eight bytes, big-endian, zeros past the end
            std::string_view Text;
            int32_t Id;
        };
        std::vector<TChain> Sorted;
        for (const TWordFreqFolded& F : Folded) {
            const std::vector<TWordSpan>& Spans = F.Spans();
            for (int32_t e = 0; e < F.Entries; ++e) {
                const TWordSpan S = Spans[size_t(e)];
                const std::string_view Text =
                    std::string_view(F.Text).substr(size_t(S.Start), size_t(S.Size));
                if (e > 0 && Continues(Spans[size_t(e) - 1], S))
                    Sorted.back().Text = Text;
                else
                    Sorted.push_back(TChain{0, Text, int32_t(Sorted.size())});
            }
        }
        for (TChain& C : Sorted)
            for (size_t c = 0; c < 8; ++c)
                C.Lead = C.Lead << 8 | (c < C.Text.size() ? uint8_t(C.Text[c]) : 0u);
        // The leads order as the texts do (a zero past the end sorts a prefix first).
        std::sort(Sorted.begin(), Sorted.end(), [](const TChain& A, const TChain& B) {
            if (A.Lead != B.Lead) return A.Lead < B.Lead;
            return A.Text < B.Text;
        });
        Common.assign(Sorted.size(), 0);
        for (size_t k = 1; k < Sorted.size(); ++k) {
            const std::string_view X = Sorted[k - 1].Text, Y = Sorted[k].Text;
            const size_t Most = std::min(X.size(), Y.size());
            size_t n = 0;
            while (n < Most && X[n] == Y[n])
                ++n;
            int32_t& Before = Common[size_t(Sorted[k - 1].Id)];
            int32_t& After = Common[size_t(Sorted[k].Id)];
            Before = std::max(Before, int32_t(n));
            After = std::max(After, int32_t(n));
        }
        // An unwanted text that begins one chain only: its entry there is kept although it
        // occurs once.
        auto Begins = [&](size_t k, std::string_view U) {
            return k < Sorted.size() && Sorted[k].Text.substr(0, U.size()) == U;
        };
        for (const std::string& U : Unwanted) {
            if (U.empty()) continue;
            const size_t k = size_t(std::lower_bound(Sorted.begin(), Sorted.end(), U,
                                                     [](const TChain& C, const std::string& V) {
                                                         return C.Text < std::string_view(V);
                                                     }) -
                                    Sorted.begin());
            if (Begins(k, U) && !Begins(k + 1, U))
                Forced.emplace_back(Sorted[k].Id, int32_t(U.size()));
        }
        std::sort(Forced.begin(), Forced.end());
    }

    // Whether the entry of that size in that chain (numbered in document order) may share its
    // text with another entry or be unwanted.
    bool MayRepeat(int32_t Chain, int32_t Size) const {
        if (!Enabled || Size <= Common[size_t(Chain)]) return true;
        return std::binary_search(Forced.begin(), Forced.end(), std::make_pair(Chain, Size));
    }

private:
    bool Enabled;
    std::vector<int32_t> Common; // by chain: the longest prefix shared with another chain
    std::vector<std::pair<int32_t, int32_t>> Forced; // chain and size of unwanted texts
};

// Hashes of folded keys: a polynomial hash (so that a key's hash comes from the prefix hashes
// of its paragraph's text in constant time), mixed with the length.
constexpr uint64_t WordFreqHashBase = 0x100000001B3ull;

uint64_t WordFreqMixHash(uint64_t Poly, size_t Size) {
    uint64_t H = Poly ^ (uint64_t(Size) * 0x9E3779B97F4A7C15ull);
    H = (H ^ (H >> 30)) * 0xBF58476D1CE4E5B9ull;
    H = (H ^ (H >> 27)) * 0x94D049BB133111EBull;
    return H ^ (H >> 31);
}

uint64_t WordFreqHash(std::string_view Text) {
    uint64_t Poly = 0;
    for (const char C : Text)
        Poly = Poly * WordFreqHashBase + uint8_t(C);
    return WordFreqMixHash(Poly, Text.size());
}

// Numbers the distinct folded keys of the list's items: equal keys get equal numbers. The
// items are first dealt into buckets by hash, so that each bucket's table stays small and in
// cache; numbers go by bucket.
class TWordFreqFolds {
public:
    template <class TKeyOf> TWordFreqFolds(const std::vector<uint64_t>& Hash, TKeyOf KeyOf) {
        const size_t N = Hash.size();
        while (Bits < 20 && (size_t(1) << Bits) * 256 < N)
            ++Bits;
        const size_t Buckets = size_t(1) << Bits;
        Start.assign(Buckets + 1, 0);
        for (const uint64_t H : Hash)
            ++Start[BucketOf(H) + 1];
        for (size_t b = 0; b < Buckets; ++b)
            Start[b + 1] += Start[b];
        // Each bucket's items with their hashes and folded keys side by side, in item order
        // (a key compared in place costs one memory access, not the way to it). The buckets
        // are dealt a few megabytes at a time into one reused buffer: passes over the hashes
        // cost less than first touching memory as large as the items.
        constexpr size_t ChunkItems = size_t(1) << 18;
        std::vector<TBucketed> Dealt;
        std::vector<int32_t> Next(Start.begin(), Start.end() - 1);
        Order.resize(N);
        ItemFold.assign(N, -1);
        struct TSlot { // the hash of a fold's first item and its place in Dealt
            uint64_t Hash = 0;
            int32_t At = -1;
        };
        std::vector<TSlot> Slots;
        for (size_t From = 0; From < Buckets;) {
            size_t To = From + 1;
            while (To < Buckets && size_t(Start[To + 1] - Start[From]) <= ChunkItems)
                ++To;
            const int32_t Base = Start[From];
            Dealt.resize(size_t(Start[To] - Base));
            for (size_t i = 0; i < N; ++i) {
                const size_t b = BucketOf(Hash[i]);
                if (b < From || b >= To) continue;
                const std::string_view Key = KeyOf(int32_t(i));
                Dealt[size_t(Next[b]++ - Base)] =
                    TBucketed{Hash[i], Key.data(), int32_t(Key.size()), int32_t(i), -1};
            }
            for (size_t b = From; b < To; ++b) {
                const int32_t First = Start[b] - Base, End = Start[b + 1] - Base;
                size_t Size = 4;
                while (Size < size_t(End - First) * 2)
                    Size *= 2;
                Slots.assign(Size, TSlot{});
                const size_t Mask = Size - 1;
                for (int32_t k = First; k < End; ++k) {
                    TBucketed& Item = Dealt[size_t(k)];
                    for (size_t Slot = size_t(Item.Hash) & Mask;; Slot = (Slot + 1) & Mask) {
                        TSlot& S = Slots[Slot];
                        if (S.At < 0) {
                            S = TSlot{Item.Hash, k};
                            Item.Fold = int32_t(Counts.size());
                            Counts.push_back(1);
                            break;
                        }
                        if (S.Hash != Item.Hash) continue;
                        const TBucketed& O = Dealt[size_t(S.At)];
                        if (O.Size == Item.Size && std::equal(O.Key, O.Key + O.Size, Item.Key)) {
                            Item.Fold = O.Fold;
                            ++Counts[size_t(O.Fold)];
                            break;
                        }
                    }
                }
            }
            for (size_t k = 0; k < Dealt.size(); ++k) {
                ItemFold[size_t(Dealt[k].Item)] = Dealt[k].Fold;
                Order[size_t(Base) + k] = Dealt[k].Item;
            }
            From = To;
        }
        HashOf = &Hash;
    }
    // The fold of a folded text, -1 when no item has it.
    template <class TKeyOf> int32_t Find(std::string_view Folded, TKeyOf KeyOf) const {
        const uint64_t H = WordFreqHash(Folded);
        const size_t b = BucketOf(H);
        for (int32_t k = Start[b]; k < Start[b + 1]; ++k) {
            const int32_t Item = Order[size_t(k)];
            if ((*HashOf)[size_t(Item)] == H && KeyOf(Item) == Folded)
                return ItemFold[size_t(Item)];
        }
        return -1;
    }
    int32_t Count() const { return int32_t(Counts.size()); }

    std::vector<int32_t> ItemFold; // by item
    std::vector<int32_t> Counts;   // items by fold

private:
    size_t BucketOf(uint64_t H) const { return Bits ? size_t(H >> (64 - Bits)) : 0; }

    struct TBucketed {
        uint64_t Hash;
        const char* Key; // the folded key (owned by the collection's folded texts)
        int32_t Size;
        int32_t Item;
        int32_t Fold;
    };
    int Bits = 0;
    std::vector<int32_t> Start;                    // each bucket's first place in Order
    std::vector<int32_t> Order;                    // items by bucket
    const std::vector<uint64_t>* HashOf = nullptr; // the items' hashes (the caller's)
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
        Total += std::min<int64_t>(WordEntryCount(P), int64_t(WordIndexOf(P).Spans.size()));
        if (++Examined % WordFreqPollInterval == 0) {
            if (Cancelled()) return;
            Shell.SetProgress(MulDiv(Examined, 100, std::max(1, Pars)));
        }
    }
    // The occurrence buffer addresses records by 32-bit byte offsets.
    Total = std::min<int64_t>(Total, INT32_MAX / (WordOccurrenceSize * 2));
    const int32_t Count = int32_t(Total);

    // The language and its unwanted words and phrases, folded.
    Data.Language = GetMainLanguage();
    const bool English = (Data.Language & 0x3FF) == WordFreqLangEnglish;
    std::vector<std::string> UnwantedFolded;
    for (const std::string& W : ProofingServices().UnwantedWordsAndPhrases(uint32_t(Data.Language)))
        UnwantedFolded.push_back(WordFreqFold(W));

    // Every index entry's key folded; the entries that can matter become the items.
    const bool PerByte = UpperCaseIsPerByte();
    std::vector<TWordFreqFolded> Folded(static_cast<size_t>(Pars));
    for (int32_t p = 0; p < Pars; ++p) {
        TPar& P = Par(p);
        const int32_t N =
            std::min<int32_t>(WordEntryCount(P), int32_t(WordIndexOf(P).Spans.size()));
        Folded[size_t(p)] = WordFreqFoldKeys(P, N, PerByte);
    }
    const TWordFreqChains Chains(Folded, PerByte, UnwantedFolded);
    if (Cancelled()) return;

    // The items in document order: each entry below the limit but the phrases no other entry
    // can share a text with (they are never listed), with the hash of its folded key.
    std::vector<int32_t> ParItems(size_t(Pars) + 1, 0); // first item of each paragraph
    std::vector<int32_t> ParOrdinal(size_t(Pars), 0);   // its first entry's ordinal
    std::vector<int32_t> ItemPar, ItemEntry;
    std::vector<uint64_t> ItemHash;
    std::vector<uint64_t> Prefix; // polynomial hashes of the prefixes of a folded text
    std::vector<uint64_t> Power{1};
    int32_t Ordinal = 0; // of the entry in document order, for the limit
    int32_t Chain = 0;
    for (int32_t p = 0; p < Pars; ++p) {
        ParItems[size_t(p)] = int32_t(ItemHash.size());
        ParOrdinal[size_t(p)] = Ordinal;
        const TWordIndex& Index = WordIndexOf(Par(p));
        const std::string& Text = Folded[size_t(p)].Text;
        Prefix.resize(Text.size() + 1);
        Prefix[0] = 0;
        for (size_t c = 0; c < Text.size(); ++c)
            Prefix[c + 1] = Prefix[c] * WordFreqHashBase + uint8_t(Text[c]);
        while (Power.size() <= Text.size())
            Power.push_back(Power.back() * WordFreqHashBase);
        const std::vector<TWordSpan>& Spans = Folded[size_t(p)].Spans();
        for (int32_t e = 0; e < int32_t(Folded[size_t(p)].Entries) && Ordinal < Count;
             ++e, ++Ordinal) {
            const TWordSpan S = Spans[size_t(e)];
            if (e == 0 || !TWordFreqChains::Continues(Spans[size_t(e) - 1], S)) ++Chain;
            const bool Phrase = Index.Entries.Data[e * WordEntrySize + 13] != 0;
            if (Phrase && !Chains.MayRepeat(Chain - 1, S.Size)) continue;
            const size_t From = size_t(S.Start), To = From + size_t(S.Size);
            ItemPar.push_back(p);
            ItemEntry.push_back(e);
            ItemHash.push_back(
                WordFreqMixHash(Prefix[To] - Prefix[From] * Power[size_t(S.Size)], size_t(S.Size)));
        }
    }
    ParItems[size_t(Pars)] = int32_t(ItemHash.size());
    auto FoldedKeyOf = [&](int32_t Item) {
        return Folded[size_t(ItemPar[size_t(Item)])].Key(ItemEntry[size_t(Item)]);
    };
    const TWordFreqFolds Folds(ItemHash, FoldedKeyOf);
    const std::vector<int32_t>& EntryFold = Folds.ItemFold; // the fold of each item, in order
    if (Cancelled()) return;

    std::vector<uint8_t> Unwanted(size_t(Folds.Count()), 0); // by fold
    for (const std::string& W : UnwantedFolded)
        if (const int32_t Fold = Folds.Find(W, FoldedKeyOf); Fold >= 0) Unwanted[size_t(Fold)] = 1;

    // The list: the items sorted without regard to case; equal texts keep their document
    // order, so a group's text is that of its first occurrence. Items of empty keys make no
    // group, and a phrase whose text occurs once is never shown (unless unwanted) nor holds a
    // phrase that occurs more often: neither joins the list.
    std::vector<int32_t> Listed;
    std::vector<int32_t> Rank(size_t(Folds.Count()), -1); // by fold, of the listed folds
    std::vector<int32_t> RankedFolds;
    for (int32_t p = 0; p < Pars; ++p) {
        const TWordIndex& Index = WordIndexOf(Par(p));
        for (int32_t Item = ParItems[size_t(p)]; Item < ParItems[size_t(p) + 1]; ++Item) {
            const int32_t e = ItemEntry[size_t(Item)];
            if (Index.Spans[size_t(e)].Size == 0) continue;
            const int32_t Fold = EntryFold[size_t(Item)];
            if (Folds.Counts[size_t(Fold)] == 1 && !Unwanted[size_t(Fold)] &&
                Index.Entries.Data[e * WordEntrySize + 13] != 0)
                continue;
            Listed.push_back(Item);
            if (Rank[size_t(Fold)] < 0) {
                Rank[size_t(Fold)] = 0;
                RankedFolds.push_back(Fold);
            }
        }
    }
    {
        // The first eight bytes decide most comparisons.
        struct TFoldKey {
            uint64_t Lead;
            int32_t Fold;
            std::string_view Text;
        };
        std::vector<TFoldKey> Keys;
        Keys.reserve(RankedFolds.size());
        for (const int32_t Fold : RankedFolds)
            Keys.push_back(TFoldKey{0, Fold, {}});
        std::vector<int32_t> FoldItem(size_t(Folds.Count()), -1);
        for (const int32_t Item : Listed)
            if (FoldItem[size_t(EntryFold[size_t(Item)])] < 0)
                FoldItem[size_t(EntryFold[size_t(Item)])] = Item;
        for (TFoldKey& K : Keys) {
            K.Text = FoldedKeyOf(FoldItem[size_t(K.Fold)]);
            for (size_t c = 0; c < 8; ++c)
                K.Lead = K.Lead << 8 | (c < K.Text.size() ? uint8_t(K.Text[c]) : 0u);
        }
        std::sort(Keys.begin(), Keys.end(), [](const TFoldKey& A, const TFoldKey& B) {
            if (A.Lead != B.Lead) return A.Lead < B.Lead;
            return A.Text < B.Text;
        });
        for (size_t r = 0; r < Keys.size(); ++r)
            Rank[size_t(Keys[r].Fold)] = int32_t(r);
    }
    // Items are in document order: dealt out by rank they keep it, and within a rank the
    // shorter text as written comes first.
    std::vector<TWordFreqItem> Items(Listed.size());
    {
        std::vector<int32_t> RankStart(RankedFolds.size() + 1, 0);
        for (const int32_t Item : Listed)
            ++RankStart[size_t(Rank[size_t(EntryFold[size_t(Item)])]) + 1];
        for (size_t r = 0; r < RankedFolds.size(); ++r)
            RankStart[r + 1] += RankStart[r];
        std::vector<int32_t> Next(RankStart.begin(), RankStart.end() - 1);
        for (const int32_t Item : Listed) {
            const int32_t Fold = EntryFold[size_t(Item)];
            const int32_t p = ItemPar[size_t(Item)], e = ItemEntry[size_t(Item)];
            // Items come from entries below the paragraph's entry count: read in place.
            const TWordIndex& Index = WordIndexOf(Par(p));
            const uint8_t* E = Index.Entries.Data + e * WordEntrySize;
            Items[size_t(Next[size_t(Rank[size_t(Fold)])]++)] =
                TWordFreqItem{Fold, Rank[size_t(Fold)],   Index.Spans[size_t(e)].Size, p,
                              e,    WordFreqGet32(E + 4), WordFreqGet32(E + 8),        E[12],
                              E[13]};
        }
        for (size_t r = 0; r < RankedFolds.size(); ++r) {
            const auto First = Items.begin() + RankStart[r],
                       Last = Items.begin() + RankStart[r + 1];
            const bool OneSize = std::all_of(
                First, Last, [&](const TWordFreqItem& I) { return I.Size == First->Size; });
            if (!OneSize)
                std::stable_sort(First, Last, [](const TWordFreqItem& A, const TWordFreqItem& B) {
                    return A.Size < B.Size;
                });
        }
    }
    auto TextOf = [&](const TWordFreqItem& I) { return WordKey(Par(I.Par), I.Entry); };
    // The fold of an index entry: known for the items; none for the other entries below the
    // limit (phrases whose text occurs once); looked up past the limit.
    auto FoldOfEntry = [&](int32_t p, int32_t e) {
        const auto First = ItemEntry.begin() + ParItems[size_t(p)],
                   Last = ItemEntry.begin() + ParItems[size_t(p) + 1];
        const auto It = std::lower_bound(First, Last, e);
        if (It != Last && *It == e) return EntryFold[size_t(It - ItemEntry.begin())];
        if (int64_t(ParOrdinal[size_t(p)]) + e < Count) return -1;
        return Folds.Find(Folded[size_t(p)].Key(e), FoldedKeyOf);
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
        while (j < Items.size() && Items[j].Fold == Items[i].Fold && Items[j].Size == Items[i].Size)
            ++j;
        // An empty key makes no group (the listing leaves such entries out already; the size
        // is known here without reading the paragraph's index).
        if (Items[i].Size == 0) {
            for (size_t k = i; k < j; ++k)
                List[k] = -1;
            i = j;
            continue;
        }
        Group.clear();
        for (size_t k = i; k < j; ++k) {
            TWordOccurrence R;
            R.Par = Items[k].Par;
            R.StartChar = Items[k].StartChar;
            R.EndChar = Items[k].EndChar;
            R.IsNumeral = Items[k].IsNumeral;
            R.IsPhrase = Items[k].IsPhrase;
            Group.push_back(TWordFreqOccurrence{R, Items[k].Entry});
        }
        auto Before = [](const TWordFreqOccurrence& A, const TWordFreqOccurrence& B) {
            if (A.Record.Par != B.Record.Par) return A.Record.Par < B.Record.Par;
            if (A.Record.StartChar != B.Record.StartChar)
                return A.Record.StartChar < B.Record.StartChar;
            return A.Record.EndChar < B.Record.EndChar;
        };
        // Items come in document order, so a group is mostly in position order already; the
        // sort is left out only when no two records tie, where it could not change the order.
        bool Ordered = true;
        for (size_t k = 1; k < Group.size() && Ordered; ++k)
            Ordered = Before(Group[k - 1], Group[k]);
        if (!Ordered) std::sort(Group.begin(), Group.end(), Before);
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
        const TWordIndex& Index = WordIndexOf(Par(First.Par));
        const int32_t Entry = RecordEntry[size_t(Offset / WordOccurrenceSize)];
        const int32_t N =
            std::min<int32_t>(Index.Entries.Size / WordEntrySize, int32_t(Index.Spans.size()));
        const int32_t Sentences = int32_t(Index.Sentences.size());
        const int32_t Sentence = Entry < Sentences ? Index.Sentences[size_t(Entry)] : 0;
        const int32_t Length = Items[size_t(Head)].Size;
        // The entries around it lie below N: their characters are read in place.
        auto FirstChar = [&](int32_t e) {
            return WordFreqGet32(Index.Entries.Data + e * WordEntrySize + 4);
        };
        auto EndChar = [&](int32_t e) {
            return WordFreqGet32(Index.Entries.Data + e * WordEntrySize + 8);
        };
        auto SameSentence = [&](int32_t e) {
            return e < Sentences && Index.Sentences[size_t(e)] == Sentence;
        };
        auto Drops = [&](int32_t e) {
            if (EndChar(e) < First.EndChar) return false;
            if (Index.Spans[size_t(e)].Size <= Length) return false;
            const int32_t Fold = FoldOfEntry(First.Par, e);
            if (Fold < 0 || HeadOf[size_t(Fold)] < 0) return false;
            const int32_t LongerOffset = List[size_t(HeadOf[size_t(Fold)])];
            if (LongerOffset < 0) return false;
            const int32_t LongerCount = At(LongerOffset).Count;
            return LongerCount >= First.Count && AlwaysInside(Offset, LongerOffset, First.Count);
        };
        for (int32_t e = Entry - 1; e >= 0 && SameSentence(e); --e) {
            if (FirstChar(e) > First.StartChar) break;
            if (Drops(e)) return true;
        }
        for (int32_t e = Entry + 1; e < N && SameSentence(e); ++e) {
            if (FirstChar(e) > First.StartChar) break;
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
        if (List[i] >= 0)
            Data.WordList->push_back(TWordListEntry{std::string(TextOf(Items[i])), List[i]});
    Data.Serial = GetLastOperationSerial();
    Data.RedoSerial = GetRedoOperationSerial();
    Shell.EndProgress(true);
}

} // namespace mv
