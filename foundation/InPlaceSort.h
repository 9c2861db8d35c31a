// An in-place quicksort over positions, for data that only its owner can compare and exchange
// (paragraphs whose exchanges are recorded for undo, fixed-size records in a byte buffer).
#pragma once

#include <cstdint>

namespace mv {

// Sorts positions Lo..Hi (inclusive): Compare(A, B) < 0 when the element at A goes before the
// one at B; Exchange(A, B) swaps the elements at A and B (never called with A == B). The
// middle element is the pivot; the smaller side is sorted by recursion and the larger one by
// the loop, so the depth stays logarithmic. Not stable.
template <class TCompare, class TExchange>
void InPlaceQuickSort(int32_t Lo, int32_t Hi, TCompare& Compare, TExchange& Exchange) {
    while (Lo < Hi) {
        // Lomuto partition around the middle element, moved to the end first.
        const int32_t Mid = Lo + (Hi - Lo) / 2;
        if (Mid != Hi) Exchange(Mid, Hi);
        int32_t Store = Lo;
        for (int32_t i = Lo; i < Hi; ++i)
            if (Compare(i, Hi) < 0) {
                if (i != Store) Exchange(i, Store);
                ++Store;
            }
        if (Store != Hi) Exchange(Store, Hi);
        if (Store - Lo < Hi - Store) {
            InPlaceQuickSort(Lo, Store - 1, Compare, Exchange);
            Lo = Store + 1;
        } else {
            InPlaceQuickSort(Store + 1, Hi, Compare, Exchange);
            Hi = Store - 1;
        }
    }
}

} // namespace mv
