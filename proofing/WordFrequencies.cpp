// Collecting the word and phrase frequencies of a document for the overused-words finder.
//
// The paragraphs' word indexes (built by the layout) give every word and phrase with its
// position and sentence. An entry's text, compared without regard to case, is cut into steps:
// a run of word characters with the run of separator characters before it. The runs are
// numbered once per distinct spelling and folded once per distinct run, and the texts become
// the nodes of one tree of steps. Phrases are counted by walking, level by level, the chains of
// entries that share a start (a word and the phrases that begin with it): a text can only occur
// twice when every shorter text on its way occurs twice, so a chain goes on only from nodes
// that two chains reach (or that lead to an unwanted text). The entries that reach a node
// form one list, sorted without regard to case; each run of equal texts becomes a group whose
// occurrence records, sorted by position, lie together in the occurrence buffer. Then the
// phrases that are not worth showing are dropped: those that occur once, English phrases that
// begin or end with a function word, and phrases that only occur inside a longer phrase that
// is listed.
#include "proofing/WordFrequencies.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/Services.h"
#include "document/WordEntries.h"
#include "document/Words.h"
#include "foundation/BlockArena.h"
#include "foundation/InPlaceSort.h"
#include "foundation/SystemRoutines.h"
#include "foundation/TextUtils.h"
#include "platform/base/Encoding.h"
#include "platform/base/Heap.h"
#include "platform/base/Locale.h"
#include "proofing/DocProofing.h"
#include "proofing/OverusedWords.h"

namespace mv {

namespace {

constexpr int32_t WordFreqProgressTotal = 410;
constexpr const char* WordFreqProgressText = "Retrieiving word frequencies... Press Esc to cancel.";
// Messages run and Esc is tested every this many paragraphs or entries.
constexpr int32_t WordFreqPollInterval = 50;
constexpr int32_t WordFreqLangEnglish = 9;
// Room taken at once for each listed text, for its folded bytes and for its collation key.
constexpr size_t WordFreqTextBytes = 24, WordFreqKeyBytes = 48;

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

uint64_t WordFreqMix(uint64_t H) {
    H = (H ^ (H >> 30)) * 0xBF58476D1CE4E5B9ull;
    H = (H ^ (H >> 27)) * 0x94D049BB133111EBull;
    return H ^ (H >> 31);
}

uint64_t WordFreqHash(std::string_view S) {
    uint64_t H = 0x9E3779B97F4A7C15ull ^ S.size();
    size_t i = 0;
    for (; i + 8 <= S.size(); i += 8) {
        uint64_t W;
        std::memcpy(&W, S.data() + i, 8);
        H = WordFreqMix(H ^ W);
    }
    uint64_t W = 0;
    std::memcpy(&W, S.data() + i, S.size() - i);
    return WordFreqMix(H ^ W);
}

// Byte strings numbered in the order they are first added: equal strings, equal numbers.
class TWordFreqStrings {
public:
    TWordFreqStrings() { Rehash(256); }

    // The number of a string; when it has none, a new one (Add) or -1.
    int32_t Number(std::string_view S, bool Add) {
        const uint64_t H = WordFreqHash(S);
        size_t Slot = size_t(H) & Mask;
        for (;; Slot = (Slot + 1) & Mask) {
            const int32_t Id = Slots[Slot];
            if (Id < 0) break;
            if (Hashes[size_t(Id)] == H && Text(Id) == S) return Id;
        }
        if (!Add) return -1;
        const int32_t Id = Count();
        Slots[Slot] = Id;
        Hashes.push_back(H);
        Bytes.append(S);
        Ends.push_back(Bytes.size());
        if (Hashes.size() * 2 > Slots.size()) Rehash(Slots.size() * 2);
        return Id;
    }
    std::string_view Text(int32_t Id) const {
        const size_t From = Id > 0 ? Ends[size_t(Id) - 1] : 0;
        return std::string_view(Bytes).substr(From, Ends[size_t(Id)] - From);
    }
    int32_t Count() const { return int32_t(Hashes.size()); }
    size_t Size() const { return Bytes.size(); } // of all strings
    // Room for N strings of about Size bytes in all.
    void Reserve(size_t N, size_t Size) {
        Hashes.reserve(N);
        Ends.reserve(N);
        Bytes.reserve(Size);
        size_t Room = Slots.size();
        while (N * 2 > Room)
            Room *= 2;
        if (Room > Slots.size()) Rehash(Room);
    }

private:
    void Rehash(size_t Size) {
        Slots.assign(Size, -1);
        Mask = Size - 1;
        for (size_t Id = 0; Id < Hashes.size(); ++Id) {
            size_t Slot = size_t(Hashes[Id]) & Mask;
            while (Slots[Slot] >= 0)
                Slot = (Slot + 1) & Mask;
            Slots[Slot] = int32_t(Id);
        }
    }

    TLargeString Bytes;
    TLargeVector<size_t> Ends; // of each string in Bytes
    TLargeVector<uint64_t> Hashes;
    TLargeVector<int32_t> Slots; // string numbers, -1 for free slots
    size_t Mask = 0;
};

// One step of a text: the number of a run of separator characters (-1 when none comes
// before the word) and of the run of word characters after it (-1 when the text ends with
// separators).
struct TWordFreqStep {
    int32_t Sep = -1;
    int32_t Word = -1;
};

// 64-bit keys numbered in the order they are first added (open addressing over the numbers).
class TWordFreqKeys {
public:
    TWordFreqKeys() { Rehash(256); }
    // The number of a key; when it has none, a new one (Add) or -1.
    int32_t Number(uint64_t Key, bool Add) {
        size_t Slot = SlotOf(Key);
        for (;; Slot = (Slot + 1) & Mask) {
            const int32_t Id = Slots[Slot];
            if (Id < 0) break;
            if (Keys[size_t(Id)] == Key) return Id;
        }
        if (!Add) return -1;
        const int32_t Id = int32_t(Keys.size());
        Slots[Slot] = Id;
        Keys.push_back(Key);
        if (Keys.size() * 2 > Slots.size()) Rehash(Slots.size() * 2);
        return Id;
    }
    uint64_t Key(int32_t Id) const { return Keys[size_t(Id)]; }
    // Brings the slot a key is looked up in towards the cache, and (Deep) the key its number
    // names: a walk that asks for many keys at random places asks ahead to hide the waits.
    void Prefetch(uint64_t Key, bool Deep) const {
        const int32_t* Slot = &Slots[SlotOf(Key)];
        if (!Deep) {
            __builtin_prefetch(Slot);
            return;
        }
        if (*Slot >= 0) __builtin_prefetch(&Keys[size_t(*Slot)]);
    }
    // No keys; the room stays.
    void Clear() {
        Keys.clear();
        std::fill(Slots.begin(), Slots.end(), -1);
    }
    // Room for about N keys.
    void Reserve(size_t N) {
        Keys.reserve(N);
        if (N * 2 > Slots.size()) {
            size_t Size = Slots.size();
            while (Size < N * 2)
                Size *= 2;
            Rehash(Size);
        }
    }

private:
    size_t SlotOf(uint64_t Key) const { return size_t(WordFreqMix(Key)) & Mask; }
    void Rehash(size_t Size) {
        Slots.assign(Size, -1);
        Mask = Size - 1;
        for (size_t Id = 0; Id < Keys.size(); ++Id) {
            size_t Slot = SlotOf(Keys[Id]);
            while (Slots[Slot] >= 0)
                Slot = (Slot + 1) & Mask;
            Slots[Slot] = int32_t(Id);
        }
    }
    TLargeVector<uint64_t> Keys; // by number
    TLargeVector<int32_t> Slots; // numbers, -1 for free slots
    size_t Mask = 0;
};

uint64_t WordFreqPair(int32_t A, int32_t B) {
    return uint64_t(uint32_t(A)) << 32 | uint32_t(B);
}

// The texts as a tree: each node is the text of the steps on the way to it from the root (the
// empty text); equal texts are one node. Steps are numbered too.
class TWordFreqTree {
public:
    enum : uint8_t { UnwantedText = 1, LeadsToUnwanted = 2, WordEndsHere = 4 };

