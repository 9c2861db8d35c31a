/*
 * Reads and writes a paragraph's word index, where an entry is spread over parallel arrays: its
 * record in Entries, its key range in Spans and its sentence number in Sentences, all under one
 * index. Reads go through WordIndexOf, so a paragraph without an index behaves as one with no
 * entries. AppendWordEntry extends all the arrays together, while WriteWordEntry touches the
 * records alone.
 */
#include "document/WordEntries.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include "document/Par.h"

namespace mv {

const TWordIndex& WordIndexOf(const TPar& Par) {
    static const TWordIndex None;
    return Par.WordIndex() ? *Par.WordIndex() : None;
}

int32_t WordEntryCount(const TPar& Par) {
    return int32_t(WordIndexOf(Par).Entries.size() / WordEntrySize);
}

TWordEntry WordEntryAt(const TPar& Par, int32_t Index) {
    TWordEntry e;
    if (Index < 0 || Index >= WordEntryCount(Par)) return e;
    const uint8_t* b = WordIndexOf(Par).Entries.data() + Index * WordEntrySize;
    auto get = [&](int at) {
        return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                       uint32_t(b[at + 3]) << 24);
    };
    e.Par = get(0);
    e.First = get(4);
    e.End = get(8);
    e.Numeric = b[12];
    e.Phrase = b[13];
    e.Zero = b[14];
    return e;
}

void WriteWordEntry(TWordIndexArray<uint8_t>& Entries, int32_t Index, const TWordEntry& E) {
    uint8_t b[WordEntrySize];
    EncodeWordEntry(b, E);
    // With two records (30 bytes), index 1 overwrites bytes 15 to 29 and index 2 appends; a higher
    // index also lands directly at the end.
    if (size_t(Index) * WordEntrySize >= Entries.size())
        Entries.insert(Entries.end(), b, b + WordEntrySize);
    else
        std::copy(b, b + WordEntrySize, Entries.data() + size_t(Index) * WordEntrySize);
}

std::string_view WordKey(const TPar& Par, int32_t Index) {
    const TWordIndex& I = WordIndexOf(Par);
    if (Index < 0 || Index >= int32_t(I.Spans.size())) return {};
    const TWordSpan S = I.Spans[size_t(Index)];
    if (S.Start < 0 || S.Size < 0 || size_t(S.Start) + size_t(S.Size) > I.Text.size()) return {};
    // The result points into Text, so it holds only until Text next changes.
    return std::string_view(I.Text).substr(size_t(S.Start), size_t(S.Size));
}

void AppendWordEntry(TPar& Par, std::string_view Key, int32_t Sentence, const TWordEntry& Entry) {
    if (!Par.WordIndex()) Par.Extra().WordIndex = std::make_unique<TWordIndex>();
    TWordIndex& I = *Par.WordIndex();
    // Must come before Text grows: its old size is where the key starts.
    I.Spans.push_back(TWordSpan{int32_t(I.Text.size()), int32_t(Key.size())});
    I.Text += Key;
    I.Sentences.push_back(Sentence);
    I.Stamp = -1;
    WriteWordEntry(I.Entries, WordEntryCount(Par), Entry);
}

std::vector<int32_t> SortedWordEntries(const TPar& Par) {
    std::vector<int32_t> Order(WordIndexOf(Par).Spans.size());
    std::iota(Order.begin(), Order.end(), 0);
    // An entry whose span does not fit Text has an empty key and sorts first.
    std::stable_sort(Order.begin(), Order.end(),
                     [&](int32_t A, int32_t B) { return WordKey(Par, A) < WordKey(Par, B); });
    return Order;
}

} // namespace mv
