// The entries of a paragraph's word and phrase index (TWordIndex::Entries): one fixed-size
// record per entry, with its key as a range of TWordIndex::Text. The layout
// builds the index (layout/WordIndex.h); the document's word-frequency collection and the
// layout both read it through these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/BlockArena.h"

namespace mv {

class TPar;

// One entry of TPar::WordEntries (15 bytes each, in the order of TWordIndex::Spans).
struct TWordEntry {
    int32_t Par = 0;     // paragraph index
    int32_t First = 0;   // first character index
    int32_t End = 0;     // character index after the last character
    uint8_t Numeric = 0; // the word, or a word of the phrase, is a number or starts with one
    uint8_t Phrase = 0;  // 1 for phrases
    uint8_t Zero = 0;
};
constexpr int32_t WordEntrySize = 15;

// Where an entry's key lies in TWordIndex::Text.
struct TWordSpan {
    int32_t Start = 0;
    int32_t Size = 0;
};

// A paragraph's index. Text holds the keys of the words with the separators between them,
// sentence after sentence, so that a phrase's key is one range of it; Spans gives each
// entry's key range, Entries its record and Sentences its sentence number. Stamp is the
// paragraph index every entry record holds, -1 when that is not known (whoever writes
// records other than the layout's builder sets it so). The arrays live in the process's block
// arena: a first count builds the indexes of every paragraph at once.
template <class T> using TWordIndexArray = std::vector<T, TArenaAllocator<T>>;
using TWordIndexText = std::basic_string<char, std::char_traits<char>, TArenaAllocator<char>>;
struct TWordIndex {
    TWordIndexText Text;
    TWordIndexArray<TWordSpan> Spans;
    TWordIndexArray<uint8_t> Entries; // WordEntrySize bytes for each entry
    TWordIndexArray<int32_t> Sentences;
    int32_t Stamp = -1;

    // A first count makes one for every paragraph at once: from the arena too.
    static void* operator new(size_t Size) { return ArenaAllocate(Size); }
    static void operator delete(void* Block, size_t Size) { ArenaFree(Block, Size); }
};

// The paragraph's index; an empty one when it has none.
const TWordIndex& WordIndexOf(const TPar& Par);

int32_t WordEntryCount(const TPar& Par);
// The entry with that index; an empty entry when the index is out of range.
TWordEntry WordEntryAt(const TPar& Par, int32_t Index);
// Writes an entry's record (WordEntrySize bytes, little-endian) at Out (inline: the index
// builder writes one for every word and phrase).
inline void EncodeWordEntry(uint8_t* Out, const TWordEntry& Entry) {
    auto Put = [&](int At, int32_t V) {
        for (int i = 0; i < 4; ++i)
            Out[At + i] = uint8_t(uint32_t(V) >> (8 * i));
    };
    Put(0, Entry.Par);
    Put(4, Entry.First);
    Put(8, Entry.End);
    Out[12] = Entry.Numeric;
    Out[13] = Entry.Phrase;
    Out[14] = Entry.Zero;
}
// Writes the entry with that index into an entry buffer, appending when Index is its count.
void WriteWordEntry(TWordIndexArray<uint8_t>& Entries, int32_t Index, const TWordEntry& Entry);
// The key of an entry (a word or a phrase); empty when the index is out of range.
std::string_view WordKey(const TPar& Par, int32_t Index);
// Appends an entry whose key goes at the end of the paragraph's word text (for indexes made
// by hand).
void AppendWordEntry(TPar& Par, std::string_view Key, int32_t Sentence, const TWordEntry& Entry);
// The entries' indexes in the order of their keys (byte order; equal keys in entry order).
std::vector<int32_t> SortedWordEntries(const TPar& Par);

} // namespace mv