    TWordFreqTree() { NewNode(); }
    // The root alone; the room stays.
    void Clear() {
        Steps.Clear();
        Nodes.Clear();
        Bare.clear();
        Passing.clear();
        Count.clear();
        Marks.clear();
        NewNode();
    }

    // The number of a step; when it has none, a new one (Add) or -1.
    int32_t StepOf(TWordFreqStep S, bool Add) {
        const int32_t Id = Steps.Number(WordFreqPair(S.Sep, S.Word), Add);
        if (Id >= 0 && size_t(Id) == Bare.size()) {
            Bare.push_back(-1); // the step without its separator, as a text's first
            Bare[size_t(Id)] = S.Sep < 0 ? Id : StepOf(TWordFreqStep{-1, S.Word}, true);
        }
        return Id;
    }
    int32_t BareStep(int32_t Step) const { return Bare[size_t(Step)]; }

    // Room for about that many nodes.
    void Reserve(size_t N) {
        Nodes.Reserve(N);
        Passing.reserve(N);
        Count.reserve(N);
        Marks.reserve(N);
    }

    // The node after Node by a step; when there is none, a new one (Add) or -1. Node numbers
    // follow the numbers of their keys, past the root.
    int32_t Child(int32_t Node, int32_t Step, bool Add) {
        const int32_t Id = Nodes.Number(WordFreqPair(Node, Step), Add);
        if (Id < 0) return -1;
        if (size_t(Id) + 1 == Passing.size()) NewNode();
        return Id + 1;
    }

    // Once the nodes are ranked only their marks are read: the rest goes back (Clear makes the
    // tree anew).
    void KeepMarksOnly() {
        Nodes = TWordFreqKeys();
        TLargeVector<uint8_t>().swap(Passing);
        TLargeVector<int32_t>().swap(Count);
    }

    // Asks ahead for the lookup of a node's child (see TWordFreqKeys::Prefetch).
    void PrefetchChild(int32_t Node, int32_t Step, bool Deep) const {
        Nodes.Prefetch(WordFreqPair(Node, Step), Deep);
    }

    // The folded text of a node: its steps' runs from the root (Runs numbers them).
    void AppendText(int32_t Node, const TWordFreqStrings& Runs, std::string& Out) {
        Way.clear();
        for (; Node > 0; Node = int32_t(Nodes.Key(Node - 1) >> 32))
            Way.push_back(int32_t(uint32_t(Nodes.Key(Node - 1))));
        for (size_t k = Way.size(); k-- > 0;) {
            const uint64_t Step = Steps.Key(Way[k]);
            if (const int32_t Sep = int32_t(Step >> 32); Sep >= 0) Out += Runs.Text(Sep);
            if (const int32_t Word = int32_t(uint32_t(Step)); Word >= 0) Out += Runs.Text(Word);
        }
    }

    // A chain passes a node: only whether two chains reached it is asked.
    void Pass(int32_t Node) {
        uint8_t& P = Passing[size_t(Node)];
        P = uint8_t(P + (P < 2));
    }

    // By node: the chains that reached it (up to two), the entries (below the limit) that end
    // at it and the marks.
    TLargeVector<uint8_t> Passing;
    TLargeVector<int32_t> Count;
    TLargeVector<uint8_t> Marks;

private:
    void NewNode() {
        Passing.push_back(0);
        Count.push_back(0);
        Marks.push_back(0);
    }

    TWordFreqKeys Steps, Nodes;
    TLargeVector<int32_t> Bare; // by step
    TLargeVector<int32_t> Way;
};

// An occurrence record together with the index entry it came from (the longer-phrase rule
// looks at the entries around an occurrence).
struct TWordFreqOccurrence {
    TWordOccurrence Record;
    int32_t Entry = 0;
};

// A step of a paragraph's word text: its number and where its word begins and ends.
struct TWordFreqParStep {
    int32_t Step;
    int32_t Start, End;
};

// A chain of index entries that share a start, as the walk goes along it.
struct TWordFreqCursor {
    int32_t Par;
    int32_t Entry, Last; // the chain's next entry and the end of its entries
    int32_t Step;        // its next step (in the paragraphs' steps or, cut on its own, its own)
    int32_t End;         // -1, or the end of its own steps
    int32_t Node;
    int32_t Base;   // its first entry
    uint32_t Words; // which of its first 32 entries are words (it has none past them)

