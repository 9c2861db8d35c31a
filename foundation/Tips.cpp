/*
 * Hands out tips in random order with a history that can be walked both ways, and counts equal
 * byte records to find the most frequent. Construction indexes the text once; a tip is then cut
 * out of it by number on request. Moving forward replays the history before it draws a new number,
 * and Position, one behind the current tip, serves both directions.
 */
#include "foundation/Tips.h"

#include <algorithm>
#include <cstring>

#include "foundation/Resources.h"

namespace mv {

TTipManager::TTipManager() : Random(std::random_device{}()) {
    std::span<const uint8_t> text = GetResourceData("TIPS", "TIPS");
    Data.SetData(text.data(), int32_t(text.size()));
    IndexTips();
}

TTipManager::TTipManager(std::span<const uint8_t> Text) : Random(std::random_device{}()) {
    Data.SetData(Text.data(), int32_t(Text.size()));
    IndexTips();
}

void TTipManager::IndexTips() {
    // A tip starts at the beginning and after every carriage return; a carriage return at
    // the very end starts no (empty) tip, and an empty text holds none.
    if (Data.Size == 0) return;
    Starts.push_back(0);
    // Stopping one byte early passes over a final carriage return: "A#1", CR, "B#2", CR gives the
    // starts 0 and 4.
    for (int32_t i = 0; i < Data.Size - 1; ++i)
        if (Data.Data[i] == 13) Starts.push_back(i + 1);
}

bool TTipManager::GetTip(int32_t Index, TTip& Tip) const {
    if (Index < 0 || Index >= Count()) return false;
    const char* base = reinterpret_cast<const char*>(Data.Data);
    int32_t start = Starts[size_t(Index)];
    int32_t end = Index + 1 < Count() ? Starts[size_t(Index) + 1] - 1 : Data.Size;
    std::string_view s(base + start, size_t(end - start));
    // Only the last tip can still end in a carriage return; the end of the others already lies
    // before theirs.
    if (!s.empty() && s.back() == 13) s.remove_suffix(1);

    // "Hi#12" has two trailing digits with "#" before them, so the text becomes "Hi" and the topic
    // 12. Without that pattern the text stays whole and the topic 0.
    size_t digits = 0;
    while (digits < s.size() && s[s.size() - 1 - digits] >= '0' && s[s.size() - 1 - digits] <= '9')
        ++digits;
    Tip.Topic = 0;
    // Up to nine digits: any topic number fits without overflow.
    if (digits > 0 && digits <= 9 && digits < s.size() && s[s.size() - 1 - digits] == '#') {
        int32_t topic = 0;
        for (char c : s.substr(s.size() - digits)) topic = topic * 10 + (c - '0');
        Tip.Topic = topic;
        s.remove_suffix(digits + 1);
    }
    Tip.Text.assign(s);
    return true;
}

bool TTipManager::NextTip(TTip& Tip) {
    if (Count() == 0) return false;
    int32_t shown = int32_t(Shown.size());
    // With Shown 4, 0, 2 and Position 0, tip 0 is current; stepping on sets Position to 1 and
    // returns tip 2.
    if (Position < shown - 2) {
        ++Position;
        return GetTip(Shown[size_t(Position) + 1], Tip);
    }
    // Emptying a full round leaves undrawn numbers, without which the loop below could not end.
    if (int32_t(Used.size()) >= Count()) Used.clear();
    std::uniform_int_distribution<int32_t> pick(0, Count() - 1);
    int32_t n;
    do {
        n = pick(Random);
    } while (std::find(Used.begin(), Used.end(), n) != Used.end());
    Used.push_back(n);
    Shown.push_back(n);
    Position = int32_t(Shown.size()) - 2;
    return GetTip(n, Tip);
}

bool TTipManager::PreviousTip(TTip& Tip) {
    if (Position < 0 || Position >= int32_t(Shown.size())) return false;
    int32_t n = Shown[size_t(Position)];
    --Position;
    return GetTip(n, Tip);
}

TFrequencyMemList::TFrequencyMemList(int32_t ItemSize) : ItemSize(std::max(ItemSize, 0)) {}

int32_t TFrequencyMemList::IndexOf(const void* Record) const {
    if (ItemSize == 0) return ItemCount() - 1;  // all empty records are equal
    for (int32_t i = ItemCount() - 1; i >= 0; --i)
        if (std::memcmp(Items[size_t(i)].data(), Record, size_t(ItemSize)) == 0) return i;
    return -1;
}

void TFrequencyMemList::Add(const void* Record, int32_t Count) {
    int32_t i = IndexOf(Record);
    if (i >= 0) {
        Counts[size_t(i)] += Count;
    } else {
        const uint8_t* p = static_cast<const uint8_t*>(Record);
        Items.emplace_back(p, p + ItemSize);
        Counts.push_back(Count);
        i = ItemCount() - 1;
    }
    // Strictly greater, so on a tie the record that reached the count first stays in front.
    if (Counts[size_t(i)] > MaxCount) {
        MaxCount = Counts[size_t(i)];
        MaxIndex = i;
    }
}

}  // namespace mv
