/*
 * Does the arithmetic of picture scales: percentages stay doubles, and sizes in twips are derived
 * from them and the first record's original size. The size setters go through the scale setters,
 * so the lock acts alike on both, and rounding waits until a whole number is handed out.
 */
#include "panels/ObjFrmatRules.h"

#include <cmath>

namespace mv {

// 2.5 gives 2 and 3.5 gives 4. Floor goes down for negatives too: -2.5 has the odd Floor -3 and
// gives -2.
int32_t RoundHalfEven(double Value) {
    const double Floor = std::floor(Value);
    const double Rest = Value - Floor;
    if (Rest > 0.5) return int32_t(Floor) + 1;
    if (Rest < 0.5) return int32_t(Floor);
    return std::fmod(Floor, 2.0) == 0 ? int32_t(Floor) : int32_t(Floor) + 1;
}

// Without records the defaults stay: 100 percent, unlocked, SameSize false.
TPictureScales::TPictureScales(const std::vector<TObjectFormat>& Records) {
    if (Records.empty()) return;
    const TObjectFormat& First = Records.front();
    X = First.ScaleX;
    Y = First.ScaleY;
    Lock = First.LockAspect != 0;
    OriginalWidth = First.Width;
    OriginalHeight = First.Height;
    SameSize = OriginalWidth > 0 && OriginalHeight > 0;
    for (const TObjectFormat& R : Records)
        if (R.Width != OriginalWidth || R.Height != OriginalHeight) SameSize = false;
}

void TPictureScales::SetScaleX(double Percent) {
    X = Percent;
    if (Lock) Y = X;
}

void TPictureScales::SetScaleY(double Percent) {
    Y = Percent;
    if (Lock) X = Y;
}

// Without a positive original width the call is ignored, which also avoids a division by zero.
void TPictureScales::SetWidth(int32_t Twips) {
    if (OriginalWidth > 0) SetScaleX(double(Twips) * 100 / OriginalWidth);
}

void TPictureScales::SetHeight(int32_t Twips) {
    if (OriginalHeight > 0) SetScaleY(double(Twips) * 100 / OriginalHeight);
}

int32_t TPictureScales::Width() const {
    return RoundHalfEven(OriginalWidth * X / 100);
}

int32_t TPictureScales::Height() const {
    return RoundHalfEven(OriginalHeight * Y / 100);
}

void TPictureScales::Store(std::vector<TObjectFormat>& Records) const {
    if (Records.empty()) return;
    const uint8_t LockFlag = Lock ? 1 : 0;
    for (TObjectFormat& R : Records) {
        R.ScaleX = RoundHalfEven(X);
        R.ScaleY = RoundHalfEven(Y);
        R.LockAspect = LockFlag;
    }
}

} // namespace mv