    // Whether the entry (the next or one just passed) is a word, or one comes after it.
    bool IsWord(int32_t e) const { return e - Base < 32 && (Words >> (e - Base) & 1u); }
    bool WordsAhead() const { return Entry - Base < 32 && (Words >> (Entry - Base)) != 0; }
};

// A group of the list: a run of equal texts of one size.
struct TWordFreqGroup {
    int32_t Offset; // of its records, -1 once dropped
    int32_t Node;
    int32_t TextPar, TextEntry;
    int32_t Size;
    TWordOccurrence First; // its first record
    int32_t FirstEntry;    // and that record's index entry
    TWordSpan Text;        // its text in the collection's copy (single-byte code pages)
};

// The collation keys of folded texts under one language, kept from one collection to the
// next: a count repeated after an edit finds the keys of nearly all its texts made.
class TWordFreqCollationKeys {
public:
    // Starts over for another language or code page, or when the texts kept are many more
    // than Needed (texts edited away would otherwise pile up).
    void Prepare(int32_t Lang, uint32_t CodePage, size_t Needed) {
        if (Lang == Language && CodePage == Page && size_t(Texts.Count()) <= 2 * Needed + 65536)
            return;
        *this = TWordFreqCollationKeys();
        Language = Lang;
        Page = CodePage;
    }
    // The number of a text; its key is made (by MakeKey) when the text is new.
    template <class TMakeKey> int32_t Number(std::string_view Text, TMakeKey MakeKey) {
        const int32_t Id = Texts.Number(Text, true);
        if (size_t(Id) == KeyEnds.size()) {
            Keys += MakeKey(Text);
            KeyEnds.push_back(Keys.size());
        }
        return Id;
    }
    // Room for N texts when none is kept (in a list of single-byte texts their bytes and keys
    // take about as many bytes as these: large arrays are mapped, so room left unused costs no
    // memory). Kept texts are most of a later count's: it adds few, and grows as it goes.
    void Reserve(size_t N) {
        if (Texts.Count() > 0) return;
        Texts.Reserve(N, N * WordFreqTextBytes);
        Keys.reserve(N * WordFreqKeyBytes);
        KeyEnds.reserve(N);
    }
    std::string_view Text(int32_t Id) const { return Texts.Text(Id); }
    std::string_view Key(int32_t Id) const {
        const size_t From = Id > 0 ? KeyEnds[size_t(Id) - 1] : 0;
        return std::string_view(Keys).substr(From, KeyEnds[size_t(Id)] - From);
    }

private:
    int32_t Language = -1;
    uint32_t Page = 0;
    TWordFreqStrings Texts;
    TLargeString Keys;
    TLargeVector<size_t> KeyEnds; // of each text's key in Keys
};

// The collection's largest working lists, kept from one collection to the next so that a
// count repeated after an edit finds their room ready (a nested collection takes its own);
// the chains and steps give theirs back once walked (TWordFreqCollection::ReleaseChains).
struct TWordFreqScratch {
    TWordFreqCollationKeys Collation;
    TWordFreqTree Tree;
    TLargeVector<TWordFreqParStep> Steps;
    TLargeVector<int32_t> OwnSteps, EntryNode, Rank, RecordEntry, HeadOf;
    TLargeVector<TWordFreqCursor> Active;
    TLargeVector<TWordFreqGroup> Groups;
};

class TWordFreqScratchLease {
public:
    TWordFreqScratchLease() : Held(std::move(Spare())) {
        if (!Held) Held = std::make_unique<TWordFreqScratch>();
        Held->Tree.Clear();
    }
    ~TWordFreqScratchLease() { Spare() = std::move(Held); }
    TWordFreqScratchLease(const TWordFreqScratchLease&) = delete;
    TWordFreqScratchLease& operator=(const TWordFreqScratchLease&) = delete;
    TWordFreqScratch& operator*() { return *Held; }

private:
    static std::unique_ptr<TWordFreqScratch>& Spare() {
        thread_local std::unique_ptr<TWordFreqScratch> S;
        return S;
    }
    std::unique_ptr<TWordFreqScratch> Held;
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

} // namespace

namespace {

// On a little-endian host the record is the structure's bytes.
constexpr bool WordFreqRecordAsIs =
    std::endian::native == std::endian::little && sizeof(TWordOccurrence) == WordOccurrenceSize;

// The record reader and writer, inlined into the collection's loops.
inline TWordOccurrence WordFreqRead(const TMemory& Buffer, int32_t Offset) {
    const uint8_t* B = Buffer.Data + Offset;
    TWordOccurrence R;
    if constexpr (WordFreqRecordAsIs) {
        std::memcpy(&R, B, WordOccurrenceSize);
        return R;
    }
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

inline void WordFreqWrite(TMemory& Buffer, int32_t Offset, const TWordOccurrence& R) {
    uint8_t* B = Buffer.Data + Offset;
    if constexpr (WordFreqRecordAsIs) {
        std::memcpy(B, &R, WordOccurrenceSize);
        return;
    }
    WordFreqPut32(B, R.Par);
    WordFreqPut32(B + 4, R.StartChar);
    WordFreqPut32(B + 8, R.EndChar);
    B[12] = R.IsNumeral;
    B[13] = R.IsPhrase;
    B[14] = R.IsUnwanted;
    B[15] = R.Reserved;
    WordFreqPut32(B + 16, R.Count);
}

} // namespace

TWordOccurrence ReadWordOccurrence(const TMemory& Buffer, int32_t Offset) {
    return WordFreqRead(Buffer, Offset);
}

void WriteWordOccurrence(TMemory& Buffer, int32_t Offset, const TWordOccurrence& R) {
    WordFreqWrite(Buffer, Offset, R);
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
    // The words are the runs of characters between word delimiters (apostrophes stay inside
    // words); only the first, the last and whether others lie between them matter, so the
    // phrase is read from both ends (this runs for every repeated phrase).
    auto Delim = [&](size_t i) { return (CharClassOf(uint8_t(Phrase[i])) & ccDelimiter) != 0; };
    const size_t Size = Phrase.size();
    size_t FirstStart = 0;
    while (FirstStart < Size && Delim(FirstStart))
        ++FirstStart;
    if (FirstStart == Size) return false;
    size_t FirstEnd = FirstStart;
    while (FirstEnd < Size && !Delim(FirstEnd))
        ++FirstEnd;
    size_t LastEnd = Size;
    while (Delim(LastEnd - 1))
        --LastEnd;
    size_t LastStart = LastEnd;
    while (LastStart > 0 && !Delim(LastStart - 1))
        --LastStart;
    if (LastStart == FirstStart) return false; // one word
    const std::string_view First = Phrase.substr(FirstStart, FirstEnd - FirstStart);
    if (WordFreqIsFunctionWord(Phrase.substr(LastStart, LastEnd - LastStart))) return true;
    // "to" opens an infinitive ("to go") but not a longer phrase ("to go home").
    const bool StartsWithTo =
        First.size() == 2 && WordFreqIsFunctionWord(First) && (First[0] | 0x20) == 't';
    if (StartsWithTo) {
        for (size_t i = FirstEnd; i < LastStart; ++i)
            if (!Delim(i)) return false; // a third word
        return true;
    }
    return WordFreqIsFunctionWord(First);
}

namespace {

// One collection of a document's word frequencies into its data, in named phases. Every
// phase that polls for Esc answers false once it was pressed: the data is freed, the progress
// ends and the collection stops.
class TWordFreqCollection {
public:
    TWordFreqCollection(TDoc& Doc, TWordFrequencyData& Data)
        : Doc(Doc), Data(Data), Shell(ProgressReport()) {}

    void Run() {
        Shell.BeginProgress(WordFreqProgressTotal, WordFreqProgressText);
        if (!IndexParagraphs()) return;
        ReadLanguage();
        PrepareFolding();
        BuildChains();
        if (Cancelled()) return;
        MarkUnwantedWays();
        if (!WalkChains()) return;
        ReleaseChains();
        if (!RankNodes()) return;
        ReleaseTree();
        DealRecords();
        if (!GroupRecords()) return;
        ReleaseRanks();
        if (!FindHolders()) return;
        ReleaseEntries();
        if (!DropPhrases()) return;
        TakeList();
    }

private:
    using TCursor = TWordFreqCursor;
    using TGroup = TWordFreqGroup;
    enum : uint8_t { Stays, Goes };

    bool Cancelled() {
        if (!Shell.PollCancelRequest()) return false;
        Shell.EndProgress(false);
        Data.Free();
        return true;
    }

    // The word index of every paragraph of the main text and the notes (headers and footers
    // are left out), and how many entries are counted.
    bool IndexParagraphs() {
        LastPar = std::min(Doc.StoryLastPar(stEndnotes), Doc.ParCount() - 1);
        Pars = LastPar + 1;
        int64_t Total = 0;
        int32_t Examined = 0;
        for (int32_t p = LastPar; p >= 0; --p) {
            WordIndexing().BuildWordIndex(Doc, p);
            TPar& P = Doc.Par(p);
            Total += std::min<int64_t>(WordEntryCount(P), int64_t(WordIndexOf(P).Spans.size()));
            TextBytes += int64_t(WordIndexOf(P).Text.size());
            if (++Examined % WordFreqPollInterval == 0) {
                if (Cancelled()) return false;
                Shell.SetProgress(MulDiv(Examined, 100, std::max(1, Pars)));
            }
        }
        // The occurrence buffer addresses records by 32-bit byte offsets: entries past this
        // many (in document order) are not counted.
        const int64_t Limit = INT32_MAX / (WordOccurrenceSize * 2);
        EntriesPastLimit = Total > Limit;
        Count = int32_t(std::min(Total, Limit));
        return true;
    }

    // The language and its unwanted words and phrases, folded.
    void ReadLanguage() {
        Data.Language = Doc.GetMainLanguage();
        English = (Data.Language & 0x3FF) == WordFreqLangEnglish;
        for (const std::string& W : GetOverusedWordsData(uint32_t(Data.Language)).Unwanted)
            UnwantedFolded.push_back(WordFreqFold(W));
    }

