// The rules of the picture format dialog that need no window: scales kept as real numbers,
// locked together when the aspect ratio is locked, sizes turned into scales and back, and
// the whole percentages a picture finally gets (halves to even).
#pragma once

#include <cstdint>
#include <vector>

#include "document/DocObjects.h"

namespace mv {

constexpr int32_t MinPictureScale = 5, MaxPictureScale = 1000;

// Rounds to the nearest whole number, halves to the even one.
int32_t RoundHalfEven(double Value);

// The dialog's working state over the size records of the selected objects.
struct TPictureScales {
    double X = 100;
    double Y = 100;
    bool Lock = false;
    // Every object has the first one's original size (the size edits are usable).
    bool SameSize = false;
    int32_t OriginalWidth = 0; // twips, of the first object
    int32_t OriginalHeight = 0;

    explicit TPictureScales(const std::vector<TObjectFormat>& Records);
    // A scale typed in percent; with the lock on the other follows.
    void SetScaleX(double Percent);
    void SetScaleY(double Percent);
    // A size typed in twips becomes a scale of the original size.
    void SetWidth(int32_t Twips);
    void SetHeight(int32_t Twips);
    // The displayed size in twips.
    int32_t Width() const;
    int32_t Height() const;
    // Every record gets the rounded scales and the first record's lock flag.
    void Store(std::vector<TObjectFormat>& Records) const;
};

} // namespace mv
