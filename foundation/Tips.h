// Tips of the day, served in random order without repetition with a history to step back
// through, and a counter of fixed-size records that finds the most frequent one (used to
// find a document's dominant character format or font).
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "foundation/Memory.h"

namespace mv {

struct TTip {
    std::string Text;   // rich-viewer markup ("^b" bold, "^d" normal), system code page
    int32_t Topic = 0;  // help topic, 0 when the tip names none
};

// Tips come from the "TIPS" resource: 8-bit text, tips separated by carriage returns, each
// ending with "#" and its help topic number.
class TTipManager {
public:
    TTipManager();
    // Serves the tips of the given text instead of the built-in resource.
    explicit TTipManager(std::span<const uint8_t> Text);

    TMemory Data;
    std::vector<int32_t> Starts;  // byte offset of each tip
    std::vector<int32_t> Shown;   // tip numbers in the order shown
    std::vector<int32_t> Used;    // tips drawn in the current round
    int32_t Position = -1;        // index in Shown of the tip before the current one

    int32_t Count() const { return int32_t(Starts.size()); }
    // False when Index is not a tip number.
    bool GetTip(int32_t Index, TTip& Tip) const;
    // The next tip in the history after stepping back, else a new random one; false only
    // when there are no tips.
    bool NextTip(TTip& Tip);
    // The tip before the current one; false when there is none (Position < 0).
    bool PreviousTip(TTip& Tip);
    bool CanGoBack() const { return Position >= 0; }
    void Seed(uint32_t Value) { Random.seed(Value); }

private:
    void IndexTips();
    std::mt19937 Random;
};

// Counts equal records of ItemSize bytes and remembers the most frequent one.
class TFrequencyMemList {
public:
    explicit TFrequencyMemList(int32_t ItemSize);

    std::vector<std::vector<uint8_t>> Items;
    std::vector<int32_t> Counts;
    int32_t ItemSize;
    int32_t MaxCount = 0;
    int32_t MaxIndex = 0;

    // Adds Count occurrences of the record (ItemSize bytes at Record).
    void Add(const void* Record, int32_t Count);
    // Index of the last stored record with the same bytes, or -1.
    int32_t IndexOf(const void* Record) const;
    int32_t ItemCount() const { return int32_t(Items.size()); }
    // The most frequent record, or nullptr while the list is empty.
    const uint8_t* MostFrequent() const {
        return Items.empty() ? nullptr : Items[size_t(MaxIndex)].data();
    }
};

}  // namespace mv