    // Folding: under a single-byte code page every byte folds on its own (one table, and a
    // paragraph's runs are folded once per distinct spelling); under a multi-byte one each
    // entry's key is folded whole. Texts are cut by the class of their folded bytes.
    void PrepareFolding() {
        PerByte = UpperCaseIsPerByte();
        for (int b = 0; b < 256 && PerByte; ++b) {
            const std::string F = WordFreqFold(std::string(1, char(b)));
            PerByte = F.size() == 1;
            if (PerByte) FoldByte[size_t(b)] = F[0];
        }
        for (int b = 0; b < 256; ++b)
            RawSep[size_t(b)] = IsSep(PerByte ? FoldByte[size_t(b)] : char(b));
        Blank = PerByte ? RunOf(" ") : -1;
    }

    // The collation key of a folded text under the main language's collation.
    std::string CollationKey(std::string_view Folded) const {
        return platform::CollationKey(uint32_t(Data.Language), platform::NORM_IGNORECASE,
                                      platform::AnsiToWideAcp(Folded));
    }

    static bool IsSep(char C) { return (CharClassOf(uint8_t(C)) & ccDelimiter) != 0; }
    // Whether the byte at i, as written, folds to a separator.
    bool SepAt(std::string_view T, size_t i) const { return RawSep[uint8_t(T[i])]; }

    // The folded run of a run as written.
    int32_t RunOf(std::string_view Raw) {
        const int32_t R = RawRuns.Number(Raw, true);
        if (size_t(R) == RawFolded.size()) {
            Scratch.assign(Raw);
            for (char& C : Scratch)
                C = FoldByte[uint8_t(C)];
            RawFolded.push_back(Runs.Number(Scratch, true));
        }
        return RawFolded[size_t(R)];
    }

    // The steps of a folded text appended to Out; false when a run or step has no number
    // (Add false).
    bool StepsOf(std::string_view F, bool Add, TLargeVector<int32_t>& Out) {
        for (size_t i = 0, j = 0; i < F.size(); i = j) {
            TWordFreqStep Step;
            while (j < F.size() && IsSep(F[j]))
                ++j;
            if (j > i && (Step.Sep = Runs.Number(F.substr(i, j - i), Add)) < 0) return false;
            const size_t w = j;
            while (j < F.size() && !IsSep(F[j]))
                ++j;
            if (j > w && (Step.Word = Runs.Number(F.substr(w, j - w), Add)) < 0) return false;
            const int32_t Id = Tree.StepOf(Step, Add);
            if (Id < 0) return false;
            Out.push_back(Id);
        }
        return true;
    }

    // The folded key of an index entry.
    void FoldedKey(int32_t p, int32_t e, std::string& Out) {
        const std::string_view K = WordKey(Doc.Par(p), e);
        if (!PerByte) {
            Out = WordFreqFold(K);
            return;
        }
        Out.assign(K);
        for (char& C : Out)
            C = FoldByte[uint8_t(C)];
    }

    // The chains of every paragraph. Under a single-byte code page the paragraph's word text
    // is cut into steps once; a chain of entries that begin and end where runs of word
    // characters do walks those steps. Any other entry is cut on its own (its folded key).
    void BuildChains() {
        Steps.clear();
        OwnSteps.clear();
        ParOrdinal.assign(size_t(Pars) + 1, 0);
        EntryNode.assign(size_t(Count), -1);
        Active.clear();
        Active.reserve(size_t(Count) / 4 + 1024);
        // Within a paragraph's word text every step but the first and the last takes a
        // separator and a word character: room for them all at once. Large arrays are mapped,
        // so room left unused costs no memory, while growing by doubling would fill fresh
        // copies.
        if (PerByte) Steps.reserve(size_t(TextBytes / 2) + 2 * size_t(Pars) + 16);
        int64_t Ordinal = 0;
        for (int32_t p = 0; p < Pars; ++p)
            ChainsOfParagraph(p, Ordinal);
        ParOrdinal[size_t(Pars)] = Count;
    }

    // A paragraph's word text cut into steps, with where each step's word begins and ends.
    void CutIntoSteps(std::string_view T) {
        for (size_t i = 0, j = 0; i < T.size(); i = j) {
            TWordFreqStep Step;
            while (j < T.size() && SepAt(T, j))
                ++j;
            if (j > i) Step.Sep = j == i + 1 && T[i] == ' ' ? Blank : RunOf({T.data() + i, j - i});
            const size_t w = j;
            while (j < T.size() && !SepAt(T, j))
                ++j;
            if (j > w) Step.Word = RunOf({T.data() + w, j - w});
            Steps.push_back(TWordFreqParStep{Tree.StepOf(Step, true), int32_t(w), int32_t(j)});
        }
    }

    void ChainsOfParagraph(int32_t p, int64_t& Ordinal) {
        ParOrdinal[size_t(p)] = int32_t(std::min<int64_t>(Ordinal, Count));
        const TWordIndex& Index = WordIndexOf(Doc.Par(p));
        const int32_t N = int32_t(std::min<int64_t>({int64_t(Index.Entries.size() / WordEntrySize),
                                                     int64_t(Index.Spans.size()),
                                                     std::max<int64_t>(0, Count - Ordinal)}));
        Ordinal += N;
        const std::string_view T = Index.Text;
        const size_t Base = Steps.size();
        if (PerByte) CutIntoSteps(T);
        auto Begins = [&](size_t s) { return !SepAt(T, s) && (s == 0 || SepAt(T, s - 1)); };
        auto Ends = [&](size_t x) { return !SepAt(T, x - 1) && (x == T.size() || SepAt(T, x)); };
        const TWordSpan* Spans = Index.Spans.data();
        int32_t Open = -1; // the chain the entry before belongs to
        size_t Near = Base;
        for (int32_t e = 0; e < N; ++e) {
            const TWordSpan S = Spans[e];
            if (S.Size <= 0 || S.Start < 0 || size_t(S.Start) + size_t(S.Size) > T.size()) {
                Open = -1;
                continue;
            }
            const size_t s = size_t(S.Start), x = s + size_t(S.Size);
            const bool Fits = PerByte && Ends(x);
            const bool Word = Index.Entries[size_t(e) * WordEntrySize + 13] == 0;
            // A longer entry of the same start goes on the open chain.
            if (Open >= 0 && Fits && S.Start == Spans[e - 1].Start && S.Size > Spans[e - 1].Size &&
                (!Word || e - Active[size_t(Open)].Base < 32)) {
                TCursor& C = Active[size_t(Open)];
                EntryNode[size_t(ParOrdinal[size_t(p)] + e)] = -2 - int32_t(x);
                C.Last = e + 1;
                if (Word) C.Words |= 1u << (e - C.Base);
                continue;
            }
            Open = -1;
            // An entry on runs of word characters opens a chain over the paragraph's steps.
            if (Fits && Begins(s)) {
                if (Near >= Steps.size() || Steps[Near].Start > int32_t(s))
                    Near = size_t(std::lower_bound(Steps.begin() + int64_t(Base), Steps.end(),
                                                   int32_t(s),
                                                   [](const TWordFreqParStep& P, int32_t Start) {
                                                       return P.Start < Start;
                                                   }) -
                                  Steps.begin());
                while (Steps[Near].Start < int32_t(s))
                    ++Near;
                EntryNode[size_t(ParOrdinal[size_t(p)] + e)] = -2 - int32_t(x);
                Active.push_back(TCursor{p, e, e + 1, int32_t(Near), -1, 0, e, uint32_t(Word)});
                Open = int32_t(Active.size()) - 1;
                continue;
            }
            // Any other entry is cut on its own.
            FoldedKey(p, e, Scratch);
            const size_t From = OwnSteps.size();
            StepsOf(Scratch, true, OwnSteps);
            if (OwnSteps.size() > From)
                Active.push_back(TCursor{p, e, e + 1, int32_t(From), int32_t(OwnSteps.size()), 0, e,
                                         uint32_t(Word)});
        }
    }

