// A list of UTF-16 strings, each with an attached object pointer that the list does not own:
// the find and replace histories, the wide-text combo and list boxes, the word lists of the
// proofing tools. A plain growable array, unsorted, searched with the locale's collation.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/base/Types.h"

namespace mv {

struct TWideStringItem {
    WideString FString;
    void* FObject = nullptr;
};

class TWideStringList {
public:
    TWideStringList() = default;
    TWideStringList(const TWideStringList&) = delete;
    TWideStringList& operator=(const TWideStringList&) = delete;

    int32_t Count() const { return FCount; }
    int32_t Capacity() const { return FCapacity; }

    // Locale identifier and case rule used by IndexOf.
    uint32_t Locale = 0;
    bool CaseSensitive = false;

    // Reallocates the item array to n items (items beyond n are dropped).
    void SetCapacity(int32_t n);
    // Capacity + capacity div 4 above 64, + 16 from 9 to 64, + 4 below 9.
    void Grow();

    // Indices are the caller's to keep in range (0 <= index < Count; Insert up to Count).
    const WideString& Get(int32_t index) const;
    void Put(int32_t index, std::u16string_view text);
    void* GetObject(int32_t index) const;
    void PutObject(int32_t index, void* object);

    // Appends; returns the new Count (the new item's index + 1).
    int32_t Add(std::u16string_view text);
    int32_t AddObject(std::u16string_view text, void* object);
    void Insert(int32_t index, std::u16string_view text);
    // Takes the item (string and object) out and inserts it at the new index.
    void Move(int32_t fromIndex, int32_t toIndex);
    void Delete(int32_t index);
    // Frees all strings; Count and capacity become 0.
    void Clear();

    // The first item equal to `text` under Locale's collation (case ignored unless
    // CaseSensitive; both strings end at their first zero unit); -1 when none.
    int32_t IndexOf(std::u16string_view text) const;

private:
    std::unique_ptr<TWideStringItem[]> FItems;
    int32_t FCapacity = 0;
    int32_t FCount = 0;
};

} // namespace mv
