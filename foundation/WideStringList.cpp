/*
 * Keeps strings with their object pointers in one contiguous array that is reallocated as it
 * grows. Insert is the way in for new items: Add calls it at the end, and AddObject then sets the
 * pointer. SetCapacity replaces the array, so a reference got from Get doesn't outlive a growth.
 * Slots from FCount up to FCapacity are spare, and the object pointers are stored and moved but
 * not freed here.
 */
#include "foundation/WideStringList.h"

#include <cassert>
#include <utility>

#include "platform/base/Locale.h"

namespace mv {

namespace {
// Strings are compared as zero-terminated texts.
std::u16string_view UpToZero(std::u16string_view s) {
    size_t z = s.find(u'\0');
    return z == std::u16string_view::npos ? s : s.substr(0, z);
}
} // namespace

// A negative n counts as 0, and an n below FCount cuts the list to n items. The kept items are
// moved over before the old array is freed.
void TWideStringList::SetCapacity(int32_t n) {
    if (n < 0) n = 0;
    if (n == FCapacity) return;
    auto items = std::make_unique<TWideStringItem[]>(static_cast<size_t>(n));
    int32_t keep = FCount < n ? FCount : n;
    for (int32_t i = 0; i < keep; ++i)
        items[i] = std::move(FItems[i]);
    FItems = std::move(items);
    FCapacity = n;
    FCount = keep;
}

void TWideStringList::Grow() {
    // From an empty list the capacities run 4, 8, 12, 28, 44, 60, 76, 95. The step is at least 4,
    // so Insert gets room even at capacity 0.
    int32_t delta = FCapacity > 64 ? FCapacity / 4 : (FCapacity > 8 ? 16 : 4);
    SetCapacity(FCapacity + delta);
}

const WideString& TWideStringList::Get(int32_t index) const {
    assert(index >= 0 && index < FCount);
    return FItems[index].FString;
}

void TWideStringList::Put(int32_t index, std::u16string_view text) {
    assert(index >= 0 && index < FCount);
    FItems[index].FString.assign(text);
}

void* TWideStringList::GetObject(int32_t index) const {
    assert(index >= 0 && index < FCount);
    return FItems[index].FObject;
}

void TWideStringList::PutObject(int32_t index, void* object) {
    assert(index >= 0 && index < FCount);
    FItems[index].FObject = object;
}

int32_t TWideStringList::Add(std::u16string_view text) {
    Insert(FCount, text);
    return FCount;
}

int32_t TWideStringList::AddObject(std::u16string_view text, void* object) {
    int32_t n = Add(text);
    FItems[n - 1].FObject = object;
    return n;
}

void TWideStringList::Insert(int32_t index, std::u16string_view text) {
    assert(index >= 0 && index <= FCount);
    if (FCount == FCapacity) Grow();
    // Runs from the end down, so that no item is overwritten before it has moved.
    for (int32_t i = FCount; i > index; --i)
        FItems[i] = std::move(FItems[i - 1]);
    FItems[index].FString.assign(text);
    // The slot may still hold the pointer of the item moved out of it.
    FItems[index].FObject = nullptr;
    ++FCount;
}

void TWideStringList::Move(int32_t fromIndex, int32_t toIndex) {
    if (fromIndex == toIndex) return;
    assert(fromIndex >= 0 && fromIndex < FCount && toIndex >= 0 && toIndex < FCount);
    TWideStringItem item = std::move(FItems[fromIndex]);
    if (fromIndex < toIndex)
        for (int32_t i = fromIndex; i < toIndex; ++i)
            FItems[i] = std::move(FItems[i + 1]);
    else
        for (int32_t i = fromIndex; i > toIndex; --i)
            FItems[i] = std::move(FItems[i - 1]);
    FItems[toIndex] = std::move(item);
}

void TWideStringList::Delete(int32_t index) {
    assert(index >= 0 && index < FCount);
    for (int32_t i = index; i + 1 < FCount; ++i)
        FItems[i] = std::move(FItems[i + 1]);
    --FCount;
    // The freed slot is reset, so it keeps neither a string nor an object pointer.
    FItems[FCount] = TWideStringItem{};
}

void TWideStringList::Clear() {
    FItems.reset();
    FCount = 0;
    FCapacity = 0;
}

int32_t TWideStringList::IndexOf(std::u16string_view text) const {
    uint32_t flags = platform::SORT_STRINGSORT | (CaseSensitive ? 0 : platform::NORM_IGNORECASE);
    std::u16string_view key = UpToZero(text);
    for (int32_t i = 0; i < FCount; ++i) {
        if (platform::CompareStringLocale(Locale, flags, UpToZero(FItems[i].FString), key) == 0)
            return i;
    }
    return -1;
}

} // namespace mv