    // The unwanted texts' ways through the tree, marked so that chains follow them.
    void MarkUnwantedWays() {
        for (const std::string& W : UnwantedFolded) {
            Way.clear();
            if (!StepsOf(W, false, Way) || Way.empty()) continue;
            int32_t Node = 0;
            for (const int32_t Step : Way) {
                Node = Tree.Child(Node, Step, true);
                Tree.Marks[size_t(Node)] |= TWordFreqTree::LeadsToUnwanted;
            }
            Tree.Marks[size_t(Node)] |= TWordFreqTree::UnwantedText;
        }
    }

    // An entry whose text ends at the chain's node is recorded there.
    void Record(TCursor& C) {
        EntryNode[size_t(ParOrdinal[size_t(C.Par)] + C.Entry)] = C.Node;
        ++Tree.Count[size_t(C.Node)];
        if (C.IsWord(C.Entry)) Tree.Marks[size_t(C.Node)] |= TWordFreqTree::WordEndsHere;
        ++C.Entry;
    }

    // The step a chain takes next.
    int32_t NextStep(const TCursor& C) const {
        if (C.End >= 0) return OwnSteps[size_t(C.Step)];
        const int32_t Step = Steps[size_t(C.Step)].Step;
        return C.Node == 0 ? Tree.BareStep(Step) : Step; // a text begins with its first word
    }

    // The chain one step on.
    void Advance(TCursor& C) {
        if (C.End < 0) {
            C.Node = Tree.Child(C.Node, NextStep(C), true);
            Tree.Pass(C.Node);
            const int32_t At = Steps[size_t(C.Step++)].End;
            const int32_t* Ends = EntryNode.data() + ParOrdinal[size_t(C.Par)];
            while (C.Entry < C.Last && -2 - Ends[C.Entry] == At)
                Record(C);
        } else {
            C.Node = Tree.Child(C.Node, NextStep(C), true);
            ++C.Step;
            Tree.Pass(C.Node);
            if (C.Step == C.End) Record(C);
        }
    }

    // The walk: every chain one step at a time, all chains at each level. A chain goes on while
    // a word is among its entries ahead, or its node was reached by two chains or leads to an
    // unwanted text: a text that no other chain reaches occurs once.
    bool WalkChains() {
        // A walk makes about one node for each chain, often a few more: room for a quarter
        // more, so that the tree's arrays are not copied into larger ones near the end.
        Tree.Reserve(Tree.Count.size() + Active.size() + Active.size() / 4);
        // The chains' lookups are asked for this many chains ahead, the slot first.
        constexpr size_t Ahead = 8;
        while (!Active.empty()) {
            const size_t N = Active.size();
            for (size_t k = 0; k < N; ++k) {
                if (k + 2 * Ahead < N) {
                    const TCursor& F = Active[k + 2 * Ahead];
                    Tree.PrefetchChild(F.Node, NextStep(F), false);
                }
                if (k + Ahead < N) {
                    const TCursor& F = Active[k + Ahead];
                    Tree.PrefetchChild(F.Node, NextStep(F), true);
                }
                Advance(Active[k]);
            }
            // The chains that go on move to the front, in order.
            size_t Going = 0;
            for (const TCursor& C : Active)
                if (C.Entry < C.Last &&
                    (C.WordsAhead() || Tree.Passing[size_t(C.Node)] >= 2 ||
                     (Tree.Marks[size_t(C.Node)] & TWordFreqTree::LeadsToUnwanted)))
                    Active[Going++] = C;
            Active.resize(Going);
            if (Cancelled()) return false;
        }
        Nodes = Tree.Count.size();
        return true;
    }

    // The chains and the paragraphs' steps are walked: their memory goes back now, and the
    // list's arrays that follow are made in it instead of in fresh memory (in a first count
    // the system's fresh pages cost far more than reused ones; a later count makes these
    // lists again in memory the system has just taken back).
    void ReleaseChains() {
        TLargeVector<TWordFreqParStep>().swap(Steps);
        TLargeVector<int32_t>().swap(OwnSteps);
        TLargeVector<TCursor>().swap(Active);
    }

    // The tree's lookups and counts are read no more once the nodes are ranked, unless entries
    // past the limit are looked up in it: their memory goes back for the records that follow.
    void ReleaseTree() {
        if (!EntriesPastLimit) Tree.KeepMarksOnly();
    }

    // The node of an index entry: recorded below the limit (none for phrases whose text occurs
    // once), looked up past it.
    int32_t NodeOfEntry(int32_t p, int32_t e) {
        const int64_t Ord = int64_t(ParOrdinal[size_t(p)]) + e;
        if (Ord < ParOrdinal[size_t(p) + 1]) return EntryNode[size_t(Ord)];
        FoldedKey(p, e, Scratch);
        Way.clear();
        if (Scratch.empty() || !StepsOf(Scratch, false, Way)) return -1;
        int32_t Node = 0;
        for (size_t k = 0; k < Way.size() && Node >= 0; ++k)
            Node = Tree.Child(Node, Way[k], false);
        return Node;
    }

    // Whether a node is listed (see RankNodes).
    bool IsListed(size_t n) const {
        if (Tree.Count[n] == 0) return false;
        return Tree.Count[n] > 1 ||
               (Tree.Marks[n] & (TWordFreqTree::UnwantedText | TWordFreqTree::WordEndsHere));
    }

    // The list: the nodes that are listed, sorted by their folded texts under the collation
    // of the document's main language (texts the collation finds equal by their bytes). A node
    // is listed when an entry's text ends there, unless that text is a phrase's that occurs
    // once and is wanted. The occurrence buffer then takes its size.
    bool RankNodes() {
        // The lists take their room at once, for the nodes listed.
        size_t ListedNodes = 0;
        for (size_t n = 1; n < Nodes; ++n)
            ListedNodes += IsListed(n);
        Rank.assign(Nodes, -1);
        RankStart.assign(1, 0);
        RankStart.reserve(ListedNodes + 1);
        RankSize.reserve(ListedNodes);
        TWordFreqCollationKeys& Collation = Work.Collation;
        Collation.Prepare(Data.Language, platform::AnsiCodePage(), Nodes);
        Collation.Reserve(ListedNodes);
        // Each listed node's text and key by number; the sort compares the keys' first sixteen
        // bytes as two numbers before it reads the keys (the phrases that begin with one word
        // share its key's first bytes, often more than eight).
        struct TNodeKey {
            uint64_t Prefix[2];
            int32_t Text;
            int32_t Node;
        };
        // The key's bytes from From on as one number, zeros past its end.
        auto PrefixOf = [](std::string_view Key, size_t From) {
            uint64_t Prefix = 0;
            for (size_t i = From; i < From + 8; ++i)
                Prefix = Prefix << 8 | (i < Key.size() ? uint8_t(Key[i]) : 0u);
            return Prefix;
        };
        TLargeVector<TNodeKey> Keys;
        Keys.reserve(ListedNodes);
        std::string Text;
        for (size_t n = 1; n < Nodes; ++n) {
            if (!IsListed(n)) continue;
            Text.clear();
            Tree.AppendText(int32_t(n), Runs, Text);
            const int32_t Id =
                Collation.Number(Text, [&](std::string_view T) { return CollationKey(T); });
            const std::string_view Key = Collation.Key(Id);
            Keys.push_back(TNodeKey{{PrefixOf(Key, 0), PrefixOf(Key, 8)}, Id, int32_t(n)});
        }
        std::sort(Keys.begin(), Keys.end(), [&](const TNodeKey& A, const TNodeKey& B) {
            if (A.Prefix[0] != B.Prefix[0]) return A.Prefix[0] < B.Prefix[0];
            if (A.Prefix[1] != B.Prefix[1]) return A.Prefix[1] < B.Prefix[1];
            if (A.Text == B.Text) return false;
            const std::string_view KA = Collation.Key(A.Text), KB = Collation.Key(B.Text);
            if (KA != KB) return KA < KB;
            return Collation.Text(A.Text) < Collation.Text(B.Text);
        });
        for (size_t r = 0; r < Keys.size(); ++r) {
            Rank[size_t(Keys[r].Node)] = int32_t(r);
            RankStart.push_back(RankStart.back() + Tree.Count[size_t(Keys[r].Node)]);
            RankSize.push_back(int32_t(Collation.Text(Keys[r].Text).size()));
        }
        Listed = RankStart.back();
        GrowOccurrences(Listed * WordOccurrenceSize);
        Shell.SetProgress(300);
        return !Cancelled();
    }

    // The occurrence buffer at Needed bytes. A larger block keeps the old records (the old list
    // stays readable until the records are dealt) and is asked for huge pages before they are
    // copied into it: the records fill it at random places.
    void GrowOccurrences(int32_t Needed) {
        TMemory& Buffer = Data.Occurrences;
        if (Buffer.Capacity < Needed) {
            TMemory Grown;
            Grown.SetSize(Needed / 2 * 3);
            platform::AdviseHugePages(Grown.Data, size_t(Grown.Capacity));
            if (Buffer.Size > 0) std::memcpy(Grown.Data, Buffer.Data, size_t(Buffer.Size));
            Buffer = std::move(Grown);
        }
        Buffer.SetSize(Needed);
    }

    // The records dealt out by rank in document order, each with its index entry and the size
    // of its text as written. The old list goes now, as the occurrence buffer changes.
    void DealRecords() {
        Data.WordList.reset();
        RecordEntry.resize(size_t(Listed));
        // Under a single-byte code page a text keeps its size when folded: one size for each
        // rank. There a rank is one group, whose text is that of its first record: copied while
        // its paragraph's index is at hand, as the texts are read again for the function-word
        // rule and the list.
        RecordSize.assign(PerByte ? 0 : static_cast<size_t>(Listed), 0);
        RankText.assign(PerByte ? RankStart.size() - 1 : 0, TWordSpan{});
        // Folding keeps the sizes there: the texts take the bytes of the ranks' sizes.
        if (PerByte) {
            size_t TextSize = 0;
            for (const int32_t Size : RankSize)
                TextSize += size_t(Size);
            RankTexts.reserve(TextSize);
        }
        TLargeVector<int32_t> Next(RankStart.begin(), RankStart.end() - 1);
        // The records land at random places: the rank of the entry this many ahead is asked
        // for, and then the places of the one half as many ahead.
        constexpr int32_t Ahead = 16;
        const int32_t Entries = ParOrdinal[size_t(Pars)];
        auto AskAhead = [&](int32_t Ord) {
            if (Ord + Ahead < Entries)
                if (const int32_t Node = EntryNode[size_t(Ord + Ahead)]; Node >= 0)
                    __builtin_prefetch(&Rank[size_t(Node)]);
            if (Ord + Ahead / 2 < Entries)
                if (const int32_t Node = EntryNode[size_t(Ord + Ahead / 2)]; Node >= 0)
                    if (const int32_t r = Rank[size_t(Node)]; r >= 0) {
                        const int32_t Slot = Next[size_t(r)];
                        __builtin_prefetch(Data.Occurrences.Data + Slot * WordOccurrenceSize, 1);
                        __builtin_prefetch(&RecordEntry[size_t(Slot)], 1);
                    }
        };
        for (int32_t p = 0; p < Pars; ++p) {
            const TWordIndex& Index = WordIndexOf(Doc.Par(p));
            const int32_t First = ParOrdinal[size_t(p)];
            for (int32_t Ord = First; Ord < ParOrdinal[size_t(p) + 1]; ++Ord) {
                AskAhead(Ord);
                const int32_t Node = EntryNode[size_t(Ord)];
                if (Node < 0 || Rank[size_t(Node)] < 0) continue;
                const int32_t e = Ord - First;
                const int32_t Slot = Next[size_t(Rank[size_t(Node)])]++;
                if (PerByte && Slot == RankStart[size_t(Rank[size_t(Node)])]) {
                    const std::string_view Key = WordKey(Doc.Par(p), e);
                    RankText[size_t(Rank[size_t(Node)])] =
                        TWordSpan{int32_t(RankTexts.size()), int32_t(Key.size())};
                    RankTexts.append(Key);
                }
                const uint8_t* E = Index.Entries.data() + e * WordEntrySize;
                TWordOccurrence R;
                R.Par = p;
                R.StartChar = WordFreqGet32(E + 4);
                R.EndChar = WordFreqGet32(E + 8);
                R.IsNumeral = E[12];
                R.IsPhrase = E[13];
                WordFreqWrite(Data.Occurrences, Slot * WordOccurrenceSize, R);
                RecordEntry[size_t(Slot)] = e;
                if (!PerByte) RecordSize[size_t(Slot)] = Index.Spans[size_t(e)].Size;
            }
        }
    }

    TWordOccurrence At(int32_t Offset) const { return WordFreqRead(Data.Occurrences, Offset); }
    // The text of a group as written: its first record's key.
    std::string_view TextOf(const TGroup& G) const {
        if (!PerByte) return WordKey(Doc.Par(G.TextPar), G.TextEntry);
        return std::string_view(RankTexts).substr(size_t(G.Text.Start), size_t(G.Text.Size));
    }
    // The order of the records in two slots: by paragraph, then first character, then end.
    int CompareOccurrences(int32_t A, int32_t B) const {
        const TWordOccurrence RA = At(A * WordOccurrenceSize), RB = At(B * WordOccurrenceSize);
        if (RA.Par != RB.Par) return RA.Par < RB.Par ? -1 : 1;
        if (RA.StartChar != RB.StartChar) return RA.StartChar < RB.StartChar ? -1 : 1;
        if (RA.EndChar != RB.EndChar) return RA.EndChar < RB.EndChar ? -1 : 1;
        return 0;
    }
    // Two slots' records (and their index entries) change places.
    void SwapOccurrences(int32_t A, int32_t B) {
        uint8_t* PA = Data.Occurrences.Data + A * WordOccurrenceSize;
        uint8_t* PB = Data.Occurrences.Data + B * WordOccurrenceSize;
        std::swap_ranges(PA, PA + WordOccurrenceSize, PB);
        std::swap(RecordEntry[size_t(A)], RecordEntry[size_t(B)]);
    }
    // The records of slots [Lo, Hi] sorted by position in place.
    void SortOccurrences(int32_t Lo, int32_t Hi) {
        auto Compare = [this](int32_t A, int32_t B) { return CompareOccurrences(A, B); };
        auto Exchange = [this](int32_t A, int32_t B) { SwapOccurrences(A, B); };
        InPlaceQuickSort(Lo, Hi, Compare, Exchange);
    }

    // The records of slots [From, To) into Group, and back from it.
    void Gather(int32_t From, int32_t To) {
        Group.clear();
        for (int32_t k = From; k < To; ++k)
            Group.push_back(
                TWordFreqOccurrence{At(k * WordOccurrenceSize), RecordEntry[size_t(k)]});
    }
    void Scatter(int32_t From) {
        for (size_t k = 0; k < Group.size(); ++k) {
            const int32_t Slot = From + int32_t(k);
            WordFreqWrite(Data.Occurrences, Slot * WordOccurrenceSize, Group[k].Record);
            RecordEntry[size_t(Slot)] = Group[k].Entry;
        }
    }

    // Grouping: within a rank the shorter text as written comes first (document order kept);
    // each run of one size becomes a group of records sorted by position, its text that of
    // its first entry in document order.
    bool GroupRecords() {
        Groups.clear();
        Groups.reserve(RankStart.size() - 1); // one group for each rank, or more
        HeadOf.assign(Nodes, -1);
        RankNode.assign(RankStart.size() - 1, 0);
        for (size_t n = 1; n < Nodes; ++n)
            if (Rank[n] >= 0) RankNode[size_t(Rank[n])] = int32_t(n);
        for (size_t r = 0; r + 1 < RankStart.size(); ++r) {
            if (!PerByte) SortRankBySize(RankStart[r], RankStart[r + 1]);
            GroupsOfRank(r);
        }
        return !Cancelled();
    }

    // The records of a rank in order of their sizes as written, document order kept within
    // one size (multi-byte code pages only).
    void SortRankBySize(int32_t First, int32_t Last) {
        const bool OneSize = std::all_of(RecordSize.begin() + First, RecordSize.begin() + Last,
                                         [&](int32_t S) { return S == RecordSize[size_t(First)]; });
        if (OneSize) return;
        Gather(First, Last);
        TLargeVector<int32_t> Sizes(RecordSize.begin() + First, RecordSize.begin() + Last);
        TLargeVector<int32_t> Order(Sizes.size());
        for (size_t k = 0; k < Order.size(); ++k)
            Order[k] = int32_t(k);
        std::stable_sort(Order.begin(), Order.end(),
                         [&](int32_t A, int32_t B) { return Sizes[size_t(A)] < Sizes[size_t(B)]; });
        const TLargeVector<TWordFreqOccurrence> Dealt = Group;
        for (size_t k = 0; k < Order.size(); ++k) {
            Group[k] = Dealt[size_t(Order[k])];
            RecordSize[size_t(First) + k] = Sizes[size_t(Order[k])];
        }
        Scatter(First);
    }

    // The groups of a rank: one per run of records of one size, sorted by position, the count
    // written in its first record.
    void GroupsOfRank(size_t r) {
        const int32_t First = RankStart[r], Last = RankStart[r + 1];
        auto SizeOf = [&](int32_t k) { return PerByte ? RankSize[r] : RecordSize[size_t(k)]; };
        for (int32_t k = First; k < Last;) {
            int32_t j = k + 1;
            while (j < Last && SizeOf(j) == SizeOf(k))
                ++j;
            const int32_t Node = RankNode[r];
            TGroup G{k * WordOccurrenceSize,
                     Node,
                     At(k * WordOccurrenceSize).Par,
                     RecordEntry[size_t(k)],
                     SizeOf(k),
                     {},
                     0,
                     PerByte ? RankText[r] : TWordSpan{}};
            // Records come in document order, so a group is mostly in position order already;
            // the sort is left out only when no two records tie, where it could not change
            // the order.
            bool Ordered = true;
            for (int32_t q = k + 1; q < j && Ordered; ++q)
                Ordered = CompareOccurrences(q - 1, q) < 0;
            if (!Ordered) SortOccurrences(k, j - 1);
            WordFreqPut32(Data.Occurrences.Data + k * WordOccurrenceSize + 16, j - k);
            G.First = At(k * WordOccurrenceSize);
            G.FirstEntry = RecordEntry[size_t(k)];
            if (HeadOf[size_t(Node)] < 0) HeadOf[size_t(Node)] = int32_t(Groups.size());
            Groups.push_back(G);
            k = j;
        }
    }

    // The ranks and the records' entries are read no more once grouped: their memory goes back
    // for what follows (the word list last of all).
    void ReleaseRanks() {
        for (TLargeVector<int32_t>* V :
             {&Rank, &RankStart, &RankSize, &RankNode, &RecordEntry, &RecordSize})
            TLargeVector<int32_t>().swap(*V);
    }

    // Whether every occurrence of a phrase lies within a longer phrase's occurrence of the same
    // rank (both groups are sorted by position and paired by their order). A pair counts only
    // in the same paragraph, the phrase's characters within the longer phrase's. The phrase
    // survives when one of its occurrences does not lie within its partner.
    bool AlwaysInside(int32_t Phrase, int32_t Longer, int32_t Occurrences) const {
        for (int32_t k = 0; k < Occurrences; ++k) {
            const TWordOccurrence P = At(Phrase + k * WordOccurrenceSize);
            const TWordOccurrence L = At(Longer + k * WordOccurrenceSize);
            if (P.Par != L.Par || P.StartChar < L.StartChar || P.EndChar > L.EndChar) return false;
        }
        return true;
    }

    // The groups of longer listed phrases that occur at least as often and hold the phrase of
    // group g, added to Holders with g; the entries around its first occurrence in its
    // sentence are the candidates.
    void HoldersOf(const TGroup& G, int32_t g) {
        const int32_t Offset = G.Offset;
        const TWordOccurrence& First = G.First;
        const TWordIndex& Index = WordIndexOf(Doc.Par(First.Par));
        const int32_t Entry = G.FirstEntry;
        const int32_t N = std::min<int32_t>(int32_t(Index.Entries.size() / WordEntrySize),
                                            int32_t(Index.Spans.size()));
        const int32_t Sentences = int32_t(Index.Sentences.size());
        const int32_t Sentence = Entry < Sentences ? Index.Sentences[size_t(Entry)] : 0;
        // The entries around it lie below N: their characters are read in place.
        auto FirstChar = [&](int32_t e) {
            return WordFreqGet32(Index.Entries.data() + e * WordEntrySize + 4);
        };
        auto EndChar = [&](int32_t e) {
            return WordFreqGet32(Index.Entries.data() + e * WordEntrySize + 8);
        };
        auto SameSentence = [&](int32_t e) {
            return e < Sentences && Index.Sentences[size_t(e)] == Sentence;
        };
        auto Holds = [&](int32_t e) {
            if (EndChar(e) < First.EndChar) return;
            if (Index.Spans[size_t(e)].Size <= G.Size) return;
            const int32_t Node = NodeOfEntry(First.Par, e);
            if (Node < 0 || HeadOf[size_t(Node)] < 0) return;
            const int32_t Longer = HeadOf[size_t(Node)];
            const int32_t LongerOffset = Groups[size_t(Longer)].Offset;
            if (At(LongerOffset).Count >= First.Count &&
                AlwaysInside(Offset, LongerOffset, First.Count))
                Holders.emplace_back(g, Longer);
        };
        // The scans: the sentence's entries before this one, and those after it up to the
        // first that begins after it. Only entries that end at or after it (read beside their
        // start) and are of listed texts can hold it.
        auto Consider = [&](int32_t e) {
            if (EndChar(e) < First.EndChar) return;
            const int32_t Node = NodeOfEntry(First.Par, e);
            if (Node >= 0 && HeadOf[size_t(Node)] >= 0) Holds(e);
        };
        for (int32_t e = Entry - 1; e >= 0 && SameSentence(e) && FirstChar(e) <= First.StartChar;
             --e)
            Consider(e);
        for (int32_t e = Entry + 1; e < N && SameSentence(e) && FirstChar(e) <= First.StartChar;
             ++e)
            Consider(e);
    }

    // Which phrases go, first what holds whatever happens to other groups: a phrase that
    // occurs once or, in English, begins or ends with a function word goes (found in list
    // order so that the groups and their texts are read in turn); which longer phrases hold
    // one (found in the order of the groups' paragraphs so that each paragraph's index is read
    // in turn).
    bool FindHolders() {
        GroupCount = int32_t(Groups.size());
        Fate.assign(size_t(GroupCount), Stays);
        // The wanted phrases that stay so far, by paragraph, as one key each (paragraph, group)
        // so that the sort reads no group.
        TLargeVector<uint64_t> Order;
        Order.reserve(size_t(GroupCount));
        for (int32_t g = 0; g < GroupCount; ++g) {
            const TGroup& G = Groups[size_t(g)];
            if (Tree.Marks[size_t(G.Node)] & TWordFreqTree::UnwantedText) continue;
            if (!G.First.IsPhrase) continue;
            if (G.First.Count <= 1 || (English && IsFunctionWordPhrase(TextOf(G))))
                Fate[size_t(g)] = Goes;
            else
                Order.push_back(WordFreqPair(G.TextPar, g)); // a phrase that stays so far
        }
        std::sort(Order.begin(), Order.end());
        // The groups are read out of their order: each is asked for this many ahead.
        constexpr size_t Ahead = 8;
        for (size_t k = 0; k < Order.size(); ++k) {
            if (k + Ahead < Order.size())
                __builtin_prefetch(&Groups[size_t(uint32_t(Order[k + Ahead]))].First);
            const int32_t g = int32_t(uint32_t(Order[k]));
            HoldersOf(Groups[size_t(g)], g);
            if (k % WordFreqPollInterval == 0 && Cancelled()) return false;
        }
        std::sort(Holders.begin(), Holders.end());
        return true;
    }

    // The entries' nodes and the nodes' first groups are read no more once the holders are
    // found.
    void ReleaseEntries() {
        TLargeVector<int32_t>().swap(EntryNode);
        TLargeVector<int32_t>().swap(HeadOf);
    }

    // Then, in list order from the end, a phrase goes when a group holding it is still listed;
    // the first record of an unwanted text is marked.
    bool DropPhrases() {
        size_t Held = Holders.size();
        for (int32_t g = GroupCount - 1; g >= 0; --g) {
            TGroup& G = Groups[size_t(g)];
            if (Tree.Marks[size_t(G.Node)] & TWordFreqTree::UnwantedText) {
                TWordOccurrence First = At(G.Offset);
                First.IsUnwanted = 1;
                WordFreqWrite(Data.Occurrences, G.Offset, First);
            }
            bool Drop = Fate[size_t(g)] == Goes;
            for (; Held > 0 && Holders[Held - 1].first == g; --Held)
                Drop = Drop || Groups[size_t(Holders[Held - 1].second)].Offset >= 0;
            if (Drop) G.Offset = -1;
            if (g % WordFreqPollInterval == 0) {
                if (Cancelled()) return false;
                Shell.SetProgress(300 + MulDiv(g, 100, std::max(1, GroupCount)));
            }
        }
        return true;
    }

    // The groups that stay take their texts (copied only now: most groups are phrases that
    // go); the data now belongs to the current state.
    void TakeList() {
        size_t Stay = 0;
        for (const TGroup& G : Groups)
            Stay += G.Offset >= 0;
        Data.WordList = std::make_unique<TWordList>();
        Data.WordList->reserve(Stay);
        for (const TGroup& G : Groups)
            if (G.Offset >= 0)
                Data.WordList->push_back(TWordListEntry{std::string(TextOf(G)), G.Offset});
        Data.Serial = Doc.GetLastOperationSerial();
        Data.RedoSerial = Doc.GetRedoOperationSerial();
        Shell.EndProgress(true);
    }

    TDoc& Doc;
    TWordFrequencyData& Data;
    TProgressReport& Shell;

    // What is counted: the paragraphs of the main text and notes, and their first Count
    // index entries in document order.
    int32_t LastPar = 0, Pars = 0, Count = 0;
    bool EntriesPastLimit = false; // their nodes are looked up in the tree
    int64_t TextBytes = 0;         // of the counted paragraphs' word texts
    bool English = false;
    std::vector<std::string> UnwantedFolded;

    // Folding.
    std::array<char, 256> FoldByte{};
    bool PerByte = false;
    std::array<bool, 256> RawSep{};  // by byte as written: whether its fold separates
    TWordFreqStrings Runs;           // folded runs
    TWordFreqStrings RawRuns;        // runs as written
    TLargeVector<int32_t> RawFolded; // the folded run of each run as written
    int32_t Blank = -1;              // the folded run of one blank (single-byte code pages)
    std::string Scratch;
    TLargeVector<int32_t> Way;

    // The texts' tree, the steps and the chains, in working lists kept between collections.
    TWordFreqScratchLease Lease;
    TWordFreqScratch& Work = *Lease;
    TWordFreqTree& Tree = Work.Tree;
    TLargeVector<TWordFreqParStep>& Steps = Work.Steps; // the paragraphs' steps in turn
    TLargeVector<int32_t>& OwnSteps = Work.OwnSteps;
    TLargeVector<int32_t> ParOrdinal; // the first entry's ordinal of each paragraph
    // By ordinal: the node an entry's text ends at once the walk has recorded it; until then
    // -2 less the end of its key for an entry of a chain that walks its paragraph's steps (read
    // where its node goes), else -1.
    TLargeVector<int32_t>& EntryNode = Work.EntryNode;
    TLargeVector<TCursor>& Active = Work.Active;
    size_t Nodes = 0;

    // The list: the rank of each listed node, each rank's first slot and text size.
    TLargeVector<int32_t>& Rank = Work.Rank;
    TLargeVector<int32_t> RankStart;
    TLargeVector<int32_t> RankSize;
    TLargeVector<int32_t> RankNode;
    int32_t Listed = 0;

    // The records by slot: their index entries, sizes (multi-byte code pages) and, by rank,
    // their texts (single-byte code pages).
    TLargeVector<int32_t>& RecordEntry = Work.RecordEntry;
    TLargeVector<int32_t> RecordSize;
    TLargeString RankTexts;
    TLargeVector<TWordSpan> RankText;
    TLargeVector<TWordFreqOccurrence> Group;

    // The groups, the first group of each node, and which phrases go.
    TLargeVector<TGroup>& Groups = Work.Groups;
    TLargeVector<int32_t>& HeadOf = Work.HeadOf;
    TLargeVector<std::pair<int32_t, int32_t>> Holders; // group, holding group
    TLargeVector<uint8_t> Fate;
    int32_t GroupCount = 0;
};

} // namespace

void TDocProofing::CollectWordFrequencies() {
    TWordFrequencyData& Data = WordFrequencies;
    if (Data.Exists() && Data.Serial == Doc.GetLastOperationSerial() &&
        Data.RedoSerial == Doc.GetRedoOperationSerial())
        return;
    Data.Serial = Data.RedoSerial = WordFrequenciesStale;
    TWordFreqCollection(Doc, Data).Run();
}

} // namespace mv
